// Writes the demo's song: song-generator OUT.xm [--timeline]
#include "composition.h"
#include "song_timing.h"

#include <cstdio>
#include <cstring>
#include <fstream>

using namespace songgen;

// Composes the song, writes it as XM bytes to the path in argv[1], and returns 2 when no path is
// given or 1 when the stream reports failure.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: song-generator OUT.xm [--timeline]\n");
        return 2;
    }
    Song song = composeSong();
    std::vector<uint8_t> bytes = writeXm(song);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One stream check after the write covers both a failed open and a failed write, because a
    // stream that failed to open also fails the write.
    if (!out) {
        std::fprintf(stderr, "song-generator: cannot write %s\n", argv[1]);
        return 1;
    }
    // Only the second argument is examined; anything else is ignored. Frame counts become seconds
    // by dividing by playbackRate.
    if (argc > 2 && std::strcmp(argv[2], "--timeline") == 0) {
        SongTiming timing = timeSong(song);
        for (size_t i = 0; i < timing.orderStartFrame.size(); ++i)
            std::printf("order %2zu pattern %2d starts at %8.3f s\n", i, song.orders[i],
                        static_cast<double>(timing.orderStartFrame[i]) / playbackRate);
        std::printf("order list wraps at %.3f s\n", static_cast<double>(timing.totalFrames) / playbackRate);
    }
    return 0;
}
