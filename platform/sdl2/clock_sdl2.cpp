// Frame-clock sources over SDL's performance counter and tick count.
#include "platform/clock.h"

#include <SDL.h>

bool readCounterFrequency(int64_t* ticksPerSecond)
{
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    if (frequency == 0 || frequency > Uint64(INT64_MAX))
        return false;
    *ticksPerSecond = int64_t(frequency);
    return true;
}

int64_t readCounter()
{
    // The counter would have to run for centuries to leave the signed range.
    return int64_t(SDL_GetPerformanceCounter());
}

uint32_t readTickCount()
{
    return SDL_GetTicks();
}
