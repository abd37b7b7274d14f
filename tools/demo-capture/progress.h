// The progress line of a long render on a terminal: a bar, the demo time
// reached and an estimate of the time left.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

struct ProgressBar {
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastShown;
    double totalSeconds;  // demo seconds of the whole render
    bool onTerminal;      // draw at all
    bool shown;           // a line is on the screen
};

ProgressBar startProgress(double totalSeconds, bool onTerminal);

// The line for reaching done of total demo seconds after elapsed wall
// seconds, e.g. "[#####...] 12.5 / 116.0 s, 1:32 left".
std::string progressLine(double done, double total, double elapsed);

// Redraws the line, at most a few times a second.
void showProgress(ProgressBar& bar, double done);

// Draws the line a last time at done and ends it (when one was drawn).
void endProgress(ProgressBar& bar, double done);

// Wall seconds since the start.
double progressElapsed(const ProgressBar& bar);
