// The song as the generator builds it in memory, and its XM serialisation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The generator's own records and operations, apart from the demo's music engine.
namespace songgen {

// One pattern cell as the tracker stores it; 0 means "empty" in every field.
struct Cell {
    uint8_t note = 0;        // 1..96 (C-0 is 1, C-4 is 49), 97 releases the key
    uint8_t instrument = 0;  // 1-based
    uint8_t volume = 0;      // volume column: left empty, the demo's player ignores it
    uint8_t effect = 0;
    uint8_t param = 0;
};

constexpr uint8_t keyOffNote = 97;

struct Pattern {
    int rowCount = 0;
    int channelCount = 0;
    std::vector<Cell> cells;  // row by row
};

enum class LoopType : uint8_t { none = 0, forward = 1, pingPong = 2 };

// A sample with its PCM at full 16-bit scale; 8-bit samples are reduced when written.
struct Sample {
    std::string name;
    int bits = 16;
    std::vector<int16_t> pcm;
    LoopType loop = LoopType::none;
    uint32_t loopStart = 0;   // in samples
    uint32_t loopLength = 0;  // in samples
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
};

// Every instrument of this song holds exactly one sample for all 96 notes.
struct Instrument {
    std::string name;
    Sample sample;
};

struct Song {
    std::string name;
    int channelCount = 0;
    int defaultSpeed = 6;
    int defaultBpm = 125;
    int restartPosition = 0;
    std::vector<uint8_t> orders;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

// Makes an empty pattern of the given size.
Pattern makePattern(int rowCount, int channelCount);

// Returns the cell of a row and channel.
Cell& cellAt(Pattern& pattern, int row, int channel);

// Serialises the song as an XM 1.04 file (linear frequency table, packed patterns).
std::vector<uint8_t> writeXm(const Song& song);

}  // namespace songgen
