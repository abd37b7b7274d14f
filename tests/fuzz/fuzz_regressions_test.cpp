// Inputs that must load or be rejected, and render, without a fault: the
// seed songs and every prefix of them (a file cut anywhere), and the
// minimised inputs that the fuzzer once found breaking the engine.
#include "tests/fuzz/fuzz_render.h"
#include "tests/fuzz/seed_songs.h"

#include <gtest/gtest.h>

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

}  // namespace
