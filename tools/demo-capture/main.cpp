// demo-capture: renders the demo without a window and writes chosen frames
// as PNGs, or the whole demo with its music as one video file.
#include "tools/demo-capture/capture.h"
#include "tools/demo-capture/video_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const usage =
    "Usage: demo-capture [options]\n"
    "Renders the demo offscreen (no window or X server needed) on a fixed clock\n"
    "that advances 1/N s per frame from the first frame, drawing every frame,\n"
    "and writes the frames at the chosen times as PNG files, or the whole demo\n"
    "with its music as a video.\n"
    "\n"
    "  --at SECONDS          capture the frame at this time (repeatable)\n"
    "  --from A --to B --step S\n"
    "                        capture every S seconds from A to B inclusive\n"
    "  --video FILE          the demo from 0 s with its music into FILE: .mp4\n"
    "                        (H.264 + AAC) or .mkv (lossless FFV1 + FLAC); frame\n"
    "                        k is the frame at k/N s. Written as FILE.part and\n"
    "                        renamed when complete\n"
    "  --to T                with --video: end at T seconds (default 116, the end)\n"
    "  --fps N               frames per second of the fixed clock (default 60)\n"
    "  --size WxH            draw the scenes at W x H pixels, 4:3, e.g. 1280x960\n"
    "                        (default 640x480)\n"
    "  -o, --out PATH        a .png file when one time is captured, else a folder\n"
    "                        (default: the current folder); files in a folder are\n"
    "                        named frame-SSSS.mmm.png\n"
    "  -h, --help            show this help\n";

// A to of -1 means no end was given. With --video it later defaults to demoSeconds.
struct CommandLine {
    std::vector<double> times;
    double from = 0.0, to = -1.0, step = 0.0;
    bool hasRange = false;
    int32_t framesPerSecond = defaultCaptureFramesPerSecond;
    int32_t width = 640, height = 480;
    std::string out = ".";
    std::string video;  // the video file, when one is made
};

// Reads "WxH".
bool parseSize(const char* text, int32_t* width, int32_t* height)
{
    char* end = nullptr;
    // For "1280x960", w is 1280 with end at 'x', then h is 960 with end at the terminator. "x960"
    // and "1280x960px" both fail here.
    const long w = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X'))
        return false;
    const char* rest = end + 1;
    const long h = std::strtol(rest, &end, 10);
    // The 100000 bound keeps the int32 casts in range. The 4:3 and even checks come afterwards, in
    // isCaptureSize.
    if (end == rest || *end != '\0' || w <= 0 || h <= 0 || w > 100000 || h > 100000)
        return false;
    *width = int32_t(w);
    *height = int32_t(h);
    return true;
}

// Reads a whole option value as a finite number.
bool parseNumber(const char* text, double* value)
{
    char* end = nullptr;
    *value = std::strtod(text, &end);
    // The whole text must be consumed and the value finite, so "1.5s", "" and "inf" are all
    // refused.
    return end != text && *end == '\0' && std::isfinite(*value);
}

// Reads the options; returns 0 to go on, else the exit code (2 on error).
int parseCommandLine(int argc, char** argv, CommandLine* line)
{
    bool hasFrom = false, hasTo = false, hasStep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "-h" || option == "--help") {
            std::fputs(usage, stdout);
            // -1 means help was shown. main turns it into exit code 0.
            return -1;
        }
        // Every option except help takes a value, so an option that comes last is an error even
        // when it is unknown.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "demo-capture: %s needs a value (see --help)\n", option.c_str());
            return 2;
        }
        const char* value = argv[++i];
        double number = 0.0;
        if (option == "-o" || option == "--out") {
            line->out = value;
            continue;
        }
        if (option == "--video") {
            line->video = value;
            continue;
        }
        if (option == "--size") {
            if (!parseSize(value, &line->width, &line->height) || !isCaptureSize(line->width, line->height)) {
                std::fprintf(stderr, "demo-capture: --size wants an even 4:3 size up to 7680x5760, like 1280x960\n");
                return 2;
            }
            continue;
        }
        // The options left all want numbers. The value is parsed before the name is matched, so an
        // unknown option with a non-numeric value is reported as a bad number.
        if (!parseNumber(value, &number)) {
            std::fprintf(stderr, "demo-capture: %s wants a number, not \"%s\"\n", option.c_str(), value);
            return 2;
        }
        if (option == "--at") {
            line->times.push_back(number);
        } else if (option == "--from") {
            line->from = number, hasFrom = true;
        } else if (option == "--to") {
            line->to = number, hasTo = true;
        } else if (option == "--step") {
            line->step = number, hasStep = true;
        } else if (option == "--fps") {
            // Refuses fractions such as 29.97, so the clock always advances exactly 1/N s a frame.
            if (number < 1 || number > 10000 || number != std::floor(number)) {
                std::fprintf(stderr, "demo-capture: --fps wants a whole number from 1 to 10000\n");
                return 2;
            }
            line->framesPerSecond = int32_t(number);
        } else {
            std::fprintf(stderr, "demo-capture: unknown option %s (see --help)\n", option.c_str());
            return 2;
        }
    }
    if (!line->video.empty()) {
        // A video always starts at 0 s, so a start, a step or single times make no sense with it.
        if (hasFrom || hasStep || !line->times.empty()) {
            std::fprintf(stderr, "demo-capture: --video takes the whole demo; only --to, --fps and --size go with it\n");
            return 2;
        }
        if (!hasTo)
            line->to = demoSeconds;
        // The end must lie above 0 and at most demoSeconds.
        if (!(line->to > 0.0) || line->to > demoSeconds) {
            std::fprintf(stderr, "demo-capture: --to wants a time above 0 and up to %g seconds\n", demoSeconds);
            return 2;
        }
        return 0;
    }
    if (hasFrom || hasTo || hasStep) {
        if (!(hasFrom && hasTo && hasStep) || line->step <= 0.0 || line->to < line->from) {
            std::fprintf(stderr, "demo-capture: a range needs --from A --to B --step S with A <= B, S > 0\n");
            return 2;
        }
        // Times are A + i * S, not summed steps, so they do not drift.
        for (int64_t i = 0;; ++i) {
            // The 1e-9 step of slack keeps B in the list when A + i * S rounds a hair above it.
            // The loop ends because step was checked to be above 0.
            const double t = line->from + double(i) * line->step;
            if (t > line->to + line->step * 1e-9)
                break;
            line->times.push_back(t);
        }
    }
    // Times from --at and from a range add up in one list, so the two can be combined.
    if (line->times.empty()) {
        std::fprintf(stderr, "demo-capture: no time to capture (--at or --from/--to/--step; see --help)\n");
        return 2;
    }
    for (double t : line->times) {
        if (t < 0.0 || t > 3600.0) {
            std::fprintf(stderr, "demo-capture: time %g is outside 0 to 3600 seconds\n", t);
            return 2;
        }
    }
    // captureAt only moves forward and refuses a time before the next frame, so the times must be
    // captured in ascending order.
    std::sort(line->times.begin(), line->times.end());
    return 0;
}

// Whether the path names a .png file.
bool endsWithPng(const std::string& path)
{
    // The match is case-sensitive: ".PNG" counts as a folder.
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
}

}  // namespace

// Parses the options, renders every frame up to the last time, writes the chosen ones.
int main(int argc, char** argv)
{
    CommandLine line;
    const int parsed = parseCommandLine(argc, argv, &line);
    if (parsed != 0)
        return parsed < 0 ? 0 : parsed;
    if (!line.video.empty())
        return renderVideo(VideoRequest{line.video, line.framesPerSecond, line.width, line.height, line.to});

    // Only a single time with an output path ending in .png writes that file. Otherwise the output
    // is a folder, created together with any missing parents.
    const bool singleFile = line.times.size() == 1 && endsWithPng(line.out);
    if (!singleFile) {
        std::error_code error;
        std::filesystem::create_directories(line.out, error);
        if (error) {
            std::fprintf(stderr, "demo-capture: cannot create folder %s: %s\n", line.out.c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    if (!startCapture(line.framesPerSecond, line.width, line.height))
        return 1;
    int status = 0;
    int64_t lastFrame = -1;
    CapturedFrame frame;
    for (double t : line.times) {
        // Times that round to the frame already captured reuse it.
        const int64_t index = captureFrameIndex(t);
        if (index != lastFrame && !captureAt(t, &frame)) {
            std::fprintf(stderr, "demo-capture: cannot capture %g s\n", t);
            status = 1;
            break;
        }
        lastFrame = index;
        // The file is named by the requested time, not by the frame index, so two times that share
        // a frame still get two files.
        const std::string path = singleFile ? line.out : (std::filesystem::path(line.out) / captureFileName(t)).string();
        if (!writeFramePng(path, frame)) {
            std::fprintf(stderr, "demo-capture: cannot write %s\n", path.c_str());
            status = 1;
            break;
        }
        std::printf("%s\n", path.c_str());
    }
    // Reached on failure too, so the offscreen context is always closed.
    finishCapture();
    return status;
}
