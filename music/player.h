// The player: runs a song one tick at a time and turns its pattern cells
// into pitch, volume and panning of the mixer's voices.
#pragma once

#include "music/module.h"

#include <cstdint>

struct MixChannel;

// What updateVoice carries into the voice after a tick (handled in the
// order trigger, volume, pan, frequency, rewind).
inline constexpr uint8_t UpdateFrequency = 1;
inline constexpr uint8_t UpdateVolume = 2;
inline constexpr uint8_t UpdatePan = 4;
inline constexpr uint8_t UpdateTrigger = 8;
inline constexpr uint8_t UpdateRewind = 32;

inline constexpr int musicChannelCount = 32;

// The player's state of one pattern channel.
// The step last worked out for a channel's voice and what it came from: a
// channel keeps its pitch over many ticks, and the step takes a power and
// two divisions. Rate 0: none yet.
struct StepMemo {
    int32_t period;
    int32_t periodDelta;
    int32_t rate;
    bool linear;
    uint32_t step;
    uint32_t stepFraction;
};

struct MusicChannel {
    uint8_t note;          // 0-based, 0..95
    uint8_t updateFlags;
    MixChannel* voice;     // voice i or i + 32 for channel i
    int32_t period;
    int32_t volume;        // 0..64 (set volume may put more)
    int32_t pan;           // 0..255
    int32_t periodDelta;   // this tick only (arpeggio)
    int32_t envelopeVolume;
    int32_t envelopePan;
    int32_t fadeoutVolume; // 0..65536
    uint8_t keyOff;
    uint8_t instrument;    // 0-based
    uint8_t realNote;      // note + relative note, modulo 256
    int32_t sampleOffsetMemory;
    uint8_t volumeSlideMemory;
    int32_t loopRow;
    int32_t loopCount;
    uint8_t fineVolumeDownMemory;
    uint8_t fineVolumeUpMemory;  // EAy, the mirror of EBy
    StepMemo stepMemo;
};

// Unity of the channel factors in the volume law.
inline constexpr int32_t fullEnvelopeVolume = 64;
inline constexpr int32_t centreEnvelopePan = 32;
inline constexpr int32_t fullFadeoutVolume = 65536;
inline constexpr int32_t maxChannelVolume = 64;

// The player's all-zero instrument, selected for out-of-range numbers.
extern const Instrument emptyInstrument;

// One tick of the song; installed by the loader as the song's tickFunction.
void playerTick(Module* module);

// The first tick of a row. Returns the row that a pattern loop asks to
// jump to, or -1.
int32_t processRow(Module* module);

// Carries the channel's updateFlags into its voice.
void updateVoice(MusicChannel& channel, const Sample& sample, const Module& module);

// Resets the channel's volume, panning, envelope values and key-off for an
// instrument named in a cell.
void startInstrument(MusicChannel& channel, const Sample& sample);

// Periods of a note (0-based, with the sample's relative note) and finetune.
int32_t linearPeriod(int32_t realNote, int32_t finetune);
int32_t amigaPeriod(int32_t realNote, int32_t finetune);

// Period of a note in the song's table (linear or Amiga).
int32_t notePeriod(const Module& module, int32_t realNote, int32_t finetune);

// Frequency in Hz for a period sum (period + periodDelta, not 0), before
// the mixer's limits.
int64_t periodFrequency(const Module& module, int32_t period, int32_t periodDelta);

// The instrument and sample that the channel's instrument and note select.
struct Selection {
    const Instrument* instrument;
    const Sample* sample;
};
Selection selectSample(const Module& module, const MusicChannel& channel);

// The cells of the current row, or null when the row has none.
const NoteCell* currentRowCells(const Module& module);
