// Real-time play through SDL's disk driver, which writes exactly what the
// device took from the ring, at close to real-time pace: 10 s of it must be
// byte for byte the song as rendered without a device, so no block was
// missed, repeated or played before it was mixed, even with every core busy.
#include "music/device.h"
#include "music/file_source.h"
#include "music/loader.h"
#include "music/output.h"
#include "platform/audio.h"
#include "platform/thread.h"
#include "tests/audio/cpu_burner.h"
#include "tests/audio/output_fixture.h"
#include "tests/audio/xm_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t rate = 44100;
constexpr int64_t playFrames = int64_t(rate) * 10;

// Plays the test song until the device has taken 10 s of it; returns the
// frames it had taken just before the stop.
uint64_t playTenSeconds(const std::vector<uint8_t>& xm, const std::string& path)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    std::remove(path.c_str());
    installDiskFileCallbacks();  // the output opens only with file callbacks
    EXPECT_TRUE(openOutput(rate));
    Module* song = loadTestSong(xm);
    EXPECT_TRUE(startModule(song));
    uint64_t taken = 0;
    // The disk driver runs at 0.9 to 0.99 of real time; give it 15 s.
    for (int waited = 0; waited < 15000 && taken < uint64_t(playFrames); waited += 20) {
        sleepMilliseconds(20);
        taken = audioPlayPosition();
    }
    freeModule(song);
    closeOutput();
    return taken;
}

void expectPlayedAsRendered(const char* name)
{
    const std::vector<uint8_t> xm = buildTestXm();
    const std::vector<int16_t> reference = renderReference(xm, rate, playFrames + rate);
    const std::string path = ::testing::TempDir() + name;
    const uint64_t taken = playTenSeconds(xm, path);
    ASSERT_GE(taken, uint64_t(playFrames));

    // The file starts with the silence the device played before the ring
    // was handed over; the song's own first sound lines both up.
    const std::vector<int16_t> played = readRawSamples(path.c_str());
    const size_t playedStart = firstNonZero(played);
    const size_t referenceStart = firstNonZero(reference);
    ASSERT_LT(referenceStart, reference.size());
    const size_t compared = size_t(playFrames) * 2 - referenceStart;
    ASSERT_GE(played.size(), playedStart + compared);
    size_t firstDifference = compared;
    for (size_t i = 0; i < compared; ++i) {
        if (played[playedStart + i] != reference[referenceStart + i]) {
            firstDifference = i;
            break;
        }
    }
    EXPECT_EQ(firstDifference, compared) << "first differing frame " << (referenceStart + firstDifference) / 2
                                         << " (block " << (referenceStart + firstDifference) / 2 / 884 << ")";
    std::remove(path.c_str());
}

TEST(DiskPlayback, TenSecondsAreTheRenderedSongByteForByte)
{
    expectPlayedAsRendered("vortab_disk_idle.raw");
}

TEST(DiskPlayback, TenSecondsAreTheRenderedSongWithEveryCoreBusy)
{
    CpuBurner burner = startCpuBurner();
    expectPlayedAsRendered("vortab_disk_busy.raw");
    stopCpuBurner(&burner);
}

} // namespace
