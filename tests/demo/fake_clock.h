// A controllable stand-in for the platform's time sources.
#pragma once

#include <cstdint>

struct FakeClock {
    bool hasCounter;
    int64_t frequency;
    int64_t counter;
    uint32_t tickCount;
    int frequencyQueries;
    int counterReads;
    int tickCountReads;
};
extern FakeClock fakeClock;
