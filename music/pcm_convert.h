// The conversion of mixed floats to 16-bit PCM, shared by the plain build
// and the wide copy (compiled there for AVX2).
#pragma once

#include <cstdint>

inline constexpr float pcmMax = 32767.0f;
inline constexpr float pcmMin = -32768.0f;
inline constexpr float pcmRoundingShift = 12582912.0f;  // 1.5 x 2^23

// Converts count floats: clamped first, then rounded to the nearest integer
// with ties to even. Adding and taking away 1.5 x 2^23 leaves no fraction
// bits, so the addition rounds exactly as the default rounding mode does
// (the same result as lrintf, in a loop the compiler vectorises). Every step
// is exact per element (no multiply to fuse, nothing reassociated), so a
// vectorised copy gives the same samples.
inline void convertSamples(int16_t* dest, const float* source, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        float value = source[i];
        value = value < pcmMax ? value : pcmMax;
        value = value > pcmMin ? value : pcmMin;
        const float rounded = (value + pcmRoundingShift) - pcmRoundingShift;
        dest[i] = int16_t(int32_t(rounded));
    }
}
