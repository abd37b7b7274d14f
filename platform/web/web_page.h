// The page around the canvas (vortab-page.js): what the backend's parts ask
// of it beyond the window primitives.
#pragma once

#include <cstdint>

// Times in seconds that the page's address asks to be drawn on the fixed
// clock (index.html?at=T, or several times separated by commas), sorted;
// none for a normal run. Fills at most capacity entries; returns the count.
int32_t fixedClockTimes(double* times, int32_t capacity);

// Hands the page a drawn frame (640 x 480 RGBA, bottom row first) of the
// fixed clock at the given time.
void storeFixedClockFrame(double seconds, const uint8_t* rgba, int32_t width, int32_t height);

// Tells the page that the fixed-clock frames are all drawn (its title
// becomes "done").
void finishFixedClock();

// Shows the still end card with its button to watch again.
void showEndCard();

// Tells the viewer plainly that the demo cannot run here and why.
void showFatalProblem(const char* text);
