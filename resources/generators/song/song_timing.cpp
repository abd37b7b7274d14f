// Works out the song's play time row by row.
#include "song_timing.h"

#include <stdexcept>

namespace songgen {

namespace {

// F sets speed or tempo; E with high nibble 6 is a pattern loop (E60 marks the row, E6x with x
// above 0 repeats).
constexpr uint8_t speedTempoEffect = 0xF;
constexpr uint8_t extendedEffect = 0xE;
constexpr uint8_t patternLoopCommand = 0x6;
constexpr int firstTempoParam = 32;  // Fxx below this sets the speed, from it on the BPM

// Each channel keeps its own loop mark and remaining repeat count, and this state carries across
// rows and patterns.
struct LoopState {
    int loopRow = 0;
    int loopCount = 0;
};

}  // namespace

// Evaluated left to right in integers: at 125 BPM, 44100*5 = 220500, /2 = 110250, /125 = 882
// frames per tick.
int framesPerTick(int bpm) { return playbackRate * 5 / 2 / bpm; }

SongTiming timeSong(const Song& song) {
    SongTiming timing;
    int speed = song.defaultSpeed;
    int bpm = song.defaultBpm;
    std::vector<LoopState> loops(static_cast<size_t>(song.channelCount));
    int order = 0;
    int row = 0;
    int64_t frames = 0;
    timing.orderStartFrame.push_back(0);
    // A loop that never ends would otherwise hang, so the walk gives up after a million rows.
    for (int64_t guard = 0; guard < 1000000; ++guard) {
        const Pattern& pattern = song.patterns.at(song.orders.at(static_cast<size_t>(order)));
        int jumpRow = -1;
        // Every channel of the row is read before its time is added, so a speed or tempo set here
        // already applies to this row.
        for (int ch = 0; ch < song.channelCount; ++ch) {
            const Cell& c = pattern.cells[static_cast<size_t>(row * song.channelCount + ch)];
            if (c.effect == speedTempoEffect) {
                if (c.param < firstTempoParam) speed = c.param;
                else bpm = c.param;
            } else if (c.effect == extendedEffect && (c.param >> 4) == patternLoopCommand) {
                LoopState& loop = loops[static_cast<size_t>(ch)];
                int count = c.param & 0xF;
                if (count == 0) {
                    loop.loopRow = row;
                } else {
                    // With E62 the first hit loads 2 and jumps, the second leaves 1 and jumps, and
                    // the third reaches 0 and falls through, so the span plays three times and the
                    // count is ready for next time.
                    loop.loopCount = loop.loopCount == 0 ? count : loop.loopCount - 1;
                    if (loop.loopCount != 0) jumpRow = loop.loopRow;  // the highest channel wins
                }
            }
        }
        // A speed of 0 counts as one tick, so no row takes zero time.
        frames += static_cast<int64_t>(speed < 1 ? 1 : speed) * framesPerTick(bpm);
        int next = jumpRow >= 0 ? jumpRow : row + 1;
        if (next >= pattern.rowCount) {
            next = 0;
            ++order;
            // orderStartFrame ends up with one entry per order, and totalFrames is the frame at
            // the wrap.
            if (order >= static_cast<int>(song.orders.size())) {
                timing.totalFrames = frames;
                return timing;
            }
            timing.orderStartFrame.push_back(frames);
        }
        row = next;
    }
    throw std::runtime_error("the song does not reach the end of its order list");
}

}  // namespace songgen
