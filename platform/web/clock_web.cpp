// Frame-clock sources in the page: microseconds of performance.now(), with
// the time the page spent hidden taken out (the demo pauses while hidden).
#include "platform/clock.h"

#include <emscripten.h>

namespace {
constexpr int64_t microsecondsPerSecond = 1000000;
}

// clang-format off
EM_JS(double, webDemoClockMilliseconds, (), { return VortabPage.demoClockMilliseconds(); });
// clang-format on

bool readCounterFrequency(int64_t* ticksPerSecond)
{
    *ticksPerSecond = microsecondsPerSecond;
    return true;
}

int64_t readCounter()
{
    return int64_t(webDemoClockMilliseconds() * 1000.0);
}

uint32_t readTickCount()
{
    return uint32_t(int64_t(webDemoClockMilliseconds()));
}
