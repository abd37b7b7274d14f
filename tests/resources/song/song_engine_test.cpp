// Runs the committed song through the demo's own loader, player and mixer, offline:
// it loads, plays past the demo's end before its order list wraps, and never clips.
#include "music/file_source.h"
#include "music/loader.h"
#include "music/output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t mixRate = 44100;
constexpr double demoSeconds = 116.0;
constexpr int peakLimit = 29204;  // -1 dBFS of 16-bit full scale

class SongInEngine : public ::testing::Test {
protected:
    void SetUp() override {
        installDiskFileCallbacks();
        LoadError error{};
        song = loadModule(moduleNameText(SONG_FILE), &error);
        ASSERT_NE(song, nullptr) << error.reason;
        setupOutput(mixRate);
        ASSERT_TRUE(beginPlay(song));
    }
    void TearDown() override {
        if (song != nullptr) freeModule(song);
    }
    Module* song = nullptr;
};

TEST_F(SongInEngine, LoadsWithEverySampleAndLoopInsideItsData) {
    EXPECT_GE(song->channelCount, 4);
    EXPECT_LE(song->channelCount, 8);
    EXPECT_GT(song->instrumentCount, 0);
    for (const Instrument& instrument : song->instruments)
        for (int i = 0; i < instrument.sampleCount; ++i) {
            const Sample& s = *instrument.samples[i];
            EXPECT_GT(s.length, 0u);
            EXPECT_EQ(s.bits, 16);
            EXPECT_LE(s.loopStart + s.loopLength, s.length);
        }
}

// Counts the frames of every tick until the first tick of the restart row, as the
// output runs them: each tick's frames follow the tempo that the tick leaves.
TEST_F(SongInEngine, PlaysPastTheDemosEndBeforeTheOrderListWraps) {
    int64_t frames = 0;
    const int lastOrder = song->songLength - 1;
    for (int ticks = 0; ticks < 1000000; ++ticks) {
        if (song->tick == 0 && song->orderPosition == lastOrder && song->nextOrder == song->restartPosition) break;
        song->tickFunction(song);
        frames += song->samplesPerTick;
    }
    std::printf("the order list wraps after %.3f s\n", static_cast<double>(frames) / mixRate);
    EXPECT_GE(static_cast<double>(frames) / mixRate, demoSeconds);
    EXPECT_LT(static_cast<double>(frames) / mixRate, demoSeconds + 2.0);
}

TEST_F(SongInEngine, NeverComesWithinOneDecibelOfClipping) {
    const int blocks = static_cast<int>(std::ceil((demoSeconds + 1.0) * mixRate / musicOutput.blockFrames));
    int peak = 0;
    for (int i = 0; i < blocks; ++i) {
        const int32_t block = musicOutput.writeBlock;
        mixBlock();
        const int16_t* pcm = musicOutput.ring + static_cast<size_t>(block) * musicOutput.blockFrames * 2;
        for (int32_t s = 0; s < musicOutput.blockFrames * 2; ++s) peak = std::max(peak, std::abs(int(pcm[s])));
    }
    std::printf("peak %d (%.2f dBFS)\n", peak, 20 * std::log10(peak / 32768.0));
    EXPECT_LE(peak, peakLimit) << "peak " << 20 * std::log10(peak / 32768.0) << " dBFS";
}

}  // namespace
