// The page's program entry: a normal run asks the question and plays the
// demo through the shell; index.html?at=T draws the fixed-clock frames
// instead. Either way the page stays alive afterwards (the end card, or the
// held frame).
#include "platform/entry.h"

#include "platform/web/fixed_clock.h"
#include "platform/web/web_page.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, webFixedClockTimes, (double* times, int capacity), {
    var list = VortabPage.fixedClockTimes();
    for (var i = 0; i < list.length && i < capacity; i++) HEAPF64[(times >> 3) + i] = list[i];
    return Math.min(list.length, capacity);
});
EM_JS(int, webHasWebGL, (), { return VortabPage.hasWebGL() ? 1 : 0; });
EM_JS(void, webShowEndCard, (), { VortabPage.showEndCard(); });
EM_JS(void, webShowFatalProblem, (const char* text), { VortabPage.showFatalProblem(UTF8ToString(text)); });
// clang-format on

int32_t fixedClockTimes(double* times, int32_t capacity)
{
    return webFixedClockTimes(times, capacity);
}

void showEndCard()
{
    webShowEndCard();
}

void showFatalProblem(const char* text)
{
    webShowFatalProblem(text);
}

int main()
{
    double times[maxFixedClockTimes];
    const int32_t count = fixedClockTimes(times, maxFixedClockTimes);
    if (count > 0)
        return runFixedClock(times, count);
    double from = 0.0, to = 0.0;
    if (fixedClockStretch(&from, &to))
        return runFixedClockStretch(from, to);
    // Said before the question: without WebGL there is nothing to show.
    if (!webHasWebGL()) {
        showFatalProblem("This demo needs WebGL, and this browser gives it none.");
        return 1;
    }
    const int32_t exitCode = runDemo();
    showEndCard();
    return int(exitCode);
}
