// Writes the in-memory song as an XM 1.04 file, field by field, little-endian.
#include "xm_song.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace songgen {

namespace {

constexpr char xmSignature[] = "Extended Module: ";
constexpr uint16_t xmVersion = 0x0104;
constexpr uint32_t xmHeaderSize = 276;      // counted from offset 60: 20 bytes of fields + 256 orders
constexpr uint32_t patternHeaderSize = 9;
constexpr uint32_t instrumentHeaderSize = 263;
constexpr uint32_t sampleHeaderSize = 40;
constexpr uint16_t linearFrequencyFlag = 1;
constexpr uint8_t sixteenBitFlag = 0x10;
constexpr uint8_t packedMarker = 0x80;

struct Writer {
    std::vector<uint8_t> bytes;
};

// Little-endian writers of 8, 16 and 32-bit fields.
void put8(Writer& w, uint32_t value) { w.bytes.push_back(static_cast<uint8_t>(value)); }

void put16(Writer& w, uint32_t value) {
    put8(w, value & 0xFF);
    put8(w, (value >> 8) & 0xFF);
}

void put32(Writer& w, uint32_t value) {
    put16(w, value & 0xFFFF);
    put16(w, value >> 16);
}

// Writes text padded with zeros (or cut) to a fixed width.
void putText(Writer& w, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) put8(w, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// Writes reserved or unused bytes.
void putZeros(Writer& w, size_t count) { w.bytes.insert(w.bytes.end(), count, 0); }

// Packs one cell: a mask byte naming the fields that follow, or the plain five bytes
// when every field is present (one byte shorter).
void putCell(Writer& w, const Cell& c) {
    const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
    uint8_t mask = packedMarker;
    for (int i = 0; i < 5; ++i)
        if (fields[i] != 0) mask |= static_cast<uint8_t>(1 << i);
    if (mask == (packedMarker | 0x1F)) {
        for (uint8_t f : fields) put8(w, f);
        return;
    }
    put8(w, mask);
    for (int i = 0; i < 5; ++i)
        if (fields[i] != 0) put8(w, fields[i]);
}

// Writes a pattern header and its packed cells; a pattern with no events has no data at all.
void putPattern(Writer& w, const Pattern& p) {
    Writer data;
    bool empty = std::all_of(p.cells.begin(), p.cells.end(), [](const Cell& c) {
        return c.note == 0 && c.instrument == 0 && c.volume == 0 && c.effect == 0 && c.param == 0;
    });
    if (!empty)
        for (const Cell& c : p.cells) putCell(data, c);
    if (data.bytes.size() > 0xFFFF) throw std::runtime_error("pattern data too large");
    put32(w, patternHeaderSize);
    put8(w, 0);  // packing type
    put16(w, static_cast<uint32_t>(p.rowCount));
    put16(w, static_cast<uint32_t>(data.bytes.size()));
    w.bytes.insert(w.bytes.end(), data.bytes.begin(), data.bytes.end());
}

// Turns the 16-bit PCM into the file's delta-coded bytes at the sample's width.
std::vector<uint8_t> encodeSampleData(const Sample& s) {
    std::vector<uint8_t> out;
    if (s.bits == 8) {
        int8_t previous = 0;
        for (int16_t v : s.pcm) {
            int rounded = std::clamp((v + (v >= 0 ? 128 : -128)) / 256, -128, 127);
            auto current = static_cast<int8_t>(rounded);
            out.push_back(static_cast<uint8_t>(current - previous));
            previous = current;
        }
    } else {
        int16_t previous = 0;
        for (int16_t v : s.pcm) {
            auto delta = static_cast<uint16_t>(static_cast<uint16_t>(v) - static_cast<uint16_t>(previous));
            out.push_back(delta & 0xFF);
            out.push_back(delta >> 8);
            previous = v;
        }
    }
    return out;
}

// Writes an instrument header, its one sample header and the sample's data.
void putInstrument(Writer& w, const Instrument& ins) {
    const Sample& s = ins.sample;
    put32(w, instrumentHeaderSize);
    putText(w, ins.name, 22);
    put8(w, 0);  // type
    put16(w, 1); // one sample
    put32(w, sampleHeaderSize);
    putZeros(w, 96);  // every note plays sample 0
    putZeros(w, 48 + 48);  // no envelope points: the envelopes stay off
    putZeros(w, 14);  // point counts, sustain and loop points, envelope types, auto-vibrato
    put16(w, 0);  // fadeout: a released key cuts the note
    putZeros(w, instrumentHeaderSize - 241);

    const uint32_t bytesPerSample = s.bits == 16 ? 2 : 1;
    uint8_t type = static_cast<uint8_t>(s.loop);
    if (s.bits == 16) type |= sixteenBitFlag;
    put32(w, static_cast<uint32_t>(s.pcm.size()) * bytesPerSample);
    put32(w, s.loop == LoopType::none ? 0 : s.loopStart * bytesPerSample);
    put32(w, s.loop == LoopType::none ? 0 : s.loopLength * bytesPerSample);
    put8(w, s.volume);
    put8(w, static_cast<uint8_t>(s.finetune));
    put8(w, type);
    put8(w, s.panning);
    put8(w, static_cast<uint8_t>(s.relativeNote));
    put8(w, 0);  // reserved
    putText(w, s.name, 22);

    std::vector<uint8_t> data = encodeSampleData(s);
    w.bytes.insert(w.bytes.end(), data.begin(), data.end());
}

}  // namespace

Pattern makePattern(int rowCount, int channelCount) {
    Pattern p;
    p.rowCount = rowCount;
    p.channelCount = channelCount;
    p.cells.assign(static_cast<size_t>(rowCount * channelCount), Cell{});
    return p;
}

Cell& cellAt(Pattern& pattern, int row, int channel) {
    if (row < 0 || row >= pattern.rowCount || channel < 0 || channel >= pattern.channelCount)
        throw std::out_of_range("cell outside its pattern");
    return pattern.cells[static_cast<size_t>(row * pattern.channelCount + channel)];
}

std::vector<uint8_t> writeXm(const Song& song) {
    Writer w;
    w.bytes.insert(w.bytes.end(), xmSignature, xmSignature + std::strlen(xmSignature));
    putText(w, song.name, 20);
    put8(w, 0x1A);
    putText(w, "tulvo song generator", 20);
    put16(w, xmVersion);
    put32(w, xmHeaderSize);
    put16(w, static_cast<uint32_t>(song.orders.size()));
    put16(w, static_cast<uint32_t>(song.restartPosition));
    put16(w, static_cast<uint32_t>(song.channelCount));
    put16(w, static_cast<uint32_t>(song.patterns.size()));
    put16(w, static_cast<uint32_t>(song.instruments.size()));
    put16(w, linearFrequencyFlag);
    put16(w, static_cast<uint32_t>(song.defaultSpeed));
    put16(w, static_cast<uint32_t>(song.defaultBpm));
    for (size_t i = 0; i < 256; ++i) put8(w, i < song.orders.size() ? song.orders[i] : 0);
    for (const Pattern& p : song.patterns) putPattern(w, p);
    for (const Instrument& ins : song.instruments) putInstrument(w, ins);
    return w.bytes;
}

}  // namespace songgen
