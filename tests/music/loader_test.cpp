// XM loader: fields, cell unpacking, sample decoding, loop guards, repairs
// and the reasons for rejecting a file.
#include "music/loader.h"
#include "music/output.h"
#include "music/player.h"
#include "music/source.h"
#include "tests/music/xm_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Loads a built spec or raw bytes and keeps the result. module is null when the loader refused the
// file, and error then holds the reason. The destructor frees whatever was loaded, null included,
// so a test can leave early through an ASSERT without leaking.
struct LoadedSong {
    Module* module = nullptr;
    LoadError error{};
    explicit LoadedSong(const SongBuild& spec) : LoadedSong(buildXm(spec)) {}
    explicit LoadedSong(const std::vector<uint8_t>& bytes) { module = loadModuleFromMemory(bytes.data(), bytes.size(), &error); }
    ~LoadedSong() { freeModule(module); }
    Module* operator->() const { return module; }
};

// Delta-codes the given 8-bit values into an otherwise default sample.
BuiltSample sample8(const std::vector<int8_t>& values)
{
    BuiltSample s;
    s.data = deltaEncode8(values);
    return s;
}

// A default song plus one instrument that holds the one sample.
SongBuild specWithInstrument(const BuiltSample& sample)
{
    SongBuild spec;
    spec.instruments.push_back(singleSampleInstrument(sample));
    return spec;
}

// Dereferences without checks, so callers assert that the module loaded first.
const Sample& firstSample(const LoadedSong& song)
{
    return *song->instruments[0].samples[0];
}

// Both patterns are in the file and both are named by the orders, so both counts are 2. Pattern 1
// gets 32 rows of 4 cells.
TEST(Loader, ReadsHeaderFields)
{
    SongBuild spec;
    spec.songLength = 3;
    spec.restartPosition = 1;
    spec.channels = 4;
    spec.flags = 0;
    spec.speed = 5;
    spec.bpm = 140;
    spec.orders = {0, 1, 0};
    spec.patterns = {BuiltPattern{}, BuiltPattern{}};
    spec.patterns[1].rows = 32;
    LoadedSong song(spec);
    ASSERT_NE(song.module, nullptr) << song.error.reason;
    EXPECT_EQ(song->songLength, 3);
    EXPECT_EQ(song->restartPosition, 1);
    EXPECT_EQ(song->channelCount, 4);
    EXPECT_EQ(song->flags, 0);
    EXPECT_EQ(song->defaultSpeed, 5);
    EXPECT_EQ(song->defaultBpm, 140);
    EXPECT_EQ(song->usedPatternCount, 2);
    EXPECT_EQ(song->patternCount, 2);
    EXPECT_EQ(song->patterns[1].rowCount, 32);
    EXPECT_EQ(song->patterns[1].cells.size(), 32u * 4u);
    EXPECT_EQ(song->initialGlobalVolume, 64);
    EXPECT_EQ(song->tickFunction, &playerTick);
    // The loader leaves the play state to the start of play.
    EXPECT_EQ(song->speed, 0);
    EXPECT_EQ(song->samplesPerTick, 0);
}

// Bytes 58 and 59 are the little-endian version word. It follows the 17-byte signature, the
// 20-byte name, the 0x1A byte and the 20-byte tracker name. Each version must load the same
// 3-frame sample.
TEST(Loader, ReadsEveryVersionWordAlike)
{
    for (const uint16_t version : {0x0102, 0x0103, 0x0104, 0x0200}) {
        std::vector<uint8_t> bytes = buildXm(specWithInstrument(sample8({1, 2, 3})));
        bytes[58] = uint8_t(version);
        bytes[59] = uint8_t(version >> 8);
        LoadedSong song(bytes);
        ASSERT_NE(song.module, nullptr) << std::hex << version << ": " << song.error.reason;
        EXPECT_EQ(firstSample(song).length, 3);
    }
}

// Only pattern 0 is in the file, but order 20 puts 21 patterns in use. The 20 missing ones are
// filled in with 64 rows of the 2 default channels.
TEST(Loader, PatternsMissingFromTheFileGetSixtyFourEmptyRows)
{
    SongBuild spec;
    spec.songLength = 2;
    spec.orders = {0, 20};
    LoadedSong song(spec);
    ASSERT_NE(song.module, nullptr) << song.error.reason;
    EXPECT_EQ(song->usedPatternCount, 21);
    EXPECT_EQ(song->patternCount, 21);
    for (int p = 1; p <= 20; ++p) {
        EXPECT_EQ(song->patterns[p].rowCount, 64);
        EXPECT_EQ(song->patterns[p].cells.size(), 64u * 2u);
    }
}

// usedPatternCount counts what the orders reach; patternCount counts what the file holds.
TEST(Loader, KeepsPatternsTheOrdersDoNotUse)
{
    SongBuild spec;
    spec.patterns.resize(5);
    LoadedSong song(spec);
    ASSERT_NE(song.module, nullptr);
    EXPECT_EQ(song->usedPatternCount, 1);
    EXPECT_EQ(song->patternCount, 5);
}

// Pattern 1's cell at index 1 (row 0, channel 1) reads correctly, which proves that the empty
// pattern 0 took no bytes from the stream.
TEST(Loader, PatternWithPackedSizeZeroHasEmptyCellsAndConsumesNoData)
{
    SongBuild spec;
    spec.patterns.resize(2);
    spec.patterns[0].rows = 16;
    spec.patterns[0].emptyPacked = true;
    spec.patterns[1].rows = 1;
    cellAt(spec.patterns[1], 2, 0, 1) = BuiltCell{49, 1, 0, 0x0C, 0x20};
    LoadedSong song(spec);
    ASSERT_NE(song.module, nullptr);
    EXPECT_EQ(song->patterns[0].rowCount, 16);
    for (const NoteCell& cell : song->patterns[0].cells)
        EXPECT_EQ(std::memcmp(&cell, "\0\0\0\0\0", 5), 0);
    const NoteCell& cell = song->patterns[1].cells[1];
    EXPECT_EQ(cell.note, 49);
    EXPECT_EQ(cell.instrument, 1);
    EXPECT_EQ(cell.effect, 0x0C);
    EXPECT_EQ(cell.param, 0x20);
}

TEST(Loader, UnpacksMaskedAndPlainCells)
{
    SongBuild spec;
    spec.channels = 1;
    spec.patterns[0].rows = 6;
    spec.patterns[0].rawData = {
        0x80,                          // empty cell, one byte
        0x00, 2, 3, 4, 5,              // plain cell without a note: four bytes follow
        0x9F, 97, 200, 7, 8, 9,        // all fields: key off, instrument out of range
        0x8A, 12, 0x0F,                // instrument and effect only (bits 1 and 3)
        0xE4, 0x33,                    // bits 5 and 6 ignored: volume only
        98, 1, 0, 0, 0,                // a note above 96 that is not key off
    };
    LoadedSong song(spec);
    ASSERT_NE(song.module, nullptr) << song.error.reason;
    const std::vector<NoteCell>& c = song->patterns[0].cells;
    struct Expected { uint8_t note, instrument, volume, effect, param; };
    // The loader maps values as it unpacks them: note 97 becomes 255 (key off), notes 98 and up
    // become 0, and instrument 200 becomes 0.
    const Expected expected[] = {
        {0, 0, 0, 0, 0}, {0, 2, 3, 4, 5}, {255, 0, 7, 8, 9},
        {0, 12, 0, 0x0F, 0}, {0, 0, 0x33, 0, 0}, {0, 1, 0, 0, 0},
    };
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c[i].note, expected[i].note);
        EXPECT_EQ(c[i].instrument, expected[i].instrument);
        EXPECT_EQ(c[i].volume, expected[i].volume);
        EXPECT_EQ(c[i].effect, expected[i].effect);
        EXPECT_EQ(c[i].param, expected[i].param);
    }
}

// Deltas 0x10, 0x10 and 0xF0 (-16) sum to 16, 32, 16. The 8-bit data is widened to 16 bits by *
// 256, and guardSamples zeros follow it.
TEST(Loader, DecodesEightBitDeltas)
{
    BuiltSample s;
    s.data = {0x10, 0x10, 0xF0};
    LoadedSong song(specWithInstrument(s));
    ASSERT_NE(song.module, nullptr);
    const Sample& sample = firstSample(song);
    EXPECT_EQ(sample.bits, 16);
    EXPECT_EQ(sample.length, 3u);
    EXPECT_EQ(sample.data[0], 0x1000);
    EXPECT_EQ(sample.data[1], 0x2000);
    EXPECT_EQ(sample.data[2], 0x1000);
    for (uint32_t i = 3; i < 3 + guardSamples; ++i)
        EXPECT_EQ(sample.data[i], 0);
}

// A step such as 1000 to -32768 overflows 16 bits. Summing with 16-bit wrap must still give back
// the exact values.
TEST(Loader, DecodesSixteenBitDeltasWithWrapAround)
{
    BuiltSample s;
    s.type = 0x10;
    s.data = deltaEncode16({1000, -32768, 32767, -5});
    LoadedSong song(specWithInstrument(s));
    ASSERT_NE(song.module, nullptr);
    const Sample& sample = firstSample(song);
    ASSERT_EQ(sample.length, 4u);
    EXPECT_EQ(sample.data[0], 1000);
    EXPECT_EQ(sample.data[1], -32768);
    EXPECT_EQ(sample.data[2], 32767);
    EXPECT_EQ(sample.data[3], -5);
}

// Type 0x11 is 16-bit forward, so 1000 bytes are 500 frames. A 1-byte loop halves to 0 frames, so
// the loop is dropped and, as with no loop, covers the whole sample.
TEST(Loader, HalvesSixteenBitLengthsAndDropsOneByteLoops)
{
    BuiltSample s;
    s.type = 0x11;
    s.data.assign(1000, 0);
    s.loopStartBytes = 10;
    s.loopLengthBytes = 1;
    LoadedSong song(specWithInstrument(s));
    ASSERT_NE(song.module, nullptr);
    const Sample& sample = firstSample(song);
    EXPECT_EQ(sample.length, 500u);
    EXPECT_EQ(sample.loopMode, loopModeNone);
    EXPECT_EQ(sample.loopStart, 0u);
    EXPECT_EQ(sample.loopLength, 500u);
}

// Five bytes hold two frames and a stray byte. The loader must still skip all five bytes so that
// the second sample decodes as -300 and 400.
TEST(Loader, OddSixteenBitByteCountDoesNotShiftTheNextSample)
{
    SongBuild spec;
    BuiltInstrument instrument;
    BuiltSample odd;
    odd.type = 0x10;
    odd.data = deltaEncode16({100, 200});
    odd.data.push_back(0x7F);  // a stray last byte
    instrument.samples.push_back(odd);
    BuiltSample next;
    next.type = 0x10;
    next.data = deltaEncode16({-300, 400});
    instrument.samples.push_back(next);
    spec.instruments.push_back(instrument);
    LoadedSong song(spec);
    ASSERT_NE(song.module, nullptr);
    const Sample& second = *song->instruments[0].samples[1];
    ASSERT_EQ(second.length, 2u);
    EXPECT_EQ(second.data[0], -300);
    EXPECT_EQ(second.data[1], 400);
}

struct LoopCase {
    const char* name;
    uint8_t type;
    uint32_t loopStart, loopLength;  // bytes of 8-bit data
    uint8_t mode;
    uint32_t expectedStart, expectedLength;
    int32_t guard;                   // expected data[loop end], in sample values x 256
};

class LoaderLoops : public testing::TestWithParam<LoopCase> {};

TEST_P(LoaderLoops, FitsTheLoopAndWritesItsGuard)
{
    const LoopCase& c = GetParam();
    BuiltSample s = sample8({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    s.type = c.type;
    s.loopStartBytes = c.loopStart;
    s.loopLengthBytes = c.loopLength;
    LoadedSong song(specWithInstrument(s));
    ASSERT_NE(song.module, nullptr);
    const Sample& sample = firstSample(song);
    EXPECT_EQ(sample.loopMode, c.mode);
    EXPECT_EQ(sample.loopStart, c.expectedStart);
    EXPECT_EQ(sample.loopLength, c.expectedLength);
    EXPECT_EQ(sample.data[c.expectedStart + c.expectedLength], c.guard * 256);
}

// A forward guard copies the loop's first frame (ForwardInside, 2 + 3: data[5] becomes 3,
// overwriting 6). A ping-pong guard repeats the loop's last frame (PingPong: data[4] = 5). An end
// past the sample is cut (6 + 100 becomes 6 + 4). A start past the sample, or a zero length, drops
// the loop and leaves start 0, length 10 and a zero guard.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderLoops,
    testing::Values(
        LoopCase{"NoLoop", 0x00, 3, 4, loopModeNone, 0, 10, 0},
        LoopCase{"ForwardEndingAtTheEnd", 0x01, 4, 6, loopModeForward, 4, 6, 5},
        LoopCase{"ForwardInside", 0x01, 2, 3, loopModeForward, 2, 3, 3},
        LoopCase{"PingPong", 0x02, 2, 3, loopModePingPong, 2, 3, 5},
        LoopCase{"BothBitsArePingPong", 0x03, 0, 10, loopModePingPong, 0, 10, 10},
        LoopCase{"EndBeyondTheSampleIsCut", 0x01, 6, 100, loopModeForward, 6, 4, 7},
        LoopCase{"StartBeyondTheSampleDropsTheLoop", 0x02, 12, 4, loopModeNone, 0, 10, 0},
        LoopCase{"ZeroLengthIsNoLoop", 0x01, 5, 0, loopModeNone, 0, 10, 0}),
    [](const testing::TestParamInfo<LoopCase>& testCase) { return std::string(testCase.param.name); });

// Fields come back as written except where the loader adjusts them: the fadeout, the envelope
// type, and sample slots without data, which point at the shared emptySample instead of null.
// noteSampleMap keeps 3 even though the instrument has only one sample, and data[1] is 2 * 256.
TEST(Loader, ReadsInstrumentFieldsAndEmptyInstruments)
{
    SongBuild spec;
    BuiltInstrument empty;  // no samples, header of 29 bytes
    empty.headerSize = 40;   // the next instrument starts at its start + 40
    BuiltInstrument full = singleSampleInstrument(sample8({1, 2}));
    full.samples[0].volume = 48;
    full.samples[0].finetune = -16;
    full.samples[0].panning = 200;
    full.samples[0].relativeNote = -12;
    full.fadeout = 0x9000;        // doubled, wrapping at 16 bits
    full.volumePointCount = 1;    // too few points: the envelope is off
    full.volumeEnvelopeType = 1;
    full.noteSampleMap[5] = 3;
    spec.instruments = {empty, full};
    LoadedSong song(spec);
    ASSERT_NE(song.module, nullptr) << song.error.reason;
    ASSERT_EQ(song->instrumentCount, 2);
    const Instrument& first = song->instruments[0];
    EXPECT_EQ(first.sampleCount, 0);
    for (Sample* sample : first.samples)
        EXPECT_EQ(sample, &emptySample);
    const Instrument& second = song->instruments[1];
    EXPECT_EQ(second.sampleCount, 1);
    EXPECT_EQ(second.fadeout, 0x2000);
    EXPECT_EQ(second.volumeEnvelopeType, 0);
    EXPECT_EQ(second.noteSampleMap[5], 3);
    EXPECT_EQ(second.samples[1], &emptySample);
    const Sample& sample = *second.samples[0];
    EXPECT_EQ(sample.volume, 48);
    EXPECT_EQ(sample.finetune, -16);
    EXPECT_EQ(sample.panning, 200);
    EXPECT_EQ(sample.relativeNote, -12);
    EXPECT_EQ(sample.data[1], 0x0200);
}

// A restart of 300 lies past the 256 entries and becomes 0. A tempo of 0 takes defaultBpmForZero.
TEST(Loader, RepairsWhatCanStillPlay)
{
    SongBuild spec;
    spec.songLength = 300;   // more than the order table holds
    spec.restartPosition = 300;
    spec.bpm = 0;
    LoadedSong song(spec);
    ASSERT_NE(song.module, nullptr) << song.error.reason;
    EXPECT_EQ(song->songLength, 256);
    EXPECT_EQ(song->restartPosition, 0);
    EXPECT_EQ(song->defaultBpm, defaultBpmForZero);
}

// Dropping 3 of the 8 data bytes leaves 5 frames. The loop 2 + 6 is cut to 2 + 3, and its guard at
// data[5] copies data[2] = 3, as for any forward loop.
TEST(Loader, TruncatedSampleDataShortensTheSample)
{
    BuiltSample s = sample8({1, 2, 3, 4, 5, 6, 7, 8});
    s.type = 0x01;
    s.loopStartBytes = 2;
    s.loopLengthBytes = 6;
    std::vector<uint8_t> bytes = buildXm(specWithInstrument(s));
    bytes.resize(bytes.size() - 3);
    LoadedSong song(bytes);
    ASSERT_NE(song.module, nullptr) << song.error.reason;
    const Sample& sample = firstSample(song);
    EXPECT_EQ(sample.length, 5u);
    EXPECT_EQ(sample.loopStart, 2u);
    EXPECT_EQ(sample.loopLength, 3u);
    EXPECT_EQ(sample.data[5], 3 * 256);  // the guard of the cut loop
}

// The file still loads with instrumentCount 3. The first instrument, fully present, keeps its
// sample; the cut ones come back with none.
TEST(Loader, FileEndingAmongTheInstrumentsLeavesThemEmpty)
{
    SongBuild spec;
    spec.instruments = {singleSampleInstrument(sample8({1})), BuiltInstrument{}, BuiltInstrument{}};
    std::vector<uint8_t> bytes = buildXm(spec);
    bytes.resize(bytes.size() - 29 - 10);  // the last instrument, and part of the one before
    LoadedSong song(bytes);
    ASSERT_NE(song.module, nullptr) << song.error.reason;
    EXPECT_EQ(song->instrumentCount, 3);
    EXPECT_EQ(song->instruments[0].sampleCount, 1);
    EXPECT_EQ(song->instruments[2].sampleCount, 0);
}

struct RejectCase {
    const char* name;
    void (*change)(SongBuild& spec, std::vector<uint8_t>& bytes);
    const char* reason;
};

class LoaderRejects : public testing::TestWithParam<RejectCase> {};

TEST_P(LoaderRejects, NamesTheReason)
{
    const RejectCase& c = GetParam();
    SongBuild spec;
    spec.instruments.push_back(singleSampleInstrument(sample8({1, 2, 3})));
    std::vector<uint8_t> none;
    // change runs twice: first with empty bytes to edit the spec before building, then on the
    // built bytes. Each lambda tests b.empty(), so byte edits happen only on the second call, and
    // spec edits made then no longer reach the file.
    c.change(spec, none);
    std::vector<uint8_t> bytes = buildXm(spec);
    c.change(spec, bytes);
    LoadError error{};
    Module* module = loadModuleFromMemory(bytes.data(), bytes.size(), &error);
    EXPECT_EQ(module, nullptr);
    freeModule(module);
    // The reason must contain the case's text rather than equal it, so more context such as the
    // version note may follow.
    EXPECT_NE(std::string(error.reason).find(c.reason), std::string::npos) << error.reason;
}

// The count cases sit just over a limit: 17 samples, 33 channels, 129 instruments, 257 patterns,
// 1025 rows. Byte 9 is the M of the signature, so changing its case fails the check. Keeping 70
// bytes ends the file inside the song header.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderRejects,
    testing::Values(
        RejectCase{"BadSignature", [](SongBuild&, std::vector<uint8_t>& b) { if (!b.empty()) b[9] = 'm'; },
                   "bad signature"},
        RejectCase{"ShorterThanTheSignature", [](SongBuild&, std::vector<uint8_t>& b) { if (!b.empty()) b.resize(10); },
                   "bad signature"},
        RejectCase{"SeventeenSamples",
                   [](SongBuild& s, std::vector<uint8_t>&) { s.instruments[0].samples.resize(17); },
                   "17 samples"},
        RejectCase{"ThirtyThreeChannels", [](SongBuild& s, std::vector<uint8_t>&) { s.channels = 33; },
                   "33 channels"},
        RejectCase{"NoChannels", [](SongBuild& s, std::vector<uint8_t>&) { s.channels = 0; }, "0 channels"},
        RejectCase{"NoOrders", [](SongBuild& s, std::vector<uint8_t>&) { s.songLength = 0; }, "order list is empty"},
        RejectCase{"TooManyInstruments",
                   [](SongBuild& s, std::vector<uint8_t>&) { s.instrumentCountField = 129; }, "129 instruments"},
        RejectCase{"TooManyPatterns", [](SongBuild& s, std::vector<uint8_t>&) { s.patternCountField = 257; },
                   "257 patterns"},
        RejectCase{"TooManyRows", [](SongBuild& s, std::vector<uint8_t>&) { s.patterns[0].rows = 1025; },
                   "1025 rows"},
        RejectCase{"TruncatedHeader", [](SongBuild&, std::vector<uint8_t>& b) { if (!b.empty()) b.resize(70); },
                   "truncated in the song header"},
        RejectCase{"TruncatedCells",
                   [](SongBuild& s, std::vector<uint8_t>& b) {
                       // With no instruments, the pattern data ends the file, so the 5 bytes cut
                       // come out of pattern 0's cells.
                       s.instruments.clear();
                       if (!b.empty()) b.resize(b.size() - 5);
                   },
                   "truncated in the cells of pattern 0"},
        RejectCase{"OlderVersionNamedWhenItFails",
                   [](SongBuild& s, std::vector<uint8_t>& b) {
                       s.patterns[0].rows = 1025;
                       // 0x02 makes the version 0x0102, so the reason carries the version note
                       // after the row count.
                       if (!b.empty()) b[58] = 0x02;
                   },
                   "1025 rows (at most 1024) (an XM version 1.02 file, older than 1.04)"},
        RejectCase{"CompressedSamples",
                   [](SongBuild& s, std::vector<uint8_t>&) { s.instruments[0].samples[0].reserved = 0xAD; },
                   "ADPCM"}),
    [](const testing::TestParamInfo<RejectCase>& testCase) { return std::string(testCase.param.name); });

// beginPlay on a default Module makes it current. A file with a broken signature must be refused
// without changing the current module or freeing the output ring.
TEST(Loader, RejectedFileLeavesThePlayingSongAlone)
{
    setupOutput(44100);
    Module playing;
    ASSERT_TRUE(beginPlay(&playing));
    std::vector<uint8_t> bytes = buildXm(SongBuild{});
    bytes[0] = 'X';
    EXPECT_EQ(loadModuleFromMemory(bytes.data(), bytes.size()), nullptr);
    EXPECT_EQ(musicOutput.currentModule, &playing);
    EXPECT_NE(musicOutput.ring, nullptr);
    stopModule(&playing);
}

// Bytes in memory load whatever callbacks are installed, or none; more bytes
// than a stream position can count are refused before any is read.
TEST(Loader, ReadsFromMemoryWithoutFileCallbacks)
{
    setFileCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    const std::vector<uint8_t> bytes = buildXm(SongBuild{});
    LoadError error{};
    Module* module = loadModuleFromMemory(bytes.data(), bytes.size(), &error);
    EXPECT_NE(module, nullptr) << error.reason;
    freeModule(module);
    EXPECT_EQ(loadModuleFromMemory(nullptr, size_t(INT32_MAX) + 1, &error), nullptr);
    EXPECT_STREQ(error.reason, "too large for a song (2 GiB or more)");
}

// freeModule returns false for null instead of failing; LoadedSong and NamesTheReason rely on this
// when a load is refused.
TEST(Loader, FreeModuleRefusesNull)
{
    EXPECT_FALSE(freeModule(nullptr));
}

}  // namespace
