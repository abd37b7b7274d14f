// What each scene leaves for the next: the whole script run in order through
// the real timeline and scenes, in an offscreen context, at clock readings
// chosen to land on the first frame of each span.
#include "demo/graphics_setup.h"
#include "demo/projection.h"
#include "demo/timeline.h"
#include "platform/gl.h"
#include "platform/headless/headless_gl.h"
#include "tests/demo/test_bitmaps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Colour of one probed pixel (x from the left, y from the top) or, with
// wholeFrame, of every pixel of the frame.
struct HandoverStep {
    double reading;  // seconds; all exact in binary, so t lands exactly
    const char* what;
    int x, y;
    int grey;  // expected red = green = blue
    bool wholeFrame;
};

// 0.7, 0.75 and 0.8 as the fade computes them, in 8-bit colour.
constexpr int fogGrey = 178;     // 0.7 x 255 = 178.5
constexpr int fadeGrey75 = 191;  // grey set at t = 39.5
constexpr int fadeGrey80 = 204;  // grey set at t = 40

const HandoverStep steps[] = {
    {0.0, "first frame: GL's default clear colour", 0, 0, 0, false},
    {3.0, "opening scene: white from its second frame", 0, 0, 255, false},
    {10.0, "first hall frame: cleared with the opening's white", 336, 236, 255, false},
    // At 14 s the eye stands to the pillars as at 10 s (4 units further on).
    {14.0, "hall: the background is fog grey from then on", 336, 236, fogGrey, false},
    {39.5, "first fade frame: cleared with the hall's grey, nothing drawn", 0, 0, fogGrey, true},
    {40.0, "fade: the grey set one frame before", 0, 0, fadeGrey75, true},
    {41.0, "first title frame: cleared with the fade's last grey", 639, 479, fadeGrey80, false},
    {41.5, "title: white from its second frame", 639, 479, 255, false},
    {70.0, "first checker frame: layers added over white stay white", 0, 0, 255, true},
    {102.0, "first credits frame: cleared with the checker zoom's black", 639, 0, 0, false},
    {102.5, "credits: white from its second frame", 639, 0, 255, false},
    {116.0, "closing frame: cleared with the credits' white, nothing drawn", 0, 0, 255, true},
};

TEST(SceneHandover, EachSceneStartsFromWhatThePreviousOneLeft)
{
    ASSERT_TRUE(openHeadlessContext(demoViewWidth, demoViewHeight));
    makeTestBitmaps();
    applyProjection();
    ASSERT_TRUE(setupDemoGraphics(nullptr));
    timeline = TimelineState{false, 0.0, 0.0f};

    std::vector<uint8_t> rgb(size_t(demoViewWidth) * demoViewHeight * 3);
    for (const HandoverStep& step : steps) {
        SCOPED_TRACE(testing::Message() << step.reading << " s, " << step.what);
        const bool ended = drawFrameAt(step.reading);
        ASSERT_EQ(timeline.elapsedSeconds, float(step.reading));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, demoViewWidth, demoViewHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        const auto pixel = [&](int x, int y) { return &rgb[(size_t(demoViewHeight - 1 - y) * demoViewWidth + x) * 3]; };
        if (step.wholeFrame) {
            int off = 0;
            for (size_t i = 0; i < rgb.size(); ++i)
                off += rgb[i] != step.grey ? 1 : 0;
            EXPECT_EQ(off, 0) << "channels that differ from " << step.grey;
        } else {
            const uint8_t* p = pixel(step.x, step.y);
            EXPECT_EQ(p[0], step.grey);
            EXPECT_EQ(p[1], step.grey);
            EXPECT_EQ(p[2], step.grey);
        }
        EXPECT_EQ(ended, step.reading >= 116.0);
    }
    closeHeadlessContext();
}

}  // namespace
