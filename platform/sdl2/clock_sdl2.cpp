// Frame-clock sources over SDL's performance counter and tick count.
#include "platform/clock.h"

#include <SDL.h>

// Reports SDL's performance-counter frequency; false when it has none.
bool readCounterFrequency(int64_t* ticksPerSecond)
{
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    if (frequency == 0 || frequency > Uint64(INT64_MAX))
        return false;
    *ticksPerSecond = int64_t(frequency);
    return true;
}

// Reads SDL's performance counter.
int64_t readCounter()
{
    // The counter would have to run for centuries to leave the signed range.
    return int64_t(SDL_GetPerformanceCounter());
}

// Milliseconds since SDL started counting.
uint32_t readTickCount()
{
    return SDL_GetTicks();
}
