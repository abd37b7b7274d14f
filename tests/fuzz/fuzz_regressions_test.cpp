// Inputs that must load or be rejected, and render, without a fault: the
// seed songs and every prefix of them (a file cut anywhere), mixer voices
// at the edges of what the player can ask for, and the minimised inputs
// that the fuzzers once found breaking the engine.
#include "tests/fuzz/fuzz_render.h"
#include "tests/fuzz/mixer_fuzz.h"
#include "tests/fuzz/seed_songs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Blocks rendered for each prefix: enough for the first rows and ticks.
constexpr int32_t prefixBlocks = 4;

TEST(FuzzSeeds, EverySeedLoadsAndRendersTheWholeRing)
{
    for (const std::vector<uint8_t>& bytes : seedSongBytes())
        EXPECT_TRUE(renderXmBytes(bytes.data(), bytes.size(), ringBlockCount()));
}

TEST(FuzzSeeds, EveryPrefixLoadsOrIsRejectedWithoutFault)
{
    for (const std::vector<uint8_t>& bytes : seedSongBytes()) {
        for (size_t n = 0; n <= bytes.size(); ++n)
            renderXmBytes(bytes.data(), n, prefixBlocks);
    }
}

TEST(FuzzSeeds, TooShortForASignatureIsRejected)
{
    const std::vector<uint8_t> bytes = seedSongBytes().front();
    EXPECT_FALSE(renderXmBytes(bytes.data(), 16, prefixBlocks));
    EXPECT_FALSE(renderXmBytes(nullptr, 0, prefixBlocks));
}

// Bytes of a mixer sequence, as mixer_fuzz.cpp reads them.
struct MixerSequence {
    std::vector<uint8_t> bytes;

    MixerSequence& put(uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
        return *this;
    }
    // Rate index (0: 44,100 Hz), the sample, its frequency and start offset.
    static MixerSequence start(uint16_t length, uint16_t loopStart, uint16_t loopLength, uint8_t mode,
                               uint32_t frequency, uint16_t offset = 0)
    {
        MixerSequence s;
        s.put(0, 1).put(length, 2).put(loopStart, 2).put(loopLength, 2).put(mode, 1);
        s.put(0x9E3779B9u, 4).put(frequency, 4).put(offset, 2);
        return s;
    }
    MixerSequence& mix(uint16_t frames) { return put(0, 1).put(frames, 2); }
    MixerSequence& gains(uint8_t first, uint8_t second) { return put(1, 1).put(first, 1).put(second, 1); }
    MixerSequence& pitch(uint32_t frequency) { return put(2, 1).put(frequency, 4); }
    MixerSequence& rewind() { return put(4, 1); }
};

constexpr uint8_t noLoop = 0, forwardLoop = 1, pingPongLoop = 2;
constexpr uint32_t highestFrequency = 256 * 44100 - 1;  // the largest step the player gives

struct MixerCase {
    const char* name;
    MixerSequence sequence;
};

TEST(FuzzMixer, VoicesAtTheEdgesKeepEveryPromise)
{
    const MixerCase cases[] = {
        {"empty sample", MixerSequence::start(0, 0, 0, noLoop, 8363).gains(255, 255).mix(4096)},
        {"one frame without loop", MixerSequence::start(1, 0, 0, noLoop, 100).gains(255, 0).mix(4096)},
        {"forward loop of one frame at the highest step",
         MixerSequence::start(2, 1, 1, forwardLoop, highestFrequency).gains(255, 255).mix(4096).mix(3)},
        {"ping-pong loop of one frame at the highest step",
         MixerSequence::start(2, 1, 1, pingPongLoop, highestFrequency).gains(255, 255).mix(4096).mix(3)},
        {"ping-pong loop from frame 0 at an odd step",
         MixerSequence::start(64, 0, 64, pingPongLoop, 44101).gains(128, 127).mix(4096).mix(1).mix(4095)},
        {"ping-pong loop shorter than one step",
         MixerSequence::start(39, 0, 39, pingPongLoop, 66 * 48000 + 12345).gains(1, 0).mix(38).mix(133)},
        {"the lowest step over a long loop",
         MixerSequence::start(4096, 4000, 96, pingPongLoop, 100).gains(255, 255).mix(4096).mix(4096)},
        {"pitch and gain changes in the middle of ramps",
         MixerSequence::start(300, 100, 200, pingPongLoop, 30000).gains(255, 0).mix(50).pitch(highestFrequency)
             .gains(0, 255).mix(7).pitch(101).mix(4096).rewind().gains(3, 4).mix(129)},
    };
    for (const MixerCase& c : cases)
        EXPECT_TRUE(runMixerSequence(c.sequence.bytes.data(), c.sequence.bytes.size())) << c.name;
}

}  // namespace
