// Time sources for the demo's frame clock.
//
// Contract for a backend: a high-resolution counter with its frequency, and a
// millisecond tick count as the fallback for machines without the counter.
// Windows maps these onto QueryPerformanceFrequency/QueryPerformanceCounter
// and GetTickCount; the SDL2 backend onto SDL_GetPerformanceFrequency/Counter
// and SDL_GetTicks. Readings only have meaning as differences; their origin
// is the platform's.
#pragma once

#include <cstdint>

// Reports the counter's ticks per second. Returns false when the machine has
// no high-resolution counter (the caller then uses the tick count).
bool readCounterFrequency(int64_t* ticksPerSecond);

// The high-resolution counter's current value.
int64_t readCounter();

// Milliseconds from the platform's origin, 32 bits, wrapping after ~49.7 days.
uint32_t readTickCount();
