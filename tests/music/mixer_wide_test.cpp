// The wide loops, where the build and processor have them: every float and
// sample they write must equal the plain loop's bit for bit, and the floats
// past their run must stay.
#include "music/mixer_wide.h"

#include "music/mixer.h"
#include "music/module.h"
#include "music/pcm_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// One frame as the plain loop mixes it: the interpolated value scaled by
// 2^31 in integers, widened, times each gain, added in double and stored
// back in single precision.
// Frame k takes gains[2k] for left[k] and gains[2k + 1] for right[k].
void mixPlainFrames(const int16_t* data, uint64_t x, uint64_t delta, float* left, float* right, int32_t count,
                    const double* gains)
{
    for (int32_t i = 0; i < count; ++i, x += delta) {
        const uint32_t whole = uint32_t(x >> 32);
        const int64_t s0 = data[whole];
        const int64_t value = s0 * (int64_t(1) << 31) + int64_t(uint32_t(x) >> 1) * (data[whole + 1] - s0);
        left[i] = float(double(left[i]) + double(value) * gains[2 * i]);
        right[i] = float(double(right[i]) + double(value) * gains[2 * i + 1]);
    }
}

struct WideCase {
    int32_t count;
    bool backward;
    uint64_t stride;  // even: positions keep their lowest bit clear
};

class MixerWide : public testing::TestWithParam<WideCase> {};

// Reads the data itself, or its frame words when fromWords.
void checkAgainstPlainLoop(const WideLoops& wideSet, const WideCase& c, bool fromWords)
{
    const WideLoops* wide = &wideSet;
    constexpr int32_t dataLength = 4096;
    constexpr int32_t margin = 3;  // floats past the run on each side, which must not change
    std::mt19937 random(uint32_t(c.count * 7 + c.backward));
    std::vector<int16_t> data(dataLength);
    for (int16_t& s : data)
        s = int16_t(random());
    // The extremes, where sign handling would show.
    data[100] = -32768;
    data[101] = 32767;
    data[102] = -32768;
    const uint64_t delta = c.backward ? uint64_t(0) - c.stride : c.stride;
    const uint64_t span = uint64_t(c.count) * c.stride;
    const uint64_t start = (c.backward ? span + (uint64_t(99) << 32) : uint64_t(99) << 32) | 0xFFFFFFFEu;
    // The left floats, then the right ones, each followed by its margin.
    const size_t side = size_t(c.count + margin);
    std::vector<float> mixed(2 * side);
    for (float& f : mixed)
        f = float(int32_t(random() % 20001) - 10000) * 0.37f;
    const std::vector<float> before = mixed;
    const std::unique_ptr<FrameWords[]> frameWords(
        fromWords ? makeFrameWords(data.data(), dataLength - sampleDataLength(0)) : nullptr);
    const FrameWords* words = frameWords.get();

    // Steady gains.
    const double gain0 = 0.7372549019607844 / 2147483648.0;
    const double gain1 = 0.0039215686274509803 / 2147483648.0;
    std::vector<double> steadyGains(size_t(2 * c.count + 8));
    for (size_t k = 0; k < steadyGains.size(); k += 2) {
        steadyGains[k] = gain0;
        steadyGains[k + 1] = gain1;
    }
    std::vector<float> expected = before;
    EXPECT_EQ(wide->mixSteady(data.data(), words, start, delta, mixed.data(), mixed.data() + side, c.count, gain0,
                              gain1),
              c.count);
    mixPlainFrames(data.data(), start, delta, expected.data(), expected.data() + side, c.count, steadyGains.data());
    ASSERT_EQ(std::memcmp(mixed.data(), expected.data(), mixed.size() * sizeof(float)), 0);

    // The same stored over the floats: as added to zeros, and the floats
    // past the run stay.
    mixed = before;
    expected = before;
    std::fill(expected.begin(), expected.begin() + c.count, 0.0f);
    std::fill(expected.begin() + std::ptrdiff_t(side), expected.begin() + std::ptrdiff_t(side) + c.count, 0.0f);
    wide->storeSteady(data.data(), words, start, delta, mixed.data(), mixed.data() + side, c.count, gain0, gain1);
    mixPlainFrames(data.data(), start, delta, expected.data(), expected.data() + side, c.count, steadyGains.data());
    ASSERT_EQ(std::memcmp(mixed.data(), expected.data(), mixed.size() * sizeof(float)), 0);

    // Gains that change every frame, as in a ramp: up on one side, down on
    // the other.
    const double step0 = double(float(37.0 / 255.0 / 128.0)) / 2147483648.0;
    const double step1 = -double(float(200.0 / 255.0 / 128.0)) / 2147483648.0;
    std::vector<double> rampGains(size_t(2 * c.count));
    for (int32_t k = 0; k < c.count; ++k) {
        rampGains[size_t(2 * k)] = std::fma(double(k), step0, gain0);
        rampGains[size_t(2 * k + 1)] = std::fma(double(k), step1, gain1);
    }
    mixed = before;
    expected = before;
    wide->mixRamp(data.data(), words, start, delta, mixed.data(), mixed.data() + side, c.count, gain0, gain1, step0,
                  step1);
    mixPlainFrames(data.data(), start, delta, expected.data(), expected.data() + side, c.count, rampGains.data());
    ASSERT_EQ(std::memcmp(mixed.data(), expected.data(), mixed.size() * sizeof(float)), 0);
}

// Every set of wide loops that this processor runs.
std::vector<const WideLoops*> runnableSets()
{
    int count = 0;
    const WideLoops* const* sets = runnableWideLoops(count);
    return std::vector<const WideLoops*>(sets, sets + count);
}

TEST_P(MixerWide, MatchesThePlainLoopBitForBitAndLeavesTheRestAlone)
{
    if (runnableSets().empty())
        GTEST_SKIP() << "this build or processor has no wide loops";
    for (const WideLoops* wide : runnableSets()) {
        SCOPED_TRACE(wide->name);
        checkAgainstPlainLoop(*wide, GetParam(), false);
        checkAgainstPlainLoop(*wide, GetParam(), true);
    }
}

// Counts around the groups of four and eight (the masked tails), long
// runs, steps below and above one frame, both directions.
INSTANTIATE_TEST_SUITE_P(Runs, MixerWide,
                         testing::Values(WideCase{1, false, 0x00000002ull}, WideCase{2, false, 0x3A2C5E10ull},
                                         WideCase{3, true, 0x3A2C5E10ull}, WideCase{4, false, 0x1'0000'0000ull},
                                         WideCase{5, true, 0x1'8000'0002ull}, WideCase{7, false, 0x2'4567'89ACull},
                                         WideCase{8, true, 0x0'FFFF'FFFEull}, WideCase{9, false, 0x0'8000'0000ull},
                                         WideCase{15, true, 0x0'7FFF'FFFEull}, WideCase{16, false, 0x0'2000'0000ull},
                                         WideCase{17, true, 0x1'0000'0002ull}, WideCase{881, false, 0x0'9F3A'1C04ull},
                                         WideCase{882, true, 0x0'5D2E'7F16ull}, WideCase{883, false, 0x1'0C4A'2B3Eull},
                                         // Around the widest step whose groups read their frame
                                         // words, and beyond it; steps of several frames.
                                         WideCase{883, false, 0x2'4800'0000ull}, WideCase{883, true, 0x2'4800'0000ull},
                                         WideCase{90, false, 0x2'4A00'0002ull}, WideCase{91, true, 0x2'4A00'0002ull},
                                         WideCase{883, false, 0x4'4000'0000ull}, WideCase{883, true, 0x4'4000'0000ull},
                                         WideCase{100, false, 0x4'5000'0002ull}, WideCase{333, true, 0x9'1234'5678ull},
                                         WideCase{13, false, 0xF0'0000'0000ull}));

// Runs that read up to the data's last frame and its guard, forward and
// backward down to frame 0, from data allocated as the loader does: the
// wide loops may read a window ahead, but only into the spare samples (the
// sanitizer build sees any read beyond).
TEST(MixerWide, ReadsNoFurtherThanTheSpareSamples)
{
    if (runnableSets().empty())
        GTEST_SKIP() << "this build or processor has no wide loops";
    constexpr uint32_t length = 300;
    std::vector<int16_t> data(sampleDataLength(length));
    std::mt19937 random(5);
    for (uint32_t i = 0; i <= length; ++i)
        data[i] = int16_t(random());
    const std::unique_ptr<FrameWords[]> frameWords(makeFrameWords(data.data(), length));
    for (const WideLoops* wide : runnableSets()) {
        for (const uint64_t stride : {uint64_t(0x0'6000'0000), uint64_t(0x1'0000'0000), uint64_t(0x2'4800'0000),
                                      uint64_t(0x3'F000'0000)}) {
            for (const int32_t count : {1, 5, 8, 37}) {
                const uint64_t span = uint64_t(count - 1) * stride;
                // The last frame reads frame length - 1 and the guard after it.
                const uint64_t top = (uint64_t(length - 1) << 32) | 0xFFFFFFFEu;
                const uint64_t forwardStart = top - span;
                for (const bool backward : {false, true}) {
                    const uint64_t start = backward ? span : forwardStart;
                    const uint64_t delta = backward ? uint64_t(0) - stride : stride;
                    // The left floats, then the right ones.
                    std::vector<float> mixed(size_t(2 * count), 1.0f);
                    std::vector<float> expected = mixed;
                    std::vector<double> gains(size_t(2 * count), 0.25 / 2147483648.0);
                    mixPlainFrames(data.data(), start, delta, expected.data(), expected.data() + count, count,
                                   gains.data());
                    for (const FrameWords* words : {static_cast<const FrameWords*>(nullptr),
                                                    static_cast<const FrameWords*>(frameWords.get())}) {
                        mixed.assign(mixed.size(), 1.0f);
                        wide->mixSteady(data.data(), words, start, delta, mixed.data(), mixed.data() + count, count,
                                        gains[0], gains[1]);
                        EXPECT_EQ(mixed, expected) << wide->name << ", stride " << stride << ", " << count << " frames";
                        mixed.assign(mixed.size(), 1.0f);
                        wide->mixRamp(data.data(), words, start, delta, mixed.data(), mixed.data() + count, count,
                                      gains[0], gains[1], 0.0, 0.0);
                        EXPECT_EQ(mixed, expected) << wide->name << ", stride " << stride << ", " << count << " frames";
                    }
                }
            }
        }
    }
}

TEST(MixerWide, ConvertsToPcm16LikeThePlainLoop)
{
    if (runnableSets().empty())
        GTEST_SKIP() << "this build or processor has no wide loops";
    // Ties both ways, the clamp edges, values far out, zeros of both signs,
    // and counts around the vector width.
    std::vector<float> source = {0.5f,     1.5f,     2.5f,      -0.5f,     -1.5f,  -2.5f,   32766.5f,
                                 32767.0f, 32767.5f, 40000.0f,  -32767.5f, -32768.0f, -32768.5f, -1e9f,
                                 0.0f,     -0.0f,    1e-30f,    -0.49999997f, 12345.678f};
    std::mt19937 random(17);
    for (int i = 0; i < 1000; ++i)
        source.push_back(float(int32_t(random() % 140001) - 70000) * 0.731f);
    // The right side takes the same values the other way round, so that
    // each special value meets others on the opposite side.
    const std::vector<float> left = source;
    const std::vector<float> right(source.rbegin(), source.rend());
    for (const WideLoops* wide : runnableSets()) {
        for (int32_t frames : {1, 7, 8, 9, 15, 16, 17, 31, 33, int32_t(source.size())}) {
            std::vector<int16_t> wideSamples(2 * size_t(frames) + 4, 0x5A5A);
            std::vector<int16_t> plainSamples = wideSamples;
            wide->convertPcm16(wideSamples.data(), left.data(), right.data(), frames);
            convertFrames(plainSamples.data(), left.data(), right.data(), frames);
            EXPECT_EQ(wideSamples, plainSamples) << wide->name << ", " << frames << " frames";
        }
    }
}

}  // namespace
