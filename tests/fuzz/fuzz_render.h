// Loads XM bytes through the real stream layer and loader, and renders them
// through the output's block mixing, as the fuzzer and its regression tests do.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t fuzzRenderRate = 44100;

// Loads `size` bytes at `data` as a song and, when the loader accepts it,
// mixes `blocks` output blocks (100 blocks fill the two-second ring) with
// their player ticks and 16-bit conversion. Returns true when the song loaded.
bool renderXmBytes(const uint8_t* data, size_t size, int32_t blocks);

// The number of blocks in the output ring: about two seconds at 44,100 Hz.
int32_t ringBlockCount();
