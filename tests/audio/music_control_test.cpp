// startMusic and stopMusic with the song built into this test program, as in
// the demo, over SDL's dummy driver.
#include "music/control.h"
#include "music/device.h"
#include "music/device_state.h"
#include "music/output.h"
#include "platform/resources.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// First: the window may fail before the music ever started.
TEST(MusicControl, StopWithoutStartDoesNothing)
{
    stopMusic();
    stopMusic();
    EXPECT_EQ(musicOutput.currentModule, nullptr);
    EXPECT_FALSE(outputDevice.open);
}

TEST(MusicControl, StartsAndStopsTheEmbeddedSong)
{
    ResourceBytes song{};
    if (!findResource(resourceTypeModule, 116, &song))
        GTEST_SKIP() << "no song built into this program";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_TRUE(startMusic());
    ASSERT_NE(musicOutput.currentModule, nullptr);
    EXPECT_EQ(musicOutput.mixRate, 44100);
    sleepMilliseconds(200);
    EXPECT_GT(heardPosition().frames, 0u);
    stopMusic();
    EXPECT_EQ(musicOutput.currentModule, nullptr);
    EXPECT_EQ(outputDevice.mixingThread, nullptr);
    EXPECT_FALSE(outputDevice.open);

    // And once more: a start after a stop begins afresh.
    EXPECT_TRUE(startMusic());
    stopMusic();
}

TEST(MusicControl, NoDeviceThrowsFailedToInitSoundSystem)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const char* message = nullptr;
    try {
        startMusic();
    } catch (const MusicStartError& e) {
        message = e.message;
    }
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "Failed to init sound system");
    EXPECT_EQ(musicOutput.currentModule, nullptr);
    stopMusic();
}

} // namespace
