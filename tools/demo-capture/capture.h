// Headless capture of the demo: runs the real set-up and timeline in an
// offscreen context on a fixed clock that advances 1/N s per frame, so every
// frame from the first one is drawn and the state that scenes carry from
// frame to frame is the same as in a real run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One captured frame: RGB, top row first.
struct CapturedFrame {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> rgb;
};

// Process-wide state of a capture run.
struct CaptureState {
    bool ready;
    int32_t framesPerSecond;
    int64_t nextFrame;  // index of the next frame to draw; frame k is at k / N s
    int32_t width;      // size the frames are drawn at
    int32_t height;
};
extern CaptureState capture;

inline constexpr int32_t defaultCaptureFramesPerSecond = 60;

// Opens the offscreen context, applies the demo's projection and runs the
// demo's graphics set-up. Returns false (with a line on stderr) on failure.
// A size other than the demo's 640 x 480 (4:3 like it) draws the scenes
// through a viewport of that size: the same view, with more pixels.
bool startCapture(int32_t framesPerSecond, int32_t width = 640, int32_t height = 480);

// Whether width x height is a size frames can be drawn at: 4:3, even, and
// within the renderer's limits.
bool isCaptureSize(int32_t width, int32_t height);

// Index of the frame drawn at the given time.
int64_t captureFrameIndex(double seconds);

// Draws every frame up to and including the one at the given time (none when
// that frame is already past) and reads it back into frame. Returns false
// when the time lies before the next frame.
bool captureAt(double seconds, CapturedFrame* frame);

// Draws the next frame without reading it back.
void drawNextCaptureFrame();

// Draws the next frame and reads it back as GL keeps it: BGRA, bottom row
// first, width x height x 4 bytes into bgra.
void drawNextCaptureFrameBgra(uint8_t* bgra);

// Closes the offscreen context.
void finishCapture();

// Writes an RGB frame as a PNG file. Returns false when it cannot.
bool writeFramePng(const std::string& path, const CapturedFrame& frame);

// Reads a PNG written by writeFramePng (any PNG, converted to RGB).
bool readFramePng(const std::string& path, CapturedFrame* frame);

// File name of the frame at the given time inside an output folder,
// e.g. "frame-0012.500.png".
std::string captureFileName(double seconds);
