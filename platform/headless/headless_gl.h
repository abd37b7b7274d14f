// An offscreen OpenGL context for programs that render without a window or
// an X server (the capture tool, tests and benchmarks): EGL on Mesa's
// surfaceless platform, a pbuffer with 8-bit RGBA and a 16-bit depth buffer,
// like the demo window's pixel format.
#pragma once

#include <cstdint>

// Creates the context with a width x height pbuffer and makes it current on
// the calling thread. Returns false (after writing one line to stderr) when
// it cannot.
bool openHeadlessContext(int32_t width, int32_t height);

// Releases the context; harmless when none is open.
void closeHeadlessContext();
