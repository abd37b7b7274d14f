// The wide loops for x86: the mixer's stretches four frames at a time with
// AVX2 and FMA, or eight at a time with AVX-512, and the PCM conversion
// eight or sixteen frames at a time. Built only for x86 with VORTAB_SIMD
// on; each function is compiled for its own instruction set and runs only
// where the processor reports it.
//
// Every frame takes the operations of one frame of the plain loop, in the
// same order and precision: the interpolated value exact in a double, the
// product with the gain and the sum each rounded in double, the sum
// narrowed to single precision. The floats come out bit for bit the same.
#include "music/mixer_wide.h"

#include "music/module.h"
#include "music/pcm_convert.h"

#include <immintrin.h>
#include <cstring>

#define WIDE_AVX2 __attribute__((target("avx2,fma")))
#define WIDE_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma")))

namespace {

// 2^31: the interpolation weight's unit, as in the plain loop.
constexpr double interpolationOne = 2147483648.0;
// A whole number below 2^52 becomes a double by writing it under the
// exponent of 2^52 and subtracting 2^52.
constexpr int64_t twoTo52Bits = int64_t(0x4330000000000000);
constexpr double twoTo52 = 4503599627370496.0;

// ---- AVX2: four frames per group ------------------------------------------

constexpr int framesPerAvx2Group = 4;

// Frames i and i + 1 in one 32-bit read (low half first) for the frame at
// position x. (Separate reads beat the processor's gather instructions.)
inline int readPair(const int16_t* data, uint64_t x)
{
    int pair;
    std::memcpy(&pair, data + (x >> 32), sizeof pair);
    return pair;
}

// Four frames' interpolated values, scaled by 2^31: s0 x 2^31 +
// weight x (s1 - s0), where the weight is the fraction without its lowest
// bit. Each product and the sum stay below 2^48, so every step is exact, as
// in 64-bit integers. `pairs` holds each frame's two data frames.
WIDE_AVX2 inline __m256d interpolateFour(__m128i pairs, __m256i positions)
{
    const __m128i s0 = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);
    const __m128i difference = _mm_sub_epi32(_mm_srai_epi32(pairs, 16), s0);
    const __m256i weightBits = _mm256_srli_epi64(_mm256_slli_epi64(positions, 32), 33);
    const __m256d weight = _mm256_sub_pd(
        _mm256_castsi256_pd(_mm256_or_si256(weightBits, _mm256_set1_epi64x(twoTo52Bits))),
        _mm256_set1_pd(twoTo52));
    // The fused multiply-add rounds once, and the exact sum needs no rounding.
    return _mm256_fmadd_pd(weight, _mm256_cvtepi32_pd(difference),
                           _mm256_mul_pd(_mm256_cvtepi32_pd(s0), _mm256_set1_pd(interpolationOne)));
}

// Four floats of one channel + value x gain, each widened to double, added
// and narrowed back; or value x gain alone, narrowed.
template <Landing How>
WIDE_AVX2 inline __m128 landFour(__m128 floats, __m256d values, __m256d gains)
{
    if (How == Landing::store)
        return _mm256_cvtpd_ps(_mm256_mul_pd(values, gains));
    return _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(floats), _mm256_mul_pd(values, gains)));
}

// The floats at `at` as landFour needs them: none to store over.
template <Landing How>
WIDE_AVX2 inline __m128 floatsUnder(const float* at)
{
    return How == Landing::store ? _mm_setzero_ps() : _mm_loadu_ps(at);
}

// Mixes four frames at frame `at` of the two channels.
template <Landing How>
WIDE_AVX2 inline void mixFour(const int16_t* data, uint64_t x, uint64_t delta, __m256i positions, float* left,
                              float* right, int32_t at, __m256d leftGains, __m256d rightGains)
{
    const __m128i pairs = _mm_set_epi32(readPair(data, x + 3 * delta), readPair(data, x + 2 * delta),
                                        readPair(data, x + delta), readPair(data, x));
    const __m256d values = interpolateFour(pairs, positions);
    _mm_storeu_ps(left + at, landFour<How>(floatsUnder<How>(left + at), values, leftGains));
    _mm_storeu_ps(right + at, landFour<How>(floatsUnder<How>(right + at), values, rightGains));
}

// The one to three frames after the groups of four: the lanes past the run
// repeat the first frame's read, and a mask keeps their floats untouched.
template <Landing How>
WIDE_AVX2 inline void mixFourMasked(const int16_t* data, uint64_t x, uint64_t delta, __m256i positions,
                                    float* left, float* right, int32_t at, int32_t rest, __m256d leftGains,
                                    __m256d rightGains)
{
    const int pair0 = readPair(data, x);
    const int pair1 = rest > 1 ? readPair(data, x + delta) : pair0;
    const int pair2 = rest > 2 ? readPair(data, x + 2 * delta) : pair0;
    const __m256d values = interpolateFour(_mm_set_epi32(pair0, pair2, pair1, pair0), positions);
    const __m128i frames = _mm_cmpgt_epi32(_mm_set1_epi32(rest), _mm_set_epi32(3, 2, 1, 0));
    const __m128 leftUnder = How == Landing::store ? _mm_setzero_ps() : _mm_maskload_ps(left + at, frames);
    const __m128 rightUnder = How == Landing::store ? _mm_setzero_ps() : _mm_maskload_ps(right + at, frames);
    _mm_maskstore_ps(left + at, frames, landFour<How>(leftUnder, values, leftGains));
    _mm_maskstore_ps(right + at, frames, landFour<How>(rightUnder, values, rightGains));
}

WIDE_AVX2 inline __m256i firstFourPositions(uint64_t x, uint64_t delta)
{
    return _mm256_set_epi64x(int64_t(x + 3 * delta), int64_t(x + 2 * delta), int64_t(x + delta), int64_t(x));
}

// The gains of a group's four frames, one per frame and channel: fixed, or
// the first ones plus the frame's number of steps (one rounding, in a fused
// multiply-add).
struct SteadyFourGains {
    __m256d left;
    __m256d right;
};

struct RampFourGains {
    __m256d firstLeft;
    __m256d firstRight;
    __m256d stepLeft;
    __m256d stepRight;
    __m256d frames;  // the numbers of the group's frames
};

WIDE_AVX2 inline __m256d leftGains(const SteadyFourGains& gains) { return gains.left; }
WIDE_AVX2 inline __m256d rightGains(const SteadyFourGains& gains) { return gains.right; }
WIDE_AVX2 inline void nextGroup(SteadyFourGains&) {}

WIDE_AVX2 inline __m256d leftGains(const RampFourGains& gains)
{
    return _mm256_fmadd_pd(gains.frames, gains.stepLeft, gains.firstLeft);
}
WIDE_AVX2 inline __m256d rightGains(const RampFourGains& gains)
{
    return _mm256_fmadd_pd(gains.frames, gains.stepRight, gains.firstRight);
}
WIDE_AVX2 inline void nextGroup(RampFourGains& gains)
{
    gains.frames = _mm256_add_pd(gains.frames, _mm256_set1_pd(framesPerAvx2Group));
}

template <Landing How, class Gains>
WIDE_AVX2 void mixFourGroups(const int16_t* data, uint64_t x, uint64_t delta, float* left, float* right,
                             int32_t count, Gains gains)
{
    __m256i positions = firstFourPositions(x, delta);
    const __m256i groupDelta = _mm256_set1_epi64x(int64_t(framesPerAvx2Group * delta));
    const int32_t whole = count - count % framesPerAvx2Group;
    for (int32_t i = 0; i < whole; i += framesPerAvx2Group) {
        mixFour<How>(data, x, delta, positions, left, right, i, leftGains(gains), rightGains(gains));
        x += framesPerAvx2Group * delta;
        positions = _mm256_add_epi64(positions, groupDelta);
        nextGroup(gains);
    }
    if (count > whole)
        mixFourMasked<How>(data, x, delta, positions, left, right, whole, count - whole, leftGains(gains),
                      rightGains(gains));
}

WIDE_AVX2 int32_t mixSteadyAvx2(const int16_t* data, const FrameWords*, uint64_t x, uint64_t delta, float* left,
                                float* right, int32_t count, double gain0, double gain1)
{
    if (count > 0)
        mixFourGroups<Landing::add>(data, x, delta, left, right, count,
                                    SteadyFourGains{_mm256_set1_pd(gain0), _mm256_set1_pd(gain1)});
    return count > 0 ? count : 0;
}

WIDE_AVX2 void storeSteadyAvx2(const int16_t* data, const FrameWords*, uint64_t x, uint64_t delta, float* left,
                               float* right, int32_t count, double gain0, double gain1)
{
    if (count > 0)
        mixFourGroups<Landing::store>(data, x, delta, left, right, count,
                                      SteadyFourGains{_mm256_set1_pd(gain0), _mm256_set1_pd(gain1)});
}

WIDE_AVX2 void mixRampAvx2(const int16_t* data, const FrameWords*, uint64_t x, uint64_t delta, float* left,
                           float* right, int32_t count, double gain0, double gain1, double step0, double step1)
{
    if (count > 0)
        mixFourGroups<Landing::add>(data, x, delta, left, right, count,
                      RampFourGains{_mm256_set1_pd(gain0), _mm256_set1_pd(gain1), _mm256_set1_pd(step0),
                                    _mm256_set1_pd(step1), _mm256_set_pd(3, 2, 1, 0)});
}

// The plain conversion's steps on eight frames at a time: the clamps are
// exactly min and max (a NaN takes the upper bound in both), the rounding
// is the same addition and subtraction of 1.5 x 2^23, and the conversion
// truncates a whole number. Clamped, each sample's lower 16 bits are the
// sample itself: the left one's go to the lower half of a frame's 32 bits,
// the right one's to the upper half. The last few frames go through the
// plain loop.
WIDE_AVX2 __m256i convertEight(const float* source)
{
    __m256 value = _mm256_loadu_ps(source);
    value = _mm256_min_ps(value, _mm256_set1_ps(pcmMax));
    value = _mm256_max_ps(value, _mm256_set1_ps(pcmMin));
    const __m256 shift = _mm256_set1_ps(pcmRoundingShift);
    return _mm256_cvttps_epi32(_mm256_sub_ps(_mm256_add_ps(value, shift), shift));
}

WIDE_AVX2 void convertPcm16Avx2(int16_t* dest, const float* left, const float* right, int32_t frames)
{
    constexpr int32_t group = 8;
    constexpr int upperHalves = 0xAA;
    int32_t i = 0;
    for (; i + group <= frames; i += group) {
        const __m256i both = _mm256_blend_epi16(convertEight(left + i),
                                                _mm256_slli_epi32(convertEight(right + i), 16), upperHalves);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + 2 * i), both);
    }
    convertFrames(dest + 2 * i, left + i, right + i, frames - i);
}

// ---- AVX-512: eight frames per group --------------------------------------

constexpr int framesPerAvx512Group = 8;

WIDE_AVX512 inline __m512i firstEightPositions(uint64_t x, uint64_t delta)
{
    return _mm512_set_epi64(int64_t(x + 7 * delta), int64_t(x + 6 * delta), int64_t(x + 5 * delta),
                            int64_t(x + 4 * delta), int64_t(x + 3 * delta), int64_t(x + 2 * delta),
                            int64_t(x + delta), int64_t(x));
}

// Eight frames' interpolated values, scaled by 2^31, each lane from its
// frame's data frames `pairs` (the frame's own in the lane's lowest 16
// bits, the next in the 16 above) and its position: s0 x 2^31 +
// weight x (s1 - s0), in 64-bit integers as the plain loop computes it,
// whose result (below 2^48) converts to a double exactly. The weight is
// the fraction without its lowest bit, below 2^31.
WIDE_AVX512 inline __m512d interpolatePairs(__m512i pairs, __m512i positions)
{
    // s0 moved to the lane's top and back, arithmetically, to 31 bits up.
    const __m512i scaledS0 = _mm512_srai_epi64(_mm512_slli_epi64(pairs, 48), 48 - 31);
    // -1 x s0 + 1 x s1 in each lane's low 32 bits, which the signed multiply takes.
    const __m512i difference =
        _mm512_madd_epi16(pairs, _mm512_set1_epi64(int64_t(uint16_t(-1)) | int64_t(uint16_t(1)) << 16));
    const __m512i weighted = _mm512_mul_epi32(_mm512_srli_epi32(positions, 1), difference);
    return _mm512_cvtepi64_pd(_mm512_add_epi64(scaledS0, weighted));
}

// The same from each frame's value and difference as doubles, both scaled
// by 2^31: value + fraction x 2^-32 x difference. The fraction's lowest bit
// is clear, so the product is the plain loop's weight x (s1 - s0) exactly,
// and the fused sum (below 2^48, whole) rounds nothing.
WIDE_AVX512 inline __m512d interpolateWords(__m512d values, __m512d differences, __m512i positions)
{
    // The fraction under the exponent of 2^20, less 2^20: fraction x 2^-32.
    constexpr int64_t twoTo20Bits = int64_t(0x4130000000000000);
    constexpr uint8_t firstAndSecondOrThird = 0xEA;
    const __m512i weightBits = _mm512_ternarylogic_epi64(positions, _mm512_set1_epi64(0xFFFFFFFF),
                                                         _mm512_set1_epi64(twoTo20Bits), firstAndSecondOrThird);
    const __m512d weight = _mm512_sub_pd(_mm512_castsi512_pd(weightBits), _mm512_set1_pd(1048576.0));
    return _mm512_fmadd_pd(weight, differences, values);
}

// Eight floats of one channel + value x gain, each widened to double, added
// and narrowed back; or value x gain alone, narrowed.
template <Landing How>
WIDE_AVX512 inline void landEight(float* at, __m512d values, __m512d gains)
{
    if (How == Landing::store) {
        _mm256_storeu_ps(at, _mm512_cvtpd_ps(_mm512_mul_pd(values, gains)));
        return;
    }
    const __m512d mixed = _mm512_cvtps_pd(_mm256_loadu_ps(at));
    _mm256_storeu_ps(at, _mm512_cvtpd_ps(_mm512_add_pd(mixed, _mm512_mul_pd(values, gains))));
}

// The same for the frames `frames` selects; the others' floats are neither
// read nor written.
template <Landing How>
WIDE_AVX512 inline void landEightMasked(float* at, __mmask8 frames, __m512d values, __m512d gains)
{
    if (How == Landing::store) {
        _mm256_mask_storeu_ps(at, frames, _mm512_cvtpd_ps(_mm512_mul_pd(values, gains)));
        return;
    }
    const __m512d mixed = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(frames, at));
    _mm256_mask_storeu_ps(at, frames, _mm512_cvtpd_ps(_mm512_add_pd(mixed, _mm512_mul_pd(values, gains))));
}

// How a run reads its groups' frames: from the data one frame at a time,
// or, when the data has frame words and a group's frames lie close
// together (the usual case: steps up to two frames), from two blocks of
// words, in which each frame picks its own.
enum class GroupReads { oneByOne, words };

// How far a group's first and last frames may lie apart: the two blocks
// read cover 2 x frameWordBlock frames from the start of the lowest
// frame's block, which may lie frameWordBlock - 1 frames before it.
constexpr uint64_t wordReach = frameWordBlock;

// Whether every group of eight frames at this stride reads within its
// blocks of words: its last frame lies 7 x stride from its first, whatever
// the first one's fraction.
inline bool groupsFitWords(uint64_t delta)
{
    const uint64_t stride = int64_t(delta) < 0 ? uint64_t(0) - delta : delta;
    constexpr uint64_t strideLimit = uint64_t(1) << 40;  // keeps 7 x stride from overflowing
    return stride < strideLimit && (7 * stride + (uint64_t(0xFFFFFFFF))) >> 32 <= wordReach;
}

// The interpolated values of n frames (n at most 8) at positions
// x + k x delta, from one 32-bit read per frame (frame i and i + 1, low
// half first); lanes past n repeat the first frame's read.
WIDE_AVX512 inline __m512d readOneByOne(const int16_t* data, uint64_t x, uint64_t delta, __m512i positions,
                                        int32_t n)
{
    if (n == framesPerAvx512Group)
        return interpolatePairs(
            _mm512_cvtepu32_epi64(_mm256_set_epi32(
                readPair(data, x + 7 * delta), readPair(data, x + 6 * delta), readPair(data, x + 5 * delta),
                readPair(data, x + 4 * delta), readPair(data, x + 3 * delta), readPair(data, x + 2 * delta),
                readPair(data, x + delta), readPair(data, x))),
            positions);
    int pairs[framesPerAvx512Group];
    for (int32_t k = 0; k < framesPerAvx512Group; ++k)
        pairs[k] = readPair(data, k < n ? x + uint64_t(k) * delta : x);
    return interpolatePairs(_mm512_cvtepu32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs))),
                            positions);
}

// The same from the frame words. Two blocks hold the 32 frames from the
// start of the block of the lowest of the first n frames (the first going
// forward, the nth going backward): the even block, whose frame numbers
// have bit 4 clear, and the odd one. So each lane's frame number, the
// upper half of its position, picks its words from the pair by its lowest
// five bits, without an offset; a lane past n picks any (its floats are
// left alone). The blocks may reach past the data's last frame, into the
// words of the spare samples.
WIDE_AVX512 inline __m512d readFromWords(const FrameWords* words, uint64_t x, uint64_t delta, __m512i positions,
                                         int32_t n)
{
    const uint32_t lowest = uint32_t((int64_t(delta) < 0 ? x + uint64_t(n - 1) * delta : x) >> 32);
    const uint32_t block = lowest / frameWordBlock;
    const FrameWords& bitClear = words[(block + 1) & ~1u];
    const FrameWords& bitSet = words[block | 1u];
    // Each word goes to the upper half of its lane; the lower half is zero.
    constexpr __mmask16 upperHalves = 0xAAAA;
    const __m512i values = _mm512_maskz_permutex2var_epi32(upperHalves, _mm512_load_si512(bitClear.values),
                                                           positions, _mm512_load_si512(bitSet.values));
    const __m512i differences =
        _mm512_maskz_permutex2var_epi32(upperHalves, _mm512_load_si512(bitClear.differences), positions,
                                        _mm512_load_si512(bitSet.differences));
    return interpolateWords(_mm512_castsi512_pd(values), _mm512_castsi512_pd(differences), positions);
}

template <GroupReads Reads>
WIDE_AVX512 inline __m512d readGroup(const int16_t* data, const FrameWords* words, uint64_t x, uint64_t delta,
                                     __m512i positions, int32_t n)
{
    if (Reads == GroupReads::words)
        return readFromWords(words, x, delta, positions, n);
    return readOneByOne(data, x, delta, positions, n);
}

// The gains of a group of eight, as for four above.
struct SteadyEightGains {
    __m512d left;
    __m512d right;
};

struct RampEightGains {
    __m512d firstLeft;
    __m512d firstRight;
    __m512d stepLeft;
    __m512d stepRight;
    __m512d frames;  // the numbers of the group's frames
};

WIDE_AVX512 inline __m512d leftGains(const SteadyEightGains& gains) { return gains.left; }
WIDE_AVX512 inline __m512d rightGains(const SteadyEightGains& gains) { return gains.right; }
WIDE_AVX512 inline void nextGroup(SteadyEightGains&) {}

WIDE_AVX512 inline __m512d leftGains(const RampEightGains& gains)
{
    return _mm512_fmadd_pd(gains.frames, gains.stepLeft, gains.firstLeft);
}
WIDE_AVX512 inline __m512d rightGains(const RampEightGains& gains)
{
    return _mm512_fmadd_pd(gains.frames, gains.stepRight, gains.firstRight);
}
WIDE_AVX512 inline void nextGroup(RampEightGains& gains)
{
    gains.frames = _mm512_add_pd(gains.frames, _mm512_set1_pd(framesPerAvx512Group));
}

template <Landing How, GroupReads Reads, class Gains>
WIDE_AVX512 void mixEightGroups(const int16_t* data, const FrameWords* words, uint64_t x, uint64_t delta,
                                float* left, float* right, int32_t count, Gains gains)
{
    __m512i positions = firstEightPositions(x, delta);
    const __m512i groupDelta = _mm512_set1_epi64(int64_t(framesPerAvx512Group * delta));
    const int32_t whole = count - count % framesPerAvx512Group;
    for (int32_t i = 0; i < whole; i += framesPerAvx512Group) {
        const __m512d values = readGroup<Reads>(data, words, x, delta, positions, framesPerAvx512Group);
        landEight<How>(left + i, values, leftGains(gains));
        landEight<How>(right + i, values, rightGains(gains));
        x += framesPerAvx512Group * delta;
        positions = _mm512_add_epi64(positions, groupDelta);
        nextGroup(gains);
    }
    if (count > whole) {
        const __mmask8 frames = __mmask8((1u << (count - whole)) - 1);
        const __m512d values = readGroup<Reads>(data, words, x, delta, positions, count - whole);
        landEightMasked<How>(left + whole, frames, values, leftGains(gains));
        landEightMasked<How>(right + whole, frames, values, rightGains(gains));
    }
}

template <Landing How, class Gains>
WIDE_AVX512 void mixEightGroups(const int16_t* data, const FrameWords* words, uint64_t x, uint64_t delta,
                                float* left, float* right, int32_t count, Gains gains)
{
    if (count <= 0)
        return;
    if (words != nullptr && groupsFitWords(delta))
        mixEightGroups<How, GroupReads::words>(data, words, x, delta, left, right, count, gains);
    else
        mixEightGroups<How, GroupReads::oneByOne>(data, words, x, delta, left, right, count, gains);
}

WIDE_AVX512 int32_t mixSteadyAvx512(const int16_t* data, const FrameWords* words, uint64_t x, uint64_t delta,
                                    float* left, float* right, int32_t count, double gain0, double gain1)
{
    mixEightGroups<Landing::add>(data, words, x, delta, left, right, count,
                                 SteadyEightGains{_mm512_set1_pd(gain0), _mm512_set1_pd(gain1)});
    return count > 0 ? count : 0;
}

WIDE_AVX512 void storeSteadyAvx512(const int16_t* data, const FrameWords* words, uint64_t x, uint64_t delta,
                                   float* left, float* right, int32_t count, double gain0, double gain1)
{
    mixEightGroups<Landing::store>(data, words, x, delta, left, right, count,
                                   SteadyEightGains{_mm512_set1_pd(gain0), _mm512_set1_pd(gain1)});
}

WIDE_AVX512 void mixRampAvx512(const int16_t* data, const FrameWords* words, uint64_t x, uint64_t delta,
                               float* left, float* right, int32_t count, double gain0, double gain1, double step0,
                               double step1)
{
    const RampEightGains gains{_mm512_set1_pd(gain0), _mm512_set1_pd(gain1), _mm512_set1_pd(step0),
                               _mm512_set1_pd(step1), _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0)};
    mixEightGroups<Landing::add>(data, words, x, delta, left, right, count, gains);
}

// The same conversion sixteen frames at a time with AVX-512: after the
// same clamps, the conversion to integers itself rounds to nearest with
// ties to even, as the plain loop's addition and subtraction of
// 1.5 x 2^23 do; the clamped values' lower 16 bits then go into each
// frame's halves, as with AVX2.
WIDE_AVX512 __m512i convertSixteen(const float* source)
{
    __m512 value = _mm512_loadu_ps(source);
    value = _mm512_min_ps(value, _mm512_set1_ps(pcmMax));
    value = _mm512_max_ps(value, _mm512_set1_ps(pcmMin));
    return _mm512_cvt_roundps_epi32(value, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

WIDE_AVX512 void convertPcm16Avx512(int16_t* dest, const float* left, const float* right, int32_t frames)
{
    constexpr int32_t group = 16;
    constexpr __mmask32 upperHalves = 0xAAAAAAAA;
    int32_t i = 0;
    for (; i + group <= frames; i += group) {
        const __m512i both = _mm512_mask_blend_epi16(upperHalves, convertSixteen(left + i),
                                                     _mm512_slli_epi32(convertSixteen(right + i), 16));
        _mm512_storeu_si512(dest + 2 * i, both);
    }
    convertFrames(dest + 2 * i, left + i, right + i, frames - i);
}

// ---- Choosing -------------------------------------------------------------

const WideLoops avx512Loops{"AVX-512", true, mixSteadyAvx512, storeSteadyAvx512, mixRampAvx512,
                            convertPcm16Avx512};
const WideLoops avx2Loops{"AVX2", false, mixSteadyAvx2, storeSteadyAvx2, mixRampAvx2, convertPcm16Avx2};

struct Runnable {
    const WideLoops* sets[2];
    int count;
};

Runnable findRunnable()
{
    // Also called while static objects are set up, perhaps before the
    // runtime has read the processor's features itself.
    __builtin_cpu_init();
    Runnable runnable{{nullptr, nullptr}, 0};
    const bool avx2 = __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") != 0 &&
                        __builtin_cpu_supports("avx512dq") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
                        __builtin_cpu_supports("avx512bw") != 0;
    if (avx512)
        runnable.sets[runnable.count++] = &avx512Loops;
    if (avx2)
        runnable.sets[runnable.count++] = &avx2Loops;
    return runnable;
}

const Runnable& runnable()
{
    static const Runnable found = findRunnable();
    return found;
}

}  // namespace

const WideLoops* wideLoops()
{
    return runnable().count > 0 ? runnable().sets[0] : nullptr;
}

const WideLoops* const* runnableWideLoops(int& count)
{
    count = runnable().count;
    return runnable().sets;
}
