// The effect commands of the pattern cells, split into their first-tick and
// later-tick parts, and key-off with fadeout.
#pragma once

#include "music/module.h"
#include "music/player.h"

// XM effect numbers that this player runs.
inline constexpr uint8_t effectArpeggio = 0x00;
inline constexpr uint8_t effectTonePortamento = 0x03;
inline constexpr uint8_t effectTonePortamentoVolumeSlide = 0x05;
inline constexpr uint8_t effectSampleOffset = 0x09;
inline constexpr uint8_t effectVolumeSlide = 0x0A;
inline constexpr uint8_t effectSetVolume = 0x0C;
inline constexpr uint8_t effectExtended = 0x0E;
inline constexpr uint8_t effectSpeedTempo = 0x0F;
inline constexpr uint8_t effectKeyOff = 0x14;
inline constexpr uint8_t extendedPatternLoop = 0x6;
inline constexpr uint8_t extendedFineVolumeUp = 0xA;
inline constexpr uint8_t extendedFineVolumeDown = 0xB;
// Parameters of effect F below this set the speed, from it the BPM.
inline constexpr uint8_t firstTempoParam = 32;
// Effect numbers run through the tables (XM's 0..Z).
inline constexpr int effectCount = 36;

// What an effect works on: one channel's cell in the current tick.
struct EffectContext {
    Module& module;
    MusicChannel& channel;
    const NoteCell& cell;
    const Instrument& instrument;
    const Sample& sample;
    int32_t& jumpRow;  // pattern loop target for the row, -1 when none
};

// Runs the first-tick part of the cell's effect.
void runFirstTickEffect(EffectContext& context);

// Runs the later-tick part of the cell's effect.
void runLaterTickEffect(EffectContext& context);

// Key-off on a row's first tick: silences the channel and starts the fadeout.
void keyOffFirstTick(MusicChannel& channel, const Instrument& instrument);

// Key-off on a later tick: the fadeout goes on.
void keyOffLaterTick(MusicChannel& channel, const Instrument& instrument);

// One later tick of the current row for all channels.
void processTickEffects(Module* module);
