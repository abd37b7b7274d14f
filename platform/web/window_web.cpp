// The shell's window primitives in a web page: the canvas is the window,
// WebGL 1 under the GL 1.1 layer is its context, the Fullscreen API is the
// display mode, and the page's own message boxes answer the questions.
//
// Limits of the mapping: there is one canvas, fixed at 640 x 480 pixels (a
// fullscreen stage scales it up, 4:3, centred); the browser decides when a
// frame is shown, so presenting waits for the next animation frame; message
// boxes with one button do not wait (the page goes on behind them); hiding
// the page counts as minimising the window.
#include "platform/window.h"

#include "platform/web/gl11_layer.h"
#include "platform/web/web_page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

namespace {

// The page's message kinds are WindowMessageKind's numbers.
static_assert(int(WindowMessageKind::quit) == 0 && int(WindowMessageKind::activate) == 2 &&
                  int(WindowMessageKind::close) == 3 && int(WindowMessageKind::keyDown) == 4 &&
                  int(WindowMessageKind::keyUp) == 5,
              "vortab-page.js numbers the message kinds the same way");

struct WebWindow {
    bool classRegistered;
    WindowProcedure procedure;
    bool created;
    PixelFormatRequest format;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context;
    bool layerStarted;
};

WebWindow webWindow{false, nullptr, false, {true, 32, 16, 0}, 0, false};

// Stands for the module, the window and its drawing surface: the page has
// one of each.
int pageRecord;

}  // namespace

// clang-format off
EM_JS(int, webAskYesNo, (const char* text, const char* caption, int icon), {
    return Asyncify.handleSleep(function(wakeUp) {
        VortabPage.askYesNo(UTF8ToString(text), UTF8ToString(caption), icon, wakeUp);
    });
});
EM_JS(void, webShowMessage, (const char* text, const char* caption, int icon), {
    VortabPage.showMessage(UTF8ToString(text), UTF8ToString(caption), icon);
});
EM_JS(int, webWaitForFrame, (), {
    return Asyncify.handleSleep(function(wakeUp) { VortabPage.waitForFrame(wakeUp); });
});
EM_JS(int, webWaitForMessage, (), {
    return Asyncify.handleSleep(function(wakeUp) { VortabPage.waitForMessage(wakeUp); });
});
EM_JS(int, webTakeMessage, (int* fields), {
    var m = VortabPage.takeMessage();
    if (!m) return 0;
    HEAP32[fields >> 2] = m[0];
    HEAP32[(fields >> 2) + 1] = m[1];
    HEAP32[(fields >> 2) + 2] = m[2];
    return 1;
});
EM_JS(int, webPageHidden, (), { return VortabPage.hidden() ? 1 : 0; });
EM_JS(void, webPostMessage, (int kind, int wParam, int lParam), {
    VortabPage.postMessage(kind, wParam, lParam);
});
EM_JS(int, webHasCanvas, (), { return VortabPage.hasCanvas() ? 1 : 0; });
EM_JS(int, webEnterFullscreen, (), { return VortabPage.enterFullscreen() ? 1 : 0; });
EM_JS(void, webLeaveFullscreen, (), { VortabPage.leaveFullscreen(); });
EM_JS(void, webShowCursor, (int show), { VortabPage.showCursor(show != 0); });
EM_JS(void, webShowStage, (const char* title), { VortabPage.showStage(UTF8ToString(title)); });
EM_JS(void, webHideStage, (), { VortabPage.hideStage(); });
// clang-format on

DialogAnswer askYesNo(const char* text, const char* caption, DialogIcon icon)
{
    const int answer = webAskYesNo(text != nullptr ? text : "", caption != nullptr ? caption : "", int(icon));
    return answer == 0 ? DialogAnswer::yes : answer == 1 ? DialogAnswer::no : DialogAnswer::other;
}

void showMessage(const char* text, const char* caption, DialogIcon icon)
{
    webShowMessage(text != nullptr ? text : "", caption != nullptr ? caption : "", int(icon));
}

InstanceHandle currentInstance()
{
    return &pageRecord;
}

bool registerWindowClass(InstanceHandle, const char*, int, WindowProcedure procedure)
{
    if (webWindow.classRegistered || procedure == nullptr || !webHasCanvas())
        return false;
    webWindow.classRegistered = true;
    webWindow.procedure = procedure;
    return true;
}

bool unregisterWindowClass(const char*, InstanceHandle)
{
    if (!webWindow.classRegistered)
        return false;
    webWindow.classRegistered = false;
    webWindow.procedure = nullptr;
    return true;
}

bool changeDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    // The canvas keeps its 640 x 480 pixels; fullscreen shows them scaled.
    if (width != 640 || height != 480 || bitsPerPixel > 32)
        return false;
    return webEnterFullscreen() != 0;
}

void restoreDisplayMode()
{
    webLeaveFullscreen();
}

void showCursor(bool show)
{
    webShowCursor(show ? 1 : 0);
}

WindowRect adjustWindowRect(WindowRect client, WindowFrame)
{
    return client;  // the canvas has no frame
}

WindowHandle createWindow(const char*, const char* title, WindowFrame, WindowRect, InstanceHandle)
{
    if (webWindow.created || !webHasCanvas())
        return nullptr;
    webWindow.created = true;
    webShowStage(title != nullptr ? title : "");
    return &webWindow;
}

bool destroyWindow(WindowHandle window)
{
    if (window != &webWindow || !webWindow.created)
        return false;
    webWindow.created = false;
    webHideStage();
    return true;
}

void showWindow(WindowHandle) {}
void setForegroundWindow(WindowHandle) {}
void setFocus(WindowHandle) {}

DeviceContextHandle getDeviceContext(WindowHandle window)
{
    return window == &webWindow && webWindow.created ? &webWindow.format : nullptr;
}

bool releaseDeviceContext(WindowHandle window, DeviceContextHandle deviceContext)
{
    return window == &webWindow && deviceContext == &webWindow.format;
}

int32_t choosePixelFormat(DeviceContextHandle deviceContext, const PixelFormatRequest& request)
{
    // WebGL gives 8 bits per colour channel and at least 16 depth bits.
    if (deviceContext == nullptr || request.colorBits > 32 || request.depthBits > 24 || request.stencilBits > 8)
        return 0;
    return 1;
}

bool setPixelFormat(DeviceContextHandle deviceContext, int32_t index, const PixelFormatRequest& request)
{
    if (deviceContext != &webWindow.format || index != 1)
        return false;
    webWindow.format = request;
    return true;
}

RenderContextHandle createRenderContext(DeviceContextHandle deviceContext)
{
    if (deviceContext != &webWindow.format || webWindow.context > 0)
        return nullptr;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.depth = webWindow.format.depthBits > 0;
    attributes.stencil = webWindow.format.stencilBits > 0;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0)
        return nullptr;
    webWindow.context = context;
    return &webWindow.context;
}

bool makeRenderContextCurrent(DeviceContextHandle deviceContext, RenderContextHandle renderContext)
{
    if (deviceContext == nullptr && renderContext == nullptr)
        return emscripten_webgl_make_context_current(0) == EMSCRIPTEN_RESULT_SUCCESS;
    if (renderContext != &webWindow.context || webWindow.context <= 0)
        return false;
    if (emscripten_webgl_make_context_current(webWindow.context) != EMSCRIPTEN_RESULT_SUCCESS)
        return false;
    if (!webWindow.layerStarted) {
        if (!startGl11Layer())
            return false;
        webWindow.layerStarted = true;
    }
    return true;
}

bool deleteRenderContext(RenderContextHandle renderContext)
{
    if (renderContext != &webWindow.context || webWindow.context <= 0)
        return false;
    stopGl11Layer();
    webWindow.layerStarted = false;
    const bool destroyed = emscripten_webgl_destroy_context(webWindow.context) == EMSCRIPTEN_RESULT_SUCCESS;
    webWindow.context = 0;
    return destroyed;
}

bool swapBuffers(DeviceContextHandle deviceContext)
{
    if (deviceContext != &webWindow.format)
        return false;
    // The browser shows what was drawn when the page gives control back.
    finishGl11Frame();
    webWaitForFrame();
    return true;
}

bool peekMessage(WindowMessage* message)
{
    int fields[3];
    if (!webTakeMessage(fields)) {
        // A hidden page draws nothing: rather than spin, wait for the page's
        // next event (it becoming visible again, a key, a close).
        if (webPageHidden())
            webWaitForMessage();
        return false;
    }
    *message = WindowMessage{&webWindow, WindowMessageKind(fields[0]), uintptr_t(uint32_t(fields[1])),
                             intptr_t(fields[2]), 0};
    return true;
}

void translateMessage(const WindowMessage&) {}

intptr_t dispatchMessage(const WindowMessage& message)
{
    if (webWindow.procedure == nullptr)
        return 0;
    return webWindow.procedure(message);
}

intptr_t defaultWindowProc(const WindowMessage&)
{
    return 0;
}

void postQuitMessage(int32_t exitCode)
{
    webPostMessage(int(WindowMessageKind::quit), exitCode, 0);
}
