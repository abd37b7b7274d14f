// The demo's script: the frame clock, and the timeline that maps the elapsed
// seconds to the scene of the moment (or the grey fade, or the end).
#pragma once

#include <cstdint>

// Frame clock state: the time source is chosen on the first reading and kept
// for the whole run.
struct ClockState {
    bool clockReady;         // a source has been chosen
    bool useCounter;         // the high-resolution counter, else the tick count
    int64_t ticksPerSecond;  // the counter's frequency, or 1000 for the tick count
};
extern ClockState frameClock;

// Timeline state. The previous reading is kept in double precision: the
// clock counts from system start, and a single-precision copy of a reading
// taken days after boot is too coarse for frame deltas (1/128 s near 10^6 s).
struct TimelineState {
    bool started;            // the first frame has taken its reading
    double previousReading;  // clock reading of the previous frame, seconds
    float elapsedSeconds;    // seconds since the first frame, summed from deltas
};
extern TimelineState timeline;

// What the timeline does in a frame.
enum class TimelineAction {
    openingScene,      // arguments: offset
    pillarHallScene,   // arguments: camX, camY, camZ
    greyFade,          // argument: the grey of the clear colour
    titleScene,        // argument: seconds
    checkerZoomScene,  // argument: phase
    creditsScene,      // argument: seconds
    endDemo,           // no argument: the demo is over
};

// One row of the timeline applied to an elapsed time.
struct TimelineStep {
    TimelineAction action;
    float arguments[3];
};

// Current time in seconds from the high-resolution counter, or from the
// millisecond tick count on machines without one.
double readClock();

// The row of the script for the elapsed time t, with its arguments.
TimelineStep selectTimelineStep(float t);

// Advances the elapsed time to a clock reading, clears the frame and draws
// what the script selects. The first call only starts the clock at the
// reading. Returns true when the demo is over: the elapsed time has reached
// the end of the script, and the frame is cleared with nothing drawn on it.
// Needs the GL context current with the modelview matrix mode.
bool drawFrameAt(double reading);

// Draws one frame of the demo at the current clock reading (drawFrameAt over
// readClock; the first frame reads the clock twice). Returns true when the
// demo is over, as drawFrameAt.
bool drawFrame();
