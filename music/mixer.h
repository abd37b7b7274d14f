// The channel mixer: voices that play 16-bit samples with linear
// interpolation, forward and ping-pong loops, and gains that ramp to new
// values, added into float buffers, one per side.
#pragma once

#include <cstdint>

struct FrameWords;
struct Sample;

// Play positions and steps are unsigned 32.32 fixed point: the integer part
// counts sample frames, the fraction is in units of 2^-32 frame.
inline constexpr int fixedFractionBits = 32;
inline constexpr uint64_t fixedOne = uint64_t(1) << fixedFractionBits;

inline uint64_t toFixed(uint32_t whole, uint32_t fraction)
{
    return (uint64_t(whole) << fixedFractionBits) | fraction;
}
inline uint32_t fixedWhole(uint64_t value) { return uint32_t(value >> fixedFractionBits); }
inline uint32_t fixedFraction(uint64_t value) { return uint32_t(value); }

// Gains use 255 as unity.
inline constexpr int32_t unityGain = 255;

inline constexpr int32_t directionForward = 1;
inline constexpr int32_t directionBackward = 2;

inline constexpr int mixChannelCount = 256;
// The mixer visits only the voices the player can use: channel i plays on
// voice i or voice i + pairedVoiceOffset.
inline constexpr int mixedVoiceCount = 64;
inline constexpr int pairedVoiceOffset = 32;

// One voice. The gain law names its two gains after the first and second
// channel of an output frame: leftVolume = pan x volume / 255 and
// rightVolume = (255 - pan) x volume / 255. A pan of 0 means hard left, so
// mixVoices adds the leftVolume gain to the RIGHT float of each frame and
// the rightVolume gain to the LEFT one (see mixVoices).
// Where a forward voice on a forward loop meets its loop's end, worked out
// with two divisions from its position, step and loop: the frames to the
// first crossing, how far that frame lies past the end, and how many
// strides a loop holds and what remains. The mixer keeps the answer for
// the position where a call ended, since the next call usually starts
// there; a memo of a pure function, right whatever set the voice since.
struct LoopCrossings {
    uint64_t position;  // the question: position, step and loop
    uint64_t step;
    uint32_t loopStart;
    uint32_t loopLength;
    uint64_t crossing;  // the answer
    uint64_t past;
    uint64_t stridesPerLoop;
    uint64_t loopRemainder;
};

struct MixChannel {
    int32_t index;
    int32_t volume;
    int32_t pan;
    uint32_t startOffset;
    const Sample* sample;  // null: idle
    int32_t leftVolume;
    int32_t rightVolume;
    uint32_t position;
    uint32_t positionFraction;
    uint32_t stepFraction;
    uint32_t step;
    int32_t direction;
    int32_t rampTargetLeft;
    int32_t rampTargetRight;
    int32_t rampLeft;   // current gain x 256, on the 0..255 scale
    int32_t rampRight;
    float rampStepLeft;  // per-frame change, on the 0..1 scale
    float rampStepRight;
    int32_t rampFramesLeft;
    // Detached from its channel to fade out (see the player): once silent it
    // can never be heard again, and the mixer ends it.
    bool detached;
    LoopCrossings crossings;  // the mixer's own (zero: none yet)
};

// Where a run of frames is mixed: the left floats and the right floats,
// each side in a run of its own (frame i at left[i] and right[i]), so that
// the wide loops add a group of frames' values to each side directly; the
// conversion to PCM interleaves them once.
struct MixBuffers {
    float* left;
    float* right;
};

// The same buffers from frame `frame` on.
inline MixBuffers fromFrame(MixBuffers buffers, int32_t frame)
{
    return MixBuffers{buffers.left + frame, buffers.right + frame};
}

// Mixer settings fixed at set-up.
struct MixerSettings {
    int32_t rampFrames;    // frames of a gain ramp: 128 at 44,100 Hz
    float rampReciprocal;  // 1 / rampFrames
};

// Computes the ramp length for an output rate.
MixerSettings mixerSettingsForRate(int32_t mixRate);

// Clears the voice table, numbers the records and sets each step to 1.
void resetVoices(MixChannel* voices, int32_t count);

// Gives a sample with a short forward loop its repeatedLoop: the loop's
// frames over and over, then the guard. A voice that turns every few dozen
// frames on the loop reads the same frames there in long runs. Leaves other
// samples alone.
void repeatLoop(Sample& sample);

// The frame words (see module.h) of data holding sampleDataLength(length)
// samples: frameWordBlockCount(length) blocks, which the caller owns
// (delete[]).
FrameWords* makeFrameWords(const int16_t* data, uint32_t length);

// Readies a loaded sample for the mixer: its repeated loop (repeatLoop)
// and, where this build and processor's wide loops read them, the frame
// words of its data and of the repeated loop.
void prepareSample(Sample& sample);

// ceil(a / b) for a below 2^48 and b at least 1, given reciprocal =
// 1.0 / double(b): the boundary division's quotient, without a division
// instruction. Exposed for tests.
uint64_t ceilDivide(uint64_t a, uint64_t b, double reciprocal);

// Adds `frames` frames of one voice into dest and advances the voice.
// Exposed for tests and benchmarks.
void mixVoice(MixChannel& voice, MixBuffers dest, int32_t frames, const MixerSettings& settings);

// Adds voices 0..63 of the output's voice table into dest's first `frames`
// frames. The caller clears the buffers first; a count below 1 does
// nothing.
void mixVoices(MixBuffers dest, int32_t frames);

// The same over whatever dest's first `frames` frames hold: they become
// what clearing them and mixVoices would give, up to a zero's sign (which
// converts to the same sample), with no clearing where a voice's frames
// can be stored over them.
void mixVoicesOverwriting(MixBuffers dest, int32_t frames);
