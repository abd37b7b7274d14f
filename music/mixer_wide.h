// The mixer's steady stretches four frames at a time on processors with
// AVX2 and FMA, chosen when the program runs.
#pragma once

#include <cstdint>

// True when the processor can run mixSteadyWide: AVX2 and FMA (asks the processor).
bool wideMixingAvailable();

// Adds `count` frames of one voice at fixed gains into out, four at a time,
// and returns count. Frame k reads at position x + k x delta (modulo 2^64,
// so a backward voice passes minus its stride), whose lowest bit is clear;
// its interpolated value, scaled by 2^31, goes times gain0 into the left
// float and times gain1 into the right one. Each frame takes the same
// operations in the same order as one frame of the plain loop, so the
// floats come out bit for bit the same.
int32_t mixSteadyWide(const int16_t* data, uint64_t x, uint64_t delta, float* out, int32_t count,
                      double gain0, double gain1);

// The same for frames whose gains change every frame: frame k takes
// gains[2k] for its left float and gains[2k + 1] for its right one. The
// array runs on to a whole number of four frames (the extra gains unused).
void mixRampWide(const int16_t* data, uint64_t x, uint64_t delta, float* out, int32_t count,
                 const double* gains);
