// Channel mixer: interpolation, loop turns, gain ramps, exact float
// results, the stereo sides, and reads that stay inside the sample.
#include "music/mixer.h"
#include "music/module.h"
#include "music/output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

const MixerSettings settings44k = mixerSettingsForRate(44100);

// A sample whose data is allocated exactly as the loader does (length plus
// the guard and spare samples), so that a read outside it is caught by the
// sanitizer.
struct TestSample {
    std::unique_ptr<int16_t[]> data;
    std::unique_ptr<FrameWords[]> words;
    Sample sample{};
    TestSample(const std::vector<int16_t>& values, uint8_t mode = loopModeNone, uint32_t loopStart = 0,
               uint32_t loopLength = 0)
    {
        const uint32_t length = uint32_t(values.size());
        data.reset(new int16_t[sampleDataLength(length)]());
        for (uint32_t i = 0; i < length; ++i)
            data[i] = values[i];
        sample.data = length ? data.get() : nullptr;
        sample.length = length;
        sample.loopMode = mode;
        sample.loopStart = mode == loopModeNone ? 0 : loopStart;
        sample.loopLength = mode == loopModeNone ? length : loopLength;
        const uint32_t end = sample.loopStart + sample.loopLength;
        if (mode == loopModeForward)
            data[end] = data[loopStart];
        else if (mode == loopModePingPong)
            data[end] = data[end - 1];
        if (length > 0) {
            words.reset(makeFrameWords(data.get(), length));
            sample.dataWords = words.get();
        }
    }
};

// A voice that plays at the given gains without a ramp.
MixChannel steadyVoice(const Sample& sample, uint64_t step, int32_t leftVolume, int32_t rightVolume)
{
    MixChannel voice{};
    voice.sample = &sample;
    voice.step = fixedWhole(step);
    voice.stepFraction = fixedFraction(step);
    voice.direction = directionForward;
    voice.leftVolume = leftVolume;
    voice.rightVolume = rightVolume;
    voice.rampLeft = leftVolume * 256;
    voice.rampRight = rightVolume * 256;
    return voice;
}

uint64_t stepOf(double frames)
{
    return uint64_t(frames * double(fixedOne));
}

float gain(int32_t volume)
{
    return float(volume) * (1.0f / 255.0f);
}

// Mixes frames of a voice into an interleaved buffer (left, right float per
// frame), the layout these checks read: each side's floats are copied to a
// run of its own, exactly `frames` long, mixed there and copied back.
void mixInterleaved(MixChannel& voice, float* out, int32_t frames, const MixerSettings& settings)
{
    const size_t count = size_t(frames > 0 ? frames : 0);
    std::vector<float> left(count);
    std::vector<float> right(count);
    for (size_t i = 0; i < count; ++i) {
        left[i] = out[2 * i];
        right[i] = out[2 * i + 1];
    }
    mixVoice(voice, MixBuffers{left.data(), right.data()}, frames, settings);
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
}

// What one frame adds to a zero buffer: val x gain, stored as float.
float mixed(double value, float g)
{
    return float(0.0 + value * double(g));
}

TEST(Mixer, ZeroLengthSampleEndsWithoutAFrame)
{
    MixChannel voice = steadyVoice(emptySample, fixedOne, 255, 255);
    std::vector<float> out(20, 0.0f);
    mixInterleaved(voice, out.data(), 10, settings44k);
    EXPECT_EQ(voice.sample, nullptr);
    EXPECT_EQ(voice.position, 0u);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
}

TEST(Mixer, SampleWithoutLoopPlaysToItsEndThenFallsIdle)
{
    TestSample s({1000, 2000, 3000, 4000});
    MixChannel voice = steadyVoice(s.sample, fixedOne, 255, 255);
    std::vector<float> out(16, 0.0f);
    mixInterleaved(voice, out.data(), 8, settings44k);
    EXPECT_EQ(voice.sample, nullptr);
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(out[2 * f], 1000.0f * float(f + 1));
        EXPECT_EQ(out[2 * f + 1], 1000.0f * float(f + 1));
    }
    for (int f = 4; f < 8; ++f)
        EXPECT_EQ(out[2 * f], 0.0f);
}

TEST(Mixer, InterpolatesLinearlyWithExactFloatResults)
{
    TestSample s({0, 1000, -1000, 7}, loopModeForward, 0, 4);
    MixChannel voice = steadyVoice(s.sample, stepOf(0.25), 127, 64);
    std::vector<float> out(16, 0.0f);
    mixInterleaved(voice, out.data(), 8, settings44k);
    const double values[8] = {0, 250, 500, 750, 1000, 500, 0, -500};
    for (int f = 0; f < 8; ++f) {
        SCOPED_TRACE(f);
        // The law's first gain (leftVolume) lands on the right float.
        EXPECT_EQ(out[2 * f + 1], mixed(values[f], gain(127)));
        EXPECT_EQ(out[2 * f], mixed(values[f], gain(64)));
    }
    EXPECT_EQ(voice.position, 2u);
    EXPECT_EQ(voice.positionFraction, 0u);
}

TEST(Mixer, PanZeroSoundsOnTheLeft)
{
    TestSample s({1000, 1000, 1000, 1000}, loopModeForward, 0, 4);
    // The gain law with pan 0: leftVolume 0, rightVolume = volume.
    MixChannel voice = steadyVoice(s.sample, fixedOne, 0, 127);
    std::vector<float> out(8, 0.0f);
    mixInterleaved(voice, out.data(), 4, settings44k);
    for (int f = 0; f < 4; ++f) {
        EXPECT_GT(out[2 * f], 400.0f);
        EXPECT_EQ(out[2 * f + 1], 0.0f);
    }
}

TEST(Mixer, ForwardLoopWrapsByItsLengthAndKeepsTheFraction)
{
    TestSample s({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, loopModeForward, 6, 4);
    // A step longer than the loop wraps several times in one turn.
    MixChannel voice = steadyVoice(s.sample, stepOf(9.5), 255, 255);
    std::vector<float> out(4, 0.0f);
    mixInterleaved(voice, out.data(), 2, settings44k);
    // Frames at 0 and 9.5; then 19 wraps by 4 three times to 7.
    EXPECT_EQ(voice.position, 7u);
    EXPECT_EQ(voice.positionFraction, 0u);
    EXPECT_EQ(voice.sample, &s.sample);
    mixInterleaved(voice, out.data(), 1, settings44k);
    // 7 + 9.5 = 16.5, wrapped twice: 8.5.
    EXPECT_EQ(voice.position, 8u);
    EXPECT_EQ(voice.positionFraction, 0x80000000u);
}

TEST(Mixer, PingPongLoopMirrorsAtBothEnds)
{
    TestSample s({0, 100, 200, 300, 400, 500, 600, 700}, loopModePingPong, 2, 4);
    MixChannel voice = steadyVoice(s.sample, fixedOne, 255, 255);
    std::vector<float> out(40, 0.0f);
    mixInterleaved(voice, out.data(), 6, settings44k);
    // Frames 0..5 read forward; at 6 the position mirrors to just below 6.
    EXPECT_EQ(voice.direction, directionBackward);
    EXPECT_EQ(voice.position, 5u);
    EXPECT_EQ(voice.positionFraction, 0xFFFFFFFFu);
    mixInterleaved(voice, out.data() + 12, 4, settings44k);
    // Back through 5, 4, 3, 2 and mirrored at the loop start.
    EXPECT_EQ(voice.direction, directionForward);
    EXPECT_EQ(voice.position, 2u);
    EXPECT_EQ(out[2 * 6], float(500.0 + (double(0x7FFFFFFF) / 2147483648.0) * 0.0));
    EXPECT_NEAR(out[2 * 7], 500.0f, 0.001f);
    EXPECT_NEAR(out[2 * 9], 300.0f, 0.001f);
    for (int turn = 0; turn < 50; ++turn) {
        mixInterleaved(voice, out.data(), 3, settings44k);
        EXPECT_GE(voice.position, 1u);
        EXPECT_LE(voice.position, 6u);
    }
}

TEST(Mixer, NewNoteRampsInOverRampFramesAcrossCalls)
{
    TestSample s({1000, 1000, 1000, 1000}, loopModeForward, 0, 4);
    MixChannel voice = steadyVoice(s.sample, fixedOne, 255, 255);
    voice.rampLeft = 0;
    voice.rampRight = 0;
    std::vector<float> out(2 * 200, 0.0f);
    mixInterleaved(voice, out.data(), 64, settings44k);
    EXPECT_EQ(voice.rampFramesLeft, 64);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[2 * 32], 1000.0f * 32 / 128, 0.01f);
    mixInterleaved(voice, out.data() + 2 * 64, 136, settings44k);
    EXPECT_EQ(voice.rampFramesLeft, 0);
    EXPECT_EQ(voice.rampLeft, 255 * 256);
    EXPECT_NEAR(out[2 * 100], 1000.0f * 100 / 128, 0.01f);
    EXPECT_EQ(out[2 * 128], 1000.0f);
    EXPECT_EQ(out[2 * 199 + 1], 1000.0f);
}

TEST(Mixer, RampMovesOnlyTheSideThatChanged)
{
    TestSample s({1000, 1000, 1000, 1000}, loopModeForward, 0, 4);
    MixChannel voice = steadyVoice(s.sample, fixedOne, 100, 50);
    voice.rightVolume = 200;
    std::vector<float> out(2 * 128, 0.0f);
    mixInterleaved(voice, out.data(), 128, settings44k);
    EXPECT_EQ(voice.rampStepLeft, 0.0f);
    for (int f = 0; f < 128; ++f)
        EXPECT_EQ(out[2 * f + 1], mixed(1000.0, gain(100)));
    EXPECT_NEAR(out[2 * 64], 1000.0f * (50 + 150 * 64 / 128.0f) / 255.0f, 0.01f);
    EXPECT_EQ(voice.rampRight, 200 * 256);
}

TEST(Mixer, OddLastFrameWithoutRampTakesTheCurrentGain)
{
    TestSample s({1000, 1000, 1000, 1000}, loopModeForward, 0, 4);
    MixChannel voice = steadyVoice(s.sample, fixedOne, 50, 50);
    // A gain left between two steps by an interrupted ramp: no new ramp
    // starts (50.3 truncates to 50), so pairs play at 50/255 and an odd
    // last frame at 50.3/255.
    voice.rampLeft = 12877;
    std::vector<float> out(6, 0.0f);
    mixInterleaved(voice, out.data(), 3, settings44k);
    const float current = float(float(12877) * (1.0f / 256.0f)) * (1.0f / 255.0f);
    EXPECT_EQ(out[1], mixed(1000.0, gain(50)));
    EXPECT_EQ(out[3], mixed(1000.0, gain(50)));
    EXPECT_EQ(out[5], mixed(1000.0, current));
}

TEST(Mixer, MixVoicesAddsIntoTheBufferAndIgnoresEmptyCounts)
{
    setupOutput(44100);
    TestSample s({1000, 1000, 1000, 1000}, loopModeForward, 0, 4);
    musicOutput.mixChannels[3] = steadyVoice(s.sample, fixedOne, 255, 255);
    musicOutput.mixChannels[40] = steadyVoice(s.sample, fixedOne, 255, 255);
    std::vector<float> left(4, 1.0f);
    std::vector<float> right(4, 1.0f);
    mixVoices(MixBuffers{left.data(), right.data()}, 0);
    EXPECT_EQ(left[0], 1.0f);
    mixVoices(MixBuffers{left.data(), right.data()}, 4);
    EXPECT_EQ(left[0], 2001.0f);
    EXPECT_EQ(right[3], 2001.0f);
    setupOutput(44100);
}

// Mixed over whatever the floats hold, a tick's frames must come out as
// cleared and mixed, whichever voice is heard first: none, one on a short
// loop whose call runs on exact turns (its frames are stored over the
// floats), one that ramps, one that ends within the call; and the voices
// must move alike.
TEST(Mixer, MixVoicesOverwritingGivesWhatClearingAndMixingGive)
{
    std::mt19937 random(77);
    std::vector<int16_t> values(300);
    for (int16_t& v : values)
        v = int16_t(random());
    TestSample looped(values, loopModeForward, 10, 37);
    repeatLoop(looped.sample);
    const std::unique_ptr<int16_t[]> repeated(looped.sample.repeatedLoop);
    const std::unique_ptr<FrameWords[]> repeatedWords(makeFrameWords(repeated.get(), looped.sample.repeatedLength));
    looped.sample.repeatedWords = repeatedWords.get();
    TestSample once(values);
    const MixChannel onLoop = steadyVoice(looped.sample, stepOf(0.73), 200, 40);
    MixChannel silent = onLoop;
    silent.leftVolume = silent.rightVolume = silent.rampLeft = silent.rampRight = 0;
    MixChannel ramping = onLoop;
    ramping.leftVolume = 120;
    MixChannel ending = steadyVoice(once.sample, stepOf(1.9), 80, 80);
    ending.position = 250;
    struct VoiceAt {
        int index;
        MixChannel voice;
    };
    struct TableCase {
        const char* name;
        std::vector<VoiceAt> voices;
    };
    const TableCase cases[] = {
        {"no voice", {}},
        {"a silent voice alone", {{2, silent}}},
        {"first on exact turns", {{1, onLoop}, {5, ramping}, {40, ending}}},
        {"a silent voice, then one on exact turns", {{0, silent}, {7, onLoop}, {9, ending}}},
        {"first ramping", {{3, ramping}, {4, onLoop}}},
        {"first ending within the call", {{0, ending}, {33, onLoop}}},
    };
    const int32_t calls[] = {441, 300, 882, 17};
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call's floats and the voices after it, both ways.
        std::vector<std::vector<float>> floats[2];
        std::vector<MixChannel> moved[2];
        for (int way = 0; way < 2; ++way) {
            setupOutput(44100);
            for (const VoiceAt& v : c.voices)
                musicOutput.mixChannels[v.index] = v.voice;
            for (const int32_t frames : calls) {
                const bool overwriting = way == 0;
                std::vector<float> left(size_t(frames), overwriting ? std::nanf("") : 0.0f);
                std::vector<float> right(size_t(frames), overwriting ? -1e30f : 0.0f);
                if (overwriting)
                    mixVoicesOverwriting(MixBuffers{left.data(), right.data()}, frames);
                else
                    mixVoices(MixBuffers{left.data(), right.data()}, frames);
                floats[way].push_back(left);
                floats[way].push_back(right);
            }
            moved[way].assign(musicOutput.mixChannels, musicOutput.mixChannels + mixedVoiceCount);
        }
        for (size_t run = 0; run < floats[0].size(); ++run)
            for (size_t i = 0; i < floats[0][run].size(); ++i)
                ASSERT_EQ(floats[0][run][i], floats[1][run][i]) << "call " << run / 2 << ", frame " << i;
        for (int v = 0; v < mixedVoiceCount; ++v) {
            EXPECT_EQ(moved[0][size_t(v)].sample, moved[1][size_t(v)].sample) << "voice " << v;
            EXPECT_EQ(toFixed(moved[0][size_t(v)].position, moved[0][size_t(v)].positionFraction),
                      toFixed(moved[1][size_t(v)].position, moved[1][size_t(v)].positionFraction))
                << "voice " << v;
        }
    }
    setupOutput(44100);
}

// A voice its channel left to fade out keeps sounding through its ramp;
// once silent it ends, where a silent voice of a channel only moves on.
TEST(Mixer, DetachedVoiceEndsOnceFadedOut)
{
    TestSample s(std::vector<int16_t>(64, 1000), loopModeForward, 0, 64);
    MixChannel owned = steadyVoice(s.sample, stepOf(0.5), 0, 0);
    owned.rampLeft = owned.rampRight = 200 * 256;
    MixChannel detached = owned;
    detached.detached = true;
    std::vector<float> out(2 * 300, 0.0f);
    mixInterleaved(detached, out.data(), 64, settings44k);
    EXPECT_NE(out[2 * 63], 0.0f);  // still fading
    EXPECT_NE(detached.sample, nullptr);
    mixInterleaved(detached, out.data(), 300, settings44k);  // the ramp ends within
    EXPECT_NE(detached.sample, nullptr);
    std::fill(out.begin(), out.end(), 0.0f);
    mixInterleaved(detached, out.data(), 300, settings44k);
    EXPECT_EQ(detached.sample, nullptr);
    EXPECT_EQ(out, std::vector<float>(out.size(), 0.0f));
    mixInterleaved(owned, out.data(), 300, settings44k);
    std::fill(out.begin(), out.end(), 0.0f);
    mixInterleaved(owned, out.data(), 300, settings44k);
    EXPECT_NE(owned.sample, nullptr);
    EXPECT_EQ(out, std::vector<float>(out.size(), 0.0f));
}

// A silent voice only moves on, in closed form; it must end exactly where
// the same voice ends when it is heard.
TEST(Mixer, SilentVoiceMovesExactlyAsAHeardOne)
{
    std::vector<int16_t> values(101, 300);
    for (uint8_t mode : {loopModePingPong, loopModeForward}) {
        TestSample s(values, mode, 7, 90);
        for (uint64_t step : {uint64_t(0x1234567), uint64_t(0x1234568), fixedOne + 1, fixedOne * 3 + 0x80000001}) {
            MixChannel heard = steadyVoice(s.sample, step, 10, 10);
            MixChannel silent = steadyVoice(s.sample, step, 0, 0);
            heard.positionFraction = silent.positionFraction = 0x12345679;
            std::vector<float> out(2 * 500, 0.0f);
            for (int call = 0; call < 40; ++call) {
                mixInterleaved(heard, out.data(), 500, settings44k);
                mixInterleaved(silent, out.data(), 500, settings44k);
                ASSERT_EQ(silent.position, heard.position) << call;
                ASSERT_EQ(silent.positionFraction, heard.positionFraction) << call;
                ASSERT_EQ(silent.direction, heard.direction) << call;
            }
        }
    }
}

// Loops that start at frame 0, played at many pitches: the boundary
// division may take one frame too many or too few before a turn, which
// must never read before the data or wrap the position.
struct GuardCase {
    const char* name;
    uint8_t mode;
};

class MixerBoundaryGuard : public testing::TestWithParam<GuardCase> {};

TEST_P(MixerBoundaryGuard, NeverLeavesTheSample)
{
    const uint8_t mode = GetParam().mode;
    std::vector<int16_t> values(37);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = int16_t(1000 - int(i) * 50);
    TestSample s(values, mode, 0, 37);
    std::mt19937_64 random(12345);
    std::vector<float> out(2 * 700, 0.0f);
    for (int trial = 0; trial < 3000; ++trial) {
        // Steps from 100 Hz up to 255 x the rate, weighted towards low ones,
        // and exact fractions of the loop so that distances divide evenly.
        uint64_t step;
        if (trial % 3 == 0)
            step = (uint64_t(37) << 32) / uint64_t(1 + trial % 97) + uint64_t(trial % 5) - 2;
        else
            step = (random() % (uint64_t(4) << 32)) + 9739;
        if (trial % 50 == 0)
            step = (random() % (uint64_t(255) << 32)) + 9739;
        MixChannel voice = steadyVoice(s.sample, step, 100, 100);
        uint64_t start = (random() % 37) << 32 | (random() & 0xFFFFFFFFu);
        const uint64_t loopEnd = uint64_t(37) << 32;
        if (trial % 4 == 1 && step < loopEnd) {
            // Going back from an exact multiple of a step whose low byte is
            // all ones: the division asks for one frame too many.
            voice.step = fixedWhole(step | 0xFF);
            voice.stepFraction = fixedFraction(step | 0xFF);
            start = (step | 0xFF) * (1 + random() % (loopEnd / (step | 0xFF)));
            if (mode == loopModePingPong)
                voice.direction = directionBackward;
        } else if (trial % 4 == 2 && step < loopEnd) {
            // One unit past an exact multiple of a step with a clear low
            // byte: the division asks for one frame too few.
            const uint64_t even = (step & ~uint64_t(0xFF)) + 256;
            voice.step = fixedWhole(even);
            voice.stepFraction = fixedFraction(even);
            const uint64_t multiple = even * (1 + random() % (loopEnd / even));
            start = multiple < loopEnd ? loopEnd - multiple - 1 : 0;
        }
        if (start >= loopEnd)
            start = 0;
        voice.position = fixedWhole(start);
        voice.positionFraction = fixedFraction(start);
        for (int call = 0; call < 20; ++call) {
            mixInterleaved(voice, out.data(), int32_t(1 + random() % 700), settings44k);
            ASSERT_EQ(voice.sample, &s.sample);
            ASSERT_LT(voice.position, 38u) << "step " << step;
            ASSERT_TRUE(voice.direction == directionForward || voice.direction == directionBackward);
        }
    }
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
}

INSTANTIATE_TEST_SUITE_P(Cases, MixerBoundaryGuard,
                         testing::Values(GuardCase{"PingPong", loopModePingPong},
                                         GuardCase{"Forward", loopModeForward}),
                         [](const testing::TestParamInfo<GuardCase>& testCase) { return std::string(testCase.param.name); });

TEST(Mixer, BackwardStretchEndingAtFrameZeroReadsInsideTheLoop)
{
    // Distance and step chosen so that the division asks for one frame more
    // than the loop holds: the step's low byte is all ones and the distance
    // is an exact multiple of it.
    std::vector<int16_t> values(8, 500);
    TestSample s(values, loopModePingPong, 0, 8);
    const uint64_t step = (uint64_t(1) << 32) + 255;
    MixChannel voice = steadyVoice(s.sample, step, 255, 255);
    voice.direction = directionBackward;
    const uint64_t start = step * 4;
    voice.position = fixedWhole(start);
    voice.positionFraction = fixedFraction(start);
    std::vector<float> out(2 * 16, 0.0f);
    mixInterleaved(voice, out.data(), 16, settings44k);
    for (int f = 0; f < 16; ++f)
        EXPECT_EQ(out[2 * f], 500.0f) << f;
    EXPECT_LT(voice.position, 8u);
}

// A short forward loop's repeated frames: the loop over and over, then its
// first frame as the guard; other samples get none.
TEST(Mixer, RepeatsOnlyShortForwardLoops)
{
    std::vector<int16_t> values(2000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = int16_t(i * 7 - 3000);
    TestSample shortLoop(values, loopModeForward, 5, 3);
    repeatLoop(shortLoop.sample);
    const std::unique_ptr<int16_t[]> repeated(shortLoop.sample.repeatedLoop);
    ASSERT_NE(repeated, nullptr);
    ASSERT_GE(shortLoop.sample.repeatedLength, 3u);
    ASSERT_EQ(shortLoop.sample.repeatedLength % 3, 0u);
    for (uint32_t i = 0; i <= shortLoop.sample.repeatedLength; ++i)
        ASSERT_EQ(repeated[i], values[5 + i % 3]) << i;

    TestSample pingPong(values, loopModePingPong, 5, 3);
    TestSample longLoop(values, loopModeForward, 10, 1990);
    TestSample noLoop(values);
    for (TestSample* s : {&pingPong, &longLoop, &noLoop}) {
        repeatLoop(s->sample);
        EXPECT_EQ(s->sample.repeatedLoop, nullptr);
    }
}

// A voice on a short forward loop mixes through runs on the repeated
// frames: it must mix and move exactly as the same voice on the data alone,
// also where the boundary division takes a frame too many or too few (loops
// at frame 0, steps with all-ones or clear low bytes), where a step covers
// the loop several times, and through ramps, silence and long calls.
TEST(Mixer, RepeatedLoopMixesExactlyAsTheData)
{
    struct LoopCase {
        uint32_t start;
        uint32_t length;
    };
    std::mt19937_64 random(2024);
    for (const LoopCase loop : {LoopCase{0, 37}, LoopCase{5, 3}, LoopCase{100, 1}, LoopCase{3, 1023},
                                LoopCase{10, 200}, LoopCase{0, 2}}) {
        std::vector<int16_t> values(loop.start + loop.length + 20);
        for (int16_t& v : values)
            v = int16_t(random());
        TestSample plain(values, loopModeForward, loop.start, loop.length);
        TestSample fast(values, loopModeForward, loop.start, loop.length);
        repeatLoop(fast.sample);
        const std::unique_ptr<int16_t[]> repeated(fast.sample.repeatedLoop);
        ASSERT_NE(repeated, nullptr);
        const uint64_t loopEnd = uint64_t(loop.start + loop.length) << 32;
        for (int trial = 0; trial < 300; ++trial) {
            uint64_t step = random() % (uint64_t(3) << 32) + 9739;
            if (trial % 5 == 1)
                step |= 0xFF;
            else if (trial % 5 == 2)
                step = (step & ~uint64_t(0xFF)) + 256;
            else if (trial % 5 == 3)
                step = (uint64_t(loop.length) << 32) / uint64_t(1 + trial % 41);
            else if (trial % 5 == 4)
                // Nearly a whole number of steps per loop, with a low byte of
                // 0xFE: the division may take one frame past the loop's end.
                step = ((uint64_t(loop.length) << 32) / uint64_t(3 + trial % 13) & ~uint64_t(0xFF)) | 0xFE;
            if (trial % 50 == 0)
                step = random() % (uint64_t(40) << 32) + 1;
            MixChannel onData = steadyVoice(plain.sample, step, 90, 30);
            uint64_t start = trial % 5 == 1 || trial % 5 == 2
                                 ? loopEnd - (step * (1 + random() % 8)) % (uint64_t(loop.length) << 32) - trial % 2
                                 : (uint64_t(loop.start) << 32) + random() % (uint64_t(loop.length) << 32);
            if (trial % 5 == 4) {
                // Up to 254 units per frame short of the frames' end.
                const uint64_t frames = 3 + trial % 13;
                start = loopEnd - frames * step + random() % (254 * (frames - 1) - 256);
            }
            if (start >= loopEnd || start < uint64_t(loop.start) << 32)
                start = uint64_t(loop.start) << 32;
            onData.position = fixedWhole(start);
            onData.positionFraction = fixedFraction(start);
            MixChannel onRepeats = onData;
            onRepeats.sample = &fast.sample;
            // A silent voice skips its turns in one go: it must move alike.
            MixChannel silent = onData;
            silent.leftVolume = silent.rightVolume = silent.rampLeft = silent.rampRight = 0;
            std::vector<float> outData(2 * 9000);
            for (size_t i = 0; i < outData.size(); ++i)
                outData[i] = float(int(i % 199) - 99) * 0.25f;
            std::vector<float> outRepeats = outData;
            std::vector<float> scratch(outData.size());
            for (int call = 0; call < 6; ++call) {
                if (call == 3) {
                    // A gain change (a ramp), then silence, then sound again.
                    const int32_t volume = trial % 3 == 0 ? 0 : int32_t(random() % 200);
                    onData.leftVolume = onRepeats.leftVolume = volume;
                    onData.rightVolume = onRepeats.rightVolume = volume / 2;
                }
                const int32_t frames = call == 5 ? 9000 : int32_t(1 + random() % 1500);
                mixInterleaved(onData, outData.data(), frames, settings44k);
                mixInterleaved(onRepeats, outRepeats.data(), frames, settings44k);
                mixInterleaved(silent, scratch.data(), frames, settings44k);
                ASSERT_EQ(onRepeats.position, onData.position) << "trial " << trial << ", call " << call;
                ASSERT_EQ(onRepeats.positionFraction, onData.positionFraction) << trial;
                ASSERT_EQ(onRepeats.sample != nullptr, onData.sample != nullptr) << trial;
                ASSERT_EQ(toFixed(silent.position, silent.positionFraction),
                          toFixed(onData.position, onData.positionFraction))
                    << "silent, trial " << trial << ", call " << call;
                ASSERT_EQ(std::memcmp(outRepeats.data(), outData.data(), outData.size() * sizeof(float)), 0)
                    << "loop " << loop.start << "+" << loop.length << ", step " << step << ", trial " << trial
                    << ", call " << call;
            }
        }
    }
}

// A step of 256 x 68972999 units takes 9 steps per loop of 37 frames and
// 256 units over: the crossing frame lies 256 units less past each boundary
// than past the one before, until it falls just short of one, where the
// division turns a frame early. Calls that end on every frame around there.
TEST(Mixer, RepeatedLoopTurnsAFrameEarlyAsTheData)
{
    constexpr uint32_t loopStart = 3;
    constexpr uint32_t loopLength = 37;
    std::vector<int16_t> values(loopStart + loopLength + 5);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = int16_t(i * 997 % 6000 - 3000);
    TestSample plain(values, loopModeForward, loopStart, loopLength);
    TestSample fast(values, loopModeForward, loopStart, loopLength);
    repeatLoop(fast.sample);
    const std::unique_ptr<int16_t[]> repeated(fast.sample.repeatedLoop);
    const uint64_t step = uint64_t(256) * 68972999;
    ASSERT_EQ((uint64_t(loopLength) << 32) - 9 * step, 256u);
    // The first crossing lies 856 units past the loop's end, then 600, 344,
    // 88, and then the frame before the fifth falls 168 units short.
    const uint64_t start = ((uint64_t(loopStart) + loopLength) << 32) - 2 * step + 856;
    for (int32_t frames = 1; frames < 120; ++frames) {
        MixChannel onData = steadyVoice(plain.sample, step, 70, 20);
        onData.position = fixedWhole(start);
        onData.positionFraction = fixedFraction(start);
        MixChannel onRepeats = onData;
        onRepeats.sample = &fast.sample;
        MixChannel silent = onData;
        silent.leftVolume = silent.rightVolume = silent.rampLeft = silent.rampRight = 0;
        std::vector<float> outData(2 * 120, 0.5f);
        std::vector<float> outRepeats = outData;
        for (int call = 0; call < 3; ++call) {
            mixInterleaved(onData, outData.data(), frames, settings44k);
            mixInterleaved(onRepeats, outRepeats.data(), frames, settings44k);
            mixInterleaved(silent, outRepeats.data(), frames, settings44k);
            const uint64_t expected = toFixed(onData.position, onData.positionFraction);
            ASSERT_EQ(toFixed(onRepeats.position, onRepeats.positionFraction), expected) << frames << ", " << call;
            ASSERT_EQ(toFixed(silent.position, silent.positionFraction), expected) << frames << ", " << call;
            ASSERT_EQ(outRepeats, outData) << frames << ", " << call;
        }
    }
}

// The boundary division's quotient is the exact ceiling over its whole
// range: dividends below 2^48, divisors from 1 up (the player's steps give
// divisors below 2^32; damaged voices may give more).
TEST(Mixer, BoundaryDivisionIsTheExactCeiling)
{
    const auto check = [](uint64_t a, uint64_t b) {
        const uint64_t exact = a / b + (a % b != 0 ? 1 : 0);
        ASSERT_EQ(ceilDivide(a, b, 1.0 / double(b)), exact) << a << " / " << b;
    };
    constexpr uint64_t top = (uint64_t(1) << 48) - 1;
    const uint64_t divisors[] = {1, 2, 3, 7, 255, 256, 65535, 65536, 0x7FFFFF, 0x1000000, 0x9F3A1C,
                                 0xFFFFFFFF, uint64_t(1) << 40, (uint64_t(1) << 53) + 1, (uint64_t(1) << 56) - 1};
    for (uint64_t b : divisors) {
        // Around whole multiples, where an estimate a hair low or high shows.
        for (uint64_t k : {uint64_t(0), uint64_t(1), uint64_t(2), uint64_t(1000), top / b / 2, top / b - 1, top / b})
            for (int64_t offset = -2; offset <= 2; ++offset) {
                const uint64_t a = k * b + uint64_t(offset);
                if (k * b + uint64_t(offset) <= top && !(k == 0 && offset < 0))
                    check(a, b);
            }
        check(top, b);
    }
    std::mt19937_64 random(48);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t a = random() & top;
        const uint64_t b = 1 + (random() >> (8 + random() % 56));
        check(a, b);
    }
}

}  // namespace
