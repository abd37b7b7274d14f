// Frame clock sources: the performance counter, and the tick count.
#include "platform/clock.h"

#include "platform/win32/win32.h"

bool readCounterFrequency(int64_t* ticksPerSecond)
{
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency))
        return false;
    *ticksPerSecond = frequency.QuadPart;
    return true;
}

int64_t readCounter()
{
    // Its result is not examined: where the frequency was given, it works.
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

uint32_t readTickCount()
{
    return GetTickCount();
}
