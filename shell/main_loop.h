// The demo's entry, main loop and window procedure.
#pragma once

#include "platform/window.h"

#include <cstdint>

// Caption of the start-up question and title of the window.
inline constexpr const char* demoTitle = "(T)ulvO";

// Handles one window message: size, activation, close, keys and the screen
// saver; everything else goes to the platform's default handling.
intptr_t demoWindowProc(const WindowMessage& message);

// Runs the loop until demoDone: one message per pass, a frame in each pass
// that finds the queue empty while the window is not minimised; the loop
// ends after the frame with which drawFrame reports the demo over. Returns the
// exit code: the quit message's when a quit ended the loop, otherwise 0.
int32_t runMainLoop();
