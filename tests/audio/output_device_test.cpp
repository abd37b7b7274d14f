// The output's device layer over SDL's dummy driver (paced like a sound card,
// silent): opening, priming, the mixing thread, stopping and closing.
#include "music/device.h"
#include "music/device_state.h"
#include "music/file_source.h"
#include "music/loader.h"
#include "music/output.h"
#include "music/player.h"
#include "music/source.h"
#include "platform/audio.h"
#include "platform/thread.h"
#include "tests/audio/output_fixture.h"
#include "tests/audio/xm_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class OutputDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        xm = buildTestXm();
        // The output opens only with file callbacks installed; the songs
        // themselves are loaded from memory.
        installDiskFileCallbacks();
    }

    void TearDown() override { closeOutput(); }

    std::vector<uint8_t> xm;
};

// A stop with nothing started must not wait for a thread that never ran.
// First in the file: nothing has been started in this process yet.
TEST_F(OutputDeviceTest, StopWithNothingStartedReturnsAtOnce)
{
    Module song{};
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(stopModule(&song));
    EXPECT_LT(millisecondsSince(start), 5.0);
    EXPECT_FALSE(stopModule(nullptr));
}

struct SizeCase {
    int32_t rate;
    int32_t blockFrames;
    int32_t ringFrames;
    int32_t rampFrames;
    int32_t ringBytes;
};

TEST_F(OutputDeviceTest, SizesBlocksRingAndRampsForTheRate)
{
    const SizeCase cases[] = {
        {44100, 884, 88400, 128, 353600},
        {48000, 960, 96000, 139, 384000},
        {22050, 444, 44400, 64, 177600},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.rate);
        ASSERT_TRUE(openOutput(c.rate));
        EXPECT_EQ(musicOutput.mixRate, c.rate);
        EXPECT_EQ(musicOutput.blockFrames, c.blockFrames);
        EXPECT_EQ(musicOutput.ringFrames, c.ringFrames);
        EXPECT_EQ(musicOutput.blockCount, 100);
        EXPECT_EQ(musicOutput.rampFrames, c.rampFrames);
        EXPECT_EQ(musicOutput.ringFrames * audioBytesPerFrame, c.ringBytes);
    }
}

TEST_F(OutputDeviceTest, RefusesToOpenWithoutFileCallbacks)
{
    setFileCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(openOutput(44100));
    EXPECT_FALSE(outputDevice.open);
}

TEST_F(OutputDeviceTest, RefusesToOpenWithoutADevice)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(openOutput(44100));
    EXPECT_FALSE(outputDevice.open);
}

TEST_F(OutputDeviceTest, RefusesToStartANullSongOrOnAClosedOutput)
{
    EXPECT_FALSE(startModule(nullptr));
    Module* song = loadTestSong(xm);
    EXPECT_FALSE(startModule(song));  // the output was never opened
    EXPECT_EQ(musicOutput.ring, nullptr);
    EXPECT_EQ(outputDevice.mixingThread, nullptr);
    freeModule(song);
}

// Counts ticks, and where the first one fell, around the player's tick.
std::atomic<int> primingTicks{0};
std::atomic<int> firstTickBlock{-1};
std::thread::id primingThread;

void countTick(Module* song)
{
    if (std::this_thread::get_id() == primingThread) {
        if (primingTicks.fetch_add(1) == 0)
            firstTickBlock = musicOutput.writeBlock;
    }
    playerTick(song);
}

// Priming mixes the whole ring from a song whose next tick is due at once:
// ticks at frames 0, t, 2t, ... below 88,400, so ceil(88,400 / t) of them.
// A first tick one tick late would give one fewer.
TEST_F(OutputDeviceTest, PrimesTheWholeRingWithTheFirstTickInTheFirstBlock)
{
    struct TempoCase {
        int bpm;
        int framesPerTick;
        int primingTicks;
    };
    const TempoCase cases[] = {{125, 882, 101}, {128, 861, 103}, {32, 3445, 26}};
    ASSERT_TRUE(openOutput(44100));
    for (const TempoCase& c : cases) {
        SCOPED_TRACE(c.bpm);
        xm = buildTestXm(6, c.bpm);
        Module* song = loadTestSong(xm);
        song->tickFunction = countTick;
        primingTicks = 0;
        firstTickBlock = -1;
        primingThread = std::this_thread::get_id();
        ASSERT_TRUE(startModule(song));
        EXPECT_EQ(song->samplesPerTick, c.framesPerTick);
        EXPECT_EQ(firstTickBlock.load(), 0);
        EXPECT_EQ(primingTicks.load(), c.primingTicks);
        EXPECT_NE(outputDevice.mixingThread, nullptr);
        freeModule(song);
        EXPECT_EQ(musicOutput.currentModule, nullptr);
    }
}

// The ring as primed, copied block by block on the priming thread at the
// first tick after each block was converted; the last block, converted
// after the last priming tick, is read once the start returns (the thread
// rewrites a block only after the device has played it, 2 s later).
std::vector<int16_t> primedBlocks;

void copyPrimedBlocksTick(Module* song)
{
    if (std::this_thread::get_id() == primingThread) {
        const size_t converted = size_t(musicOutput.writeBlock) * size_t(musicOutput.blockFrames) * 2;
        if (converted > primedBlocks.size())
            primedBlocks.insert(primedBlocks.end(), musicOutput.ring + primedBlocks.size(),
                                musicOutput.ring + converted);
    }
    playerTick(song);
}

// Starts the song and returns its primed ring.
std::vector<int16_t> startAndReadPrimedRing(Module* song)
{
    song->tickFunction = copyPrimedBlocksTick;
    primingThread = std::this_thread::get_id();
    primedBlocks.clear();
    EXPECT_TRUE(startModule(song));
    std::vector<int16_t> ring = primedBlocks;
    ring.insert(ring.end(), musicOutput.ring + ring.size(), musicOutput.ring + size_t(musicOutput.ringFrames) * 2);
    return ring;
}

// A second start plays its song from the start: same play state, same
// voices as a first start. The first song sounds on both channels, the
// second only on channel 0: what the first left on channel 1 must not sound
// in the second, nor read the first song's samples once they are released.
TEST_F(OutputDeviceTest, StartingAgainPlaysTheNewSongFromItsStart)
{
    const std::vector<uint8_t> leadOnly = buildTestXm(6, 125, false);
    const std::vector<int16_t> reference = renderReference(leadOnly, 44100, 100 * 884);

    ASSERT_TRUE(openOutput(44100));
    Module* first = loadTestSong(xm);
    Module* second = loadTestSong(leadOnly);
    ASSERT_TRUE(startModule(first));
    sleepMilliseconds(300);
    EXPECT_TRUE(startAndReadPrimedRing(second) == reference);
    EXPECT_EQ(musicOutput.currentModule, second);

    // After the first song is released (freeModule stops whatever plays).
    ASSERT_TRUE(startModule(first));
    sleepMilliseconds(300);
    freeModule(first);
    EXPECT_TRUE(startAndReadPrimedRing(second) == reference);
    sleepMilliseconds(100);
    freeModule(second);
}

TEST_F(OutputDeviceTest, ClosingWhilePlayingStopsTheSongFirst)
{
    ASSERT_TRUE(openOutput(44100));
    Module* song = loadTestSong(xm);
    ASSERT_TRUE(startModule(song));
    sleepMilliseconds(50);
    closeOutput();
    EXPECT_EQ(musicOutput.currentModule, nullptr);
    EXPECT_EQ(outputDevice.mixingThread, nullptr);
    EXPECT_EQ(musicOutput.ring, nullptr);
    EXPECT_FALSE(outputDevice.open);
    EXPECT_FALSE(startModule(song));
    freeModule(song);
}

// The thread keeps up with the device: after a while of play it has mixed
// every block but the one being played, and what is heard moves on.
TEST_F(OutputDeviceTest, MixingThreadFollowsThePlayPosition)
{
    ASSERT_TRUE(openOutput(44100));
    Module* song = loadTestSong(xm);
    ASSERT_TRUE(startModule(song));
    sleepMilliseconds(600);
    const HeardPosition heard = heardPosition();
    EXPECT_GT(heard.frames, uint64_t(44100) * 4 / 10);
    // Rows last 6 x 882 frames; the heard row is within a block of the time.
    const int64_t expectedRow = int64_t(heard.frames) / (6 * 882);
    EXPECT_NEAR(heard.order * 16 + heard.row, expectedRow, 1);
    freeModule(song);
    EXPECT_EQ(heardPosition().frames, 0u);
}

// Many starts and stops, each after a different stretch of play: every stop
// ends the thread and releases the buffers, within about a 50 ms poll.
TEST_F(OutputDeviceTest, HundredStartsAndStopsEndCleanly)
{
    constexpr int cycles = 100;
    ASSERT_TRUE(openOutput(44100));
    Module* song = loadTestSong(xm);
    double worst = 0.0;
    double total = 0.0;
    for (int i = 0; i < cycles; ++i) {
        ASSERT_TRUE(startModule(song));
        sleepMilliseconds(i % 4 * 10);
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(stopModule(song));
        const double stopMs = millisecondsSince(start);
        worst = stopMs > worst ? stopMs : worst;
        total += stopMs;
        ASSERT_EQ(musicOutput.currentModule, nullptr);
        ASSERT_EQ(outputDevice.mixingThread, nullptr);
        ASSERT_EQ(musicOutput.ring, nullptr);
        ASSERT_EQ(musicOutput.mixBuffer, nullptr);
        ASSERT_EQ(musicOutput.threadFinished.load(), 1);
    }
    // Through freeModule too: it stops the thread before freeing.
    for (int i = 0; i < 5; ++i) {
        Module* another = loadTestSong(xm);
        ASSERT_TRUE(startModule(another));
        sleepMilliseconds(20);
        EXPECT_TRUE(freeModule(another));
    }
    freeModule(song);
    std::printf("stop: mean %.1f ms, worst %.1f ms over %d cycles\n", total / cycles, worst, cycles);
    RecordProperty("stopWorstMs", int(worst + 0.5));
    // Only a guard against a stop that waits on a thread that never ends:
    // how quickly a stop returns is measured by bench/audio, since a loaded
    // machine (or a sanitizer) stretches it far beyond its usual 50-100 ms.
    EXPECT_LT(worst, 5000.0);
}

} // namespace
