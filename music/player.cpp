// Ticks, rows and notes: the first tick of a row reads its cells and starts
// notes, every tick ends with each channel carried into its voice.
#include "music/player.h"

#include "music/effects.h"
#include "music/mixer.h"
#include "music/output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The instrument that selectSample returns when the channel's instrument number is past the song's
// instruments, so that callers always get a valid reference.
const Instrument emptyInstrument = {};

namespace {

constexpr int32_t linearBasePeriod = 7680;
constexpr int32_t linearSemitonePeriod = 64;
constexpr int32_t linearMiddlePeriod = 4608;       // 8363 Hz
constexpr float linearOctaveReciprocal = 1.0f / 768.0f;  // 0.0013020833721384406
constexpr double middleFrequency = 8363.0;
constexpr float semitoneReciprocal = 1.0f / 12.0f;       // 0.0833333358168602
constexpr double amigaBaseScale = 13.375;
constexpr int32_t amigaReferenceNote = 132;
constexpr int32_t amigaClock = 14317056;           // frequency = clock / period
constexpr int32_t finetuneScale = -128;
constexpr int32_t lowestFrequency = 100;
// The mixer's step holds less than 256 frames per output frame.
constexpr int64_t stepLimit = 256;
// Volume law: volume x envelope x fadeout x global volume x 255 / 2^35.
constexpr double volumeLawScale = 255.0 / 34359738368.0;  // exact in single precision
constexpr int32_t maxPan = 255;
constexpr int32_t panCentre = 128;
constexpr int32_t panEnvelopeDivisor = 32;

// B(k) of the Amiga table: 2^((k - note) / 12) x 13.375, truncated.
int32_t amigaBase(int32_t k, int32_t realNote)
{
    // The exponent is scaled by the single-precision reciprocal of 12 widened to double, and the
    // product is truncated toward zero.
    return int32_t(std::pow(2.0, double(k - realNote) * double(semitoneReciprocal)) * amigaBaseScale);
}

// Moves the channel to the voice paired with its own when the note's voice
// still plays, so that the old note fades out there instead of being cut.
void moveToPairedVoice(MusicChannel& channel)
{
    // The paired voice is found by adding or taking away pairedVoiceOffset, so voices pair off
    // both ways. The paired voice becomes a full copy of the current one, and the channel moves
    // over to it. The old voice keeps its sample and position, but its volumes are zeroed and it
    // is marked detached.
    MixChannel& current = *channel.voice;
    const int32_t pairedIndex =
        current.index < pairedVoiceOffset ? current.index + pairedVoiceOffset : current.index - pairedVoiceOffset;
    MixChannel& paired = musicOutput.mixChannels[pairedIndex];
    paired = current;
    paired.index = pairedIndex;
    current.volume = 0;
    current.leftVolume = 0;
    current.rightVolume = 0;
    current.detached = true;
    channel.voice = &paired;
}

void triggerVoice(MusicChannel& channel, const Sample& sample)
{
    // Only a voice that already holds a sample is moved, so a channel's first note starts on the
    // voice it has.
    if (channel.voice->sample != nullptr)
        moveToPairedVoice(channel);
    MixChannel& voice = *channel.voice;
    voice.sample = &sample;
    // Widened to 64 bits so that the sum cannot wrap. For a sample without a loop, loopStart is 0
    // and loopLength is its length, so any offset at or past the end starts the sample from frame
    // 0.
    if (uint64_t(voice.startOffset) >= uint64_t(sample.loopStart) + sample.loopLength)
        voice.startOffset = 0;
    voice.position = voice.startOffset;
    voice.positionFraction = 0;
    voice.direction = directionForward;
    // The offset applies to this trigger only. The ramp counters are cleared as well, because the
    // voice may be a copy taken from its pair.
    voice.startOffset = 0;
    voice.rampLeft = 0;
    voice.rampRight = 0;
    voice.rampFramesLeft = 0;
    voice.detached = false;
}

void setVoiceFrequency(MixChannel& voice, StepMemo& memo, const Module& module, int32_t period, int32_t periodDelta)
{
    const int64_t rate = musicOutput.mixRate > 0 ? musicOutput.mixRate : 1;
    const bool linear = (module.flags & flagLinearPeriods) != 0;
    // The memo caches the step for each channel. It is recomputed only when the rate, period,
    // delta or period mode has changed since the last call.
    if (memo.rate != rate || memo.period != period || memo.periodDelta != periodDelta || memo.linear != linear) {
        int64_t frequency = periodFrequency(module, period, periodDelta);
        // This keeps the whole-frame part of the step below stepLimit. For example, at 44100 Hz
        // the highest frequency allowed is 11289599.
        frequency = std::clamp<int64_t>(frequency, lowestFrequency, stepLimit * rate - 1);
        const uint64_t f = uint64_t(frequency);
        // The step is split into whole frames plus a fraction of fixedFractionBits bits. For
        // example, 88200 Hz at a rate of 44100 gives a step of 2 with a fraction of 0.
        memo = StepMemo{period,
                        periodDelta,
                        int32_t(rate),
                        linear,
                        uint32_t(f / uint64_t(rate)),
                        uint32_t(((f % uint64_t(rate)) << fixedFractionBits) / uint64_t(rate))};
    }
    voice.step = memo.step;
    voice.stepFraction = memo.stepFraction;
}

}  // namespace

int32_t linearPeriod(int32_t realNote, int32_t finetune)
{
    // Each semitone lowers the period by 64, and finetune moves it by half its value, truncated
    // toward zero. For example, note 48 with finetune 0 gives 7680 - 3072 = 4608, the middle
    // period.
    return linearBasePeriod - linearSemitonePeriod * realNote - finetune / 2;
}

int32_t amigaPeriod(int32_t realNote, int32_t finetune)
{
    const int32_t base = amigaBase(amigaReferenceNote, realNote);
    // A finetune of 0 or more interpolates toward B(131), and a negative finetune toward B(133).
    // Dividing by -128 makes a positive finetune shorten the period. Note 0 always takes the first
    // formula.
    if (finetune >= 0 || realNote == 0)
        return base + ((base - amigaBase(amigaReferenceNote - 1, realNote)) * finetune) / finetuneScale;
    return base + ((base - amigaBase(amigaReferenceNote + 1, realNote)) * std::abs(finetune)) / finetuneScale;
}

int32_t notePeriod(const Module& module, int32_t realNote, int32_t finetune)
{
    if (module.flags & flagLinearPeriods)
        return linearPeriod(realNote, finetune);
    return amigaPeriod(realNote, finetune);
}

int64_t periodFrequency(const Module& module, int32_t period, int32_t periodDelta)
{
    if (module.flags & flagLinearPeriods) {
        // A period of 4608 gives an exponent of 0 and 8363 Hz. A period of 3840 gives an exponent
        // of about 1 and 16726 Hz.
        const double exponent = double(linearMiddlePeriod - period + periodDelta) * double(linearOctaveReciprocal);
        const double frequency = std::pow(2.0, exponent) * middleFrequency;
        // Beyond what any step can carry: the caller limits it anyway.
        if (!(frequency < 1e15))
            return int64_t(1e15);
        return int64_t(frequency);
    }
    const int32_t sum = period + periodDelta;
    // In Amiga mode, a zero period gives 0 instead of dividing by zero.
    return sum == 0 ? 0 : amigaClock / sum;
}

Selection selectSample(const Module& module, const MusicChannel& channel)
{
    if (channel.instrument >= module.instrumentCount)
        return Selection{&emptyInstrument, &emptySample};
    const Instrument& instrument = module.instruments[channel.instrument];
    // A note of 96 or more maps to index 16, which is out of range, so it gets emptySample. So
    // does a map entry of 16 or more, or an empty slot. The returned pointers are therefore never
    // null.
    const uint8_t index = channel.note < notesPerInstrument ? instrument.noteSampleMap[channel.note] : samplesPerInstrument;
    if (index >= samplesPerInstrument || instrument.samples[index] == nullptr)
        return Selection{&instrument, &emptySample};
    return Selection{&instrument, instrument.samples[index]};
}

const NoteCell* currentRowCells(const Module& module)
{
    if (module.orderPosition < 0 || module.orderPosition >= orderTableSize)
        return nullptr;
    const uint8_t patternNumber = module.orderTable[module.orderPosition];
    if (patternNumber >= module.patterns.size())
        return nullptr;
    const Pattern& pattern = module.patterns[patternNumber];
    if (module.row < 0 || module.row >= pattern.rowCount || pattern.cells.empty())
        return nullptr;
    // Cells are stored row by row with channelCount cells per row. Null is returned for any order,
    // pattern or row that is out of range.
    return &pattern.cells[size_t(module.row) * size_t(module.channelCount)];
}

void startInstrument(MusicChannel& channel, const Sample& sample)
{
    channel.volume = sample.volume;
    channel.pan = sample.panning;
    channel.envelopeVolume = fullEnvelopeVolume;
    channel.envelopePan = centreEnvelopePan;
    channel.fadeoutVolume = fullFadeoutVolume;
    channel.keyOff = 0;
    // The volume, pan, envelope and fadeout come from the sample's defaults, and any key-off is
    // cleared.
    channel.updateFlags |= UpdateVolume | UpdatePan;
}

void updateVoice(MusicChannel& channel, const Sample& sample, const Module& module)
{
    uint8_t flags = channel.updateFlags;
    if (channel.period + channel.periodDelta == 0)
        flags = uint8_t(flags & ~UpdateFrequency);
    // The trigger comes first because it may move the channel to its paired voice, and the updates
    // below must reach that voice.
    if (flags & UpdateTrigger)
        triggerVoice(channel, sample);
    MixChannel& voice = *channel.voice;
    if (flags & UpdateVolume) {
        // The product is formed in 64 bits before scaling, because four factors can exceed 32
        // bits.
        const double product = double(int64_t(channel.volume) * channel.envelopeVolume *
                                      channel.fadeoutVolume * module.globalVolume);
        const int32_t v = int32_t(product * volumeLawScale);
        voice.volume = v;
        voice.leftVolume = (voice.pan * v) / maxPan;
        voice.rightVolume = ((maxPan - voice.pan) * v) / maxPan;
    }
    if (flags & UpdatePan) {
        const int32_t pan = channel.pan;
        // The envelope's reach shrinks toward the edges. At pan 128 each envelope unit moves the
        // pan by 4 ((128 - 0) / 32). At pan 0 or 255 the envelope has no effect.
        int32_t p = pan + ((panCentre - std::abs(pan - panCentre)) / panEnvelopeDivisor) *
                              (channel.envelopePan - centreEnvelopePan);
        p = std::clamp(p, 0, maxPan);
        voice.pan = p;
        voice.leftVolume = (voice.volume * p) / maxPan;
        // When the volume and pan are both updated, this recomputation replaces the sides worked
        // out from the old pan. For example, pan 128 with volume 100 gives left 50 and right 49.
        voice.rightVolume = ((maxPan - p) * voice.volume) / maxPan;
    }
    if (flags & UpdateFrequency)
        setVoiceFrequency(voice, channel.stepMemo, module, channel.period, channel.periodDelta);
    if (flags & UpdateRewind) {
        voice.positionFraction = 0;
        voice.position = 0;
        voice.startOffset = 0;
        voice.direction = directionForward;
    }
}

int32_t processRow(Module* module)
{
    module->nextOrder = -1;
    module->nextRow = -1;
    int32_t jumpRow = -1;
    const NoteCell* cells = currentRowCells(*module);
    if (cells == nullptr)
        return jumpRow;
    for (int32_t c = 0; c < module->channelCount; ++c) {
        const NoteCell& cell = cells[c];
        MusicChannel& channel = musicOutput.musicChannels[c];
        // A tone portamento keeps the channel's instrument and note. Its cell's note only sets
        // realNote, and the period is not stored.
        const bool portamento = cell.effect == effectTonePortamento || cell.effect == effectTonePortamentoVolumeSlide;
        const bool hasNote = cell.note != 0 && cell.note != noteKeyOff;
        if (cell.instrument != 0 && !portamento)
            channel.instrument = uint8_t(cell.instrument - 1);
        if (hasNote && !portamento)
            channel.note = uint8_t(cell.note - 1);
        const Selection selected = selectSample(*module, channel);
        const Sample& sample = *selected.sample;
        // The flags are rebuilt for every row. A note asks for a trigger, and every row asks for
        // frequency and volume updates.
        channel.updateFlags = 0;
        if (hasNote) {
            channel.realNote = uint8_t(cell.note - 1 + sample.relativeNote);
            const int32_t period = notePeriod(*module, channel.realNote, sample.finetune);
            if (!portamento)
                channel.period = period;
            channel.updateFlags = UpdateTrigger;
        }
        channel.periodDelta = 0;
        channel.updateFlags |= UpdateFrequency | UpdateVolume;
        if (cell.instrument != 0)
            startInstrument(channel, sample);
        // Key-off comes from note 255 or from the key-off effect. Once the channel is keyed off,
        // every later row runs the key-off handling until an instrument cell restarts it.
        if (cell.note == noteKeyOff || cell.effect == effectKeyOff)
            channel.keyOff = 1;
        if (channel.keyOff)
            keyOffFirstTick(channel, *selected.instrument);
        EffectContext context{*module, channel, cell, *selected.instrument, sample, jumpRow};
        runFirstTickEffect(context);
        updateVoice(channel, sample, *module);
    }
    // A value of -1 means no jump. playerTick takes any value of 0 or more as the next row.
    return jumpRow;
}

void playerTick(Module* module)
{
    if (module->tick != 0) {
        processTickEffects(module);
    } else {
        // The order and row worked out on the previous row are applied here. processRow then
        // resets both to -1 before it reads the cells.
        if (module->nextOrder >= 0)
            module->orderPosition = module->nextOrder;
        if (module->nextRow >= 0)
            module->row = module->nextRow;
        const int32_t jumpRow = processRow(module);
        module->nextRow = jumpRow >= 0 ? jumpRow : module->row + 1;
        const Pattern& pattern = module->patterns[module->orderTable[module->orderPosition]];
        // When the next row runs past the end of the pattern, play goes to row 0 of the next
        // order, or to restartPosition after the last order. For example, row 63 of a 64-row
        // pattern moves play to the next order.
        if (module->nextRow >= pattern.rowCount) {
            int32_t next = module->orderPosition + 1;
            if (next >= module->songLength)
                next = module->restartPosition;
            module->nextOrder = next;
            module->nextRow = 0;
        }
    }
    ++module->tick;
    // A row lasts speed plus patternDelay ticks. For example, speed 6 with a delay of 2 gives
    // ticks 0 to 7, and the delay then clears for the next row.
    if (module->tick >= module->speed + module->patternDelay) {
        module->patternDelay = 0;
        module->tick = 0;
    }
}
