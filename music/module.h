// The in-memory song: patterns of unpacked note cells, instruments with
// 16-bit samples, and the play state that the output and the player advance.
#pragma once

#include <cstdint>
#include <vector>

// One cell of a pattern: five bytes as the song stores them (after the
// loader's repairs: note 97 becomes 255, instruments above 128 become 0).
struct NoteCell {
    uint8_t note;        // 0 none, 1..96 a note, 255 key off
    uint8_t instrument;  // 0 none, else 1-based
    uint8_t volume;      // volume column, kept but never played
    uint8_t effect;
    uint8_t param;
};

inline constexpr uint8_t noteKeyOff = 255;
inline constexpr uint8_t highestNote = 96;

struct Pattern {
    int32_t rowCount = 0;
    std::vector<NoteCell> cells;  // rowCount x channelCount, row by row
};

struct EnvelopePoint {
    uint16_t x;  // tick
    uint16_t y;  // value
};

inline constexpr uint8_t loopModeNone = 1;
inline constexpr uint8_t loopModeForward = 2;
inline constexpr uint8_t loopModePingPong = 4;

// A sample's frames as the widest mixing loops read them, a block of
// frameWordBlock frames (one cache line of each half): the upper 32 bits of
// each frame's value x 2^31 as a double, and the same of its difference to
// the next frame. The lower 32 bits of both doubles are zero.
inline constexpr uint32_t frameWordBlock = 16;
struct alignas(64) FrameWords {
    uint32_t values[frameWordBlock];
    uint32_t differences[frameWordBlock];
};

// One sample, always 16-bit once loaded. Lengths and loop points count
// samples; a sample without a loop has loopStart 0 and loopLength length.
struct Sample {
    int16_t* data;          // sampleDataLength(length) samples, owned; null when length is 0
    uint32_t length;
    uint32_t loopStart;
    uint32_t loopLength;
    uint8_t volume;
    int8_t finetune;
    int32_t panning;
    uint8_t bits;
    uint8_t loopMode;
    int8_t relativeNote;
    // A short forward loop's frames repeated (see repeatLoop), for the
    // mixer to run through many turns at once; null for other samples.
    // Owned; it holds sampleDataLength(repeatedLength) samples.
    int16_t* repeatedLoop;
    uint32_t repeatedLength;  // frames before its guard: a whole number of loops
    // The frame words of data and of repeatedLoop (see FrameWords), where
    // the mixer's wide loops read them; owned, else null.
    FrameWords* dataWords;
    FrameWords* repeatedWords;
};

// Spare zero samples after every sample's data: the interpolation reads one
// frame past the loop end, where the loader writes the loop guard.
inline constexpr uint32_t guardSamples = 8;
// Zero samples after the guard that are never heard: the wide mixing loops
// read a pair of blocks of frame words at a time (words made from these
// samples too), up to this far past the frames they use.
inline constexpr uint32_t windowSpareSamples = 32;

// The samples that a sample's data holds: its own, the guard and the spare.
inline constexpr uint32_t sampleDataLength(uint32_t length)
{
    return length + guardSamples + windowSpareSamples;
}

// The blocks of frame words that cover every sample of a sample's data.
inline constexpr uint32_t frameWordBlockCount(uint32_t length)
{
    return (sampleDataLength(length) + frameWordBlock - 1) / frameWordBlock;
}

inline constexpr int samplesPerInstrument = 16;
inline constexpr int notesPerInstrument = 96;
inline constexpr int envelopePoints = 12;

struct Instrument {
    int32_t sampleCount;
    Sample* samples[samplesPerInstrument];  // first sampleCount owned, the rest emptySample
    uint8_t noteSampleMap[notesPerInstrument];
    EnvelopePoint volumeEnvelope[envelopePoints];
    EnvelopePoint panningEnvelope[envelopePoints];
    uint8_t volumePointCount, panningPointCount;
    uint8_t volumeSustainPoint, volumeLoopStart, volumeLoopEnd;
    uint8_t panningSustainPoint, panningLoopStart, panningLoopEnd;
    uint8_t volumeEnvelopeType, panningEnvelopeType;
    uint8_t vibratoType, vibratoSweep, vibratoDepth, vibratoRate;
    uint16_t fadeout;  // twice the file's value, wrapping at 16 bits
};

// The shared all-zero sample (no data, length 0); never released.
extern Sample emptySample;

struct Module;
using TickFunction = void (*)(Module* module);

inline constexpr int orderTableSize = 256;
inline constexpr uint16_t flagLinearPeriods = 0x0001;

struct Module {
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
    int32_t samplesToNextTick = 0;
    int32_t samplesPerTick = 0;
    int16_t songLength = 0;
    int16_t restartPosition = 0;
    int16_t channelCount = 0;
    int32_t usedPatternCount = 0;
    int32_t patternCount = 0;
    int16_t instrumentCount = 0;
    uint16_t flags = 0;
    int16_t defaultSpeed = 0;
    int16_t defaultBpm = 0;
    uint8_t orderTable[orderTableSize] = {};
    uint8_t initialGlobalVolume = 0;
    int32_t globalVolume = 0;
    int32_t tick = 0;
    int32_t speed = 0;
    int32_t bpm = 0;
    int32_t row = 0;
    int32_t orderPosition = 0;
    int32_t patternDelay = 0;
    int32_t nextRow = 0;
    int32_t nextOrder = 0;
    TickFunction tickFunction = nullptr;
};
