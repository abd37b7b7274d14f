// Drives one mixer voice through a sequence of operations read from bytes:
// a sample of any length and loop, then notes, pitch and gain changes,
// rewinds and calls of any frame count, as the player would make them.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs the sequence; returns false when the mixer broke one of its
// promises (an output value beyond what the voice's gains allow, or a
// playing voice left outside its sample's data). Reads and writes outside
// the sample or the buffer are left to the sanitizers to catch.
bool runMixerSequence(const uint8_t* data, size_t size);
