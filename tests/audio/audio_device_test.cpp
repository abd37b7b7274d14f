// The looping audio device over SDL's disk driver, which writes every byte
// the callback produced to a file at about real-time pace.
#include "platform/audio.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t rate = 44100;

// Sends the device to a fresh file of the disk driver; returns its path.
std::string useDiskDriver(const char* name)
{
    std::string path = ::testing::TempDir() + name;
    std::remove(path.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    return path;
}

std::vector<int16_t> readSamples(const std::string& path)
{
    std::vector<int16_t> samples;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int16_t s;
        while (std::fread(&s, sizeof s, 1, f) == 1)
            samples.push_back(s);
        std::fclose(f);
    }
    return samples;
}

// Index of the first non-zero sample (the device plays zeros while idle).
size_t firstSound(const std::vector<int16_t>& samples)
{
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0)
        ++i;
    return i;
}

// Waits until the device has played at least the given frames (or 5 s).
uint64_t waitForPosition(uint64_t frames)
{
    uint64_t position = 0;
    for (int waited = 0; waited < 5000; waited += 5) {
        position = audioPlayPosition();
        if (position >= frames)
            break;
        sleepMilliseconds(5);
    }
    return position;
}

TEST(AudioDevice, PlaysTheLoopOverAndOverAndCountsWhatItTook)
{
    const std::string path = useDiskDriver("vortab_device_loop.raw");
    ASSERT_TRUE(openAudioDevice(rate));

    // A loop whose frames are all distinct and non-zero, of a length that is
    // no multiple of the callback size, so wrap-arounds fall mid-callback.
    constexpr int32_t loopFrames = 3001;
    std::vector<int16_t> loop(size_t(loopFrames) * 2);
    for (int32_t i = 0; i < loopFrames; ++i) {
        loop[size_t(i) * 2] = int16_t(i + 1);
        loop[size_t(i) * 2 + 1] = int16_t(-(i + 1));
    }
    EXPECT_EQ(audioPlayPosition(), 0u);
    playAudioLoop(loop.data(), loopFrames);

    uint64_t previous = 0;
    for (int i = 0; i < 20; ++i) {
        const uint64_t now = audioPlayPosition();
        EXPECT_GE(now, previous);
        previous = now;
        sleepMilliseconds(5);
    }
    const uint64_t played = waitForPosition(uint64_t(loopFrames) * 4);
    ASSERT_GE(played, uint64_t(loopFrames) * 4);
    resetAudioDevice();
    const uint64_t taken = played;
    EXPECT_EQ(audioPlayPosition(), 0u);
    closeAudioDevice();

    // Everything the device took from the loop is in the file, in order,
    // each frame exactly once per pass, and silence follows the reset.
    const std::vector<int16_t> file = readSamples(path);
    const size_t start = firstSound(file);
    ASSERT_EQ(file[start], 1);
    ASSERT_GE(file.size() - start, size_t(taken) * 2);
    size_t mismatches = 0;
    for (size_t f = 0; f < size_t(taken); ++f) {
        const size_t l = (f % size_t(loopFrames)) * 2;
        mismatches += file[start + f * 2] != loop[l] || file[start + f * 2 + 1] != loop[l + 1];
    }
    EXPECT_EQ(mismatches, 0u);
    size_t afterLoop = start + size_t(taken) * 2;
    while (afterLoop < file.size() && file[afterLoop] != 0)
        ++afterLoop;  // the callback may have taken a little more before the reset
    for (size_t i = afterLoop; i < file.size(); ++i)
        ASSERT_EQ(file[i], 0) << "sound after the reset at sample " << i;
}

TEST(AudioDevice, PositionStartsAgainAfterAResetAndANewLoop)
{
    useDiskDriver("vortab_device_restart.raw");
    ASSERT_TRUE(openAudioDevice(rate));
    std::vector<int16_t> loop(2000 * 2, 7);
    playAudioLoop(loop.data(), 2000);
    EXPECT_GE(waitForPosition(4000), 4000u);
    resetAudioDevice();
    EXPECT_EQ(audioPlayPosition(), 0u);
    playAudioLoop(loop.data(), 2000);
    EXPECT_LT(audioPlayPosition(), 4000u);
    EXPECT_GE(waitForPosition(1), 1u);
    closeAudioDevice();
}

TEST(AudioDevice, DoesNotOpenWithoutADevice)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(openAudioDevice(rate));
    EXPECT_EQ(audioPlayPosition(), 0u);
    closeAudioDevice();
}

TEST(AudioDevice, ResetAndCloseWithNothingOpenDoNothing)
{
    resetAudioDevice();
    closeAudioDevice();
    closeAudioDevice();
    EXPECT_EQ(audioPlayPosition(), 0u);
}

TEST(AudioDevice, OpeningAgainClosesTheOpenDevice)
{
    useDiskDriver("vortab_device_reopen.raw");
    ASSERT_TRUE(openAudioDevice(rate));
    ASSERT_TRUE(openAudioDevice(48000));
    closeAudioDevice();
}

} // namespace
