// Effects through const tables of free functions indexed by effect number,
// one table for a row's first tick and one for its later ticks.
#include "music/effects.h"

#include "music/mixer.h"
#include "music/output.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t sampleOffsetUnit = 256;  // frames per offset parameter step
constexpr int32_t linearSemitone = 64;     // linear period units per semitone
constexpr int arpeggioCycle = 3;

using EffectFunction = void (*)(EffectContext&);

inline uint8_t paramHigh(uint8_t param) { return uint8_t(param >> 4); }
inline uint8_t paramLow(uint8_t param) { return uint8_t(param & 0x0F); }

void noEffect(EffectContext&) {}

// 9xx: the next note starts at xx x 256 frames, or the voice rewinds when
// that lies beyond the loop end.
void sampleOffset(EffectContext& c)
{
    if (c.cell.param != 0)
        c.channel.sampleOffsetMemory = c.cell.param;
    const int64_t offset = int64_t(c.channel.sampleOffsetMemory) * sampleOffsetUnit;
    if (offset < int64_t(c.sample.loopStart) + c.sample.loopLength) {
        c.channel.voice->startOffset = uint32_t(offset);
    } else {
        c.channel.updateFlags = uint8_t(c.channel.updateFlags & ~UpdateTrigger);
        c.channel.updateFlags |= UpdateRewind;
    }
}

// Axy, first tick: remembers a nonzero parameter.
void volumeSlideMemory(EffectContext& c)
{
    if (c.cell.param != 0)
        c.channel.volumeSlideMemory = c.cell.param;
}

// Axy, later ticks: up by x, or else down by y, within 0..64.
void volumeSlide(EffectContext& c)
{
    const uint8_t memory = c.channel.volumeSlideMemory;
    if (paramHigh(memory) != 0)
        c.channel.volume = std::min(c.channel.volume + paramHigh(memory), maxChannelVolume);
    else if (paramLow(memory) != 0)
        c.channel.volume = std::max(c.channel.volume - paramLow(memory), 0);
    c.channel.updateFlags |= UpdateVolume;
}

// Cxx: volume xx, not limited.
void setVolume(EffectContext& c)
{
    c.channel.volume = c.cell.param;
    c.channel.updateFlags |= UpdateVolume;
}

// 0xy, later ticks: base note, +x, +y semitones in turn.
void arpeggio(EffectContext& c)
{
    if (c.cell.param == 0)
        return;
    const int k = c.module.tick % arpeggioCycle;
    const int32_t offset = k == 1 ? paramHigh(c.cell.param) : k == 2 ? paramLow(c.cell.param) : 0;
    if (c.module.flags & flagLinearPeriods) {
        c.channel.periodDelta = linearSemitone * offset;
    } else {
        const int32_t note = c.channel.realNote;
        c.channel.periodDelta = amigaPeriod(note + offset, c.sample.finetune) -
                                amigaPeriod(note, c.sample.finetune);
    }
    c.channel.updateFlags |= UpdateFrequency;
}

// E60 marks the loop start; E6y plays the rows from there y + 1 times.
void patternLoop(EffectContext& c)
{
    const uint8_t count = paramLow(c.cell.param);
    if (count == 0) {
        c.channel.loopRow = c.module.row;
        return;
    }
    if (c.channel.loopCount == 0)
        c.channel.loopCount = count;
    else
        --c.channel.loopCount;
    if (c.channel.loopCount != 0)
        c.jumpRow = c.channel.loopRow;
}

// EAy: volume up by y (or the last nonzero y), at most 64.
void fineVolumeUp(EffectContext& c)
{
    if (paramLow(c.cell.param) != 0)
        c.channel.fineVolumeUpMemory = paramLow(c.cell.param);
    c.channel.volume = std::min(c.channel.volume + c.channel.fineVolumeUpMemory, maxChannelVolume);
    c.channel.updateFlags |= UpdateVolume;
}

// EBy: volume down by y (or the last nonzero y), not below 0.
void fineVolumeDown(EffectContext& c)
{
    if (paramLow(c.cell.param) != 0)
        c.channel.fineVolumeDownMemory = paramLow(c.cell.param);
    c.channel.volume = std::max(c.channel.volume - c.channel.fineVolumeDownMemory, 0);
    c.channel.updateFlags |= UpdateVolume;
}

constexpr EffectFunction extendedFirstTick[16] = {
    noEffect, noEffect, noEffect, noEffect, noEffect, noEffect, patternLoop, noEffect,
    noEffect, noEffect, fineVolumeUp, fineVolumeDown, noEffect, noEffect, noEffect, noEffect,
};

void extended(EffectContext& c)
{
    extendedFirstTick[paramHigh(c.cell.param)](c);
}

// Fxx: speed below 32, BPM from 32 on.
void speedTempo(EffectContext& c)
{
    if (c.cell.param < firstTempoParam)
        c.module.speed = c.cell.param;
    else
        setTempo(&c.module, c.cell.param);
}

constexpr EffectFunction firstTickEffects[effectCount] = {
    noEffect,           // 0 arpeggio: the base note plays
    noEffect,           // 1 portamento up
    noEffect,           // 2 portamento down
    noEffect,           // 3 tone portamento: keeps note and instrument (processRow)
    noEffect,           // 4 vibrato
    noEffect,           // 5 tone portamento + volume slide
    noEffect,           // 6 vibrato + volume slide
    noEffect,           // 7 tremolo
    noEffect,           // 8 set panning
    sampleOffset,       // 9
    volumeSlideMemory,  // A
    noEffect,           // B position jump
    setVolume,          // C
    noEffect,           // D pattern break
    extended,           // E
    speedTempo,         // F
    noEffect, noEffect, noEffect, noEffect,  // G H I J
    noEffect,           // K key off: handled with note 97 in processRow
    noEffect, noEffect, noEffect, noEffect, noEffect, noEffect, noEffect, noEffect,
    noEffect, noEffect, noEffect, noEffect, noEffect, noEffect, noEffect,
};

constexpr EffectFunction laterTickEffects[effectCount] = {
    arpeggio, noEffect, noEffect, noEffect, noEffect, noEffect, noEffect, noEffect,
    noEffect, noEffect, volumeSlide, noEffect, noEffect, noEffect, noEffect, noEffect,
    noEffect, noEffect, noEffect, noEffect, noEffect, noEffect, noEffect, noEffect,
    noEffect, noEffect, noEffect, noEffect, noEffect, noEffect, noEffect, noEffect,
    noEffect, noEffect, noEffect, noEffect,
};

void reduceFadeout(MusicChannel& channel, const Instrument& instrument)
{
    channel.fadeoutVolume = std::max(channel.fadeoutVolume - int32_t(instrument.fadeout), 0);
}

}  // namespace

void runFirstTickEffect(EffectContext& context)
{
    if (context.cell.effect < effectCount)
        firstTickEffects[context.cell.effect](context);
}

void runLaterTickEffect(EffectContext& context)
{
    if (context.cell.effect < effectCount)
        laterTickEffects[context.cell.effect](context);
}

void keyOffFirstTick(MusicChannel& channel, const Instrument& instrument)
{
    channel.envelopeVolume = 0;
    reduceFadeout(channel, instrument);
    channel.updateFlags |= UpdateVolume;
}

void keyOffLaterTick(MusicChannel& channel, const Instrument& instrument)
{
    reduceFadeout(channel, instrument);
    channel.updateFlags = UpdateVolume;
}

void processTickEffects(Module* module)
{
    const NoteCell* cells = currentRowCells(*module);
    if (cells == nullptr)
        return;
    int32_t noJump = -1;
    for (int32_t c = 0; c < module->channelCount; ++c) {
        MusicChannel& channel = musicOutput.musicChannels[c];
        const Selection selected = selectSample(*module, channel);
        channel.updateFlags = 0;
        channel.periodDelta = 0;
        if (channel.keyOff)
            keyOffLaterTick(channel, *selected.instrument);
        EffectContext context{*module, channel, cells[c], *selected.instrument, *selected.sample, noJump};
        runLaterTickEffect(context);
        updateVoice(channel, *selected.sample, *module);
    }
}
