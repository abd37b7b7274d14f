// The frame clock: seconds from the platform's high-resolution counter, or
// from its millisecond tick count when there is no counter.
#include "demo/timeline.h"

#include "platform/clock.h"

ClockState frameClock{false, false, 0};

namespace {
constexpr int64_t tickCountsPerSecond = 1000;
}

// Reads the frame clock in seconds, choosing its source on the first call.
double readClock()
{
    if (!frameClock.clockReady) {
        int64_t frequency = 0;
        frameClock.useCounter = readCounterFrequency(&frequency) && frequency > 0;
        frameClock.ticksPerSecond = frameClock.useCounter ? frequency : tickCountsPerSecond;
        frameClock.clockReady = true;
    }
    const int64_t count = frameClock.useCounter ? readCounter() : int64_t(readTickCount());
    return double(count) / double(frameClock.ticksPerSecond);
}
