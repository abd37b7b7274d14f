// Reads the committed song back, field by field as the demo's loader reads an XM file, and
// checks what the demo relies on: a file the loader takes, only effects the player runs,
// and a play time that covers the demo with sections that meet its scene changes.
#include "song_timing.h"
#include "xm_song.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

using namespace songgen;

namespace {

constexpr double demoSeconds = 116.0;
constexpr double sceneChanges[] = {10.0, 39.0, 41.0, 70.0, 102.0};
constexpr double sectionTolerance = 0.05;

// Reads the whole file into memory. If the file cannot be opened the vector comes back empty, and
// readXm then throws "not an XM file" because the size is below 336.
std::vector<uint8_t> readSongFile() {
    std::ifstream in(SONG_FILE, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A bounds-checked little-endian reader over the file's bytes.
struct ByteReader {
    // Held by reference, so the vector must outlive the reader.
    const std::vector<uint8_t>& bytes;
    // Callers may assign position directly to skip fields; take checks bounds on each read but
    // jumps are not checked.
    size_t position = 0;

    // Assembles count bytes low byte first, so count 2 over bytes 0x34, 0x12 gives 0x1234. It
    // throws out_of_range before moving if the read would pass the end.
    uint32_t take(int count) {
        if (position + static_cast<size_t>(count) > bytes.size()) throw std::out_of_range("read past the end");
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) value |= static_cast<uint32_t>(bytes[position + i]) << (8 * i);
        position += static_cast<size_t>(count);
        return value;
    }
};

// What the reader found besides the song itself.
struct FileFacts {
    uint32_t headerSize = 0;
    uint16_t flags = 0;
    std::vector<int> samplesPerInstrument;
    std::vector<int> envelopeBytes;  // sum of the envelope point counts and types of each instrument
    // True only when parsing stopped exactly at the last byte, so trailing bytes and short data
    // both fail.
    bool endsWithLastSample = false;
};

// Reads the file as the demo's loader does: header, packed patterns, instruments with
// their 40-byte sample headers and delta-coded data.
Song readXm(const std::vector<uint8_t>& bytes, FileFacts& facts) {
    // 336 is the 60-byte fixed prefix plus the 276-byte header that the layout test expects.
    if (bytes.size() < 336 || std::memcmp(bytes.data(), "Extended Module: ", 17) != 0)
        throw std::runtime_error("not an XM file");
    // Offset 60 holds the header size field, and the header size counts from there, so patterns
    // begin at 60 + headerSize.
    ByteReader r{bytes, 60};
    Song song;
    facts.headerSize = r.take(4);
    const size_t songLength = r.take(2);
    song.restartPosition = static_cast<int>(r.take(2));
    song.channelCount = static_cast<int>(r.take(2));
    const int patternCount = static_cast<int>(r.take(2));
    const int instrumentCount = static_cast<int>(r.take(2));
    facts.flags = static_cast<uint16_t>(r.take(2));
    song.defaultSpeed = static_cast<int>(r.take(2));
    song.defaultBpm = static_cast<int>(r.take(2));
    // All 256 order slots are read to move past the whole table, but only the first songLength are
    // kept.
    for (size_t i = 0; i < 256; ++i) {
        auto order = static_cast<uint8_t>(r.take(1));
        if (i < songLength) song.orders.push_back(order);
    }
    // Jumps to the end of the header, skipping whatever follows the order table.
    r.position = 60 + facts.headerSize;
    for (int p = 0; p < patternCount; ++p) {
        // Skips the pattern header length and packing type, then reads the row count.
        r.take(4);
        r.take(1);
        Pattern pattern = makePattern(static_cast<int>(r.take(2)), song.channelCount);
        // A packed size of zero means no cell data is stored; the cells keep the values
        // makePattern gave them.
        if (r.take(2) != 0) {
            for (Cell& cell : pattern.cells) {
                uint8_t first = static_cast<uint8_t>(r.take(1));
                uint8_t* fields[5] = {&cell.note, &cell.instrument, &cell.volume, &cell.effect, &cell.param};
                // With the high bit set, bits 0 to 4 say which of note, instrument, volume, effect
                // and param follow. For example, 0x98 reads only effect then param.
                if (first & 0x80) {
                    for (int f = 0; f < 5; ++f)
                        if (first & (1 << f)) *fields[f] = static_cast<uint8_t>(r.take(1));
                } else {
                    // Otherwise the first byte is the note and all four other fields follow
                    // unpacked.
                    cell.note = first;
                    for (int f = 1; f < 5; ++f) *fields[f] = static_cast<uint8_t>(r.take(1));
                }
            }
        }
        song.patterns.push_back(std::move(pattern));
    }
    for (int i = 0; i < instrumentCount; ++i) {
        // Instrument fields are read at fixed offsets from this start.
        const size_t start = r.position;
        const size_t headerSize = r.take(4);
        r.position = start + 27;
        const int sampleCount = static_cast<int>(r.take(2));
        facts.samplesPerInstrument.push_back(sampleCount);
        Instrument instrument;
        // An instrument with no samples has a header only, with no sample headers or data after
        // it.
        if (sampleCount == 0) {
            r.position = start + headerSize;
            song.instruments.push_back(instrument);
            continue;
        }
        // The four bytes summed here are the two point counts at 225 and 226 and the two types at
        // 233 and 234. Any nonzero one makes the sum nonzero.
        r.position = start + 225;
        int envelope = 0;
        for (int f = 0; f < 2; ++f) envelope += static_cast<int>(r.take(1));  // point counts
        r.position = start + 233;
        for (int f = 0; f < 2; ++f) envelope += static_cast<int>(r.take(1));  // envelope types
        facts.envelopeBytes.push_back(envelope);
        // Sample headers start after the instrument header, whose size comes from its first four
        // bytes rather than a fixed value.
        r.position = start + headerSize;
        // Every sample header comes before any sample data, so headers and data are read in two
        // passes.
        std::vector<Sample> samples(static_cast<size_t>(sampleCount));
        for (Sample& s : samples) {
            const uint32_t length = r.take(4);
            s.loopStart = r.take(4);
            s.loopLength = r.take(4);
            s.volume = static_cast<uint8_t>(r.take(1));
            s.finetune = static_cast<int8_t>(r.take(1));
            const uint8_t type = static_cast<uint8_t>(r.take(1));
            s.panning = static_cast<uint8_t>(r.take(1));
            s.relativeNote = static_cast<int8_t>(r.take(1));
            // Skips one byte, then the 22-byte sample name.
            r.take(1);
            r.position += 22;
            s.bits = (type & 0x10) ? 16 : 8;
            // Bit 1 is tested first, so a type with both loop bits set counts as ping-pong.
            s.loop = (type & 2) ? LoopType::pingPong : (type & 1) ? LoopType::forward : LoopType::none;
            // The file gives length and loop points in bytes; dividing by the width turns them
            // into values. For a 16-bit sample, 1000 bytes gives 500 values and a loopStart of 200
            // becomes 100.
            const uint32_t width = static_cast<uint32_t>(s.bits / 8);
            s.pcm.resize(length / width);
            s.loopStart /= width;
            s.loopLength /= width;
        }
        for (Sample& s : samples) {
            // Each stored value is a delta from the previous one, summed in 16 bits so it wraps.
            // 8-bit deltas are shifted up by 8 and wrap at the same point: bytes 0x10, 0xF0 give
            // 0x1000, then 0x10000, which wraps to 0.
            uint16_t sum = 0;
            for (int16_t& v : s.pcm) {
                sum = static_cast<uint16_t>(sum + (s.bits == 16 ? r.take(2) : r.take(1) << 8));
                v = static_cast<int16_t>(sum);
            }
        }
        // Only the first sample is kept in the song. The others' data is still read so the
        // position stays right, and their count stays in facts.
        instrument.sample = samples.front();
        song.instruments.push_back(instrument);
    }
    facts.endsWithLastSample = r.position == bytes.size();
    return song;
}

// The file is parsed once for the suite, and all tests share the static results.
class SongFile : public ::testing::Test {
protected:
    // bytes must exist before readXm runs on it; teardown deletes in reverse order.
    static void SetUpTestSuite() {
        bytes = new std::vector<uint8_t>(readSongFile());
        facts = new FileFacts();
        song = new Song(readXm(*bytes, *facts));
    }
    static void TearDownTestSuite() {
        delete song;
        delete facts;
        delete bytes;
    }
    static std::vector<uint8_t>* bytes;
    static FileFacts* facts;
    static Song* song;
};

std::vector<uint8_t>* SongFile::bytes = nullptr;
FileFacts* SongFile::facts = nullptr;
Song* SongFile::song = nullptr;

TEST_F(SongFile, HasTheLayoutTheLoaderReads) {
    // With the 60-byte prefix, this puts the first pattern at byte 336.
    EXPECT_EQ(facts->headerSize, 276u);
    // Bit 0 of the flags selects the linear frequency table.
    EXPECT_EQ(facts->flags & 1, 1) << "linear frequency table";
    EXPECT_GE(song->channelCount, 4);
    EXPECT_LE(song->channelCount, 8);
    EXPECT_GE(song->defaultBpm, 32);
    EXPECT_GE(song->defaultSpeed, 1);
    ASSERT_FALSE(song->orders.empty());
    EXPECT_LT(song->restartPosition, static_cast<int>(song->orders.size()));
    // Each order must name a pattern that was read.
    for (uint8_t order : song->orders) EXPECT_LT(order, song->patterns.size());
    for (const Pattern& pattern : song->patterns) EXPECT_GT(pattern.rowCount, 0);
    for (int count : facts->samplesPerInstrument) {
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 16);
    }
    // A sum of zero means both point counts and both types are zero.
    for (int envelope : facts->envelopeBytes) EXPECT_EQ(envelope, 0) << "envelopes stay off";
    EXPECT_TRUE(facts->endsWithLastSample) << "the last sample's data ends the file";
}

// Besides bounds per sample, across all instruments both 8 and 16 bits and all three loop kinds
// must appear.
TEST_F(SongFile, SamplesLoopInsideTheirDataWithBothWidthsAndLoopKinds) {
    std::set<int> widths;
    std::set<LoopType> loops;
    for (const Instrument& instrument : song->instruments) {
        const Sample& s = instrument.sample;
        SCOPED_TRACE(instrument.name);
        ASSERT_FALSE(s.pcm.empty());
        widths.insert(s.bits);
        loops.insert(s.loop);
        if (s.loop != LoopType::none) {
            EXPECT_GT(s.loopLength, 0u);
            // Compared in values, after the division by width in readXm.
            EXPECT_LE(s.loopStart + s.loopLength, s.pcm.size());
        }
        EXPECT_LE(s.volume, 64);
    }
    EXPECT_EQ(widths, (std::set<int>{8, 16}));
    EXPECT_EQ(loops, (std::set<LoopType>{LoopType::none, LoopType::forward, LoopType::pingPong}));
}

// The effects that the demo's player runs, by XM effect number.
enum : uint8_t {
    arpeggio = 0x0,
    sampleOffset = 0x9,
    volumeSlide = 0xA,
    setVolume = 0xC,
    extended = 0xE,
    speedOrTempo = 0xF,
    keyOff = 0x14,
};

// Every cell is checked against the player's effects, and the set records which ones appear so
// each can be required at least once.
TEST_F(SongFile, UsesOnlyWhatThePlayerRunsAndEachOfItAtLeastOnce) {
    std::set<std::string> used;
    for (const Pattern& pattern : song->patterns) {
        for (const Cell& c : pattern.cells) {
            EXPECT_EQ(c.volume, 0) << "the volume column is not played";
            EXPECT_LE(c.note, keyOffNote);
            // Uses less-or-equal, so numbers up to the instrument count pass.
            EXPECT_LE(c.instrument, song->instruments.size());
            if (c.note == keyOffNote) used.insert("key-off note");
            switch (c.effect) {
            // Effect 0 with param 0 is an empty effect column, so only a nonzero param counts as
            // arpeggio.
            case arpeggio:
                if (c.param != 0) used.insert("arpeggio");
                break;
            case sampleOffset: used.insert("sample offset"); break;
            case volumeSlide: used.insert("volume slide"); break;
            case setVolume:
                EXPECT_LE(c.param, 64);
                used.insert("set volume");
                break;
            case extended:
                // The high nibble of param selects the extended command; only E6x and EBx are
                // accepted.
                if ((c.param >> 4) == 0x6) used.insert("pattern loop");
                else if ((c.param >> 4) == 0xB) used.insert("fine volume slide down");
                else ADD_FAILURE() << "extended command E" << std::hex << int(c.param);
                break;
            case speedOrTempo:
                // Params below 32 set the speed in ticks per row, and 32 and above set the BPM.
                used.insert(c.param >= 32 ? "tempo" : "speed");
                break;
            case keyOff:
                // Other players release the key at tick xx; this one at once, so only K00 agrees.
                EXPECT_EQ(c.param, 0);
                used.insert("key-off effect");
                break;
            default: ADD_FAILURE() << "effect " << std::hex << int(c.effect) << " is not played";
            }
        }
    }
    // These names must match the strings inserted above.
    for (const char* effect : {"arpeggio", "sample offset", "volume slide", "set volume", "pattern loop",
                               "fine volume slide down", "tempo", "key-off effect", "key-off note"})
        EXPECT_TRUE(used.count(effect)) << effect;
}

TEST_F(SongFile, PlaysTheWholeDemoBeforeTheOrderListWraps) {
    SongTiming timing = timeSong(*song);
    const double seconds = static_cast<double>(timing.totalFrames) / playbackRate;
    EXPECT_GE(seconds, demoSeconds);
    EXPECT_LT(seconds, demoSeconds + 2.0) << "the outro ends near the demo's end";
}

// Each scene change needs some order starting within sectionTolerance of it, taking the nearest
// order start.
TEST_F(SongFile, SectionsStartAtTheSceneChanges) {
    SongTiming timing = timeSong(*song);
    for (double change : sceneChanges) {
        double nearest = 1e9;
        for (int64_t frame : timing.orderStartFrame)
            nearest = std::min(nearest, std::abs(static_cast<double>(frame) / playbackRate - change));
        EXPECT_LE(nearest, sectionTolerance) << "no order starts near " << change << " s";
    }
}

// The timing rule itself, on a small song: a tempo change takes effect on its own row and
// a pattern loop replays its rows.
TEST(SongTiming, FollowsTempoChangesAndPatternLoops) {
    Song song;
    song.channelCount = 2;
    song.defaultSpeed = 6;
    song.defaultBpm = 125;
    Pattern p = makePattern(4, 2);
    // Row 1 of channel 0 sets the tempo; the loop start and end sit on rows 2 and 3 of channel 1.
    cellAt(p, 1, 0).effect = speedOrTempo;
    cellAt(p, 1, 0).param = 150;  // rows 1 to 3 at 150 BPM
    cellAt(p, 2, 1).effect = extended;
    cellAt(p, 2, 1).param = 0x60;
    cellAt(p, 3, 1).effect = extended;
    cellAt(p, 3, 1).param = 0x62;  // rows 2 and 3 three times
    song.patterns.push_back(p);
    song.orders = {0, 0};
    SongTiming timing = timeSong(song);
    // Row 0 plays 6 ticks at 125 BPM. Row 1, then rows 2 and 3 three times, make 7 rows of 6 ticks
    // at 150 BPM: 5292 + 30870 = 36162.
    const int64_t first = 6 * 882 + 7 * 6 * 735;  // 882 frames per tick at 125 BPM, 735 at 150
    ASSERT_EQ(timing.orderStartFrame.size(), 2u);
    EXPECT_EQ(timing.orderStartFrame[1], first);
    // The second order replays the same pattern at the carried-over 150 BPM. Rows 0 and 1 plus
    // rows 2 and 3 three times make 8 rows.
    EXPECT_EQ(timing.totalFrames, first + 8 * 6 * 735);  // the tempo carries on
}

}  // namespace
