// Opening and closing the demo's window with its OpenGL context.
#include "shell/demo_window.h"

#include "demo/projection.h"
#include "music/control.h"
#include "platform/window.h"
#include "shell/main_loop.h"
#include "shell/shell_state.h"

namespace {

// The same name registers the class, creates the window and unregisters the class in
// closeDemoWindow, so all three must agree.
constexpr const char* windowClassName = "TULVOCLASS";
constexpr int windowIconId = 101;

// The client area, and the fullscreen display mode.
constexpr int32_t clientWidth = 640;
constexpr int32_t clientHeight = 480;
constexpr int32_t fullscreenBitsPerPixel = 32;

// Double-buffered RGBA, 32 colour bits, 16 depth bits, no stencil.
constexpr PixelFormatRequest demoPixelFormat{true, 32, 16, 0};

// Caption of release failures, the fullscreen fallback question and "Bye!.".
constexpr const char* captionReleaseFailure = "ErroR";

constexpr const char* fullscreenFallbackQuestion =
    "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
    "Instead?";

// Releases what was made, then tells the failing set-up step. Returns false.
bool failSetUp(const char* text)
{
    // closeDemoWindow releases only the handles that are non-null, so calling it after any later
    // step fails undoes just what was made.
    closeDemoWindow();
    showMessage(text, captionSetUpFailure, DialogIcon::exclamation);
    return false;
}

// Tells a failed release step; the release goes on.
void reportReleaseFailure(const char* text)
{
    showMessage(text, captionReleaseFailure, DialogIcon::information);
}

}  // namespace

bool openDemoWindow(bool fullscreen)
{
    // Stored before anything else because closeDemoWindow decides from this flag whether to
    // restore the display mode and cursor.
    shell.fullscreen = fullscreen;
    WindowRect rect{0, 0, clientWidth, clientHeight};

    shell.instanceHandle = currentInstance();
    // A failure here returns without closeDemoWindow, since nothing has been made yet.
    if (!registerWindowClass(shell.instanceHandle, windowClassName, windowIconId,
                             demoWindowProc)) {
        showMessage("Failed To Register The Window Class.", captionSetUpFailure,
                    DialogIcon::exclamation);
        return false;
    }

    WindowFrame frame = WindowFrame::overlapped;
    if (shell.fullscreen) {
        // The display switches to 640x480 at 32 bits before the window exists; the window then
        // gets a borderless popup frame and the cursor is hidden.
        if (changeDisplayMode(clientWidth, clientHeight, fullscreenBitsPerPixel)) {
            frame = WindowFrame::popup;
            showCursor(false);
        } else if (askYesNo(fullscreenFallbackQuestion, captionReleaseFailure,
                            DialogIcon::exclamation) == DialogAnswer::yes) {
            // The flag is cleared so that closing later neither restores a display mode that never
            // changed nor shows the cursor again.
            shell.fullscreen = false;
        } else {
            // The class stays registered: the process ends right after.
            showMessage("Bye!.", captionReleaseFailure, DialogIcon::stop);
            return false;
        }
    }

    // The client rectangle becomes the outer rectangle for the chosen frame, so the drawing area
    // keeps the client size.
    rect = adjustWindowRect(rect, frame);
    shell.windowHandle =
        createWindow(windowClassName, demoTitle, frame, rect, shell.instanceHandle);
    if (shell.windowHandle == nullptr)
        return failSetUp("Window Creation Error.");

    shell.deviceContext = getDeviceContext(shell.windowHandle);
    if (shell.deviceContext == nullptr)
        return failSetUp("Can't Create A GL Device Context.");

    const int32_t pixelFormat = choosePixelFormat(shell.deviceContext, demoPixelFormat);
    if (pixelFormat == 0)
        return failSetUp("Can't Find A Suitable PixelFormat.");
    // The format is chosen first and then set on the device context; a GL context can only be
    // created after that.
    if (!setPixelFormat(shell.deviceContext, pixelFormat, demoPixelFormat))
        return failSetUp("Can't Set The PixelFormat.");

    shell.renderContext = createRenderContext(shell.deviceContext);
    if (shell.renderContext == nullptr)
        return failSetUp("Can't Create A GL Rendering Context.");
    if (!makeRenderContextCurrent(shell.deviceContext, shell.renderContext))
        return failSetUp("Can't Activate The GL Rendering Context.");

    showWindow(shell.windowHandle);
    setForegroundWindow(shell.windowHandle);
    setFocus(shell.windowHandle);
    // Runs once the context is current, so the projection is set on the demo's own context.
    applyProjection();

    // initGraphics fails only when the graphics cannot be set up; a music failure is just shown
    // and the window stays open.
    if (!initGraphics())
        return failSetUp("Initialization Failed.");
    return true;
}

void closeDemoWindow()
{
    stopMusic();

    if (shell.fullscreen) {
        restoreDisplayMode();
        showCursor(true);
    }

    if (shell.renderContext != nullptr) {
        // The context is detached from the thread before it is deleted.
        if (!makeRenderContextCurrent(nullptr, nullptr))
            reportReleaseFailure("Release Of DC And RC Failed.");
        if (!deleteRenderContext(shell.renderContext))
            reportReleaseFailure("Release Rendering Context Failed.");
        shell.renderContext = nullptr;
    }

    if (shell.deviceContext != nullptr) {
        // This needs the window handle, so it must come before the window is destroyed.
        if (!releaseDeviceContext(shell.windowHandle, shell.deviceContext))
            reportReleaseFailure("Release Device Context Failed.");
        shell.deviceContext = nullptr;
    }

    if (shell.windowHandle != nullptr) {
        if (!destroyWindow(shell.windowHandle))
            reportReleaseFailure("Could Not Release hWnd.");
        shell.windowHandle = nullptr;
    }

    // Runs whether or not a window was made; a failure is only reported.
    if (!unregisterWindowClass(windowClassName, shell.instanceHandle))
        reportReleaseFailure("Could Not Unregister Class.");
    shell.instanceHandle = nullptr;
}
