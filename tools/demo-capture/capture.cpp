// Headless capture: the demo's own frames on a fixed clock, read back as RGB.
#include "tools/demo-capture/capture.h"

#include "demo/graphics_setup.h"
#include "demo/projection.h"
#include "demo/timeline.h"
#include "platform/gl.h"
#include "platform/headless/headless_gl.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>

CaptureState capture{false, defaultCaptureFramesPerSecond, 0, demoViewWidth, demoViewHeight};

namespace {
// Sizes beyond this take gigabytes of memory for nothing a screen shows.
constexpr int32_t maxCaptureWidth = 7680;
}  // namespace

bool isCaptureSize(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && width <= maxCaptureWidth && int64_t(width) * 3 == int64_t(height) * 4 &&
           width % 2 == 0 && height % 2 == 0;
}

// Opens the offscreen context and sets up the demo's graphics.
bool startCapture(int32_t framesPerSecond, int32_t width, int32_t height)
{
    if (framesPerSecond <= 0 || !isCaptureSize(width, height))
        return false;
    if (!openHeadlessContext(width, height))
        return false;
    applyProjection();
    // The projection is 4:3 whatever the viewport; only the pixel count changes.
    glViewport(0, 0, width, height);
    if (!setupDemoGraphics(nullptr)) {
        std::fprintf(stderr, "demo-capture: the demo's graphics set-up failed\n");
        closeHeadlessContext();
        return false;
    }
    capture = CaptureState{true, framesPerSecond, 0, width, height};
    return true;
}

// The index of the frame nearest to the time.
int64_t captureFrameIndex(double seconds)
{
    return std::llround(seconds * capture.framesPerSecond);
}

// Draws the next frame at its fixed clock reading and hands it to the
// renderer. A pbuffer is never swapped, and without a flush Mesa's software
// renderer keeps binning frame after frame into one ever-growing scene (the
// pillar hall alone adds some 130,000 triangles a frame): gigabytes within
// seconds. The window's buffer swap does this flush in the real program.
void drawNextCaptureFrame()
{
    drawFrameAt(double(capture.nextFrame) / capture.framesPerSecond);
    glFlush();
    ++capture.nextFrame;
}

// Draws the next frame and reads it back unturned; the read waits for it.
void drawNextCaptureFrameBgra(uint8_t* bgra)
{
    drawFrameAt(double(capture.nextFrame) / capture.framesPerSecond);
    ++capture.nextFrame;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, capture.width, capture.height, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
}

// Draws up to the frame of the time and reads it back top row first.
bool captureAt(double seconds, CapturedFrame* frame)
{
    const int64_t target = captureFrameIndex(seconds);
    if (!capture.ready || target < capture.nextFrame - 1 || target < 0)
        return false;
    while (capture.nextFrame <= target)
        drawNextCaptureFrame();
    glFinish();

    frame->width = capture.width;
    frame->height = capture.height;
    const size_t rowBytes = size_t(frame->width) * 3;
    std::vector<uint8_t> bottomUp(rowBytes * size_t(frame->height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame->width, frame->height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL's rows run bottom to top; images run top to bottom.
    frame->rgb.resize(bottomUp.size());
    for (int32_t row = 0; row < frame->height; ++row)
        std::memcpy(frame->rgb.data() + size_t(row) * rowBytes,
                    bottomUp.data() + size_t(frame->height - 1 - row) * rowBytes, rowBytes);
    return true;
}

// Closes the offscreen context.
void finishCapture()
{
    closeHeadlessContext();
    capture.ready = false;
}

// Writes an RGB frame as PNG.
bool writeFramePng(const std::string& path, const CapturedFrame& frame)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(frame.width);
    image.height = png_uint_32(frame.height);
    image.format = PNG_FORMAT_RGB;
    const bool written =
        png_image_write_to_file(&image, path.c_str(), 0, frame.rgb.data(), frame.width * 3, nullptr) != 0;
    png_image_free(&image);
    return written;
}

// Reads a PNG into an RGB frame.
bool readFramePng(const std::string& path, CapturedFrame* frame)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    frame->width = int32_t(image.width);
    frame->height = int32_t(image.height);
    frame->rgb.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, frame->rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

// Names the file of a frame by its time.
std::string captureFileName(double seconds)
{
    char name[64];
    std::snprintf(name, sizeof name, "frame-%08.3f.png", seconds);
    return name;
}
