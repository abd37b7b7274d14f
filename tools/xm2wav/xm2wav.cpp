// xm2wav IN.xm OUT.wav [--seconds S]: renders a song to a WAV file block by
// block, exactly as the demo mixes its ring.
#include "music/file_source.h"
#include "music/loader.h"
#include "music/output.h"
#include "tools/xm2wav/wav_writer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t renderRate = 44100;
constexpr double defaultSeconds = 120.0;
constexpr double maxSeconds = 24.0 * 3600.0;
constexpr int progressWidth = 40;

const char usage[] =
    "usage: xm2wav IN.xm OUT.wav [--seconds S]\n"
    "\n"
    "Renders the XM song IN.xm to OUT.wav (16-bit stereo, 44,100 Hz) with the\n"
    "demo's own loader, player and mixer. The song loops at its restart\n"
    "position, so S seconds are rendered (default 120).\n"
    "\n"
    "A file that cannot be loaded gives one line naming the reason and exit\n"
    "status 1; no output file is left behind.\n";

struct Options {
    const char* input = nullptr;
    const char* output = nullptr;
    double seconds = defaultSeconds;
};

// Parses the command line; returns 0 to go on, -1 after --help, else the exit status.
int parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(usage, stdout);
            return -1;
        }
        if (std::strcmp(arg, "--seconds") == 0) {
            char* end = nullptr;
            options.seconds = i + 1 < argc ? std::strtod(argv[++i], &end) : -1.0;
            if (end == nullptr || *end != '\0' || !(options.seconds > 0.0) || options.seconds > maxSeconds) {
                std::fprintf(stderr, "xm2wav: --seconds needs a number of seconds above 0\n");
                return 2;
            }
        } else if (options.input == nullptr) {
            options.input = arg;
        } else if (options.output == nullptr) {
            options.output = arg;
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (options.input == nullptr || options.output == nullptr) {
        std::fputs(usage, stderr);
        return 2;
    }
    return 0;
}

// True when path names something other than a regular file, such as
// /dev/null or a pipe: the sound is written straight to it, as renaming a
// finished file over it would replace it.
bool isSpecialFile(const char* path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

void showProgress(int64_t done, int64_t total)
{
    const int filled = int(done * progressWidth / (total > 0 ? total : 1));
    char bar[progressWidth + 1];
    for (int i = 0; i < progressWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[progressWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%", bar, int(done * 100 / (total > 0 ? total : 1)));
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (int status = parseOptions(argc, argv, options); status != 0)
        return status < 0 ? 0 : status;

    installDiskFileCallbacks();
    setupOutput(renderRate);
    LoadError error{};
    Module* song = loadModule(moduleNameText(options.input), &error);
    if (song == nullptr) {
        std::fprintf(stderr, "xm2wav: %s: %s\n", options.input, error.reason);
        return 1;
    }

    if (!beginPlay(song)) {
        std::fprintf(stderr, "xm2wav: out of memory\n");
        freeModule(song);
        return 1;
    }

    // A file is written under a temporary name and renamed once complete,
    // so that a failed render leaves no output file.
    const bool inPlace = isSpecialFile(options.output);
    const std::string temporary = inPlace ? std::string(options.output) : std::string(options.output) + ".part";
    const int64_t totalFrames = int64_t(options.seconds * renderRate + 0.5);
    WavWriter wav{};
    if (!openWav(wav, temporary.c_str(), renderRate, 2, uint32_t(totalFrames))) {
        if (!inPlace)
            std::remove(temporary.c_str());
        std::fprintf(stderr, "xm2wav: %s: cannot write\n", temporary.c_str());
        freeModule(song);
        return 1;
    }

    const bool progress = isatty(STDERR_FILENO) != 0;
    const auto start = std::chrono::steady_clock::now();
    int64_t written = 0;
    int32_t lastPercent = -1;
    while (written < totalFrames && !wav.failed) {
        // Blocks are mixed up to the ring's end (or the frames wanted) and
        // written in one piece, straight from the ring.
        const int32_t firstBlock = musicOutput.writeBlock;
        int64_t mixed = 0;
        do {
            mixBlock();
            mixed += musicOutput.blockFrames;
        } while (musicOutput.writeBlock != 0 && written + mixed < totalFrames);
        const int64_t wanted = totalFrames - written;
        const int32_t frames = int32_t(wanted < mixed ? wanted : mixed);
        writeWavFrames(wav, musicOutput.ring + size_t(firstBlock) * size_t(musicOutput.blockFrames) * 2, frames);
        written += frames;
        const int32_t percent = int32_t(written * 100 / totalFrames);
        if (progress && percent != lastPercent) {
            showProgress(written, totalFrames);
            lastPercent = percent;
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (progress)
        std::fputc('\n', stderr);
    freeModule(song);

    if (!closeWav(wav) || (!inPlace && std::rename(temporary.c_str(), options.output) != 0)) {
        if (!inPlace)
            std::remove(temporary.c_str());
        std::fprintf(stderr, "xm2wav: %s: cannot write\n", options.output);
        return 1;
    }
    const double rendered = double(written) / renderRate;
    std::fprintf(stderr, "xm2wav: %.1f s rendered in %.2f s (%.0fx real time)\n", rendered, elapsed,
                 elapsed > 0.0 ? rendered / elapsed : 0.0);
    return 0;
}
