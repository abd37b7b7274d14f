// The platform clock functions over FakeClock.
#include "tests/demo/fake_clock.h"

#include "platform/clock.h"

// Holds one shared FakeClock and answers the platform clock reads from it, each read bumping its
// own call count before returning the current fields.
FakeClock fakeClock{};

bool readCounterFrequency(int64_t* ticksPerSecond)
{
    ++fakeClock.frequencyQueries;
    // Without a counter the output stays unwritten, but the query is still counted.
    if (!fakeClock.hasCounter)
        return false;
    *ticksPerSecond = fakeClock.frequency;
    return true;
}

int64_t readCounter()
{
    ++fakeClock.counterReads;
    return fakeClock.counter;
}

uint32_t readTickCount()
{
    ++fakeClock.tickCountReads;
    return fakeClock.tickCount;
}
