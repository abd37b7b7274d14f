// Mixing voices into the float stereo buffer: stretches between loop
// boundaries and ramp ends, each mixed by a tight loop with no test but its
// frame count; loop turns, ramp ends and voice ends are handled between them.
#include "music/mixer.h"

#include "music/mixer_wide.h"
#include "music/module.h"
#include "music/output.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float inverse255 = 1.0f / 255.0f;  // 0.003921568859368563
constexpr float inverse256 = 1.0f / 256.0f;
constexpr int64_t interpolationOne = int64_t(1) << 31;  // t = 1
constexpr double interpolationScale = 1.0 / 2147483648.0;  // 2^-31
constexpr int32_t rampReferenceFrames = 128;
constexpr int32_t rampReferenceRate = 44100;
constexpr int32_t rampGainScale = 256;  // rampLeft/rampRight hold gain x 256
// The boundary division works on positions and steps shifted right by this,
// for distances below 2^56.
constexpr int boundaryShift = 8;
constexpr uint64_t boundaryRange = uint64_t(1) << 56;
// Clearing the lowest fraction bit before each step keeps 31-bit
// interpolation weights exact.
constexpr uint64_t stepMask = ~uint64_t(1);
// Loop turns in a row that mix nothing; more would mean a broken voice.
constexpr int maxEmptyTurns = 8;
// The wide copies of the stretch loops, where the build and processor have
// them; null runs the plain loops.
const WideLoops* const wide = wideLoops();

// Linear interpolation between the frame at p and the next one:
// s0 + t x (s1 - s0) with t = (fraction >> 1) x 2^-31. The result is exact
// in a double (48 significant bits at most), so it is computed in integers
// scaled by 2^31; the gains carry the 2^-31 instead (a power of two, which
// changes no rounding).
inline int64_t interpolate(const int16_t* data, uint64_t p)
{
    const uint32_t i = fixedWhole(p);
    const int64_t s0 = data[i];
    const int64_t difference = int64_t(data[i + 1]) - s0;
    return s0 * interpolationOne + int64_t(fixedFraction(p) >> 1) * difference;
}

// The same for a frame that may lie just outside the data: the boundary
// division can be a frame off, and clearing fraction bits moves a backward
// voice a little further than its steps. A read outside the data takes the
// loop's edge frame instead.
inline int64_t interpolateClamped(const Sample& sample, uint64_t p)
{
    const uint32_t i = fixedWhole(p);
    if (uint64_t(i) + 1 < uint64_t(sample.length) + guardSamples)
        return interpolate(sample.data, p);
    const uint32_t edge = int32_t(i) < 0 ? sample.loopStart : sample.loopStart + sample.loopLength;
    return sample.data[edge] * interpolationOne;
}

// How many of the next n frames provably read inside the data. Each frame
// moves by the step, and by at most one more unit when a backward voice
// clears its lowest fraction bit.
template <bool Forward>
inline int32_t framesInsideData(const Sample& sample, uint64_t p, uint64_t step, int32_t n)
{
    if (n <= 0)
        return 0;
    const uint64_t last = uint64_t(n - 1);
    // The usual case, all n frames inside, needs no division.
    constexpr uint64_t quickFrames = uint64_t(1) << 23;  // last x step stays below 2^63
    uint64_t inside;
    if (Forward) {
        const uint64_t limit = (uint64_t(sample.length) + guardSamples - 1) << fixedFractionBits;
        if (p >= limit)
            return 0;
        if (last < quickFrames && last * step < limit - p)
            return n;
        inside = (limit - 1 - p) / (step ? step : 1) + 1;
    } else {
        if (last < quickFrames && last * (step + 1) <= p)
            return n;
        inside = p / (step + 1) + 1;
    }
    return inside < uint64_t(n) ? int32_t(inside) : n;
}

template <bool Forward>
inline uint64_t advance(uint64_t p, uint64_t step)
{
    return Forward ? (p & stepMask) + step : (p & stepMask) - step;
}

// The position after n frames, in closed form: clearing the lowest bit
// before each step costs nothing after the first step when the step is
// even, and exactly one unit per later step when it is odd.
template <bool Forward>
inline uint64_t advanceFrames(uint64_t p, uint64_t step, int32_t n)
{
    if (n <= 0)
        return p;
    const uint64_t frames = uint64_t(n);
    const uint64_t start = p & stepMask;
    const bool odd = (step & 1) != 0;
    if (Forward)
        return odd ? start + frames * (step - 1) + 1 : start + frames * step;
    return odd ? start - frames * (step + 1) + 1 : start - frames * step;
}

// The gains of a frame's two floats. The law's first gain (leftVolume) goes
// to the right float and its second to the left, so that pan 0 sounds on
// the left.
struct FrameGains {
    double left;
    double right;
};

inline FrameGains& operator+=(FrameGains& gains, FrameGains steps)
{
    gains.left += steps.left;
    gains.right += steps.right;
    return gains;
}

// Adds one interpolated value with the two gains: each float is widened,
// added to in double and narrowed.
inline void addFrame(float* out, int64_t value, FrameGains gains)
{
    out[0] = float(double(out[0]) + double(value) * gains.left);
    out[1] = float(double(out[1]) + double(value) * gains.right);
}

// Gains as the frames take them, scaled by 2^-31.
inline FrameGains scaledGains(double firstGain, double secondGain)
{
    return FrameGains{secondGain * interpolationScale, firstGain * interpolationScale};
}

// The frames of a run read at positions with the lowest bit clear, which
// interpolate the same (the weight drops that bit) and lie a fixed stride
// apart: after the first step the bit that advance clears is the step's own
// lowest bit. The position after the run puts that bit back.
template <bool Forward>
inline uint64_t runStride(uint64_t step)
{
    return Forward ? (step & stepMask) : step + (step & 1);
}

template <bool Forward>
inline uint64_t runEnd(uint64_t p, uint64_t x, uint64_t step, int32_t count)
{
    return count > 0 ? x + (step & 1) : p;
}

template <bool Forward>
uint64_t mixSteady(const int16_t* data, uint64_t p, uint64_t step, float* out, int32_t count,
                   double firstGain, double secondGain)
{
    const FrameGains gains = scaledGains(firstGain, secondGain);
    const uint64_t stride = runStride<Forward>(step);
    uint64_t x = p & stepMask;
    if (wide != nullptr && count > 0) {
        // Moving backward is adding minus the stride, modulo 2^64.
        const uint64_t delta = Forward ? stride : uint64_t(0) - stride;
        wide->mixSteady(data, x, delta, out, count, gains.left, gains.right);
        return runEnd<Forward>(p, x + uint64_t(count) * delta, step, count);
    }
    for (int32_t i = 0; i < count; ++i) {
        addFrame(out + 2 * i, interpolate(data, x), gains);
        x = Forward ? x + stride : x - stride;
    }
    return runEnd<Forward>(p, x, step, count);
}

template <bool Forward>
uint64_t mixRamp(const int16_t* data, uint64_t p, uint64_t step, float* out, int32_t count,
                 double& firstGain, double& secondGain, double firstStep, double secondStep)
{
    // The running gains go scaled by 2^-31 too: every partial sum is the
    // unscaled one times a power of two, so rounding is unchanged.
    FrameGains gains = scaledGains(firstGain, secondGain);
    const FrameGains steps = scaledGains(firstStep, secondStep);
    const uint64_t stride = runStride<Forward>(step);
    uint64_t x = p & stepMask;
    if (wide != nullptr && count > 0) {
        // The running gains are summed frame by frame as below, written out
        // a piece at a time, and the frames then mixed four at a time.
        constexpr int32_t pieceFrames = 64;
        double frameGains[2 * pieceFrames];
        const uint64_t delta = Forward ? stride : uint64_t(0) - stride;
        for (int32_t done = 0; done < count; done += pieceFrames) {
            const int32_t m = count - done < pieceFrames ? count - done : pieceFrames;
            for (int32_t k = 0; k < m; ++k) {
                frameGains[2 * k] = gains.left;
                frameGains[2 * k + 1] = gains.right;
                gains += steps;
            }
            for (int32_t k = m; k < (m + 3) / 4 * 4; ++k) {
                frameGains[2 * k] = 0.0;
                frameGains[2 * k + 1] = 0.0;
            }
            wide->mixRamp(data, x, delta, out + 2 * done, m, frameGains);
            x += uint64_t(m) * delta;
        }
        firstGain = gains.right * double(interpolationOne);
        secondGain = gains.left * double(interpolationOne);
        return runEnd<Forward>(p, x, step, count);
    }
    for (int32_t i = 0; i < count; ++i) {
        addFrame(out + 2 * i, interpolate(data, x), gains);
        gains += steps;
        x = Forward ? x + stride : x - stride;
    }
    firstGain = gains.right * double(interpolationOne);
    secondGain = gains.left * double(interpolationOne);
    return runEnd<Forward>(p, x, step, count);
}

// Mixes n frames of a stretch. Without a ramp the frames go in pairs at the
// target gains and an odd last frame takes the current gains; with a ramp
// every frame takes the running gains. The frames that might read outside
// the data (at most the last one or two before a boundary) are mixed one by
// one through interpolateClamped.
template <bool Forward>
uint64_t mixStretch(MixChannel& voice, uint64_t p, uint64_t step, float* out, int32_t n, bool ramp,
                    double targetFirst, double targetSecond, double& currentFirst, double& currentSecond)
{
    const Sample& sample = *voice.sample;
    const int16_t* data = sample.data;
    const int32_t fast = framesInsideData<Forward>(sample, p, step, n);
    if (ramp) {
        const double firstStep = double(voice.rampStepLeft);
        const double secondStep = double(voice.rampStepRight);
        p = mixRamp<Forward>(data, p, step, out, fast, currentFirst, currentSecond, firstStep, secondStep);
        for (int32_t i = fast; i < n; ++i) {
            addFrame(out + 2 * i, interpolateClamped(sample, p), scaledGains(currentFirst, currentSecond));
            currentFirst += firstStep;
            currentSecond += secondStep;
            p = advance<Forward>(p, step);
        }
        return p;
    }
    const int32_t paired = n & ~1;
    // When the current gains are the targets the odd frame joins the run.
    const bool sameGains = targetFirst == currentFirst && targetSecond == currentSecond;
    const int32_t steady = sameGains || paired > fast ? fast : paired;
    p = mixSteady<Forward>(data, p, step, out, steady, targetFirst, targetSecond);
    p = mixSteady<Forward>(data, p, step, out + 2 * steady, fast - steady, currentFirst, currentSecond);
    for (int32_t i = fast; i < n; ++i) {
        const bool inPair = i < paired;
        addFrame(out + 2 * i, interpolateClamped(sample, p),
                 inPair ? scaledGains(targetFirst, targetSecond) : scaledGains(currentFirst, currentSecond));
        p = advance<Forward>(p, step);
    }
    return p;
}

// Starts a new ramp when the target gains have changed since the running
// one was set up.
void setUpRamp(MixChannel& voice, const MixerSettings& settings)
{
    // The usual case, gains long settled: the steps below would be zero.
    if (voice.rampFramesLeft == 0 && voice.rampLeft == voice.leftVolume * rampGainScale &&
        voice.rampRight == voice.rightVolume * rampGainScale) {
        voice.rampTargetLeft = voice.leftVolume;
        voice.rampTargetRight = voice.rightVolume;
        voice.rampStepLeft = 0.0f;
        voice.rampStepRight = 0.0f;
        return;
    }
    if (voice.rampFramesLeft != 0 && voice.leftVolume == voice.rampTargetLeft &&
        voice.rightVolume == voice.rampTargetRight)
        return;
    voice.rampTargetLeft = voice.leftVolume;
    voice.rampTargetRight = voice.rightVolume;
    const int32_t deltaLeft = voice.leftVolume - voice.rampLeft / rampGainScale;
    const int32_t deltaRight = voice.rightVolume - voice.rampRight / rampGainScale;
    // d x (1/255) x (1/rampFrames), formed in double, stored in single.
    const double reciprocal = double(settings.rampReciprocal);
    voice.rampStepLeft = float(double(deltaLeft) * double(inverse255) * reciprocal);
    voice.rampStepRight = float(double(deltaRight) * double(inverse255) * reciprocal);
    voice.rampFramesLeft = (deltaLeft != 0 || deltaRight != 0) ? settings.rampFrames : 0;
}

// ceil(a / b) for a below 2^48, without a division instruction: the
// product with the reciprocal is within one of the quotient, so its whole
// part is at most two below the ceiling and never above it. Two steps
// without branches settle it (the loops are a guard only): a branch taken
// one time in two, at random, would cost more than the steps.
inline uint64_t ceilDivide(uint64_t a, uint64_t b, double reciprocal)
{
    // Below 2^48 the estimate converts as a signed number, in one instruction.
    uint64_t q = uint64_t(int64_t(double(a) * reciprocal));
    q += uint64_t(q * b < a);
    q += uint64_t(q * b < a);
    while (q * b < a)
        ++q;
    while (q > 0 && (q - 1) * b >= a)
        --q;
    return q;
}

// Forward loop turn: back by the loop length, at least once, until the
// position is below the loop end; the fraction stays.
uint64_t turnForwardLoop(const Sample& sample, uint64_t p)
{
    const uint64_t loopLength = uint64_t(sample.loopLength) << fixedFractionBits;
    const uint64_t loopEnd = (uint64_t(sample.loopStart) + sample.loopLength) << fixedFractionBits;
    if (p >= loopEnd) {
        const uint64_t beyond = p - loopEnd;
        if (beyond < loopLength)
            return p - loopLength;  // the usual turn: once
        return p - loopLength * (1 + beyond / loopLength);
    }
    if (p >= loopLength)
        return p - loopLength;
    // The boundary was taken as reached a fraction of a frame early and the
    // loop starts at frame 0: going back would wrap below the data.
    return uint64_t(sample.loopStart) << fixedFractionBits;
}

// Mixes, at fixed gains, the stretches of a forward voice on a forward loop
// up to the call's end, turning at each boundary reached: what the general
// pass would do for them, with nothing else to decide. Stops before an
// unusual stretch (none to mix, or too far to divide) and returns the
// position; cursor and left move on.
uint64_t mixForwardTurns(const Sample& sample, uint64_t p, uint64_t step, uint64_t stepShifted,
                         double stepReciprocal, float*& cursor, int32_t& left, double gainFirst,
                         double gainSecond)
{
    const uint64_t loopEnd = (uint64_t(sample.loopStart) + sample.loopLength) << fixedFractionBits;
    const FrameGains gains = scaledGains(gainFirst, gainSecond);
    const uint64_t stride = runStride<true>(step);
    while (left > 0) {
        const uint64_t distance = p < loopEnd ? loopEnd - p : 0;
        if (distance == 0 || distance >= boundaryRange)
            break;
        const uint64_t q = ceilDivide(distance >> boundaryShift, stepShifted, stepReciprocal);
        if (q == 0)
            break;
        // The last stretch of the call may stop short of the boundary.
        const bool reaches = q <= uint64_t(left);
        const int32_t n = reaches ? int32_t(q) : left;
        // mixStretch's steps at equal gains: one steady run, then the frames
        // that may read past the data one by one.
        const int32_t fast = framesInsideData<true>(sample, p, step, n);
        if (wide != nullptr && fast > 0) {
            const uint64_t x = p & stepMask;
            wide->mixSteady(sample.data, x, stride, cursor, fast, gains.left, gains.right);
            p = runEnd<true>(p, x + uint64_t(fast) * stride, step, fast);
        } else {
            p = mixSteady<true>(sample.data, p, step, cursor, fast, gainFirst, gainSecond);
        }
        for (int32_t i = fast; i < n; ++i) {
            addFrame(cursor + 2 * i, interpolateClamped(sample, p), gains);
            p = advance<true>(p, step);
        }
        cursor += 2 * n;
        left -= n;
        // Cut short, the stretch may still have reached the boundary when
        // the division was a frame off: it turns then as well.
        if (reaches || p >= loopEnd)
            p = turnForwardLoop(sample, p);
    }
    return p;
}

// Ping-pong turn: mirror the position about the boundary reached, then
// about the other end while it lies beyond it, alternating.
uint64_t turnPingPongLoop(const Sample& sample, uint64_t p, int32_t& direction)
{
    const int64_t loopStart = int64_t(sample.loopStart) << fixedFractionBits;
    const int64_t loopEnd = (int64_t(sample.loopStart) + sample.loopLength) << fixedFractionBits;
    const int32_t startWhole = int32_t(sample.loopStart);
    const int32_t endWhole = int32_t(sample.loopStart + sample.loopLength);
    int64_t q = int64_t(p);
    if (direction == directionBackward) {
        q = loopStart - (q - loopStart) - 1;
        direction = directionForward;
    } else {
        q = loopEnd - (q - loopEnd) - 1;
        direction = directionBackward;
    }
    for (;;) {
        const int32_t whole = int32_t(q >> fixedFractionBits);
        if (direction == directionBackward && whole < startWhole) {
            q = loopStart - (q - loopStart) - 1;
            direction = directionForward;
        } else if (direction == directionForward && whole >= endWhole) {
            q = loopEnd - (q - loopEnd) - 1;
            direction = directionBackward;
        } else {
            break;
        }
    }
    // Reflected at frame 0 before the boundary was quite reached: the
    // mirror image lies before the data.
    if (q < 0)
        q = 0;
    return uint64_t(q);
}

}  // namespace

MixerSettings mixerSettingsForRate(int32_t mixRate)
{
    MixerSettings settings{};
    settings.rampFrames = int32_t(int64_t(mixRate) * rampReferenceFrames / rampReferenceRate);
    settings.rampReciprocal = settings.rampFrames > 0 ? float(1.0 / settings.rampFrames) : 0.0f;
    return settings;
}

void resetVoices(MixChannel* voices, int32_t count)
{
    std::memset(static_cast<void*>(voices), 0, sizeof(MixChannel) * size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        voices[i].index = i;
        voices[i].step = 1;
    }
}

void mixVoice(MixChannel& voice, float* dest, int32_t frames, const MixerSettings& settings)
{
    if (frames < 1 || voice.sample == nullptr)
        return;
    const uint64_t step = toFixed(voice.step, voice.stepFraction);
    uint64_t stepShifted = step >> boundaryShift;
    if (stepShifted == 0)
        stepShifted = 1;
    const double stepReciprocal = 1.0 / double(stepShifted);
    uint64_t p = toFixed(voice.position, voice.positionFraction);
    int32_t left = frames;
    float* cursor = dest;
    int emptyTurns = 0;
    while (voice.sample != nullptr) {
        const Sample& sample = *voice.sample;
        const uint64_t loopStart = uint64_t(sample.loopStart) << fixedFractionBits;
        const uint64_t loopEnd = (uint64_t(sample.loopStart) + sample.loopLength) << fixedFractionBits;
        const bool forward = voice.direction != directionBackward;

        // Frames until the boundary. A position at or beyond it has reached
        // it; a backward voice may have stepped a little below frame 0,
        // which only a signed comparison sees.
        uint64_t distance = 0;
        if (forward && p < loopEnd)
            distance = loopEnd - p;
        else if (!forward && int64_t(p) > int64_t(loopStart))
            distance = p - loopStart;
        int32_t n = left;
        bool reaches = false;
        if (distance < boundaryRange) {
            const uint64_t q = ceilDivide(distance >> boundaryShift, stepShifted, stepReciprocal);
            if (q <= uint64_t(left)) {
                n = int32_t(q);
                reaches = true;
            }
        }

        setUpRamp(voice, settings);
        const bool ramp = voice.rampFramesLeft != 0;
        bool shortened = false;
        if (ramp && n > voice.rampFramesLeft) {
            n = voice.rampFramesLeft;
            shortened = true;
            reaches = false;
        }

        const float targetFirst = float(voice.leftVolume) * inverse255;
        const float targetSecond = float(voice.rightVolume) * inverse255;
        double currentFirst = double(float(float(voice.rampLeft) * inverse256) * inverse255);
        double currentSecond = double(float(float(voice.rampRight) * inverse256) * inverse255);

        // A voice at gain 0 on both sides without a ramp adds exact zeros:
        // it only moves on.
        const bool silent = !ramp && voice.leftVolume == 0 && voice.rightVolume == 0 &&
                            voice.rampLeft == 0 && voice.rampRight == 0;
        if (silent) {
            p = forward ? advanceFrames<true>(p, step, n) : advanceFrames<false>(p, step, n);
        } else if (n > 0) {
            if (forward)
                p = mixStretch<true>(voice, p, step, cursor, n, ramp, targetFirst, targetSecond,
                                     currentFirst, currentSecond);
            else
                p = mixStretch<false>(voice, p, step, cursor, n, ramp, targetFirst, targetSecond,
                                      currentFirst, currentSecond);
        }

        if (ramp) {
            voice.rampLeft = int32_t(std::nearbyint(currentFirst * 255.0 * 256.0));
            voice.rampRight = int32_t(std::nearbyint(currentSecond * 255.0 * 256.0));
            voice.rampFramesLeft -= n;
            if (voice.rampFramesLeft == 0) {
                voice.rampStepLeft = 0.0f;
                voice.rampStepRight = 0.0f;
                voice.rampLeft = voice.leftVolume * rampGainScale;
                voice.rampRight = voice.rightVolume * rampGainScale;
            }
        }
        cursor += 2 * n;
        left -= n;
        // A stretch cut short by the call or the ramp may still have ended
        // on or past the boundary when the division was a frame off: turn
        // now rather than leave a position outside the loop.
        const bool crossed = forward ? p >= loopEnd : int64_t(p) <= int64_t(loopStart);
        if (!reaches && !crossed) {
            if (shortened && left > 0)
                continue;
            break;
        }

        emptyTurns = n == 0 ? emptyTurns + 1 : 0;
        if (sample.loopLength != 0 && sample.loopMode == loopModeForward) {
            p = turnForwardLoop(sample, p);
            // A steady voice on a short loop turns again and again: the rest
            // of the call goes on in a tight loop, each stretch exactly as a
            // fresh pass here would mix it.
            const bool sameGains = targetFirst == currentFirst && targetSecond == currentSecond;
            if (forward && !ramp && !silent && sameGains && n > 0)
                p = mixForwardTurns(sample, p, step, stepShifted, stepReciprocal, cursor, left, targetFirst,
                                    targetSecond);
        } else if (sample.loopLength != 0 && sample.loopMode == loopModePingPong) {
            p = turnPingPongLoop(sample, p, voice.direction);
        } else {
            p = 0;
            voice.sample = nullptr;
        }
        if (emptyTurns > maxEmptyTurns) {
            p = 0;
            voice.sample = nullptr;
        }
        if (left == 0)
            break;
    }
    voice.position = fixedWhole(p);
    voice.positionFraction = fixedFraction(p);
}

void mixVoices(float* dest, int32_t frames)
{
    if (frames < 1)
        return;
    const MixerSettings settings = outputMixerSettings();
    for (int v = 0; v < mixedVoiceCount; ++v) {
        MixChannel& voice = musicOutput.mixChannels[v];
        if (voice.sample != nullptr)
            mixVoice(voice, dest, frames, settings);
    }
}
