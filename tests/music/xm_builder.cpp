// The XM builder: header, packed patterns, instruments and samples.
#include "tests/music/xm_builder.h"

#include <cstring>

namespace {

// The put helpers append little-endian values, lowest byte first.
void put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
// Writes exactly size bytes: the text, then zeros as padding; a longer text is cut off with no
// terminator.
void putText(std::vector<uint8_t>& out, const char* text, size_t size)
{
    size_t n = std::strlen(text);
    for (size_t i = 0; i < size; ++i)
        out.push_back(i < n ? uint8_t(text[i]) : 0);
}

// Packs each of rows x channels cells into a mask byte with bit 7 set and bit f set for each
// nonzero field, followed by only those fields; cells past cells.size() become a lone 0x80. For
// example, {49, 1, 0, 0x00, 0x37} gives 0x93, 49, 1, 0x37.
std::vector<uint8_t> packCells(const BuiltPattern& pattern, uint16_t channels)
{
    std::vector<uint8_t> out;
    const size_t count = size_t(pattern.rows) * channels;
    for (size_t i = 0; i < count; ++i) {
        BuiltCell cell = i < pattern.cells.size() ? pattern.cells[i] : BuiltCell{};
        const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
        uint8_t mask = 0x80;
        for (int f = 0; f < 5; ++f)
            if (fields[f] != 0)
                mask |= uint8_t(1 << f);
        out.push_back(mask);
        for (int f = 0; f < 5; ++f)
            if (fields[f] != 0)
                out.push_back(fields[f]);
    }
    return out;
}

}  // namespace

// Each byte is the difference from the previous value, starting from 0 and wrapping modulo 256;
// for example, {0, 20, 40, 20} gives 0, 20, 20, 0xEC.
std::vector<uint8_t> deltaEncode8(const std::vector<int8_t>& values)
{
    std::vector<uint8_t> out;
    int8_t previous = 0;
    for (int8_t v : values) {
        out.push_back(uint8_t(v - previous));
        previous = v;
    }
    return out;
}

// Works as deltaEncode8 with 16-bit differences, each written low byte first; for example, {0,
// 3000} gives 00 00 B8 0B.
std::vector<uint8_t> deltaEncode16(const std::vector<int16_t>& values)
{
    std::vector<uint8_t> out;
    int16_t previous = 0;
    for (int16_t v : values) {
        put16(out, uint16_t(v - previous));
        previous = v;
    }
    return out;
}

// The index is row * channels + channel, so channels must match the spec.channels that buildXm
// packs with; for example, row 2, channel 1 with 3 channels is index 7, and the gap fills with
// empty cells.
BuiltCell& cellAt(BuiltPattern& pattern, uint16_t channels, int row, int channel)
{
    const size_t index = size_t(row) * channels + size_t(channel);
    if (pattern.cells.size() <= index)
        pattern.cells.resize(index + 1);
    return pattern.cells[index];
}

BuiltInstrument singleSampleInstrument(const BuiltSample& sample)
{
    BuiltInstrument instrument;
    instrument.samples.push_back(sample);
    return instrument;
}

// The fixed header takes 60 bytes; the header size field then counts from its own first byte, 4 +
// 8 x 2 + 256 = 276 bytes by default.
std::vector<uint8_t> buildXm(const SongBuild& spec)
{
    std::vector<uint8_t> out;
    putText(out, "Extended Module: ", 17);
    putText(out, "test song", 20);
    put8(out, 0x1A);
    putText(out, "builder", 20);
    put16(out, 0x0104);
    put32(out, spec.headerSize);
    put16(out, spec.songLength);
    put16(out, spec.restartPosition);
    put16(out, spec.channels);
    // A count of -1 writes the real number; any value of 0 or more is written as it stands, so a
    // file can claim more or fewer patterns or instruments than follow.
    put16(out, uint16_t(spec.patternCountField >= 0 ? spec.patternCountField : int32_t(spec.patterns.size())));
    put16(out, uint16_t(spec.instrumentCountField >= 0 ? spec.instrumentCountField : int32_t(spec.instruments.size())));
    put16(out, spec.flags);
    put16(out, spec.speed);
    put16(out, spec.bpm);
    // Exactly 256 order bytes are always written: orders beyond 256 are dropped, and missing ones
    // are 0.
    for (int i = 0; i < 256; ++i)
        put8(out, i < int(spec.orders.size()) ? spec.orders[size_t(i)] : 0);
    // Pads the header out, or cuts it short, so that the patterns start at 60 + headerSize,
    // wherever the size field points.
    out.resize(60 + size_t(spec.headerSize), 0);

    // Each pattern header is 9 bytes: its length, a packing type of 0, the row count and the
    // packed size, which is truncated to 16 bits. rawData replaces packing, and emptyPacked writes
    // size 0 with no data.
    for (const BuiltPattern& pattern : spec.patterns) {
        std::vector<uint8_t> data = pattern.rawData.empty() ? packCells(pattern, spec.channels) : pattern.rawData;
        if (pattern.emptyPacked)
            data.clear();
        put32(out, 9);
        put8(out, 0);
        put16(out, pattern.rows);
        put16(out, uint16_t(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }

    for (const BuiltInstrument& instrument : spec.instruments) {
        const size_t start = out.size();
        const size_t count = instrument.samples.size();
        // With samples, the fields written come to 241 bytes and are padded to 263; without
        // samples, only the first 29 are written. An explicit headerSize pads or cuts the header
        // to that size instead.
        const uint32_t headerSize = instrument.headerSize ? instrument.headerSize : (count ? 263u : 29u);
        put32(out, headerSize);
        putText(out, "instrument", 22);
        put8(out, 0);
        put16(out, uint16_t(instrument.sampleCountField >= 0 ? instrument.sampleCountField : int32_t(count)));
        if (count > 0) {
            // Each sample header below is 12 + 6 + 22 = 40 bytes.
            put32(out, 40);
            for (uint8_t m : instrument.noteSampleMap)
                put8(out, m);
            for (int i = 0; i < 96; ++i)
                put8(out, 0);  // both envelopes
            put8(out, instrument.volumePointCount);
            put8(out, 0);
            for (int i = 0; i < 6; ++i)
                put8(out, 0);
            put8(out, instrument.volumeEnvelopeType);
            for (int i = 0; i < 5; ++i)
                put8(out, 0);
            put16(out, instrument.fadeout);
        }
        out.resize(start + headerSize, 0);
        // All sample headers come first, then all the sample data in the same order.
        for (const BuiltSample& sample : instrument.samples) {
            // UINT32_MAX writes the real data length; any other value is written as given, so the
            // header can disagree with the bytes that follow.
            put32(out, sample.lengthBytes != UINT32_MAX ? sample.lengthBytes : uint32_t(sample.data.size()));
            put32(out, sample.loopStartBytes);
            put32(out, sample.loopLengthBytes);
            put8(out, sample.volume);
            put8(out, uint8_t(sample.finetune));
            put8(out, sample.type);
            put8(out, sample.panning);
            put8(out, uint8_t(sample.relativeNote));
            put8(out, sample.reserved);
            putText(out, "sample", 22);
        }
        for (const BuiltSample& sample : instrument.samples)
            out.insert(out.end(), sample.data.begin(), sample.data.end());
    }
    return out;
}
