// Fixed-clock frames in the page, the way demo-capture makes them natively.
#include "platform/web/fixed_clock.h"

#include "demo/graphics_setup.h"
#include "demo/projection.h"
#include "demo/timeline.h"
#include "platform/gl.h"
#include "platform/web/gl11_layer.h"
#include "platform/web/web_page.h"
#include "platform/window.h"

#include <emscripten.h>

#include <cmath>
#include <vector>

// clang-format off
EM_JS(void, webStoreFixedClockFrame, (double seconds, const uint8_t* rgba, int width, int height), {
    VortabPage.storeFrame(seconds, HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, webFinishFixedClock, (), { VortabPage.finishFixedClock(); });
EM_JS(int, webFixedClockStretch, (double* bounds), {
    var stretch = VortabPage.fixedClockStretch();
    if (!stretch) return 0;
    HEAPF64[bounds >> 3] = stretch[0];
    HEAPF64[(bounds >> 3) + 1] = stretch[1];
    return 1;
});
// clang-format on

namespace {

// Frames run between two looks of the browser at the page, so that it stays
// responsive while the clock runs ahead.
constexpr int64_t framesPerYield = 600;

}  // namespace

void storeFixedClockFrame(double seconds, const uint8_t* rgba, int32_t width, int32_t height)
{
    webStoreFixedClockFrame(seconds, rgba, width, height);
}

void finishFixedClock()
{
    webFinishFixedClock();
}

namespace {

// The window and context of the fixed clock's frames; null when WebGL gives
// none (the page then says so).
DeviceContextHandle openFixedClockSurface()
{
    WindowHandle window = createWindow("", "(T)ulvO", WindowFrame::overlapped, WindowRect{0, 0, 640, 480},
                                       currentInstance());
    DeviceContextHandle surface = getDeviceContext(window);
    const PixelFormatRequest format{true, 32, 16, 0};
    RenderContextHandle context = nullptr;
    if (surface != nullptr && setPixelFormat(surface, choosePixelFormat(surface, format), format))
        context = createRenderContext(surface);
    if (context == nullptr || !makeRenderContextCurrent(surface, context)) {
        showFatalProblem("This demo needs WebGL, and this browser gives it none.");
        return nullptr;
    }
    applyProjection();
    setupDemoGraphics(surface);
    return surface;
}

// Runs the frames before the given one without rasterising them, for the
// state they carry on (clear colour, current attributes).
void passFrames(int64_t* frame, int64_t target)
{
    setGl11Rasterising(false);
    for (; *frame < target; ++*frame) {
        drawFrameAt(double(*frame) / fixedClockFramesPerSecond);
        if (*frame % framesPerYield == framesPerYield - 1)
            emscripten_sleep(0);
    }
    setGl11Rasterising(true);
}

}  // namespace

int32_t runFixedClock(const double* times, int32_t count)
{
    if (openFixedClockSurface() == nullptr)
        return 1;
    std::vector<uint8_t> pixels(size_t(demoViewWidth) * demoViewHeight * 4);
    int64_t frame = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t target = std::llround(times[i] * fixedClockFramesPerSecond);
        if (target < frame - 1)
            continue;  // a time before one already drawn: its frame is gone
        if (target >= frame) {
            passFrames(&frame, target);
            drawFrameAt(double(frame) / fixedClockFramesPerSecond);
            ++frame;
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, demoViewWidth, demoViewHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        storeFixedClockFrame(times[i], pixels.data(), demoViewWidth, demoViewHeight);
    }
    finishFixedClock();
    return 0;
}

bool fixedClockStretch(double* from, double* to)
{
    double bounds[2];
    if (!webFixedClockStretch(bounds))
        return false;
    *from = bounds[0];
    *to = bounds[1];
    return true;
}

int32_t runFixedClockStretch(double from, double to)
{
    DeviceContextHandle surface = openFixedClockSurface();
    if (surface == nullptr)
        return 1;
    int64_t frame = 0;
    passFrames(&frame, std::llround(from * fixedClockFramesPerSecond));
    const int64_t last = std::llround(to * fixedClockFramesPerSecond);
    for (; frame <= last; ++frame) {
        drawFrameAt(double(frame) / fixedClockFramesPerSecond);
        swapBuffers(surface);
    }
    finishFixedClock();
    return 0;
}
