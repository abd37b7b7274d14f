// Shared pieces of the output tests: songs loaded from the test XM, and a
// reference rendering made without any device.
#pragma once

#include "music/module.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Loads the song from its bytes; fails the test when it is rejected.
Module* loadTestSong(const std::vector<uint8_t>& xm);

// Renders the first frames of a song exactly as the output fills its ring,
// block after block from the start, without a device or a thread. Leaves
// the output's buffers released; the caller opens the output afterwards.
std::vector<int16_t> renderReference(const std::vector<uint8_t>& xm, int32_t rate, int64_t frames);

// Reads a file of raw 16-bit samples.
std::vector<int16_t> readRawSamples(const char* path);

// Index of the first non-zero sample, or the size when all are zero.
size_t firstNonZero(const std::vector<int16_t>& samples);
