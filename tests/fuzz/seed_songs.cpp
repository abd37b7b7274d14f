// The fuzzer's seed songs: a handful of tiny valid XM files that between
// them reach every effect the player runs, both period tables, every loop
// mode, 8- and 16-bit samples, packed and unpacked cells, and the loader's
// repairs (missing patterns, empty instruments, an empty packed pattern).
#include "tests/fuzz/seed_songs.h"

#include <cmath>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t songHeaderSize = 276;
constexpr uint32_t patternHeaderSize = 9;
constexpr uint32_t instrumentHeaderSize = 263;
constexpr uint32_t emptyInstrumentHeaderSize = 29;
constexpr uint32_t sampleHeaderSize = 40;
constexpr uint8_t typeForward = 0x01;
constexpr uint8_t typePingPong = 0x02;
constexpr uint8_t type16Bit = 0x10;
constexpr uint8_t keyOffNote = 97;
constexpr double pi = 3.14159265358979323846;

void put8(Bytes& out, uint32_t v) { out.push_back(uint8_t(v)); }
void put16(Bytes& out, uint32_t v) { put8(out, v); put8(out, v >> 8); }
void put32(Bytes& out, uint32_t v) { put16(out, v); put16(out, v >> 16); }
void putZeros(Bytes& out, size_t n) { out.insert(out.end(), n, 0); }
void putText(Bytes& out, const char* text, size_t width)
{
    std::string s(text);
    s.resize(width, ' ');
    out.insert(out.end(), s.begin(), s.end());
}

struct Cell {
    uint8_t note, instrument, volume, effect, param;
};

struct SeedSample {
    bool sixteenBit;
    uint8_t loopType;      // 0, typeForward or typePingPong
    uint32_t frames;
    uint32_t loopStart;    // frames
    uint32_t loopLength;   // frames
    int8_t finetune;
    int8_t relativeNote;
    uint8_t panning;
};

struct SeedInstrument {
    std::vector<SeedSample> samples;  // empty: a 29-byte header without samples
    uint16_t fadeout;
};

struct SeedSong {
    uint16_t channels;
    uint16_t flags;  // bit 0: linear periods
    uint16_t speed;
    uint16_t bpm;
    uint16_t restart;
    std::vector<uint8_t> orders;
    std::vector<uint16_t> patternRows;          // one entry per pattern in the file
    std::vector<std::vector<Cell>> patternCells;  // rows x channels; empty: packed size 0
    std::vector<SeedInstrument> instruments;
    bool packCells;
};

// Delta-coded sample data: one period of a sine over the sample's frames.
void putSampleData(Bytes& out, const SeedSample& s)
{
    int32_t previous = 0;
    for (uint32_t i = 0; i < s.frames; ++i) {
        const double value = std::sin(2.0 * pi * double(i) / double(s.frames));
        if (s.sixteenBit) {
            const int32_t v = int32_t(value * 20000.0);
            put16(out, uint32_t(v - previous) & 0xFFFF);
            previous = v;
        } else {
            const int32_t v = int32_t(value * 100.0);
            put8(out, uint32_t(v - previous) & 0xFF);
            previous = v;
        }
    }
}

void putCell(Bytes& out, const Cell& c, bool pack)
{
    if (!pack) {
        put8(out, c.note); put8(out, c.instrument); put8(out, c.volume);
        put8(out, c.effect); put8(out, c.param);
        return;
    }
    uint8_t mask = 0x80;
    if (c.note) mask |= 0x01;
    if (c.instrument) mask |= 0x02;
    if (c.volume) mask |= 0x04;
    if (c.effect) mask |= 0x08;
    if (c.param) mask |= 0x10;
    put8(out, mask);
    if (c.note) put8(out, c.note);
    if (c.instrument) put8(out, c.instrument);
    if (c.volume) put8(out, c.volume);
    if (c.effect) put8(out, c.effect);
    if (c.param) put8(out, c.param);
}

Bytes buildSong(const SeedSong& song)
{
    Bytes out;
    putText(out, "Extended Module: ", 17);
    putText(out, "seed", 20);
    put8(out, 0x1A);
    putText(out, "vortab seed", 20);
    put16(out, 0x0104);
    put32(out, songHeaderSize);
    put16(out, uint32_t(song.orders.size()));
    put16(out, song.restart);
    put16(out, song.channels);
    put16(out, uint32_t(song.patternRows.size()));
    put16(out, uint32_t(song.instruments.size()));
    put16(out, song.flags);
    put16(out, song.speed);
    put16(out, song.bpm);
    for (size_t i = 0; i < 256; ++i)
        put8(out, i < song.orders.size() ? song.orders[i] : 0);

    for (size_t p = 0; p < song.patternRows.size(); ++p) {
        Bytes packed;
        for (const Cell& c : song.patternCells[p])
            putCell(packed, c, song.packCells);
        put32(out, patternHeaderSize);
        put8(out, 0);
        put16(out, song.patternRows[p]);
        put16(out, uint32_t(packed.size()));
        out.insert(out.end(), packed.begin(), packed.end());
    }

    for (const SeedInstrument& in : song.instruments) {
        const uint32_t count = uint32_t(in.samples.size());
        put32(out, count ? instrumentHeaderSize : emptyInstrumentHeaderSize);
        putText(out, "instrument", 22);
        put8(out, 0);
        put16(out, count);
        if (count == 0)
            continue;
        put32(out, sampleHeaderSize);
        for (int note = 0; note < 96; ++note)
            put8(out, uint32_t(note * count / 96));  // samples split over the keyboard
        putZeros(out, 96);  // both envelopes
        putZeros(out, 14);  // point counts, sustain and loop points, types, vibrato
        put16(out, in.fadeout);
        putZeros(out, instrumentHeaderSize - 241);
        for (const SeedSample& s : in.samples) {
            const uint32_t width = s.sixteenBit ? 2 : 1;
            put32(out, s.frames * width);
            put32(out, s.loopStart * width);
            put32(out, s.loopLength * width);
            put8(out, 48);
            put8(out, uint8_t(s.finetune));
            put8(out, s.loopType | (s.sixteenBit ? type16Bit : 0));
            put8(out, s.panning);
            put8(out, uint8_t(s.relativeNote));
            put8(out, 0);
            putText(out, "sample", 22);
        }
        for (const SeedSample& s : in.samples)
            putSampleData(out, s);
    }
    return out;
}

// A pattern of `rows` rows with the given cells set (row, channel, cell).
struct PlacedCell {
    int row;
    int channel;
    Cell cell;
};

std::vector<Cell> pattern(int rows, int channels, const std::vector<PlacedCell>& placed)
{
    std::vector<Cell> cells(size_t(rows * channels), Cell{});
    for (const PlacedCell& p : placed)
        cells[size_t(p.row * channels + p.channel)] = p.cell;
    return cells;
}

std::vector<SeedSong> seedSongs()
{
    const SeedSample forward8{false, typeForward, 64, 16, 48, 0, 0, 128};
    const SeedSample pingPong16{true, typePingPong, 48, 8, 32, -16, 12, 64};
    const SeedSample oneShot8{false, 0, 40, 0, 0, 32, -12, 200};
    const SeedSample tinyLoop16{true, typeForward, 4, 0, 1, 0, 24, 128};
    std::vector<SeedSong> songs;

    // Linear periods: arpeggio, volume slides, set volume, fine slides.
    songs.push_back(SeedSong{2, 1, 6, 125, 0, {0, 0}, {16},
        {pattern(16, 2, {
            {0, 0, {49, 1, 0, 0x0, 0x47}}, {0, 1, {61, 2, 0, 0xA, 0x20}},
            {4, 0, {0, 0, 0, 0xA, 0x0F}}, {6, 1, {0, 0, 0, 0xC, 0x7F}},
            {8, 0, {0, 0, 0, 0xE, 0xB3}}, {9, 0, {0, 0, 0, 0xE, 0xB0}},
            {10, 1, {0, 0, 0, 0xE, 0xA4}}, {12, 0, {keyOffNote, 0, 0, 0, 0}},
            {14, 1, {37, 1, 0, 0x3, 0x10}}})},
        {SeedInstrument{{forward8}, 0x400}, SeedInstrument{{pingPong16}, 0}}, true});

    // Amiga periods: sample offset, pattern loop, speed and tempo, key-off effect.
    songs.push_back(SeedSong{4, 0, 3, 140, 1, {0, 1, 0}, {8, 8},
        {pattern(8, 4, {
            {0, 0, {49, 1, 0, 0x9, 0x01}}, {0, 1, {50, 2, 0, 0xE, 0x60}},
            {1, 2, {96, 3, 0, 0xF, 0x01}}, {2, 1, {0, 0, 0, 0xE, 0x62}},
            {3, 3, {1, 2, 0, 0xF, 0x20}}, {5, 0, {0, 0, 0, 0x14, 0x00}},
            {6, 0, {60, 0, 0, 0x9, 0x00}}, {7, 2, {0, 0, 0, 0xF, 0xFF}}}),
         pattern(8, 4, {
            {0, 0, {25, 1, 0, 0x0, 0x3C}}, {0, 3, {73, 3, 0, 0x5, 0x02}},
            {2, 1, {keyOffNote, 2, 0, 0, 0}}, {4, 2, {12, 4, 0, 0x9, 0xFF}},
            {6, 0, {0, 0, 0, 0xF, 0x00}}})},
        {SeedInstrument{{forward8}, 0x80}, SeedInstrument{{pingPong16}, 0x1000},
         SeedInstrument{{oneShot8}, 0}, SeedInstrument{{tinyLoop16}, 0xFFFF}}, false});

    // Orders that name a pattern the file lacks, an empty packed pattern, an
    // instrument without samples, a multi-sample instrument, speed 1.
    songs.push_back(SeedSong{3, 1, 1, 255, 2, {0, 3, 1, 2}, {4, 2, 0},
        {pattern(4, 3, {
            {0, 0, {30, 2, 0, 0, 0}}, {1, 1, {70, 1, 0, 0x0, 0x12}},
            {2, 2, {90, 3, 0, 0xA, 0x01}}, {3, 0, {10, 5, 0, 0, 0}}}),
         {}, {}},
        {SeedInstrument{{}, 0}, SeedInstrument{{forward8, pingPong16, oneShot8}, 0x20},
         SeedInstrument{{tinyLoop16}, 0}}, true});

    // Thirty-two channels, a slow tempo, notes at both ends of the keyboard.
    {
        std::vector<PlacedCell> cells;
        for (int c = 0; c < 32; ++c)
            cells.push_back({c % 4, c, {uint8_t(1 + c * 3), uint8_t(1 + c % 2), 0, uint8_t(c % 2 ? 0xA : 0x0),
                                        uint8_t(c % 2 ? 0x01 : 0x37)}});
        songs.push_back(SeedSong{32, 1, 2, 32, 0, {0}, {4}, {pattern(4, 32, cells)},
            {SeedInstrument{{pingPong16}, 0x10}, SeedInstrument{{forward8}, 0}}, true});
    }
    return songs;
}

}  // namespace

std::vector<std::vector<uint8_t>> seedSongBytes()
{
    std::vector<std::vector<uint8_t>> files;
    for (const SeedSong& song : seedSongs())
        files.push_back(buildSong(song));
    return files;
}
