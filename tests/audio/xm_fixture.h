// A small XM song built in memory for the output tests: two channels, one
// looping instrument, notes on several rows, so that every block of a
// rendering differs from its neighbours.
#pragma once

#include <cstdint>
#include <vector>

// The bytes of the song. speed and bpm go into its header; without the
// answer, channel 1 stays silent throughout.
std::vector<uint8_t> buildTestXm(int speed = 6, int bpm = 125, bool answer = true);
