// The terminal progress line.
#include "tools/demo-capture/progress.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr int barWidth = 30;
constexpr double redrawSeconds = 0.25;
// Estimates from the first seconds swing too much to be worth showing.
constexpr double firstEstimateSeconds = 2.0;
}  // namespace

ProgressBar startProgress(double totalSeconds, bool onTerminal)
{
    const auto now = std::chrono::steady_clock::now();
    return ProgressBar{now, now, totalSeconds, onTerminal, false};
}

std::string progressLine(double done, double total, double elapsed)
{
    // The fraction is clamped to 0..1, and a total of zero or less counts as a full bar. For
    // example, 12.5 of 116 s gives 0.108, and int(0.108 × 30) fills 3 of the 30 cells.
    const double fraction = total > 0.0 ? std::fmin(std::fmax(done / total, 0.0), 1.0) : 1.0;
    const int filled = int(fraction * barWidth);
    std::string line = "[";
    line.append(size_t(filled), '#');
    line.append(size_t(barWidth - filled), '.');
    char text[96];
    std::snprintf(text, sizeof text, "] %5.1f / %.1f s", done, total);
    line += text;
    if (done > 0.0 && elapsed >= firstEstimateSeconds) {
        // Assumes the rate so far holds. For example, 20 of 116 demo seconds after 10 wall seconds
        // gives 10 × 96 / 20 = 48, shown as "0:48 left".
        const long left = std::lround(elapsed * (total - done) / done);
        std::snprintf(text, sizeof text, ", %ld:%02ld left", left / 60, left % 60);
        line += text;
    }
    return line;
}

void showProgress(ProgressBar& bar, double done)
{
    if (!bar.onTerminal)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first call always draws because shown is still false. After that, redraws come at most
    // every 0.25 s.
    if (bar.shown && std::chrono::duration<double>(now - bar.lastShown).count() < redrawSeconds)
        return;
    bar.lastShown = now;
    bar.shown = true;
    // Padded so that a shorter line wipes out the end of the one before.
    std::fprintf(stderr, "\r%-70s", progressLine(done, bar.totalSeconds, progressElapsed(bar)).c_str());
    std::fflush(stderr);
}

void endProgress(ProgressBar& bar, double done)
{
    // Ends with a newline so later output starts on a fresh line. When nothing was drawn,
    // including when not on a terminal, nothing is printed.
    if (bar.shown)
        std::fprintf(stderr, "\r%-70s\n", progressLine(done, bar.totalSeconds, progressElapsed(bar)).c_str());
    bar.shown = false;
}

double progressElapsed(const ProgressBar& bar)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - bar.start).count();
}
