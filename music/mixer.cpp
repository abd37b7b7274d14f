// Mixing voices into the left and right float buffers: stretches between loop
// boundaries and ramp ends, each mixed by a tight loop with no test but its
// frame count; loop turns, ramp ends and voice ends are handled between them.
#include "music/mixer.h"

#include "music/mixer_wide.h"
#include "music/module.h"
#include "music/output.h"

#include <algorithm>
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
// Forward loops shorter than this get repeated frames, about this many.
constexpr uint32_t shortLoopLength = 1024;
constexpr uint32_t repeatedLoopFrames = 4096;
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
inline void addFrame(MixBuffers out, int32_t i, int64_t value, FrameGains gains)
{
    out.left[i] = float(double(out.left[i]) + double(value) * gains.left);
    out.right[i] = float(double(out.right[i]) + double(value) * gains.right);
}

inline void storeFrame(MixBuffers out, int32_t i, int64_t value, FrameGains gains)
{
    out.left[i] = float(double(value) * gains.left);
    out.right[i] = float(double(value) * gains.right);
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

template <bool Forward, Landing How = Landing::add>
inline uint64_t mixSteady(const int16_t* data, const FrameWords* words, uint64_t p, uint64_t step, MixBuffers out,
                          int32_t count, double firstGain, double secondGain)
{
    const FrameGains gains = scaledGains(firstGain, secondGain);
    const uint64_t stride = runStride<Forward>(step);
    uint64_t x = p & stepMask;
    if (wide != nullptr && count > 0) {
        // Moving backward is adding minus the stride, modulo 2^64.
        const uint64_t delta = Forward ? stride : uint64_t(0) - stride;
        if (How == Landing::store)
            wide->storeSteady(data, words, x, delta, out.left, out.right, count, gains.left, gains.right);
        else
            wide->mixSteady(data, words, x, delta, out.left, out.right, count, gains.left, gains.right);
        return runEnd<Forward>(p, x + uint64_t(count) * delta, step, count);
    }
    for (int32_t i = 0; i < count; ++i) {
        if (How == Landing::store)
            storeFrame(out, i, interpolate(data, x), gains);
        else
            addFrame(out, i, interpolate(data, x), gains);
        x = Forward ? x + stride : x - stride;
    }
    return runEnd<Forward>(p, x, step, count);
}

// A normal double's exponent, floor(log2 |x|), and that of its lowest set
// bit: x is a whole multiple of 2^lowestBitExponent(x).
constexpr int significandBits = 52;
inline int exponentOf(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    constexpr int exponentBias = 1023;
    return (int(bits >> significandBits) & 0x7FF) - exponentBias;
}

inline int lowestBitExponent(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const uint64_t significand = (bits & ((uint64_t(1) << significandBits) - 1)) | uint64_t(1) << significandBits;
    // The lowest set bit alone, a power of two, converts exactly.
    const uint64_t lowestBit = significand & (uint64_t(0) - significand);
    return exponentOf(x) - significandBits + exponentOf(double(lowestBit));
}

// Whether `count` steps added to start one at a time, each sum rounded, give
// start + k x step exactly after k of them: when start and step are whole
// multiples of one power of two q and no sum reaches 2^53 q, no sum rounds.
// A ramp's gains and steps, single-precision numbers of similar size, are;
// and k x step is exact for a step of 24 significant bits.
bool sumsAreExact(double start, double step, int32_t count)
{
    constexpr double smallestNormal = 2.2250738585072014e-308;
    constexpr int stepSignificantBits = 24;
    // (A start of -0 would come back as +0 from start + 0 x step.)
    if (std::signbit(start) && start == 0.0)
        return false;
    if (!(std::fabs(step) >= smallestNormal) || !(start == 0.0 || std::fabs(start) >= smallestNormal))
        return step == 0.0;
    const int stepBit = lowestBitExponent(step);
    if (stepBit < exponentOf(step) - (stepSignificantBits - 1))
        return false;
    const int q = start == 0.0 || stepBit < lowestBitExponent(start) ? stepBit : lowestBitExponent(start);
    // Below 2^(52 + q), half the limit, allowing for the rounding of the
    // bound itself.
    const double bound = std::fabs(start) + double(count) * std::fabs(step);
    return exponentOf(bound) < significandBits + q;
}

template <bool Forward>
uint64_t mixRamp(const int16_t* data, const FrameWords* words, uint64_t p, uint64_t step, MixBuffers out, int32_t count,
                 double& firstGain, double& secondGain, double firstStep, double secondStep)
{
    // The running gains go scaled by 2^-31 too: every partial sum is the
    // unscaled one times a power of two, so rounding is unchanged.
    FrameGains gains = scaledGains(firstGain, secondGain);
    const FrameGains steps = scaledGains(firstStep, secondStep);
    const uint64_t stride = runStride<Forward>(step);
    uint64_t x = p & stepMask;
    if (wide != nullptr && count > 0 && sumsAreExact(gains.left, steps.left, count) &&
        sumsAreExact(gains.right, steps.right, count)) {
        // Frame k's gains are the first ones plus k steps, exactly as summed
        // below: the wide loops take them at once, with no chain of sums.
        const uint64_t delta = Forward ? stride : uint64_t(0) - stride;
        wide->mixRamp(data, words, x, delta, out.left, out.right, count, gains.left, gains.right, steps.left, steps.right);
        const double frames = double(count);
        firstGain = (gains.right + frames * steps.right) * double(interpolationOne);
        secondGain = (gains.left + frames * steps.left) * double(interpolationOne);
        return runEnd<Forward>(p, x + uint64_t(count) * delta, step, count);
    }
    for (int32_t i = 0; i < count; ++i) {
        addFrame(out, i, interpolate(data, x), gains);
        gains += steps;
        x = Forward ? x + stride : x - stride;
    }
    firstGain = gains.right * double(interpolationOne);
    secondGain = gains.left * double(interpolationOne);
    return runEnd<Forward>(p, x, step, count);
}

// Mixes n frames without a ramp: the frames go in pairs at the target gains
// and an odd last frame takes the current gains (when they equal the
// targets it joins the run). The frames that might read outside the data
// (at most the last one or two before a boundary) are mixed one by one
// through interpolateClamped.
template <bool Forward>
inline uint64_t mixSteadyStretch(const Sample& sample, uint64_t p, uint64_t step, MixBuffers out, int32_t n,
                          double targetFirst, double targetSecond, double currentFirst, double currentSecond)
{
    const int32_t fast = framesInsideData<Forward>(sample, p, step, n);
    const int32_t paired = n & ~1;
    const bool sameGains = targetFirst == currentFirst && targetSecond == currentSecond;
    const int32_t steady = sameGains || paired > fast ? fast : paired;
    p = mixSteady<Forward>(sample.data, sample.dataWords, p, step, out, steady, targetFirst, targetSecond);
    if (fast > steady)
        p = mixSteady<Forward>(sample.data, sample.dataWords, p, step, fromFrame(out, steady), fast - steady, currentFirst,
                               currentSecond);
    for (int32_t i = fast; i < n; ++i) {
        const bool inPair = i < paired;
        addFrame(out, i, interpolateClamped(sample, p),
                 inPair ? scaledGains(targetFirst, targetSecond) : scaledGains(currentFirst, currentSecond));
        p = advance<Forward>(p, step);
    }
    return p;
}

// Mixes n frames of a running ramp: every frame takes the running gains,
// which move on by the ramp's steps.
template <bool Forward>
uint64_t mixRampStretch(const MixChannel& voice, uint64_t p, uint64_t step, MixBuffers out, int32_t n,
                        double& currentFirst, double& currentSecond)
{
    const Sample& sample = *voice.sample;
    const int32_t fast = framesInsideData<Forward>(sample, p, step, n);
    const double firstStep = double(voice.rampStepLeft);
    const double secondStep = double(voice.rampStepRight);
    p = mixRamp<Forward>(sample.data, sample.dataWords, p, step, out, fast, currentFirst, currentSecond, firstStep,
                         secondStep);
    for (int32_t i = fast; i < n; ++i) {
        addFrame(out, i, interpolateClamped(sample, p), scaledGains(currentFirst, currentSecond));
        currentFirst += firstStep;
        currentSecond += secondStep;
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

// The step as the boundary division uses it: S' = bits 8 to 39 of the step
// (at least 1), and its reciprocal, worked out when a division first needs
// it (0 until then): many calls end without one.
struct StepDivisor {
    uint64_t shifted;
    double reciprocal;
};

StepDivisor stepDivisor(uint64_t step)
{
    const uint64_t shifted = step >> boundaryShift;
    return StepDivisor{shifted != 0 ? shifted : 1, 0.0};
}

// Where a stretch ends: after `frames` frames, on the boundary or not.
struct StretchEnd {
    int32_t frames;
    bool reachesBoundary;
};

// Boundary division: the frames until the boundary at `distance` (in
// 2^-32 frames), q = ceil((distance >> 8) / S'), when they fit in the
// frames left; otherwise all the frames left, short of the boundary.
inline StretchEnd divideAtBoundary(uint64_t distance, int32_t left, StepDivisor& divisor)
{
    if (distance >= boundaryRange)
        return StretchEnd{left, false};
    const uint64_t a = distance >> boundaryShift;
    // q <= left exactly when a <= left x S' (exact below 2^63): the
    // stretch that ends with the call, the usual one, needs no division.
    constexpr uint64_t exactProductLimit = uint64_t(1) << 32;
    if (divisor.shifted < exactProductLimit && a > uint64_t(left) * divisor.shifted)
        return StretchEnd{left, false};
    if (divisor.reciprocal == 0.0)
        divisor.reciprocal = 1.0 / double(divisor.shifted);
    const uint64_t q = ceilDivide(a, divisor.shifted, divisor.reciprocal);
    if (q <= uint64_t(left))
        return StretchEnd{int32_t(q), true};
    return StretchEnd{left, false};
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

// The turns of a forward voice on a forward loop that the boundary division
// takes exactly where the frames cross the loop's end, counted from p up to
// the first that it would take a frame early or late (or the call's end).
// Between exact turns the frames read the loop as one unbroken run: frame k
// reads at x + k x stride less a whole number of loop lengths. So the j-th
// crossing lies at the first frame past j loops after the first boundary,
// found from the one before by whole strides per loop plus a remainder; the
// division's answer is only checked, by two products.
struct ExactTurns {
    int32_t frames;  // frames of the exact stretches, the last perhaps cut by the call's end
    int32_t turns;   // turns taken after them
};

inline ExactTurns countExactTurns(const Sample& sample, uint64_t p, uint64_t step, const StepDivisor& divisor,
                                  int32_t left, LoopCrossings& memo)
{
    const uint64_t loopStart = uint64_t(sample.loopStart) << fixedFractionBits;
    const uint64_t loopLength = uint64_t(sample.loopLength) << fixedFractionBits;
    const uint64_t loopEnd = loopStart + loopLength;
    const uint64_t stride = runStride<true>(step);
    const uint64_t x = p & stepMask;
    // A stride below a loop turns once per crossing; below 2^32, the
    // division's products stay within 64 bits.
    constexpr uint64_t divisorLimit = uint64_t(1) << 32;
    if (stride == 0 || stride >= loopLength || loopLength >= boundaryRange || x < loopStart || p >= loopEnd ||
        divisor.shifted >= divisorLimit)
        return ExactTurns{0, 0};
    // From the first frame's position to the first boundary in the run, the
    // frames up to its crossing, and how far the crossing frame lies past
    // it; known already when the last call ended here.
    uint64_t crossing;
    uint64_t past;
    uint64_t stridesPerLoop;
    uint64_t loopRemainder;
    if (memo.position == p && memo.step == step && memo.loopStart == sample.loopStart &&
        memo.loopLength == sample.loopLength) {
        crossing = memo.crossing;
        past = memo.past;
        stridesPerLoop = memo.stridesPerLoop;
        loopRemainder = memo.loopRemainder;
    } else {
        const uint64_t first = loopEnd - x - (step & 1);
        crossing = (first + stride - 1) / stride;
        past = crossing * stride - first;
        stridesPerLoop = loopLength / stride;
        loopRemainder = loopLength % stride;
    }
    // After the first crossing, each next one lies stridesPerLoop strides
    // on, or one more when the remainder carries: the division's product
    // for the first, worked out once (used only while the crossings stay
    // within the call, below 2^31 frames apart, where it does not wrap).
    const uint64_t shortReach = stridesPerLoop * divisor.shifted;
    const uint64_t strideLessRemainder = stride - loopRemainder;
    uint64_t reach = crossing * divisor.shifted;
    uint64_t distance = loopEnd - p;
    ExactTurns exact{0, 0};
    while (crossing <= uint64_t(left)) {
        // The division's quotient ceil(a / S') must be the frames to the
        // crossing: reach - S' < a <= reach.
        if (reach - (distance >> boundaryShift) >= divisor.shifted)
            return exact;
        exact.frames = int32_t(crossing);
        ++exact.turns;
        // After the turn the boundary lies a loop from the crossing frame.
        // Whether the remainder carries into one more stride follows no
        // pattern a branch predictor could learn: both outcomes are formed
        // and the smaller taken (without the carry the difference wraps
        // past the other), so that the chain from turn to turn is a
        // subtraction, a comparison and a selection.
        distance = loopLength - past;
        const bool carries = past < loopRemainder;
        crossing += stridesPerLoop + carries;
        reach = shortReach + (divisor.shifted & (uint64_t(0) - carries));
        past = std::min(past - loopRemainder, past + strideLessRemainder);
    }
    // The call ends first, and the division agrees. The next crossing then
    // lies crossing - left frames from where the next call starts.
    if (exact.frames < left && (distance >> boundaryShift) > uint64_t(left - exact.frames) * divisor.shifted) {
        exact.frames = left;
        memo = LoopCrossings{advanceFrames<true>(p, step, left) - uint64_t(exact.turns) * loopLength,
                             step,
                             sample.loopStart,
                             sample.loopLength,
                             crossing - uint64_t(left),
                             past,
                             stridesPerLoop,
                             loopRemainder};
    }
    return exact;
}

// Mixes the frames of exact turns from the loop's repeated frames, where
// they read the same as from the data: the run's position goes back by
// whole loops when it would pass the repeated frames' end.
template <Landing How = Landing::add>
void mixRepeatedFrames(const Sample& sample, uint64_t x, uint64_t step, MixBuffers cursor, int32_t frames,
                       double gainFirst, double gainSecond)
{
    const uint64_t stride = runStride<true>(step);
    const uint64_t loopLength = uint64_t(sample.loopLength) << fixedFractionBits;
    const uint64_t repeated = uint64_t(sample.repeatedLength) << fixedFractionBits;
    uint64_t at = x - (uint64_t(sample.loopStart) << fixedFractionBits);
    // Usually all the frames fit.
    if (uint64_t(frames - 1) * stride < repeated - at) {
        mixSteady<true, How>(sample.repeatedLoop, sample.repeatedWords, at, step, cursor, frames, gainFirst,
                             gainSecond);
        return;
    }
    while (frames > 0) {
        // The last frame also reads the one after it, the guard at the end.
        const uint64_t fitting = (repeated - 1 - at) / stride + 1;
        const int32_t n = fitting < uint64_t(frames) ? int32_t(fitting) : frames;
        mixSteady<true, How>(sample.repeatedLoop, sample.repeatedWords, at, step, cursor, n, gainFirst, gainSecond);
        at = (at + uint64_t(n) * stride) % loopLength;
        cursor = fromFrame(cursor, n);
        frames -= n;
    }
}

// Runs a forward voice's exact turns on a forward loop from p, when it is
// silent or has repeated frames to mix them from; returns the position
// after them. Cursor and left move on.
uint64_t runExactTurns(const Sample& sample, uint64_t p, uint64_t step, const StepDivisor& divisor,
                       LoopCrossings& memo, MixBuffers& cursor, int32_t& left, bool silent, double gainFirst,
                       double gainSecond)
{
    if (!silent && sample.repeatedLoop == nullptr)
        return p;
    const ExactTurns exact = countExactTurns(sample, p, step, divisor, left, memo);
    if (exact.frames == 0)
        return p;
    if (!silent)
        mixRepeatedFrames(sample, p & stepMask, step, cursor, exact.frames, gainFirst, gainSecond);
    cursor = fromFrame(cursor, exact.frames);
    left -= exact.frames;
    const uint64_t loopLength = uint64_t(sample.loopLength) << fixedFractionBits;
    return advanceFrames<true>(p, step, exact.frames) - uint64_t(exact.turns) * loopLength;
}

// The stretches of a forward voice on a forward loop up to the call's end,
// turning at each boundary reached: what the general pass would do for
// them, with nothing else to decide. A steady voice mixes each stretch at
// its fixed gains; a silent one only moves on. Exact turns go first, in
// one run (from the repeated frames, when the voice is heard); the rest one
// stretch at a time. Stops before an unusual stretch (none to mix, or too
// far to divide) and returns the position; cursor and left move on.
uint64_t runForwardTurns(const Sample& sample, uint64_t p, uint64_t step, StepDivisor& divisor,
                         LoopCrossings& memo, MixBuffers& cursor, int32_t& left, bool silent, double gainFirst, double gainSecond)
{
    const uint64_t loopEnd = (uint64_t(sample.loopStart) + sample.loopLength) << fixedFractionBits;
    p = runExactTurns(sample, p, step, divisor, memo, cursor, left, silent, gainFirst, gainSecond);
    while (left > 0) {
        const uint64_t distance = p < loopEnd ? loopEnd - p : 0;
        if (distance == 0 || distance >= boundaryRange)
            break;
        const StretchEnd end = divideAtBoundary(distance, left, divisor);
        if (end.frames == 0)
            break;
        if (silent)
            p = advanceFrames<true>(p, step, end.frames);
        else
            p = mixSteadyStretch<true>(sample, p, step, cursor, end.frames, gainFirst, gainSecond, gainFirst,
                                       gainSecond);
        cursor = fromFrame(cursor, end.frames);
        left -= end.frames;
        // Cut short, the stretch may still have reached the boundary when
        // the division was a frame off: it turns then as well.
        if (end.reachesBoundary || p >= loopEnd)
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

// ceil(a / b) for a below 2^48 and b at least 1, without a division
// instruction. With the reciprocal rounded from b, the product and the
// added half each rounded once, c = a x reciprocal + 1/2 lies within 1/8 of
// a / b + 1/2 (relative errors of 2^-53 on a value below 2^48, and half a
// unit of 2^-5). So when a / b is whole, c's whole part is a / b itself;
// otherwise it is the ceiling or one below, and one step settles it.
uint64_t ceilDivide(uint64_t a, uint64_t b, double reciprocal)
{
    // Below 2^48 the estimate converts as a signed number, in one instruction.
    uint64_t q = uint64_t(int64_t(double(a) * reciprocal + 0.5));
    q += uint64_t(q * b < a);
    return q;
}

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

void repeatLoop(Sample& sample)
{
    if (sample.loopMode != loopModeForward || sample.loopLength == 0 || sample.loopLength >= shortLoopLength ||
        sample.data == nullptr)
        return;
    const uint32_t copies = (repeatedLoopFrames + sample.loopLength - 1) / sample.loopLength;
    const uint32_t length = copies * sample.loopLength;
    int16_t* frames = new int16_t[sampleDataLength(length)]();
    for (uint32_t copy = 0; copy < copies; ++copy)
        std::memcpy(frames + copy * sample.loopLength, sample.data + sample.loopStart,
                    sample.loopLength * sizeof(int16_t));
    frames[length] = sample.data[sample.loopStart];
    sample.repeatedLoop = frames;
    sample.repeatedLength = length;
}

namespace {

// The upper 32 bits of value x 2^31 as a double, whose lower 32 are zero
// for any value of up to 21 significant bits.
uint32_t upperWord(int32_t value)
{
    const double scaled = double(value) * double(interpolationOne);
    uint64_t bits;
    std::memcpy(&bits, &scaled, sizeof bits);
    return uint32_t(bits >> 32);
}

}  // namespace

FrameWords* makeFrameWords(const int16_t* data, uint32_t length)
{
    FrameWords* words = new FrameWords[frameWordBlockCount(length)]();
    const uint32_t frames = sampleDataLength(length);
    for (uint32_t i = 0; i < frames; ++i) {
        const int32_t next = i + 1 < frames ? data[i + 1] : 0;
        FrameWords& block = words[i / frameWordBlock];
        block.values[i % frameWordBlock] = upperWord(data[i]);
        block.differences[i % frameWordBlock] = upperWord(next - data[i]);
    }
    return words;
}

void prepareSample(Sample& sample)
{
    repeatLoop(sample);
    if (wide == nullptr || !wide->readsFrameWords)
        return;
    if (sample.data != nullptr)
        sample.dataWords = makeFrameWords(sample.data, sample.length);
    if (sample.repeatedLoop != nullptr)
        sample.repeatedWords = makeFrameWords(sample.repeatedLoop, sample.repeatedLength);
}

namespace {

// A voice's pass through one call: its position, step and what is left.
struct VoicePass {
    uint64_t p;
    uint64_t step;
    StepDivisor divisor;
    MixBuffers cursor;
    int32_t left;
    int emptyTurns;
};

// Boundary division: the next stretch runs to the loop end going forward,
// to the loop start going backward, or to the end of the call. A position
// at or beyond the boundary has reached it; a backward voice may have
// stepped a little below frame 0, which only a signed comparison sees.
StretchEnd nextStretch(const MixChannel& voice, VoicePass& pass)
{
    const Sample& sample = *voice.sample;
    const uint64_t loopStart = uint64_t(sample.loopStart) << fixedFractionBits;
    const uint64_t loopEnd = (uint64_t(sample.loopStart) + sample.loopLength) << fixedFractionBits;
    uint64_t distance = 0;
    if (voice.direction != directionBackward) {
        if (pass.p < loopEnd)
            distance = loopEnd - pass.p;
    } else if (int64_t(pass.p) > int64_t(loopStart)) {
        distance = pass.p - loopStart;
    }
    return divideAtBoundary(distance, pass.left, pass.divisor);
}

// Ramp cut: a running ramp ends the stretch at its last frame. True when it
// cut the stretch short.
bool cutAtRampEnd(const MixChannel& voice, StretchEnd& end)
{
    if (voice.rampFramesLeft == 0 || end.frames <= voice.rampFramesLeft)
        return false;
    end.frames = voice.rampFramesLeft;
    end.reachesBoundary = false;
    return true;
}

// Silent skip: a voice at gain 0 on both sides without a ramp adds exact
// zeros, so it only moves on.
bool isSilent(const MixChannel& voice)
{
    return voice.rampFramesLeft == 0 && voice.leftVolume == 0 && voice.rightVolume == 0 && voice.rampLeft == 0 &&
           voice.rampRight == 0;
}

// After a ramp's frames: the gains reached, rounded to the record's scale;
// at the ramp's end, exactly the targets.
void storeRampGains(MixChannel& voice, int32_t frames, double currentFirst, double currentSecond)
{
    voice.rampLeft = int32_t(std::nearbyint(currentFirst * 255.0 * 256.0));
    voice.rampRight = int32_t(std::nearbyint(currentSecond * 255.0 * 256.0));
    voice.rampFramesLeft -= frames;
    if (voice.rampFramesLeft == 0) {
        voice.rampStepLeft = 0.0f;
        voice.rampStepRight = 0.0f;
        voice.rampLeft = voice.leftVolume * rampGainScale;
        voice.rampRight = voice.rightVolume * rampGainScale;
    }
}

// What a stretch was: a running ramp, silent, or steady (no ramp, current
// gains on target), or none of these (the odd frame of a ramp's end).
enum class StretchKind { other, steady, silent };

// The fixed gains of a voice without a ramp, as its stretches take them.
double targetGain(int32_t volume)
{
    return double(float(volume) * inverse255);
}

// The gain a voice's ramp register stands at now (volume x 256).
double currentGain(int32_t ramp)
{
    return double(float(float(ramp) * inverse256) * inverse255);
}

// What the voice's next stretch will be, from its ramp and gains.
StretchKind nextStretchKind(const MixChannel& voice)
{
    if (isSilent(voice))
        return StretchKind::silent;
    const bool onTarget = currentGain(voice.rampLeft) == targetGain(voice.leftVolume) &&
                          currentGain(voice.rampRight) == targetGain(voice.rightVolume);
    return voice.rampFramesLeft == 0 && onTarget ? StretchKind::steady : StretchKind::other;
}

// Mixes (or, silent, skips) one stretch and moves the pass on by it.
StretchKind mixOneStretch(MixChannel& voice, VoicePass& pass, int32_t n)
{
    const bool forward = voice.direction != directionBackward;
    const bool ramp = voice.rampFramesLeft != 0;
    const float targetFirst = float(voice.leftVolume) * inverse255;
    const float targetSecond = float(voice.rightVolume) * inverse255;
    double currentFirst = currentGain(voice.rampLeft);
    double currentSecond = currentGain(voice.rampRight);
    const bool silent = isSilent(voice);
    if (silent) {
        pass.p = forward ? advanceFrames<true>(pass.p, pass.step, n) : advanceFrames<false>(pass.p, pass.step, n);
    } else if (n > 0 && ramp) {
        pass.p = forward ? mixRampStretch<true>(voice, pass.p, pass.step, pass.cursor, n, currentFirst, currentSecond)
                         : mixRampStretch<false>(voice, pass.p, pass.step, pass.cursor, n, currentFirst,
                                                 currentSecond);
    } else if (n > 0) {
        const Sample& sample = *voice.sample;
        pass.p = forward ? mixSteadyStretch<true>(sample, pass.p, pass.step, pass.cursor, n, targetFirst,
                                                  targetSecond, currentFirst, currentSecond)
                         : mixSteadyStretch<false>(sample, pass.p, pass.step, pass.cursor, n, targetFirst,
                                                   targetSecond, currentFirst, currentSecond);
    }
    if (ramp)
        storeRampGains(voice, n, currentFirst, currentSecond);
    pass.cursor = fromFrame(pass.cursor, n);
    pass.left -= n;
    if (silent)
        return StretchKind::silent;
    const bool steady = !ramp && targetFirst == currentFirst && targetSecond == currentSecond;
    return steady ? StretchKind::steady : StretchKind::other;
}

// Loop turn at the boundary reached: forward loops wrap, ping-pong loops
// reflect, and a sample without a loop ends the voice. A steady or silent
// forward voice on a forward loop then runs the rest of the call's turns in
// a tight loop, each stretch exactly as a fresh pass would take it.
void turnAtBoundary(MixChannel& voice, VoicePass& pass, StretchKind kind)
{
    const Sample& sample = *voice.sample;
    if (sample.loopLength != 0 && sample.loopMode == loopModeForward) {
        pass.p = turnForwardLoop(sample, pass.p);
        if (voice.direction != directionBackward && kind != StretchKind::other) {
            const double gainFirst = targetGain(voice.leftVolume);
            const double gainSecond = targetGain(voice.rightVolume);
            pass.p = runForwardTurns(sample, pass.p, pass.step, pass.divisor, voice.crossings, pass.cursor, pass.left,
                                     kind == StretchKind::silent, gainFirst, gainSecond);
        }
    } else if (sample.loopLength != 0 && sample.loopMode == loopModePingPong) {
        pass.p = turnPingPongLoop(sample, pass.p, voice.direction);
    } else {
        pass.p = 0;
        voice.sample = nullptr;
    }
}

// A steady or silent forward voice on a forward loop starts the call with
// its exact turns, as after any turn.
void startWithExactTurns(MixChannel& voice, VoicePass& pass)
{
    const Sample& sample = *voice.sample;
    if (voice.direction == directionBackward || sample.loopMode != loopModeForward || sample.loopLength == 0 ||
        (sample.repeatedLoop == nullptr && !isSilent(voice)))
        return;
    const StretchKind kind = nextStretchKind(voice);
    if (kind == StretchKind::other)
        return;
    pass.p = runExactTurns(sample, pass.p, pass.step, pass.divisor, voice.crossings, pass.cursor, pass.left,
                           kind == StretchKind::silent,
                           targetGain(voice.leftVolume), targetGain(voice.rightVolume));
}

// True when the pass stands at or beyond its boundary, which a stretch cut
// short by the call or the ramp may reach when the division was a frame off.
bool standsOnBoundary(const MixChannel& voice, const VoicePass& pass)
{
    const Sample& sample = *voice.sample;
    if (voice.direction != directionBackward)
        return pass.p >= (uint64_t(sample.loopStart) + sample.loopLength) << fixedFractionBits;
    return int64_t(pass.p) <= int64_t(uint64_t(sample.loopStart) << fixedFractionBits);
}

// The usual call of a voice on a short forward loop with its gains long
// settled (or silent): exact turns from the call's start to its end, mixed
// from the repeated frames (silent: only counted), as the general pass
// would take them, without its set-up. True when it took the call; false
// leaves the voice as it was. Stored over dest, a heard voice's call fills
// every frame.
template <Landing How = Landing::add>
bool mixCallOnExactTurns(MixChannel& voice, MixBuffers dest, int32_t frames, const MixerSettings& settings)
{
    const Sample& sample = *voice.sample;
    const bool silent = isSilent(voice);
    const bool settled = voice.rampFramesLeft == 0 && voice.rampLeft == voice.leftVolume * rampGainScale &&
                         voice.rampRight == voice.rightVolume * rampGainScale;
    if (!settled || voice.direction == directionBackward || sample.loopMode != loopModeForward ||
        sample.loopLength == 0 || (sample.repeatedLoop == nullptr && !silent))
        return false;
    const uint64_t p = toFixed(voice.position, voice.positionFraction);
    const uint64_t step = toFixed(voice.step, voice.stepFraction);
    const ExactTurns exact = countExactTurns(sample, p, step, stepDivisor(step), frames, voice.crossings);
    if (exact.frames != frames)
        return false;
    // Settled gains: the ramp's set-up only names the targets, and the
    // ramp register's gains are the targets' exactly.
    setUpRamp(voice, settings);
    if (!silent)
        mixRepeatedFrames<How>(sample, p & stepMask, step, dest, frames, targetGain(voice.leftVolume),
                               targetGain(voice.rightVolume));
    const uint64_t loopLength = uint64_t(sample.loopLength) << fixedFractionBits;
    const uint64_t end = advanceFrames<true>(p, step, frames) - uint64_t(exact.turns) * loopLength;
    voice.position = fixedWhole(end);
    voice.positionFraction = fixedFraction(end);
    return true;
}

}  // namespace

void mixVoice(MixChannel& voice, MixBuffers dest, int32_t frames, const MixerSettings& settings)
{
    if (frames < 1 || voice.sample == nullptr)
        return;
    // A detached voice has faded out: nothing of it can be heard again.
    if (voice.detached && isSilent(voice)) {
        voice.sample = nullptr;
        voice.position = 0;
        voice.positionFraction = 0;
        return;
    }
    if (mixCallOnExactTurns(voice, dest, frames, settings))
        return;
    const uint64_t step = toFixed(voice.step, voice.stepFraction);
    VoicePass pass{toFixed(voice.position, voice.positionFraction), step, stepDivisor(step), dest, frames, 0};
    setUpRamp(voice, settings);
    startWithExactTurns(voice, pass);
    while (voice.sample != nullptr && pass.left > 0) {
        StretchEnd end = nextStretch(voice, pass);
        setUpRamp(voice, settings);
        const bool cutByRamp = cutAtRampEnd(voice, end);
        const StretchKind kind = mixOneStretch(voice, pass, end.frames);
        if (!end.reachesBoundary && !standsOnBoundary(voice, pass)) {
            // Short of the boundary: the call is done, or the ramp ended
            // and the next stretch starts at the boundary division again.
            if (cutByRamp && pass.left > 0)
                continue;
            break;
        }
        pass.emptyTurns = end.frames == 0 ? pass.emptyTurns + 1 : 0;
        turnAtBoundary(voice, pass, end.frames > 0 ? kind : StretchKind::other);
        if (pass.emptyTurns > maxEmptyTurns) {
            pass.p = 0;
            voice.sample = nullptr;
        }
        if (pass.left == 0)
            break;
    }
    voice.position = fixedWhole(pass.p);
    voice.positionFraction = fixedFraction(pass.p);
}

void mixVoices(MixBuffers dest, int32_t frames)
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

namespace {

void clearFrames(MixBuffers dest, int32_t frames)
{
    std::memset(dest.left, 0, size_t(frames) * sizeof(float));
    std::memset(dest.right, 0, size_t(frames) * sizeof(float));
}

}  // namespace

void mixVoicesOverwriting(MixBuffers dest, int32_t frames)
{
    if (frames < 1)
        return;
    const MixerSettings settings = outputMixerSettings();
    // Until the first voice heard, the floats hold whatever they held. A
    // silent voice writes nothing; the first heard one stores its frames
    // over them when its call runs on exact turns, which fills them all,
    // and otherwise finds them cleared.
    bool written = false;
    for (int v = 0; v < mixedVoiceCount; ++v) {
        MixChannel& voice = musicOutput.mixChannels[v];
        if (voice.sample == nullptr)
            continue;
        if (!written && !isSilent(voice)) {
            written = true;
            if (mixCallOnExactTurns<Landing::store>(voice, dest, frames, settings))
                continue;
            clearFrames(dest, frames);
        }
        mixVoice(voice, dest, frames, settings);
    }
    if (!written)
        clearFrames(dest, frames);
}
