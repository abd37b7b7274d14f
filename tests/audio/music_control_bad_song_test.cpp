// startMusic in a program whose "MODULE" 116 is no XM song.
#include "music/control.h"
#include "music/device_state.h"
#include "music/output.h"
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>

// This program's resource table: a song resource that is not an XM file.
namespace {
const unsigned char notASong[] = "Extended Mondule: nothing to play here";
}
const EmbeddedResource embeddedResources[] = {{"MODULE", 116, notASong, sizeof notASong}};
const int embeddedResourceCount = 1;

namespace {

TEST(MusicControl, RejectedSongThrowsFailedToLoadSongWithTheDeviceOpen)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* message = nullptr;
    try {
        startMusic();
    } catch (const MusicStartError& e) {
        message = e.message;
    }
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "Failed to load song");
    EXPECT_TRUE(outputDevice.open);
    EXPECT_EQ(musicOutput.currentModule, nullptr);
    stopMusic();
    EXPECT_FALSE(outputDevice.open);
}

} // namespace
