// The conversion of mixed floats to 16-bit PCM, shared by the plain build
// and the wide copies (compiled there for AVX2 and AVX-512).
#pragma once

#include <cstdint>

inline constexpr float pcmMax = 32767.0f;
inline constexpr float pcmMin = -32768.0f;
inline constexpr float pcmRoundingShift = 12582912.0f;  // 1.5 x 2^23

// Converts one float: clamped first, then rounded to the nearest integer
// with ties to even. Adding and taking away 1.5 x 2^23 leaves no fraction
// bits, so the addition rounds exactly as the default rounding mode does
// (the same result as lrintf, in a loop the compiler vectorises). Every step
// is exact per element (no multiply to fuse, nothing reassociated), so a
// vectorised copy gives the same samples.
inline int16_t convertSample(float value)
{
    value = value < pcmMax ? value : pcmMax;
    value = value > pcmMin ? value : pcmMin;
    const float rounded = (value + pcmRoundingShift) - pcmRoundingShift;
    return int16_t(int32_t(rounded));
}

// Converts `frames` frames held as separate left and right floats into
// interleaved samples: left[i] to dest[2i], right[i] to dest[2i + 1].
inline void convertFrames(int16_t* dest, const float* left, const float* right, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i) {
        dest[2 * i] = convertSample(left[i]);
        dest[2 * i + 1] = convertSample(right[i]);
    }
}
