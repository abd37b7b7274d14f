// Stand-ins for the demo and the music in the shell's unit tests: they count
// their calls and fail on request, so the tests see what the shell does
// around them. The real ones run in the end-to-end tests.
#pragma once

#include <string>
#include <vector>

struct ShellDoubles {
    int framesDrawn = 0;
    int endAfterFrames = -1;          // drawFrame reports the demo over at this frame (-1: never)
    bool graphicsSucceed = true;      // what setupDemoGraphics returns
    const char* musicFailure = nullptr;  // startMusic throws this message when set
    int musicStops = 0;
    std::vector<std::string> calls;   // "graphics", "music", "stop" in call order
};

extern ShellDoubles doubles;

// Puts the stand-ins and the shell state back to their start.
void resetShellForTest();
