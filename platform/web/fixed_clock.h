// The page's fixed-clock mode (index.html?at=T): every frame from the first
// one to the frame at T is run on a clock that advances 1/60 s per frame,
// exactly as demo-capture does, with no question and no sound; the frame at
// T is shown and held.
#pragma once

#include <cstdint>

inline constexpr int32_t maxFixedClockTimes = 64;
inline constexpr int32_t fixedClockFramesPerSecond = 60;

// Runs the demo's graphics on the fixed clock up to the last of the times
// (sorted, in seconds), handing the page the frame at each. Returns the
// process exit code: 0, or 1 when no WebGL context could be had.
int32_t runFixedClock(const double* times, int32_t count);

// A stretch of the demo for speed measurements (index.html?run=A,B): its
// bounds in seconds, when the page's address asks for one.
bool fixedClockStretch(double* from, double* to);

// Runs the frames before A unseen, then draws every frame from A to B on
// the fixed clock, one per animation frame as a normal run presents them;
// the page counts them as it does a normal run's.
int32_t runFixedClockStretch(double from, double to);
