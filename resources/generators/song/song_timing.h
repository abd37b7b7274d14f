// How long the song plays, worked out from its patterns as the demo's player runs them.
#pragma once

#include "xm_song.h"

#include <cstdint>
#include <vector>

// The generator's own records and operations, apart from the demo's music engine.
namespace songgen {

constexpr int playbackRate = 44100;

struct SongTiming {
    std::vector<int64_t> orderStartFrame;  // output frame at which each order entry starts
    int64_t totalFrames = 0;               // frames until the order list wraps to its restart
};

// Output frames per tick at a BPM: the integer part of rate x 2.5 / bpm.
int framesPerTick(int bpm);

// Plays the order list once, from order 0 to the wrap, with speed and tempo changes and
// pattern loops as the player handles them (the row that sets a tempo already runs at it).
SongTiming timeSong(const Song& song);

}  // namespace songgen
