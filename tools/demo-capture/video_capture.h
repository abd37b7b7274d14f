// The whole demo, or its start, as one video file with its music: frames
// drawn on the fixed clock on this thread, encoded with the sound on a
// second thread while the next frames are drawn.
#pragma once

#include <cstdint>
#include <string>

// The demo's length: it ends at 116 s.
inline constexpr double demoSeconds = 116.0;

struct VideoRequest {
    std::string path;  // FILE.mp4 or FILE.mkv; written as FILE.part first
    int32_t framesPerSecond;
    int32_t width, height;
    double endSeconds;  // frames at k / N below this; the sound is cut here
};

// Frames in the video: those at k / N for k / N < endSeconds.
int64_t videoFrameCount(const VideoRequest& request);

// Audio frames (stereo pairs) in the video: endSeconds x 44,100, rounded.
int64_t videoSampleCount(const VideoRequest& request);

// Renders the video. Returns the exit status: 0 when FILE is complete, 1
// after a failure (one line on stderr naming FILE and why), 130 when
// interrupted; in both failure cases neither FILE nor FILE.part is left.
int renderVideo(const VideoRequest& request);
