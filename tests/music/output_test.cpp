// Output arithmetic: block and ring sizes, the tempo rule, ticks split
// across blocks, ring priming and PCM conversion.
#include "music/output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Expected sizes per rate. Each ring holds blockCount blocks, e.g. 884 × 100 = 88,400 frames. Each
// expected block is rate / 50 rounded up to a multiple of four, as in 882 → 884 and 441 → 444.
struct RateCase {
    int32_t rate, blockFrames, ringFrames, blockCount, rampFrames;
};

class OutputSizes : public testing::TestWithParam<RateCase> {};

TEST_P(OutputSizes, FollowTheRate)
{
    const RateCase& c = GetParam();
    setupOutput(c.rate);
    EXPECT_EQ(musicOutput.mixRate, c.rate);
    EXPECT_EQ(musicOutput.blockFrames, c.blockFrames);
    EXPECT_EQ(musicOutput.ringFrames, c.ringFrames);
    EXPECT_EQ(musicOutput.blockCount, c.blockCount);
    // The ramp scales with the rate: 128 frames at 44,100 Hz, 48,000 × 128 / 44,100 ≈ 139.3 → 139,
    // and 22,050 × 128 / 44,100 = 64.
    EXPECT_EQ(musicOutput.rampFrames, c.rampFrames);
    // Compared exactly, so the stored reciprocal must equal 1 / rampFrames worked out in double
    // and rounded once to float.
    EXPECT_EQ(musicOutput.rampReciprocal, float(1.0 / c.rampFrames));
    // Setup also resets every mix voice: its own index, a whole step of 1 and no sample.
    for (int i = 0; i < mixChannelCount; ++i) {
        EXPECT_EQ(musicOutput.mixChannels[i].index, i);
        EXPECT_EQ(musicOutput.mixChannels[i].step, 1u);
        EXPECT_EQ(musicOutput.mixChannels[i].sample, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, OutputSizes,
                         testing::Values(RateCase{44100, 884, 88400, 100, 128}, RateCase{48000, 960, 96000, 100, 139},
                                         RateCase{22050, 444, 44400, 100, 64}));

class Tempo : public testing::TestWithParam<int32_t> {};

TEST_P(Tempo, EqualsRateTimesTwoAndAHalfOverBpm)
{
    const int32_t rate = GetParam();
    setupOutput(rate);
    Module module;
    for (int32_t bpm = 1; bpm <= 255; ++bpm) {
        setTempo(&module, bpm);
        EXPECT_EQ(module.bpm, bpm);
        // The floor of rate × 2.5 / bpm, checked for every bpm from 1 to 255. At 44,100 Hz and 125
        // bpm that is 110,250 / 125 = 882.
        EXPECT_EQ(module.samplesPerTick, int32_t(std::floor(rate * 2.5 / bpm))) << bpm;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, Tempo, testing::Values(44100, 48000, 22050));

TEST(Output, TempoExamplesAndBpmBelowOne)
{
    setupOutput(44100);
    Module module;
    // 128 bpm gives 110,250 / 128 ≈ 861.3 → 861, and 32 bpm gives 3,445.3 → 3,445. Bpm 0 and −5
    // both yield 110,250, the value for bpm 1.
    const int32_t cases[][2] = {{125, 882}, {128, 861}, {32, 3445}, {0, 110250}, {-5, 110250}};
    for (const auto& c : cases) {
        setTempo(&module, c[0]);
        EXPECT_EQ(module.samplesPerTick, c[1]) << c[0];
    }
    setupOutput(8000);
    setTempo(&module, 30000);  // under one frame per tick
    // 8,000 × 2.5 / 30,000 ≈ 0.67 would floor to zero, but the expected tick is still one frame
    // long.
    EXPECT_EQ(module.samplesPerTick, 1);
}

TEST(Output, ConvertsToPcmRoundingToEvenAndClamping)
{
    // Five frames' sides, which come out interleaved.
    const float left[] = {1.5f, -0.5f, -40000.0f, 0.49999997f, -32768.6f};
    const float right[] = {2.5f, 40000.0f, -1.5f, 32767.4f, 3.0f};
    // Interleaved left then right per frame. Ties go to even (1.5 → 2, 2.5 → 2, −0.5 → 0, −1.5 →
    // −2). 0.49999997 rounds to 0, and values past the 16-bit range clamp to 32,767 or −32,768.
    const int16_t expected[] = {2, 2, 0, 32767, -32768, -2, 0, 32767, -32768, 3};
    int16_t out[10] = {};
    convertToPcm16(out, left, right, 5);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    int16_t untouched[2] = {7, 7};
    // A zero count or any null pointer must write nothing and must not fault, so both guard values
    // stay 7.
    convertToPcm16(untouched, left, right, 0);
    convertToPcm16(untouched, nullptr, right, 1);
    convertToPcm16(untouched, left, nullptr, 1);
    convertToPcm16(nullptr, left, right, 1);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(untouched[1], 7);
}

// A song stand-in that counts its ticks.
int tickCount = 0;
int32_t nextTickLength = 882;
// Each tick is counted and sets the length of the next one, so a test can change tick lengths
// through nextTickLength.
void countTick(Module* module)
{
    ++tickCount;
    module->samplesPerTick = nextTickLength;
}

struct BlockFixture : testing::Test {
    Module module;
    void SetUp() override
    {
        setupOutput(44100);
        module.tickFunction = countTick;
        // No frames are left before the next tick, so the first tick falls on frame 0 of the first
        // block.
        module.samplesToNextTick = 0;
        tickCount = 0;
        nextTickLength = 882;
        ASSERT_TRUE(beginPlay(&module));
    }
    void TearDown() override { stopModule(&module); }
};

TEST_F(BlockFixture, TicksFallAtTheirFramesAcrossBlocks)
{
    mixBlock();
    // Ticks at frames 0 and 882; 880 frames of the second tick are left.
    EXPECT_EQ(tickCount, 2);
    EXPECT_EQ(module.samplesToNextTick, 880);
    // Writing has moved on to the ring's second block.
    EXPECT_EQ(musicOutput.writeBlock, 1);
    mixBlock();
    EXPECT_EQ(tickCount, 3);
    // The second block's first 880 frames finish that tick. A third tick starts at frame 880, and
    // 882 − 4 = 878 of its frames remain.
    EXPECT_EQ(module.samplesToNextTick, 878);
}

TEST_F(BlockFixture, PrimingMixesTheWholeRing)
{
    primeRing();
    // With all 100 blocks written, the write position wraps back to block 0.
    EXPECT_EQ(musicOutput.writeBlock, 0);
    // 88,400 frames hold ticks at 0, 882, ..., 88,200.
    EXPECT_EQ(tickCount, 101);
}

TEST_F(BlockFixture, TickOfZeroFramesStillAdvances)
{
    nextTickLength = 0;
    mixBlock();
    // A tick of zero frames still moves one frame on, so an 884-frame block runs exactly 884 ticks
    // and the loop ends.
    EXPECT_EQ(tickCount, 884);
    EXPECT_EQ(musicOutput.writeBlock, 1);
}

TEST_F(BlockFixture, BuffersAreAlignedAndZeroed)
{
    // The float mix buffer starts on a 16-byte boundary. Spot checks of every 997th entry over
    // both sides of the ring find both buffers zeroed.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(musicOutput.mixBuffer) % 16, 0u);
    for (int32_t i = 0; i < musicOutput.ringFrames * 2; i += 997) {
        EXPECT_EQ(musicOutput.ring[i], 0);
        EXPECT_EQ(musicOutput.mixBuffer[i], 0.0f);
    }
}

// A start begins with silent voices, whatever an earlier song left playing
// (its samples may be released by now).
TEST(Output, StartClearsTheVoicesOfAnEarlierSong)
{
    setupOutput(44100);
    Sample leftOver{};
    // Stale state is planted in a voice inside the song's four channels and in one outside them.
    // beginPlay must clear both and give voice 40 back its own index.
    musicOutput.mixChannels[5].sample = &leftOver;
    musicOutput.mixChannels[40].sample = &leftOver;
    musicOutput.mixChannels[40].index = 99;
    Module module;
    module.channelCount = 4;
    module.defaultBpm = 125;
    ASSERT_TRUE(beginPlay(&module));
    EXPECT_EQ(musicOutput.mixChannels[5].sample, nullptr);
    EXPECT_EQ(musicOutput.mixChannels[40].sample, nullptr);
    EXPECT_EQ(musicOutput.mixChannels[40].index, 40);
    // Music channel 3 is paired with mix voice 3. samplesPerTick 882 follows from defaultBpm 125
    // at 44,100 Hz.
    EXPECT_EQ(musicOutput.musicChannels[3].voice, &musicOutput.mixChannels[3]);
    EXPECT_EQ(module.samplesPerTick, 882);
    EXPECT_EQ(module.nextOrder, -1);
    stopModule(&module);
}

TEST(Output, StopModuleWithoutAStart)
{
    Module module;
    // A null module returns false. A module that was never started stops successfully, even twice,
    // and leaves the ring, mix buffer and current module null.
    EXPECT_FALSE(stopModule(nullptr));
    EXPECT_TRUE(stopModule(&module));
    EXPECT_TRUE(stopModule(&module));
    EXPECT_EQ(musicOutput.ring, nullptr);
    EXPECT_EQ(musicOutput.mixBuffer, nullptr);
    EXPECT_EQ(musicOutput.currentModule, nullptr);
}

}  // namespace
