// The timeline: elapsed seconds from frame deltas, and the script of scenes.
#include "demo/timeline.h"

#include "demo/scenes.h"
#include "platform/gl.h"

TimelineState timeline{false, 0.0, 0.0f};

namespace {

// Factors of the script, single-precision constants as the script has always
// used them (0.6 is 0.6000000238418579 as a float).
constexpr float openingRushFactor = 0.6f;
constexpr float fadeStepPerSecond = 0.1f;
constexpr float fadeStartGrey = 0.7f;
constexpr double flightSpeed = 6.0;  // units per second down the aisle

// Bounds of the script's spans in seconds; each lower bound is inclusive.
constexpr float rushStart = 6.0f;
constexpr float hallStart = 10.0f;
constexpr float hallPauseStart = 29.0f;
constexpr float hallFlightStart = 32.0f;
constexpr float fadeStart = 39.0f;
constexpr float titleStart = 41.0f;
constexpr float checkerStart = 70.0f;
constexpr float creditsStart = 102.0f;
constexpr float demoEnd = 116.0f;

}  // namespace

// Picks the first span of the script that holds t, with its arguments.
TimelineStep selectTimelineStep(float t)
{
    const double td = t;
    if (t < rushStart)
        return {TimelineAction::openingScene, {0.0f, 0.0f, 0.0f}};
    if (t < hallStart)
        return {TimelineAction::openingScene, {float((6.0 - td) * double(openingRushFactor)), 0.0f, 0.0f}};
    if (t < hallPauseStart)
        return {TimelineAction::pillarHallScene, {t, 0.0f, 0.0f}};
    if (t < hallFlightStart)
        return {TimelineAction::pillarHallScene, {hallPauseStart, 0.0f, 0.0f}};
    if (t < fadeStart)
        return {TimelineAction::pillarHallScene, {hallPauseStart, 0.0f, float((td - 32.0) * flightSpeed)}};
    if (t < titleStart) {
        const double grey = (td - 39.0) * double(fadeStepPerSecond) + double(fadeStartGrey);
        return {TimelineAction::greyFade, {float(grey), 0.0f, 0.0f}};
    }
    if (t < checkerStart)
        return {TimelineAction::titleScene, {t, 0.0f, 0.0f}};
    if (t < creditsStart)
        return {TimelineAction::checkerZoomScene, {float(70.0 - td), 0.0f, 0.0f}};
    if (t < demoEnd)
        return {TimelineAction::creditsScene, {t, 0.0f, 0.0f}};
    // Every time from the end on ends the demo, also one that a long pause
    // carried past the end span in a single step: the demo must not go on
    // drawing nothing.
    return {TimelineAction::endDemo, {0.0f, 0.0f, 0.0f}};
}

// Steps the elapsed time to the reading, clears, and runs the selected span;
// true when the span is the end of the demo.
bool drawFrameAt(double reading)
{
    if (!timeline.started) {
        timeline.previousReading = reading;
        timeline.started = true;
    }
    const float delta = float(reading - timeline.previousReading);
    timeline.previousReading = reading;
    timeline.elapsedSeconds += delta;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    const TimelineStep step = selectTimelineStep(timeline.elapsedSeconds);
    const float* a = step.arguments;
    switch (step.action) {
    case TimelineAction::openingScene:
        drawOpeningScene(a[0]);
        break;
    case TimelineAction::pillarHallScene:
        drawPillarHallScene(a[0], a[1], a[2]);
        break;
    case TimelineAction::greyFade:
        // Takes effect at the next frame's clear.
        glClearColor(a[0], a[0], a[0], 1.0f);
        break;
    case TimelineAction::titleScene:
        drawTitleScene(a[0]);
        break;
    case TimelineAction::checkerZoomScene:
        drawCheckerZoomScene(a[0]);
        break;
    case TimelineAction::creditsScene:
        drawCreditsScene(a[0]);
        break;
    case TimelineAction::endDemo:
        return true;
    }
    return false;
}

// Draws the frame of the current clock reading.
bool drawFrame()
{
    if (!timeline.started) {
        timeline.previousReading = readClock();
        timeline.started = true;
    }
    return drawFrameAt(readClock());
}
