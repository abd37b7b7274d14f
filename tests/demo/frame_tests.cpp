// Frames of the real demo, captured by demo-capture (the ctest fixture
// demo_capture_frames) at chosen times, probed pixel by pixel.
#include "platform/bitmaps.h"
#include "tools/demo-capture/capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

struct Rgb {
    int r, g, b;
    int grey() const { return (r + g + b) / 3; }
    bool isWhite() const { return r == 255 && g == 255 && b == 255; }
};

// A captured frame, top row first.
class Frame {
public:
    explicit Frame(double seconds)
    {
        const std::string path = std::string(VORTAB_CAPTURE_DIR) + "/" + captureFileName(seconds);
        loaded_ = readFramePng(path, &frame_) && frame_.width == 640 && frame_.height == 480;
    }
    bool loaded() const { return loaded_; }
    Rgb at(int x, int y) const
    {
        const uint8_t* p = &frame_.rgb[(size_t(y) * 640 + size_t(x)) * 3];
        return Rgb{p[0], p[1], p[2]};
    }
    // Share of the pixels of a rectangle that satisfy the test.
    double share(int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& test) const
    {
        int hits = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                hits += test(at(x, y)) ? 1 : 0;
        return double(hits) / double((x1 - x0) * (y1 - y0));
    }

private:
    CapturedFrame frame_{};
    bool loaded_ = false;
};

void expectColour(Rgb pixel, int r, int g, int b, int tolerance)
{
    EXPECT_NEAR(pixel.r, r, tolerance);
    EXPECT_NEAR(pixel.g, g, tolerance);
    EXPECT_NEAR(pixel.b, b, tolerance);
}

// Pixels from the view's edge to the edge of a 2-unit square facing the eye
// at the given distance, 45-degree field of view over 480 rows.
double halfSquarePixels(double distance) { return 240.0 / (distance * std::tan(22.5 * M_PI / 180.0)); }

TEST(DemoFrames, FirstFrameClearsToBlack)
{
    const Frame frame(0.0);
    ASSERT_TRUE(frame.loaded());
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}})
        expectColour(frame.at(x, y), 0, 0, 0, 0);
    EXPECT_GT(frame.share(220, 180, 420, 300, [](Rgb p) { return p.isWhite(); }), 0.2) << "the label shows";
}

TEST(DemoFrames, LabelPictureRestsCentredOnWhite)
{
    const Frame frame(3.0);
    ASSERT_TRUE(frame.loaded());
    int left = 640, right = -1, top = 480, bottom = -1;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (!frame.at(x, y).isWhite()) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    // The picture's face is 5 units away: the square reaches 116 pixels
    // from the centre; the label's ink lies inside it, centred.
    const double half = halfSquarePixels(5.0);
    EXPECT_GT(right - left, 150);
    EXPECT_NEAR((left + right) / 2.0, 319.5, 3.0);
    EXPECT_NEAR((top + bottom) / 2.0, 239.5, 3.0);
    EXPECT_GE(left, 320 - half - 1);
    EXPECT_LE(right, 320 + half + 1);
    EXPECT_GE(top, 240 - half - 1);
    EXPECT_LE(bottom, 240 + half + 1);
}

TEST(DemoFrames, LabelFillsTheViewJustBeforeTheHall)
{
    const Frame frame(9.9);
    ASSERT_TRUE(frame.loaded());
    BitmapPixels label;
    ASSERT_TRUE(loadBitmapPixels(151, &label));
    // The face lies 5 + 2 x (6 - 9.9) x 0.6 = 0.32 units from the eye: the view
    // shows the middle of the picture, magnified.
    const double half = halfSquarePixels(5.0 + 2.0 * (6.0 - 9.9) * 0.6);
    int compared = 0, matched = 0;
    for (int y = 8; y < 480; y += 16) {
        for (int x = 8; x < 640; x += 16) {
            const double u = 128.0 + (x + 0.5 - 320.0) / half * 128.0;
            const double v = 128.0 - (y + 0.5 - 240.0) / half * 128.0;  // texture rows run upwards
            const int tu = int(u), tv = int(v);
            // Only where the picture is flat around the sample (no edge).
            int low = 255, high = 0;
            for (int dv = -2; dv <= 2; ++dv) {
                for (int du = -2; du <= 2; ++du) {
                    const uint8_t* p = label.rows + (tv + dv) * 768 + (tu + du) * 3;
                    const int grey = (p[0] + p[1] + p[2]) / 3;
                    low = std::min(low, grey), high = std::max(high, grey);
                }
            }
            if (high - low > 24)
                continue;
            ++compared;
            matched += std::abs(frame.at(x, y).grey() - (low + high) / 2) <= 24 ? 1 : 0;
        }
    }
    releaseBitmapPixels(&label);
    EXPECT_GT(compared, 200);
    EXPECT_GE(matched, compared * 95 / 100);
    // No background left: the picture covers the corners.
    EXPECT_LT(frame.share(0, 0, 640, 480, [](Rgb p) { return p.isWhite(); }), 0.95);
}

TEST(DemoFrames, PillarHallFadesIntoFogGrey)
{
    const Frame frame(20.0);
    ASSERT_TRUE(frame.loaded());
    // Down the aisle on the left of the eye, past the last row and the ends
    // of floor and ceiling, there is only the fog-grey background (0.7).
    expectColour(frame.at(304, 236), 178, 178, 178, 1);
    // Green pillars in front.
    EXPECT_GT(frame.share(0, 0, 640, 480, [](Rgb p) { return p.g > p.r + 25 && p.g > p.b + 25; }), 0.15);
    // The floor's checks below the horizon: both dark and light squares.
    EXPECT_GT(frame.share(0, 400, 640, 480, [](Rgb p) { return p.grey() < 50; }), 0.1);
    EXPECT_GT(frame.share(0, 400, 640, 480, [](Rgb p) { return p.grey() > 70; }), 0.1);
}

TEST(DemoFrames, GreyFadeShowsOneEvenGrey)
{
    const Frame frame(40.0);
    ASSERT_TRUE(frame.loaded());
    // The clear colour that the previous frame (t = 39.9) set: 0.79 grey.
    const Rgb first = frame.at(0, 0);
    expectColour(first, 201, 201, 201, 2);
    EXPECT_EQ(frame.share(0, 0, 640, 480, [&](Rgb p) { return p.r == first.r && p.g == first.g && p.b == first.b; }),
              1.0);
}

TEST(DemoFrames, TitleSceneShowsGreyTextAndTheTumblingObjectOnWhite)
{
    const Frame frame(50.0);
    ASSERT_TRUE(frame.loaded());
    expectColour(frame.at(5, 475), 255, 255, 255, 0);
    expectColour(frame.at(635, 475), 255, 255, 255, 0);
    // Text at 0.4 grey and alpha 0.4 over white: 0.4 x (0.4 + 1) = 0.56.
    const auto textGrey = [](Rgb p) { return p.r == p.g && p.g == p.b && std::abs(p.r - 143) <= 3; };
    EXPECT_GT(frame.share(100, 340, 540, 450, textGrey), 0.08) << "title and presenter line";
    EXPECT_GT(frame.share(370, 40, 640, 220, textGrey), 0.05) << "dedication";
    EXPECT_EQ(frame.share(0, 460, 640, 480, textGrey), 0.0);
    // The object in the upper left: the cubes and their wire spheres.
    EXPECT_GT(frame.share(40, 0, 360, 300, [](Rgb p) { return !p.isWhite(); }), 0.25);
    EXPECT_LT(frame.share(0, 300, 100, 480, [](Rgb p) { return !p.isWhite(); }), 0.01);
}

TEST(DemoFrames, CheckerZoomAddsBrightLayersOverBlack)
{
    const Frame frame(80.0);
    ASSERT_TRUE(frame.loaded());
    EXPECT_GT(frame.share(0, 0, 640, 480, [](Rgb p) { return p.grey() >= 250; }), 0.1) << "layers add up to white";
    EXPECT_GT(frame.share(0, 0, 640, 480, [](Rgb p) { return p.grey() <= 60; }), 0.01) << "black shows through";
    EXPECT_GT(frame.share(0, 0, 640, 480, [](Rgb p) { return p.grey() > 60 && p.grey() < 250; }), 0.2);
}

TEST(DemoFrames, CreditsShowGreyTextUpperLeftAndThePictureLowerRight)
{
    const Frame frame(110.0);
    ASSERT_TRUE(frame.loaded());
    expectColour(frame.at(635, 5), 255, 255, 255, 0);
    expectColour(frame.at(5, 475), 255, 255, 255, 0);
    // Opaque 0.4 grey text (blending is off).
    const auto textGrey = [](Rgb p) { return p.r == p.g && p.g == p.b && std::abs(p.r - 102) <= 2; };
    EXPECT_GT(frame.share(0, 0, 560, 170, textGrey), 0.05);
    EXPECT_EQ(frame.share(0, 200, 640, 480, textGrey), 0.0);
    const auto pink = [](Rgb p) { return p.r > 150 && p.g < p.r - 60 && p.b > p.g; };
    EXPECT_GT(frame.share(400, 240, 640, 480, pink), 0.05);
    EXPECT_EQ(frame.share(0, 0, 380, 240, pink), 0.0);
}

}  // namespace
