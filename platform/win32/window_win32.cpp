// The window class, the fullscreen display mode, the window, its device
// context, pixel format and wgl rendering context: one Windows call each.
#include "platform/win32/messages_win32.h"

#include <cstring>

namespace {

// Every window of the class gets its own device context (CS_OWNDC), which
// keeps the pixel format and the selected font.
constexpr UINT classStyle = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
// dmSize: the display mode record without its later panning fields (148
// bytes), a size every Windows version accepts.
constexpr WORD displayModeSize = 148;
static_assert(sizeof(DEVMODEA) >= displayModeSize, "DEVMODEA is shorter than its oldest size");

struct FrameStyles {
    DWORD extended;
    DWORD adjusted;  // the style the client rectangle is adjusted for
};

// Extended and plain styles of the windowed and the fullscreen frame.
FrameStyles stylesOf(WindowFrame frame)
{
    if (frame == WindowFrame::popup)
        return FrameStyles{WS_EX_APPWINDOW, WS_POPUP};
    return FrameStyles{WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, WS_OVERLAPPEDWINDOW};
}

} // namespace

InstanceHandle currentInstance()
{
    return GetModuleHandleA(nullptr);
}

bool registerWindowClass(InstanceHandle instance, const char* className, int iconId,
                         WindowProcedure procedure)
{
    HINSTANCE module = static_cast<HINSTANCE>(instance);
    WNDCLASSA windowClass{};
    windowClass.style = classStyle;
    windowClass.lpfnWndProc = forwardWindowMessage;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = module;
    windowClass.hIcon = LoadIconA(module, MAKEINTRESOURCEA(iconId));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = className;
    if (RegisterClassA(&windowClass) == 0)
        return false;
    setWindowProcedure(procedure);
    return true;
}

bool unregisterWindowClass(const char* className, InstanceHandle instance)
{
    return UnregisterClassA(className, static_cast<HINSTANCE>(instance)) != FALSE;
}

bool changeDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = displayModeSize;
    mode.dmPelsWidth = DWORD(width);
    mode.dmPelsHeight = DWORD(height);
    mode.dmBitsPerPel = DWORD(bitsPerPixel);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;  // no refresh rate
    return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void restoreDisplayMode()
{
    ChangeDisplaySettingsA(nullptr, 0);
}

void showCursor(bool show)
{
    ShowCursor(show ? TRUE : FALSE);
}

WindowRect adjustWindowRect(WindowRect client, WindowFrame frame)
{
    const FrameStyles styles = stylesOf(frame);
    RECT rect{LONG(client.left), LONG(client.top), LONG(client.right), LONG(client.bottom)};
    AdjustWindowRectEx(&rect, styles.adjusted, FALSE, styles.extended);
    return WindowRect{int32_t(rect.left), int32_t(rect.top), int32_t(rect.right), int32_t(rect.bottom)};
}

WindowHandle createWindow(const char* className, const char* title, WindowFrame frame,
                          WindowRect outer, InstanceHandle instance)
{
    // At the top-left corner of the screen, sized by the adjusted rectangle;
    // not visible until showWindow.
    const FrameStyles styles = stylesOf(frame);
    return CreateWindowExA(styles.extended, className, title,
                           styles.adjusted | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                           outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                           static_cast<HINSTANCE>(instance), nullptr);
}

bool destroyWindow(WindowHandle window)
{
    return DestroyWindow(static_cast<HWND>(window)) != FALSE;
}

void showWindow(WindowHandle window)
{
    ShowWindow(static_cast<HWND>(window), SW_SHOW);
}

void setForegroundWindow(WindowHandle window)
{
    SetForegroundWindow(static_cast<HWND>(window));
}

void setFocus(WindowHandle window)
{
    SetFocus(static_cast<HWND>(window));
}

DeviceContextHandle getDeviceContext(WindowHandle window)
{
    return GetDC(static_cast<HWND>(window));
}

bool releaseDeviceContext(WindowHandle window, DeviceContextHandle deviceContext)
{
    return ReleaseDC(static_cast<HWND>(window), static_cast<HDC>(deviceContext)) != 0;
}

namespace {

// The PIXELFORMATDESCRIPTOR of a request: a window surface that OpenGL draws
// to in RGBA, every field not named zero.
PIXELFORMATDESCRIPTOR describePixelFormat(const PixelFormatRequest& request)
{
    PIXELFORMATDESCRIPTOR format;
    std::memset(&format, 0, sizeof format);
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL |
                     (request.doubleBuffer ? PFD_DOUBLEBUFFER : 0);
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = BYTE(request.colorBits);
    format.cDepthBits = BYTE(request.depthBits);
    format.cStencilBits = BYTE(request.stencilBits);
    format.cAuxBuffers = 0;
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

} // namespace

int32_t choosePixelFormat(DeviceContextHandle deviceContext, const PixelFormatRequest& request)
{
    const PIXELFORMATDESCRIPTOR format = describePixelFormat(request);
    return ChoosePixelFormat(static_cast<HDC>(deviceContext), &format);
}

bool setPixelFormat(DeviceContextHandle deviceContext, int32_t index,
                    const PixelFormatRequest& request)
{
    const PIXELFORMATDESCRIPTOR format = describePixelFormat(request);
    return SetPixelFormat(static_cast<HDC>(deviceContext), index, &format) != FALSE;
}

RenderContextHandle createRenderContext(DeviceContextHandle deviceContext)
{
    return wglCreateContext(static_cast<HDC>(deviceContext));
}

bool makeRenderContextCurrent(DeviceContextHandle deviceContext, RenderContextHandle renderContext)
{
    return wglMakeCurrent(static_cast<HDC>(deviceContext), static_cast<HGLRC>(renderContext)) != FALSE;
}

bool deleteRenderContext(RenderContextHandle renderContext)
{
    return wglDeleteContext(static_cast<HGLRC>(renderContext)) != FALSE;
}

bool swapBuffers(DeviceContextHandle deviceContext)
{
    return SwapBuffers(static_cast<HDC>(deviceContext)) != FALSE;
}
