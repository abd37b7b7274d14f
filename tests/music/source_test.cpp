// Module source: callback installation, the stream wrappers, and the
// memory, resource and disk file callbacks.
#include "music/file_source.h"
#include "music/loader.h"
#include "music/memory_file.h"
#include "music/output.h"
#include "music/source.h"
#ifdef VORTAB_TEST_RESOURCES
#include "music/resource_source.h"
#include "platform/resources.h"
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each byte equals its own index, so a value read back shows the position it came from, and the
// 20-byte length is the size every seek case clamps to.
const uint8_t bytes20[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// Ignores the name and hands back a memory file over bytes20, so any module id or text opens the
// same 20 bytes.
void* openBytes20(ModuleName)
{
    return openMemoryFile(bytes20, 20);
}
// Makes every open fail, so the callbacks are installed but no stream is ever produced.
void* openNothing(ModuleName)
{
    return nullptr;
}

// The second call has a null read callback; it is expected to leave no callbacks at all rather
// than a partial set, so close reads back null and streamOpen gives null.
TEST(Source, SetFileCallbacksInstallsAllFiveOrNone)
{
    setFileCallbacks(openBytes20, resourceClose, resourceRead, resourceSeek, resourceTell);
    EXPECT_TRUE(fileCallbacksInstalled());
    setFileCallbacks(openBytes20, resourceClose, nullptr, resourceSeek, resourceTell);
    EXPECT_FALSE(fileCallbacksInstalled());
    EXPECT_EQ(fileCallbacks.close, nullptr);
    EXPECT_EQ(streamOpen(moduleNameId(1)), nullptr);
}

// Each stream wrapper is handed a null stream and must return 0 or do nothing, and loadModule must
// return null when the open callback yields nothing.
TEST(Source, NullStreamsAndFailedOpens)
{
    setFileCallbacks(openNothing, resourceClose, resourceRead, resourceSeek, resourceTell);
    EXPECT_EQ(streamOpen(moduleNameId(116)), nullptr);
    uint8_t buffer[4];
    EXPECT_EQ(streamRead(buffer, 4, nullptr), 0);
    EXPECT_EQ(streamTell(nullptr), 0);
    streamSeek(nullptr, 3, seekFromStart);
    streamClose(nullptr);
    EXPECT_EQ(loadModule(moduleNameId(116)), nullptr);
}

// One seek, starting from start; expected is the position resourceTell reports afterwards, which
// for the 20-byte file must land in 0..20.
struct SeekCase {
    const char* name;
    int32_t start;
    int32_t offset;
    uint8_t origin;
    int32_t expected;
};

class MemoryFileSeek : public testing::TestWithParam<SeekCase> {};

// The start position is written straight into the file, so a case can begin mid-file without a
// first seek; for FromCurrent, 5 + 7 gives 12, and for FarBackFromCurrent, 5 - 6 would be -1 and
// stops at 0.
TEST_P(MemoryFileSeek, ClampsToTheFile)
{
    const SeekCase& c = GetParam();
    ResourceFile* file = openMemoryFile(bytes20, 20);
    file->position = c.start;
    resourceSeek(file, c.offset, c.origin);
    EXPECT_EQ(resourceTell(file), c.expected);
    resourceClose(file);
}

// The name lambda makes each case's name the test's suffix, so a failure names the case; origin 3
// in UnknownOriginLeavesThePosition is none of the three named origins.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryFileSeek,
    testing::Values(SeekCase{"FromStart", 5, 7, seekFromStart, 7},
                    SeekCase{"FromCurrent", 5, 7, seekFromCurrent, 12},
                    SeekCase{"EndPlusZeroIsTheSize", 5, 0, seekFromEnd, 20},
                    SeekCase{"EndMinusFour", 0, -4, seekFromEnd, 16},
                    SeekCase{"BeyondTheSizeStopsAtIt", 0, 100, seekFromStart, 20},
                    SeekCase{"UnknownOriginLeavesThePosition", 5, 3, 3, 5},
                    SeekCase{"BeforeTheStartStopsAtZero", 5, -1, seekFromStart, 0},
                    SeekCase{"FarBackFromTheEndStopsAtZero", 5, -100, seekFromEnd, 0},
                    SeekCase{"FarBackFromCurrentStopsAtZero", 5, -6, seekFromCurrent, 0}),
    [](const testing::TestParamInfo<SeekCase>& testCase) { return std::string(testCase.param.name); });

// Seeking to 16 leaves 4 of the 20 bytes, so a 10-byte read returns 4 (values 16 to 19), and the
// next read returns 0 with the position still at 20.
TEST(Source, ReadsAreShortOnlyAtTheEnd)
{
    setFileCallbacks(openBytes20, resourceClose, resourceRead, resourceSeek, resourceTell);
    ModuleStream* stream = streamOpen(moduleNameId(116));
    ASSERT_NE(stream, nullptr);
    uint8_t buffer[10] = {};
    streamSeek(stream, 16, seekFromStart);
    EXPECT_EQ(streamRead(buffer, 10, stream), 4);
    EXPECT_EQ(buffer[0], 16);
    EXPECT_EQ(buffer[3], 19);
    EXPECT_EQ(streamRead(buffer, 10, stream), 0);
    EXPECT_EQ(streamTell(stream), 20);
    streamClose(stream);
}

// Writes bytes20 to a temporary file and checks that the disk callbacks read and clamp as the
// memory file does; a numeric id carries no path, so opening it gives null.
TEST(Source, DiskFilesBehaveLikeMemoryFiles)
{
    const std::string path = testing::TempDir() + "music_source_test.bin";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes20, 1, 20, out);
    std::fclose(out);

    installDiskFileCallbacks();
    EXPECT_EQ(streamOpen(moduleNameText("/nonexistent/song.xm")), nullptr);
    EXPECT_EQ(streamOpen(moduleNameId(116)), nullptr);
    ModuleStream* stream = streamOpen(moduleNameText(path.c_str()));
    ASSERT_NE(stream, nullptr);
    uint8_t buffer[10] = {};
    // From the end, -4 lands on byte 16, so the read again returns the last 4 bytes.
    streamSeek(stream, -4, seekFromEnd);
    EXPECT_EQ(streamRead(buffer, 10, stream), 4);
    EXPECT_EQ(buffer[0], 16);
    streamSeek(stream, 100, seekFromStart);
    EXPECT_EQ(streamTell(stream), 20);
    // From 20, going back 50 would give -30, so the position stops at 0.
    streamSeek(stream, -50, seekFromCurrent);
    EXPECT_EQ(streamTell(stream), 0);
    // Origin 7 is unknown, so the position stays at 0.
    streamSeek(stream, 2, 7);
    EXPECT_EQ(streamTell(stream), 0);
    streamClose(stream);
    std::remove(path.c_str());
}

#ifdef VORTAB_TEST_RESOURCES
// With the resource callbacks, an id that finds no resource still opens, as a stream of length 0,
// and loading it fails at the signature check, not at the open.
TEST(Source, MissingResourceIsAnEmptyFile)
{
    setFileCallbacks(resourceOpen, resourceClose, resourceRead, resourceSeek, resourceTell);
    ModuleStream* stream = streamOpen(moduleNameId(9999));
    ASSERT_NE(stream, nullptr);
    uint8_t buffer[4];
    EXPECT_EQ(streamRead(buffer, 4, stream), 0);
    streamSeek(stream, 0, seekFromEnd);
    EXPECT_EQ(streamTell(stream), 0);
    streamClose(stream);
    LoadError error{};
    EXPECT_EQ(loadModule(moduleNameId(9999), &error), nullptr);
    EXPECT_STREQ(error.reason, "not an XM file (bad signature)");
}

// Skips instead of failing when findResource finds no module 116 in this build.
TEST(Source, EmbeddedSongLoadsWhenTheBuildHasOne)
{
    ResourceBytes bytes{};
    if (!findResource(resourceTypeModule, 116, &bytes))
        GTEST_SKIP() << "this build embeds no song";
    setFileCallbacks(resourceOpen, resourceClose, resourceRead, resourceSeek, resourceTell);
    LoadError error{};
    Module* song = loadModule(moduleNameId(116), &error);
    EXPECT_NE(song, nullptr) << error.reason;
    freeModule(song);
}
#endif

}  // namespace
