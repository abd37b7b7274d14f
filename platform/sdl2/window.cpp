// SDL2 backend: window class, display mode, window and OpenGL context.
//
// How the Windows steps map onto SDL:
// - registerWindowClass starts SDL's video subsystem and keeps the procedure
//   and the icon; unregisterWindowClass stops the subsystem again.
// - X11 fixes a window's visual, and with it the pixel format, when the
//   window is made. Every window is therefore made with one visual:
//   double-buffered RGB of 8 bits a channel with a 16-bit depth buffer
//   (chosen by id under X, where GLX would give the deepest depth buffer; at
//   least 16 bits elsewhere). choosePixelFormat offers that visual (index 1)
//   for any request it meets, and setPixelFormat accepts it.
// - SDL changes the display mode only for a shown fullscreen window, so
//   changeDisplayMode makes the window right away, fullscreen, checks the
//   size the display really shows, and keeps it for createWindow. A display
//   without an exact 640 x 480 mode (Xvfb at 1024 x 768) would otherwise give
//   a window of the desktop's size without any error.
// - SDL sizes windows by their client area; a window manager adds its frame
//   outside it, so adjustWindowRect changes nothing.
// - getDeviceContext gives the window itself; SDL_GL_CreateContext binds the
//   new context, so createRenderContext puts the previous binding back.
#include "platform/sdl2/window_sdl2.h"

#include "platform/resources.h"

#include <cstdio>
#include <cstring>

SdlWindowSystem windowSystem;

namespace {

// The one pixel format every window has (see above).
constexpr int visualChannelBits = 8;
constexpr int visualColorBits = 32;
constexpr int visualDepthBits = 16;
constexpr int32_t visualPixelFormatIndex = 1;

// Colour bits of a display mode that counts as 32-bit (8 bits a channel).
constexpr int trueColourBits = 24;

// How long changeDisplayMode waits for the window to take its final size.
constexpr Uint32 displaySettleMilliseconds = 300;
constexpr Uint32 displayPollMilliseconds = 10;

// Handles are only valid for the one window the backend made.
bool isOurWindow(void* handle)
{
    return handle != nullptr && handle == windowSystem.window;
}

// Sets the GL attributes of the one visual before a window is made.
void requestVisual()
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, visualChannelBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, visualChannelBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, visualChannelBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, visualDepthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A visual id given in the environment takes precedence over this hint.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        const unsigned long visualId = findExactGlxVisual();
        if (visualId != 0) {
            char hint[24];
            std::snprintf(hint, sizeof hint, "0x%lx", visualId);
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, hint);
        }
    }
}

// Finds a display mode of exactly width x height with true colour.
bool findDisplayMode(int displayIndex, int32_t width, int32_t height, int32_t bitsPerPixel,
                     SDL_DisplayMode* found)
{
    const int wantedColourBits = bitsPerPixel >= 32 ? trueColourBits : bitsPerPixel;
    const int count = SDL_GetNumDisplayModes(displayIndex);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(displayIndex, i, &mode) != 0)
            continue;
        if (mode.w == width && mode.h == height &&
            int(SDL_BITSPERPIXEL(mode.format)) >= wantedColourBits) {
            *found = mode;
            return true;
        }
    }
    return false;
}

// Pumps events until the window and the display show width x height, or the
// wait is over. True when both have that size.
bool waitForDisplaySize(SDL_Window* window, int32_t width, int32_t height)
{
    const Uint32 start = SDL_GetTicks();
    for (;;) {
        SDL_PumpEvents();
        int windowWidth = 0, windowHeight = 0;
        SDL_GetWindowSize(window, &windowWidth, &windowHeight);
        SDL_DisplayMode current;
        const bool displayOk = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window),
                                                         &current) == 0 &&
                               current.w == width && current.h == height;
        if (displayOk && windowWidth == width && windowHeight == height)
            return true;
        if (SDL_GetTicks() - start >= displaySettleMilliseconds)
            return false;
        SDL_Delay(displayPollMilliseconds);
    }
}

// The class icon from the executable's resources; null when there is none.
SDL_Surface* loadClassIcon(int iconId)
{
    ResourceBytes bytes;
    if (!findResource("ICON", iconId, &bytes))
        return nullptr;
    return SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data, bytes.size), 1);
}

}  // namespace

InstanceHandle currentInstance()
{
    // The process has no module handle here; any non-null token will do.
    return &windowSystem;
}

bool registerWindowClass(InstanceHandle instance, const char* className, int iconId,
                         WindowProcedure procedure)
{
    if (windowSystem.classRegistered || className == nullptr || procedure == nullptr ||
        std::strlen(className) >= sizeof windowSystem.className)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    std::strcpy(windowSystem.className, className);
    windowSystem.procedure = procedure;
    windowSystem.icon = loadClassIcon(iconId);
    windowSystem.classRegistered = true;
    return true;
}

bool unregisterWindowClass(const char* className, InstanceHandle instance)
{
    if (!windowSystem.classRegistered || className == nullptr ||
        std::strcmp(className, windowSystem.className) != 0 || windowSystem.window != nullptr)
        return false;
    if (windowSystem.icon != nullptr)
        SDL_FreeSurface(windowSystem.icon);
    windowSystem.icon = nullptr;
    windowSystem.procedure = nullptr;
    windowSystem.className[0] = '\0';
    windowSystem.classRegistered = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

bool changeDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    if (!windowSystem.classRegistered || windowSystem.fullscreenWindow != nullptr)
        return false;
    SDL_DisplayMode mode;
    if (!findDisplayMode(0, width, height, bitsPerPixel, &mode))
        return false;
    requestVisual();
    // Made fullscreen from the start, so that a window manager is told before
    // the window appears; SDL switches the display when it is shown.
    SDL_Window* window = SDL_CreateWindow("", 0, 0, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN |
                                              SDL_WINDOW_BORDERLESS);
    if (window == nullptr)
        return false;
    if (SDL_SetWindowDisplayMode(window, &mode) != 0) {
        SDL_DestroyWindow(window);
        return false;
    }
    if (!waitForDisplaySize(window, width, height)) {
        SDL_DestroyWindow(window);
        return false;
    }
    windowSystem.fullscreenWindow = window;
    return true;
}

void restoreDisplayMode()
{
    if (windowSystem.fullscreenWindow != nullptr) {
        // Never taken over by createWindow.
        SDL_DestroyWindow(windowSystem.fullscreenWindow);
        windowSystem.fullscreenWindow = nullptr;
        return;
    }
    SDL_Window* window = windowSystem.window;
    if (window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0)
        SDL_SetWindowFullscreen(window, 0);
}

void showCursor(bool show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

WindowRect adjustWindowRect(WindowRect client, WindowFrame)
{
    return client;
}

WindowHandle createWindow(const char* className, const char* title, WindowFrame frame,
                          WindowRect outer, InstanceHandle instance)
{
    if (!windowSystem.classRegistered || windowSystem.window != nullptr || className == nullptr ||
        std::strcmp(className, windowSystem.className) != 0)
        return nullptr;
    SDL_Window* window = nullptr;
    if (frame == WindowFrame::popup && windowSystem.fullscreenWindow != nullptr) {
        window = windowSystem.fullscreenWindow;
        windowSystem.fullscreenWindow = nullptr;
        SDL_SetWindowTitle(window, title);
    } else {
        requestVisual();
        const Uint32 frameFlag =
            frame == WindowFrame::overlapped ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS;
        window = SDL_CreateWindow(title, outer.left, outer.top, outer.right - outer.left,
                                  outer.bottom - outer.top,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | frameFlag);
        if (window == nullptr)
            return nullptr;
    }
    if (windowSystem.icon != nullptr)
        SDL_SetWindowIcon(window, windowSystem.icon);
    windowSystem.window = window;
    windowSystem.pixelFormatSet = false;
    askScreenSaver(window);
    return window;
}

bool destroyWindow(WindowHandle window)
{
    if (!isOurWindow(window))
        return false;
    SDL_DestroyWindow(windowSystem.window);
    windowSystem.window = nullptr;
    return true;
}

void showWindow(WindowHandle window)
{
    if (isOurWindow(window))
        SDL_ShowWindow(windowSystem.window);
}

void setForegroundWindow(WindowHandle window)
{
    if (isOurWindow(window))
        SDL_RaiseWindow(windowSystem.window);
}

void setFocus(WindowHandle window)
{
    if (isOurWindow(window))
        SDL_SetWindowInputFocus(windowSystem.window);
}

DeviceContextHandle getDeviceContext(WindowHandle window)
{
    return isOurWindow(window) ? window : nullptr;
}

bool releaseDeviceContext(WindowHandle window, DeviceContextHandle deviceContext)
{
    return isOurWindow(window) && deviceContext == window;
}

int32_t choosePixelFormat(DeviceContextHandle deviceContext, const PixelFormatRequest& request)
{
    if (!isOurWindow(deviceContext))
        return 0;
    const bool met = request.doubleBuffer && request.colorBits <= visualColorBits &&
                     request.depthBits <= visualDepthBits && request.stencilBits == 0;
    return met ? visualPixelFormatIndex : 0;
}

bool setPixelFormat(DeviceContextHandle deviceContext, int32_t index,
                    const PixelFormatRequest& request)
{
    if (!isOurWindow(deviceContext) || index != visualPixelFormatIndex ||
        choosePixelFormat(deviceContext, request) != index)
        return false;
    windowSystem.pixelFormatSet = true;
    return true;
}

RenderContextHandle createRenderContext(DeviceContextHandle deviceContext)
{
    if (!isOurWindow(deviceContext) || !windowSystem.pixelFormatSet)
        return nullptr;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(windowSystem.window);
    if (context != nullptr)
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    return context;
}

bool makeRenderContextCurrent(DeviceContextHandle deviceContext, RenderContextHandle renderContext)
{
    if (deviceContext == nullptr && renderContext == nullptr)
        return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    if (!isOurWindow(deviceContext) || renderContext == nullptr)
        return false;
    return SDL_GL_MakeCurrent(windowSystem.window, renderContext) == 0;
}

bool deleteRenderContext(RenderContextHandle renderContext)
{
    if (renderContext == nullptr)
        return false;
    SDL_GL_DeleteContext(renderContext);
    return true;
}

bool swapBuffers(DeviceContextHandle deviceContext)
{
    if (!isOurWindow(deviceContext))
        return false;
    SDL_GL_SwapWindow(windowSystem.window);
    return true;
}
