// Stand-ins for drawFrame, setupDemoGraphics, startMusic and stopMusic.
#include "tests/shell/shell_doubles.h"

#include "demo/graphics_setup.h"
#include "demo/timeline.h"
#include "music/control.h"
#include "shell/shell_state.h"

ShellDoubles doubles;

// Clears recorded calls and settings and puts shell back to a known state, so tests do not leak
// into each other.
void resetShellForTest()
{
    doubles = ShellDoubles{};
    shell = ShellState{{}, true, true, 0, nullptr, nullptr, nullptr, nullptr};
}

bool drawFrame()
{
    ++doubles.framesDrawn;
    // Returns true only on the frame whose count equals endAfterFrames.
    return doubles.framesDrawn == doubles.endAfterFrames;
}

bool setupDemoGraphics(DeviceContextHandle)
{
    doubles.calls.push_back("graphics");
    return doubles.graphicsSucceed;
}

bool startMusic()
{
    doubles.calls.push_back("music");
    // A set musicFailure makes startMusic throw, carrying that text.
    if (doubles.musicFailure != nullptr)
        throw MusicStartError{doubles.musicFailure};
    return true;
}

void stopMusic()
{
    doubles.calls.push_back("stop");
    ++doubles.musicStops;
}
