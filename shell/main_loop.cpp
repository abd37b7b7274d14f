// The demo's entry: the fullscreen question, the window, the main loop.
#include "shell/main_loop.h"

#include "demo/projection.h"
#include "demo/timeline.h"
#include "platform/entry.h"
#include "shell/demo_window.h"
#include "shell/shell_state.h"

namespace {

constexpr const char* fullscreenQuestion = "Suffer In Fullscreen Mode?";

// Number of key flags; virtual-key codes are below this.
constexpr uintptr_t keyCount = sizeof shell.keyDown / sizeof shell.keyDown[0];

}  // namespace

intptr_t demoWindowProc(const WindowMessage& message)
{
    switch (message.kind) {
    case WindowMessageKind::size:
        applyProjection();
        return 0;
    case WindowMessageKind::activate:
        // Only minimising stops the frames; losing the focus does not.
        shell.windowActive = ((message.wParam >> highWordShift) & wordMask) == 0;
        return 0;
    case WindowMessageKind::close:
        // The window stays until closeDemoWindow, after the loop.
        postQuitMessage(0);
        return 0;
    case WindowMessageKind::keyDown:
        if (message.wParam < keyCount)
            shell.keyDown[message.wParam] = true;
        return 0;
    case WindowMessageKind::keyUp:
        if (message.wParam < keyCount)
            shell.keyDown[message.wParam] = false;
        return 0;
    case WindowMessageKind::sysCommand:
        // Neither the screen saver nor monitor power-saving may start.
        if (message.wParam == sysCommandScreenSave || message.wParam == sysCommandMonitorPower)
            return 0;
        return defaultWindowProc(message);
    default:
        return defaultWindowProc(message);
    }
}

int32_t runMainLoop()
{
    // Other messages' wParams are no exit codes: a loop that Escape or the
    // timeline ends exits with 0, like one that ends before any message.
    int32_t exitCode = 0;
    WindowMessage message;
    while (shell.demoDone == 0) {
        if (peekMessage(&message)) {
            if (message.kind == WindowMessageKind::quit) {
                shell.demoDone = 1;
                exitCode = int32_t(message.wParam);
                break;
            }
            translateMessage(message);
            dispatchMessage(message);
        } else if (shell.windowActive) {
            if (shell.keyDown[virtualKeyEscape]) {
                shell.demoDone = 1;
                break;
            }
            // The frame that ends the demo is shown too: cleared, nothing drawn.
            const bool over = drawFrame();
            swapBuffers(shell.deviceContext);
            if (over)
                shell.demoDone = 1;
        }
    }
    return exitCode;
}

int32_t runDemo()
{
    if (askYesNo(fullscreenQuestion, demoTitle, DialogIcon::question) == DialogAnswer::no)
        shell.fullscreen = false;
    if (!openDemoWindow(shell.fullscreen))
        return 0;
    const int32_t exitCode = runMainLoop();
    closeDemoWindow();
    return exitCode;
}
