// The wide loops for x86 with AVX2 and FMA: four frames' interpolated values
// in one register of doubles, two frames' float pairs widened, added to and
// narrowed per register; the PCM conversion eight floats at a time. Built
// only for x86 with VORTAB_SIMD on; its functions are compiled for AVX2 and
// FMA one by one, and run only where the processor reports both.
#include "music/mixer_wide.h"

#include "music/pcm_convert.h"

#include <immintrin.h>
#include <cstring>

namespace {

constexpr int framesPerGroup = 4;
// 2^31: the interpolation weight's unit, as in the plain loop.
constexpr double interpolationOne = 2147483648.0;
// A whole number below 2^52 becomes a double by writing it under the
// exponent of 2^52 and subtracting 2^52.
constexpr int64_t twoTo52Bits = int64_t(0x4330000000000000);
constexpr double twoTo52 = 4503599627370496.0;

// Frames i and i + 1 in one 32-bit read (low half first) for the frame at
// position x: every frame of a steady stretch has both inside the data.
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
__attribute__((target("avx2,fma"))) inline __m256d interpolateFour(__m128i pairs, __m256i positions)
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

// Frame pair (left, right) + value x gain, per float, as two frames' floats
// widened to double and narrowed back.
__attribute__((target("avx2,fma"))) inline __m128 addTwoFrames(__m128 frames, __m256d values, __m256d gains)
{
    return _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(frames), _mm256_mul_pd(values, gains)));
}

// Mixes the one to three frames left after the groups of four: the missing
// lanes repeat the first frame's read, and masks keep the floats past the
// run untouched. gains0 and gains1 are the gains of the two frame pairs.
__attribute__((target("avx2,fma"))) inline void mixTailFrames(const int16_t* data, uint64_t x, uint64_t delta,
                                                               __m256i positions, float* cursor, int32_t rest,
                                                               __m256d gains0, __m256d gains1)
{
    const int pair0 = readPair(data, x);
    const int pair1 = rest > 1 ? readPair(data, x + delta) : pair0;
    const int pair2 = rest > 2 ? readPair(data, x + 2 * delta) : pair0;
    const __m256d values = interpolateFour(_mm_set_epi32(pair0, pair2, pair1, pair0), positions);
    const __m128i lane = _mm_set_epi32(3, 2, 1, 0);
    const __m128i firstMask = _mm_cmpgt_epi32(_mm_set1_epi32(2 * rest), lane);
    const __m128i lastMask = _mm_cmpgt_epi32(_mm_set1_epi32(2 * rest - 4), lane);
    _mm_maskstore_ps(cursor, firstMask,
                     addTwoFrames(_mm_maskload_ps(cursor, firstMask), _mm256_permute4x64_pd(values, 0x50), gains0));
    _mm_maskstore_ps(cursor + 4, lastMask,
                     addTwoFrames(_mm_maskload_ps(cursor + 4, lastMask), _mm256_permute4x64_pd(values, 0xFA),
                                  gains1));
}

__attribute__((target("avx2,fma"))) int32_t mixSteadyWide(const int16_t* data, uint64_t x, uint64_t delta,
                                                       float* out, int32_t count, double gain0,
                                                       double gain1)
{
    if (count <= 0)
        return 0;
    // The positions of four frames in a row, one per 64-bit lane.
    __m256i positions = _mm256_set_epi64x(int64_t(x + 3 * delta), int64_t(x + 2 * delta),
                                          int64_t(x + delta), int64_t(x));
    const __m256i groupDelta = _mm256_set1_epi64x(int64_t(framesPerGroup * delta));
    const __m256d gains = _mm256_set_pd(gain1, gain0, gain1, gain0);
    const int32_t whole = count - count % framesPerGroup;
    float* cursor = out;
    for (int32_t i = 0; i < whole; i += framesPerGroup) {
        const __m128i pairs = _mm_set_epi32(readPair(data, x + 3 * delta), readPair(data, x + 2 * delta),
                                            readPair(data, x + delta), readPair(data, x));
        const __m256d values = interpolateFour(pairs, positions);
        _mm_storeu_ps(cursor, addTwoFrames(_mm_loadu_ps(cursor), _mm256_permute4x64_pd(values, 0x50), gains));
        _mm_storeu_ps(cursor + 4,
                      addTwoFrames(_mm_loadu_ps(cursor + 4), _mm256_permute4x64_pd(values, 0xFA), gains));
        x += framesPerGroup * delta;
        positions = _mm256_add_epi64(positions, groupDelta);
        cursor += 2 * framesPerGroup;
    }
    const int32_t rest = count - whole;
    if (rest > 0)
        mixTailFrames(data, x, delta, positions, cursor, rest, gains, gains);
    return count;
}

__attribute__((target("avx2,fma"))) void mixRampWide(const int16_t* data, uint64_t x, uint64_t delta, float* out,
                                                     int32_t count, const double* gains)
{
    if (count <= 0)
        return;
    __m256i positions = _mm256_set_epi64x(int64_t(x + 3 * delta), int64_t(x + 2 * delta),
                                          int64_t(x + delta), int64_t(x));
    const __m256i groupDelta = _mm256_set1_epi64x(int64_t(framesPerGroup * delta));
    const int32_t whole = count - count % framesPerGroup;
    float* cursor = out;
    const double* frameGains = gains;
    for (int32_t i = 0; i < whole; i += framesPerGroup) {
        const __m128i pairs = _mm_set_epi32(readPair(data, x + 3 * delta), readPair(data, x + 2 * delta),
                                            readPair(data, x + delta), readPair(data, x));
        const __m256d values = interpolateFour(pairs, positions);
        _mm_storeu_ps(cursor, addTwoFrames(_mm_loadu_ps(cursor), _mm256_permute4x64_pd(values, 0x50),
                                           _mm256_loadu_pd(frameGains)));
        _mm_storeu_ps(cursor + 4, addTwoFrames(_mm_loadu_ps(cursor + 4), _mm256_permute4x64_pd(values, 0xFA),
                                               _mm256_loadu_pd(frameGains + 4)));
        x += framesPerGroup * delta;
        positions = _mm256_add_epi64(positions, groupDelta);
        cursor += 2 * framesPerGroup;
        frameGains += 2 * framesPerGroup;
    }
    const int32_t rest = count - whole;
    if (rest > 0)
        mixTailFrames(data, x, delta, positions, cursor, rest, _mm256_loadu_pd(frameGains),
                      _mm256_loadu_pd(frameGains + 4));
}

// The plain conversion loop, inlined here and vectorised for AVX2.
__attribute__((target("avx2"), flatten)) void convertPcm16Wide(int16_t* dest, const float* source, int32_t count)
{
    convertSamples(dest, source, count);
}

}  // namespace

const WideLoops* wideLoops()
{
    static const WideLoops avx2Loops{mixSteadyWide, mixRampWide, convertPcm16Wide};
    // Also called while static objects are set up, perhaps before the
    // runtime has read the processor's features itself.
    __builtin_cpu_init();
    const bool available = __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
    return available ? &avx2Loops : nullptr;
}
