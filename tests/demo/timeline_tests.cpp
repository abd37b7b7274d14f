// The frame clock and the timeline's script, over a fake clock and recording
// stand-in scenes.
#include "demo/timeline.h"
#include "platform/gl.h"
#include "platform/headless/headless_gl.h"
#include "tests/demo/fake_clock.h"
#include "tests/demo/scene_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Steps from the bound towards minus infinity, so the result is the largest float below it:
// justBelow(10) is about 9.9999990. The cases use it to test the last instant before each row
// ends.
float justBelow(float bound) { return std::nextafter(bound, -std::numeric_limits<float>::infinity()); }

// The script's single-precision factors, as the arguments must use them.
float rushOffset(float t) { return float((6.0 - double(t)) * double(0.6f)); }
// Like rushOffset, this widens the float factors to double and rounds once at the end. At 40 it
// gives float(0.10000000149 + 0.69999998808), which is about 0.8. The expected values must match
// bit for bit, so they use the same arithmetic.
float fadeGrey(float t) { return float((double(t) - 39.0) * double(0.1f) + double(0.7f)); }
// This is a function because the test below has a local named b10, which reaches this one through
// ::b10().
float b10() { return justBelow(10); }

// One expected row: a time, the action, and all three arguments, which are compared exactly rather
// than within a tolerance.
struct StepCase {
    float t;
    TimelineAction action;
    float a0, a1, a2;
};

TEST(TimelineScript, EveryBoundaryPicksItsRowWithContinuousArguments)
{
    // Each b value is the last float before a boundary, so every span is checked at both its first
    // and its last instant.
    const float b6 = justBelow(6), b10 = ::b10(), b29 = justBelow(29), b32 = justBelow(32);
    const float b39 = justBelow(39), b41 = justBelow(41), b70 = justBelow(70), b102 = justBelow(102);
    const float b116 = justBelow(116), b120 = justBelow(120);
    // The spans read from this table are: opening up to 10 (offset 0 until 6, then (6 - t) x 0.6),
    // pillar hall 10 to 39 (first argument held at 29 from 29 on, third (t - 32) x 6 from 32),
    // grey fade 39 to 41, title 41 to 70, checker zoom 70 to 102 with 70 - t, credits 102 to 116,
    // and the end from 116 with no upper limit.
    const StepCase cases[] = {
        {-0.001f, TimelineAction::openingScene, 0, 0, 0},  // a first delta may be slightly negative
        {0.0f, TimelineAction::openingScene, 0, 0, 0},
        {b6, TimelineAction::openingScene, 0, 0, 0},
        {6.0f, TimelineAction::openingScene, 0, 0, 0},  // both rows give 0 at 6
        {8.0f, TimelineAction::openingScene, rushOffset(8.0f), 0, 0},
        {b10, TimelineAction::openingScene, rushOffset(b10), 0, 0},
        {10.0f, TimelineAction::pillarHallScene, 10, 0, 0},
        {b29, TimelineAction::pillarHallScene, b29, 0, 0},
        {29.0f, TimelineAction::pillarHallScene, 29, 0, 0},
        {b32, TimelineAction::pillarHallScene, 29, 0, 0},
        {32.0f, TimelineAction::pillarHallScene, 29, 0, 0},
        {35.5f, TimelineAction::pillarHallScene, 29, 0, 21},
        {b39, TimelineAction::pillarHallScene, 29, 0, float((double(b39) - 32.0) * 6.0)},
        {39.0f, TimelineAction::greyFade, fadeGrey(39.0f), 0, 0},
        {b41, TimelineAction::greyFade, fadeGrey(b41), 0, 0},
        {41.0f, TimelineAction::titleScene, 41, 0, 0},
        {b70, TimelineAction::titleScene, b70, 0, 0},
        {70.0f, TimelineAction::checkerZoomScene, 0, 0, 0},
        {b102, TimelineAction::checkerZoomScene, float(70.0 - double(b102)), 0, 0},
        {102.0f, TimelineAction::creditsScene, 102, 0, 0},
        {b116, TimelineAction::creditsScene, b116, 0, 0},
        {116.0f, TimelineAction::endDemo, 0, 0, 0},
        {b120, TimelineAction::endDemo, 0, 0, 0},
        {120.0f, TimelineAction::endDemo, 0, 0, 0},  // past the end span: still the end
        {1.0e6f, TimelineAction::endDemo, 0, 0, 0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        // Every argument is compared with EXPECT_EQ, so a value that is continuous but rounded
        // differently still fails.
        const TimelineStep step = selectTimelineStep(c.t);
        EXPECT_EQ(step.action, c.action);
        EXPECT_EQ(step.arguments[0], c.a0);
        EXPECT_EQ(step.arguments[1], c.a1);
        EXPECT_EQ(step.arguments[2], c.a2);
    }
}

TEST(TimelineScript, ArgumentsUseTheSinglePrecisionFactors)
{
    // (6 - 9.5) x 0.6 with 0.6 as a float differs from the decimal product.
    EXPECT_EQ(selectTimelineStep(9.5f).arguments[0], float(-3.5 * 0.6000000238418579));
    // b10 is not exactly 10, so this gives about (6 - 9.9999990) x 0.6, roughly -2.4, and a
    // tolerance is needed.
    EXPECT_NEAR(selectTimelineStep(b10()).arguments[0], -2.4f, 1e-5f);
    EXPECT_EQ(selectTimelineStep(40.0f).arguments[0], float(0.10000000149011612 + 0.699999988079071));
    // 38 lies in the pillar hall's second phase: (38 - 32) x 6 = 36.
    EXPECT_EQ(selectTimelineStep(38.0f).arguments[2], 36.0f);
    // In the checker zoom the argument is 70 - 101.5 = -31.5.
    EXPECT_EQ(selectTimelineStep(101.5f).arguments[0], -31.5f);
}

// The timeline over the fake clock in an offscreen context (drawFrame clears).
class TimelineFrames : public testing::Test {
protected:
    // One offscreen context serves the whole suite because drawFrame issues GL clears. It is
    // closed after the last test.
    static void SetUpTestSuite() { ASSERT_TRUE(openHeadlessContext(64, 48)); }
    static void TearDownTestSuite() { closeHeadlessContext(); }

    // The clock, timeline, fake clock and recorder are globals that outlive a test, so each case
    // resets them. A black clear colour lets the grey-fade test see a change.
    void SetUp() override
    {
        frameClock = ClockState{false, false, 0};
        timeline = TimelineState{false, 0.0, 0.0f};
        fakeClock = FakeClock{true, 1, 0, 0, 0, 0, 0};
        lastSceneCall = SceneCall{};
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }

    // A first frame at the start reading, then one at start + seconds;
    // returns whether that one ended the demo.
    bool runToSeconds(int64_t startSeconds, double seconds, int64_t frequency)
    {
        // The counter starts at a large reading, not zero, so elapsed time must be measured from
        // the first frame. For example, 5.999 s at 1000 Hz adds llround(5999.0) = 5999 ticks.
        fakeClock.frequency = frequency;
        fakeClock.counter = startSeconds * frequency;
        // The first frame is at t = 0, which lies in the opening and never ends the demo.
        EXPECT_FALSE(drawFrame());
        fakeClock.counter += std::llround(seconds * double(frequency));
        return drawFrame();
    }
};

struct DispatchCase {
    double t;
    const char* scene;  // "" for no scene
    bool ends;
};

TEST_F(TimelineFrames, DispatchesTheSceneOfEachSpanAtItsBoundaries)
{
    // At 1000 Hz every time here is a whole number of ticks. Spans 39 to 41 draw no scene, and
    // from 116 on the frame reports the end.
    const DispatchCase cases[] = {
        {5.999, "opening", false},      {6.0, "opening", false},       {9.999, "opening", false},
        {10.0, "pillarHall", false},    {28.999, "pillarHall", false}, {29.0, "pillarHall", false},
        {31.999, "pillarHall", false},  {32.0, "pillarHall", false},   {38.999, "pillarHall", false},
        {39.0, "", false},              {40.999, "", false},           {41.0, "title", false},
        {69.999, "title", false},       {70.0, "checkerZoom", false},  {101.999, "checkerZoom", false},
        {102.0, "credits", false},      {115.999, "credits", false},   {116.0, "", true},
        {119.999, "", true},            {120.0, "", true},             {3600.0, "", true},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        // TEST_F runs SetUp only once for the whole test, so it is called again to reset the
        // globals for each case.
        SetUp();
        const bool ended = runToSeconds(1000, c.t, 1000);
        // The elapsed time is a float built from the tick delta, so it is checked within 1e-4
        // rather than exactly.
        EXPECT_NEAR(timeline.elapsedSeconds, c.t, 1e-4);
        const bool drawsScene = *c.scene != '\0';
        // The first frame (t = 0) always draws the opening scene.
        EXPECT_EQ(lastSceneCall.calls, drawsScene ? 2 : 1);
        if (drawsScene) {
            EXPECT_EQ(lastSceneCall.scene, c.scene);
        }
        EXPECT_EQ(ended, c.ends);
    }
}

// At frequency 1, 40 s is 40 ticks. The fade draws no scene and leaves the clear colour at
// fadeGrey(40) with alpha 1.
TEST_F(TimelineFrames, GreyFadeSetsTheClearColourForTheNextFrame)
{
    runToSeconds(1000, 40.0, 1);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    const float grey = fadeGrey(40.0f);
    EXPECT_NEAR(clear[0], grey, 1e-6f);
    EXPECT_NEAR(clear[1], grey, 1e-6f);
    EXPECT_NEAR(clear[2], grey, 1e-6f);
    EXPECT_EQ(clear[3], 1.0f);
    EXPECT_EQ(lastSceneCall.scene, "opening");  // only the first frame drew a scene
}

// At 100 s (checker zoom) the demo is still running. A jump of 25 ticks lands at 125, past both
// 116 and 120. The sum 100 + 25 is exact in float, so EXPECT_EQ holds.
TEST_F(TimelineFrames, APauseThatJumpsPastTheEndSpanStillEndsTheDemo)
{
    EXPECT_FALSE(runToSeconds(1000, 100.0, 1));
    fakeClock.counter += 25;  // minimised for 25 s: t goes from 100 to 125 in one step
    EXPECT_TRUE(drawFrame());
    EXPECT_EQ(timeline.elapsedSeconds, 125.0f);
}

// The first frame reads the counter twice, and each later frame reads it once. The frequency is
// asked for only once across frames.
TEST_F(TimelineFrames, FirstFrameReadsTheClockTwiceAndStartsAtZero)
{
    fakeClock.frequency = 1000;
    fakeClock.counter = 123456789;
    drawFrame();
    EXPECT_EQ(fakeClock.counterReads, 2);
    EXPECT_EQ(timeline.elapsedSeconds, 0.0f);
    EXPECT_EQ(lastSceneCall.scene, "opening");
    EXPECT_EQ(lastSceneCall.arguments[0], 0.0f);
    drawFrame();
    EXPECT_EQ(fakeClock.counterReads, 3);
    EXPECT_EQ(fakeClock.frequencyQueries, 1);
}

TEST_F(TimelineFrames, FrameDeltasStayExactOnAClockThatStartedLongAgo)
{
    // 10^7 s (about four months) on a 10 MHz counter. A single-precision copy
    // of such a reading is only good to a second.
    fakeClock.frequency = 10'000'000;
    // 10^7 s x 10^7 Hz = 10^14 ticks, far beyond the 24-bit float mantissa. Deltas are only exact
    // if they are taken before any narrowing.
    fakeClock.counter = int64_t(1e7) * fakeClock.frequency;
    drawFrame();
    constexpr int64_t frameTicks = 166'667;  // 1/60 s
    // After 600 frames of 166,667 ticks the time is 10.00002 s, just past 10, so the pillar hall
    // is the last scene.
    for (int frame = 1; frame <= 600; ++frame) {
        const float before = timeline.elapsedSeconds;
        fakeClock.counter += frameTicks;
        drawFrame();
        ASSERT_NEAR(timeline.elapsedSeconds - before, 1.0 / 60.0, 1e-5) << "frame " << frame;
    }
    EXPECT_NEAR(timeline.elapsedSeconds, 600 * 166'667e-7, 1e-3);
    EXPECT_EQ(lastSceneCall.scene, "pillarHall");
}

// At 60 Hz with one tick per frame, expected mirrors the timeline: each delta is a double
// difference rounded to float, then added in float. After 3000 frames the exact sum still lands
// within 0.01 of 50.
TEST_F(TimelineFrames, ElapsedTimeSumsSinglePrecisionDeltas)
{
    fakeClock.frequency = 60;
    drawFrame();
    float expected = 0.0f;
    for (int frame = 1; frame <= 3000; ++frame) {
        fakeClock.counter += 1;
        drawFrame();
        expected += float(double(frame) / 60.0 - double(frame - 1) / 60.0);
    }
    EXPECT_EQ(timeline.elapsedSeconds, expected);
    EXPECT_NEAR(timeline.elapsedSeconds, 50.0f, 0.01f);
}

// The clock alone.
class FrameClock : public testing::Test {
protected:
    // No GL context is opened here: readClock touches only the clock state and the fake clock.
    void SetUp() override
    {
        frameClock = ClockState{false, false, 0};
        fakeClock = FakeClock{true, 1, 0, 0, 0, 0, 0};
    }
};

TEST_F(FrameClock, CounterReadingsOneSecondApartDifferByOne)
{
    fakeClock.frequency = 3'579'545;  // an odd frequency, as some timers have
    fakeClock.counter = 987'654'321'000;
    const double first = readClock();
    fakeClock.counter += fakeClock.frequency;
    EXPECT_NEAR(readClock() - first, 1.0, 1e-9);
    EXPECT_TRUE(frameClock.useCounter);
    EXPECT_EQ(frameClock.ticksPerSecond, 3'579'545);
    EXPECT_EQ(fakeClock.tickCountReads, 0);
}

// With no counter, the clock falls back to millisecond ticks. 4,000,000,000 ms becomes 4,000,000
// s, and adding 1000 and then 16 ms gives 4,000,001.016. The choice is made on the first read, so
// a counter that appears later is never queried or read.
TEST_F(FrameClock, WithoutACounterTheTickCountIsUsedForTheWholeRun)
{
    fakeClock.hasCounter = false;
    fakeClock.tickCount = 4'000'000'000u;  // past 2^31: read as unsigned
    EXPECT_EQ(readClock(), 4'000'000.0);
    fakeClock.tickCount += 1000;
    EXPECT_EQ(readClock(), 4'000'001.0);
    fakeClock.tickCount += 16;  // whole milliseconds only
    EXPECT_EQ(readClock(), 4'000'001.016);
    fakeClock.hasCounter = true;  // never reconsidered
    readClock();
    EXPECT_FALSE(frameClock.useCounter);
    EXPECT_EQ(frameClock.ticksPerSecond, 1000);
    EXPECT_EQ(fakeClock.frequencyQueries, 1);
    EXPECT_EQ(fakeClock.counterReads, 0);
}

}  // namespace
