// Builds small XM files in memory for the music tests (which load them with
// loadModuleFromMemory).
#pragma once

#include "music/loader.h"
#include "music/module.h"

#include <cstdint>
#include <vector>

struct BuiltSample {
    std::vector<uint8_t> data;  // bytes as stored in the file (delta-coded)
    uint32_t lengthBytes = UINT32_MAX;  // header length; UINT32_MAX: data.size()
    uint32_t loopStartBytes = 0;
    uint32_t loopLengthBytes = 0;
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t type = 0;  // bit 0 forward, bit 1 ping-pong, bit 4 16-bit
    uint8_t panning = 128;
    int8_t relativeNote = 0;
    uint8_t reserved = 0;
};

struct BuiltInstrument {
    std::vector<BuiltSample> samples;
    uint8_t noteSampleMap[96] = {};
    uint16_t fadeout = 0;
    uint8_t volumePointCount = 0;
    uint8_t volumeEnvelopeType = 0;
    uint32_t headerSize = 0;   // 0: 263 with samples, 29 without
    int32_t sampleCountField = -1;  // -1: samples.size()
};

struct BuiltCell {
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct BuiltPattern {
    uint16_t rows = 64;
    std::vector<BuiltCell> cells;   // rows x channels, row by row; missing cells are empty
    std::vector<uint8_t> rawData;   // when set, written instead of packing cells
    bool emptyPacked = false;       // write packed size 0 and no data
};

// A song being built: every field is what the file will say, so a test can
// also write what no tracker would.
struct SongBuild {
    uint16_t songLength = 1;
    uint16_t restartPosition = 0;
    uint16_t channels = 2;
    uint16_t flags = 1;  // linear periods
    uint16_t speed = 6;
    uint16_t bpm = 125;
    uint32_t headerSize = 276;
    std::vector<uint8_t> orders = {0};
    std::vector<BuiltPattern> patterns = {BuiltPattern{}};
    int32_t patternCountField = -1;     // -1: patterns.size()
    int32_t instrumentCountField = -1;  // -1: instruments.size()
    std::vector<BuiltInstrument> instruments;
};

// Delta-codes 8-bit sample values (as the file stores them).
std::vector<uint8_t> deltaEncode8(const std::vector<int8_t>& values);
// Delta-codes 16-bit sample values, little-endian bytes.
std::vector<uint8_t> deltaEncode16(const std::vector<int16_t>& values);

// The cell at (row, channel) of a pattern being built, growing its cells as needed.
BuiltCell& cellAt(BuiltPattern& pattern, uint16_t channels, int row, int channel);

// One instrument with one sample mapped to every note.
BuiltInstrument singleSampleInstrument(const BuiltSample& sample);

// The bytes of the XM file.
std::vector<uint8_t> buildXm(const SongBuild& spec);
