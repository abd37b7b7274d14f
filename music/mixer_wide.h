// Wide copies of the engine's innermost loops: the mixer's steady and ramp
// stretches and the conversion to 16-bit PCM. The plain loops in mixer.cpp
// and output.cpp are the definition; a wide loop gives the same floats and
// samples bit for bit. Which set runs is chosen in one place: the build
// (VORTAB_SIMD, on x86 only) and, within it, the processor (wideLoops).
#pragma once

#include <cstdint>

struct FrameWords;

// How a run's frames land in the float buffers, in the plain loops and the
// wide ones alike: added to the floats there, or stored over them, as added
// to zeros (only a zero's sign can differ, which converts to the same sample).
enum class Landing { add, store };

struct WideLoops {
    const char* name;  // the instruction set, for tests and reports
    // Whether the loops read the data's frame words (see module.h) when
    // they are given; without them they read the data itself.
    bool readsFrameWords;
    // Adds `count` frames of one voice at fixed gains into left[0..count)
    // and right[0..count) and returns count. Frame k reads at position
    // x + k x delta (modulo 2^64, so a backward voice passes minus its
    // stride), whose lowest bit is clear; its interpolated value, scaled by
    // 2^31, goes times gain0 into left[k] and times gain1 into right[k]. The data and its words
    // (null: none) may be read up to windowSpareSamples frames past the
    // last frame a run uses (see module.h).
    int32_t (*mixSteady)(const int16_t* data, const FrameWords* words, uint64_t x, uint64_t delta, float* left,
                         float* right, int32_t count, double gain0, double gain1);
    // The same stored over the floats there instead of added to them:
    // left[k] and right[k] become what adding to zeros would give (up to
    // a zero's sign, which no sample shows).
    void (*storeSteady)(const int16_t* data, const FrameWords* words, uint64_t x, uint64_t delta, float* left,
                        float* right, int32_t count, double gain0, double gain1);
    // The same for frames whose gains change by a step every frame: frame k
    // takes gain0 + k x step0 for left[k] and gain1 + k x step1 for
    // right[k], each rounded once (exact when the caller's gains and
    // steps are multiples of one small power of two, as a ramp's are).
    void (*mixRamp)(const int16_t* data, const FrameWords* words, uint64_t x, uint64_t delta, float* left,
                    float* right, int32_t count, double gain0, double gain1, double step0, double step1);
    // Clamps, rounds (ties to even) and stores `frames` frames' floats as
    // 16-bit samples, interleaved: left[i] and right[i] go to dest[2i] and
    // dest[2i + 1].
    void (*convertPcm16)(int16_t* dest, const float* left, const float* right, int32_t frames);
};

// The wide loops this build and processor can run, the fastest set, or
// null: the plain loops run then. Asked once by each user, at start-up.
const WideLoops* wideLoops();

// Every set of wide loops this build and processor can run, fastest first
// (for tests, which check each against the plain loops); count receives
// how many.
const WideLoops* const* runnableWideLoops(int& count);
