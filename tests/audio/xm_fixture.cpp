// Builds the test song byte by byte, as an XM tracker would write it.
#include "tests/audio/xm_fixture.h"

#include <cstring>

namespace {

constexpr int channels = 2;
constexpr int rows = 16;
constexpr int headerSize = 276;      // counted from offset 60
constexpr int instrumentHeaderSize = 263;
constexpr int sampleHeaderSize = 40;
constexpr int sampleLength = 64;     // 8-bit samples, one wave cycle

void put8(std::vector<uint8_t>& out, int value)
{
    out.push_back(uint8_t(value));
}

void put16(std::vector<uint8_t>& out, int value)
{
    put8(out, value);
    put8(out, value >> 8);
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, int(value & 0xFFFF));
    put16(out, int(value >> 16));
}

void putText(std::vector<uint8_t>& out, const char* text, size_t size)
{
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < size; ++i)
        put8(out, i < n ? text[i] : 0);
}

// One packed cell: a mask byte and the fields it announces.
void putCell(std::vector<uint8_t>& out, int note, int instrument, int volume)
{
    if (note == 0) {
        put8(out, 0x80);
        return;
    }
    put8(out, 0x80 | 0x01 | 0x02 | (volume ? 0x04 : 0));
    put8(out, note);
    put8(out, instrument);
    if (volume)
        put8(out, volume);
}

} // namespace

std::vector<uint8_t> buildTestXm(int speed, int bpm, bool answer)
{
    std::vector<uint8_t> out;
    putText(out, "Extended Module: ", 17);
    putText(out, "audio test", 20);
    put8(out, 0x1A);
    putText(out, "vortab tests", 20);
    put16(out, 0x0104);
    put32(out, headerSize);
    put16(out, 2);         // song length: the pattern twice
    put16(out, 0);         // restart position
    put16(out, channels);
    put16(out, 1);         // patterns
    put16(out, 1);         // instruments
    put16(out, 1);         // flags: linear frequency table
    put16(out, speed);
    put16(out, bpm);
    for (int i = 0; i < 256; ++i)
        put8(out, 0);

    // Pattern 0: a rising line on channel 0, a quieter answer on channel 1,
    // a key-off near the end so that the envelope-less voice stops.
    std::vector<uint8_t> cells;
    for (int r = 0; r < rows; ++r) {
        const bool lead = r % 2 == 0;
        putCell(cells, lead ? 49 + r : 0, 1, 0);
        if (answer)
            putCell(cells, !lead ? 37 + r : (r == 14 ? 97 : 0), 1, !lead ? 0x30 : 0);
        else
            putCell(cells, 0, 0, 0);
    }
    put32(out, 9);
    put8(out, 0);
    put16(out, rows);
    put16(out, int(cells.size()));
    out.insert(out.end(), cells.begin(), cells.end());

    // Instrument 1: one 8-bit sample, a looping saw-tooth.
    const size_t instrumentStart = out.size();
    put32(out, instrumentHeaderSize);
    putText(out, "saw", 22);
    put8(out, 0);
    put16(out, 1);
    put32(out, sampleHeaderSize);
    while (out.size() < instrumentStart + instrumentHeaderSize)
        put8(out, 0);  // note map all sample 0, no envelopes, no vibrato
    put32(out, sampleLength);
    put32(out, 0);     // loop start
    put32(out, sampleLength);
    put8(out, 48);     // volume
    put8(out, 0);      // finetune
    put8(out, 0x01);   // forward loop, 8-bit
    put8(out, 0x80);   // panning
    put8(out, 0);      // relative note
    put8(out, 0);
    putText(out, "saw", 22);
    int previous = 0;
    for (int i = 0; i < sampleLength; ++i) {
        const int value = -100 + i * 200 / sampleLength;
        put8(out, value - previous);  // delta-coded
        previous = value;
    }
    return out;
}
