// A video file with the demo's picture and its music, written through
// FFmpeg's libraries: one muxer, one video and one audio encoder.
//   .mp4: H.264 (yuv420p) and AAC, for browsers and video sites.
//   .mkv: FFV1 (RGB, bgr0) and FLAC, lossless, for archiving and checking.
#pragma once

#include <cstdint>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;

enum class VideoKind { none, mp4, mkv };

// The kind of file a name's extension asks for; none for any other.
VideoKind videoKindOfName(const char* path);

// Sample rate and channels of the sound track: the music's own.
inline constexpr int32_t videoAudioRate = 44100;
inline constexpr int32_t videoAudioChannels = 2;

// H.264 settings of the .mp4 (why these: README, "Making the video").
inline constexpr const char* h264Preset = "veryfast";
inline constexpr const char* h264Tune = "animation";
inline constexpr int32_t h264Crf = 18;
inline constexpr int64_t aacBitRate = 192000;

// One open file and its encoders. Frames and buffers are made once at open.
struct VideoFile {
    VideoKind kind = VideoKind::none;
    int32_t width = 0, height = 0, framesPerSecond = 0;
    AVFormatContext* format = nullptr;
    AVCodecContext* videoCodec = nullptr;
    AVCodecContext* audioCodec = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;      // the encoder's input picture
    AVFrame* sound = nullptr;        // one audio frame being filled
    AVPacket* packet = nullptr;
    SwsContext* converter = nullptr; // BGRA to yuv420p (mp4 only)
    int32_t soundFill = 0;           // samples in sound so far
    int64_t samplesWritten = 0;      // audio samples handed to the encoder
    int64_t framesWritten = 0;
    bool headerWritten = false;
    char reason[160] = {};           // why the last call failed
};

// Creates path (any name; the kind says what goes in it) with both streams
// and writes the header. False with reason set when it cannot.
bool openVideoFile(VideoFile& file, const char* path, VideoKind kind, int32_t width, int32_t height,
                   int32_t framesPerSecond);

// Encodes the next picture, given as GL reads it back: BGRA rows of
// width x 4 bytes, bottom row first.
bool writeVideoFrame(VideoFile& file, const uint8_t* bgraBottomUp);

// Encodes interleaved 16-bit stereo samples (count is in stereo frames).
bool writeAudioSamples(VideoFile& file, const int16_t* samples, int32_t count);

// Flushes both encoders, writes the trailer and closes the file. False with
// reason set when any of it fails (the file is closed either way).
bool finishVideoFile(VideoFile& file);

// Frees everything; closes the file without finishing it when still open.
void releaseVideoFile(VideoFile& file);
