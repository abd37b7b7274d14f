// The last steps of opening the window: the demo's graphics, then the music.
#include "shell/demo_window.h"

#include "demo/graphics_setup.h"
#include "music/control.h"
#include "platform/window.h"
#include "shell/shell_state.h"

bool initGraphics()
{
    if (!setupDemoGraphics(shell.deviceContext))
        return false;
    // Without sound the pictures still run: the user is told why it is silent.
    try {
        startMusic();
    } catch (const MusicStartError& failure) {
        showMessage(failure.message != nullptr ? failure.message : "", captionSetUpFailure,
                    DialogIcon::exclamation);
    }
    return true;
}
