// xmplay FILE.xm [--seconds S]: plays an XM song through the default audio
// device in real time, with the demo's own loader, player, mixer and output,
// and shows where it is on one status line.
#include "music/device.h"
#include "music/file_source.h"
#include "music/loader.h"
#include "music/output.h"
#include "platform/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t playRate = 44100;
constexpr int statusIntervalMs = 100;
constexpr double maxSeconds = 24.0 * 3600.0;

const char usage[] =
    "usage: xmplay FILE.xm [--seconds S]\n"
    "\n"
    "Plays the XM song FILE.xm through the default audio device (16-bit stereo,\n"
    "44,100 Hz) with the demo's own loader, player, mixer and mixing thread.\n"
    "The song loops at its restart position until q, Escape or Ctrl-C, or for\n"
    "S seconds when given. The status line shows the order, the pattern, the\n"
    "row and the time played.\n"
    "\n"
    "A file that cannot be loaded gives one line naming the reason and exit\n"
    "status 1, and so does a missing audio device (\"Failed to init sound\n"
    "system\").\n";

struct Options {
    const char* input = nullptr;
    double seconds = 0.0;  // 0: until stopped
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
                std::fprintf(stderr, "xmplay: --seconds needs a number of seconds above 0\n");
                return 2;
            }
        } else if (options.input == nullptr) {
            options.input = arg;
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (options.input == nullptr) {
        std::fputs(usage, stderr);
        return 2;
    }
    return 0;
}

// Shows order, pattern, row and time of what is being heard.
void showPosition(const Module* song, const HeardPosition& heard)
{
    const int32_t order = heard.order;
    const int32_t pattern = order >= 0 && order < 256 ? song->orderTable[order] : 0;
    const uint64_t tenths = heard.frames * 10 / uint64_t(playRate);
    char line[96];
    std::snprintf(line, sizeof line, "order %3d/%d  pattern %3d  row %3d  %3llu:%02llu.%llu",
                  order, int(song->songLength), pattern, heard.row,
                  (unsigned long long)(tenths / 600), (unsigned long long)(tenths / 10 % 60),
                  (unsigned long long)(tenths % 10));
    showStatus(line);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (int status = parseOptions(argc, argv, options); status != 0)
        return status < 0 ? 0 : status;

    installDiskFileCallbacks();
    LoadError error{};
    Module* song = loadModule(moduleNameText(options.input), &error);
    if (song == nullptr) {
        std::fprintf(stderr, "xmplay: %s: %s\n", options.input, error.reason);
        return 1;
    }
    if (!openOutput(playRate) || !startModule(song)) {
        std::fprintf(stderr, "xmplay: Failed to init sound system\n");
        freeModule(song);
        closeOutput();
        return 1;
    }

    // Until a key or a signal asks to stop, or the time is up. song is read
    // only for fields that play never changes (length, order table).
    openTerminal();
    const uint64_t stopFrame = uint64_t(options.seconds * playRate);
    for (;;) {
        const HeardPosition heard = heardPosition();
        showPosition(song, heard);
        if (stopFrame > 0 && heard.frames >= stopFrame)
            break;
        if (pollTerminal(statusIntervalMs) == TerminalKey::quit)
            break;
    }

    // The same order as the demo's stop: the thread and the song, then the device.
    freeModule(song);
    closeOutput();
    endStatus();
    closeTerminal();
    return 0;
}
