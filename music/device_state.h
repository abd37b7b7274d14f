// The device layer's own process-wide state, beside musicOutput: whether the
// device is open, the mixing thread, and what each block of the ring holds.
#pragma once

#include "music/output.h"

#include <atomic>
#include <cstdint>

struct PlatformThread;

// Blocks in a ring of the default length (two per 20 ms of bufferMs).
inline constexpr int32_t maxRingBlocks = 2 * defaultBufferMs / blockMilliseconds;

struct OutputDevice {
    bool open = false;
    PlatformThread* mixingThread = nullptr;  // null when none was started
    // Order and row (order << 16 | row) at the end of each mixed block,
    // written by whichever thread mixes, read by heardPosition.
    std::atomic<int32_t> blockSongPosition[maxRingBlocks] = {};
};

extern OutputDevice outputDevice;

// The ring block the device is taking frames from now.
int32_t blockBeingPlayed();

// Mixes the block at writeBlock, notes where the song stands after it, and
// returns the block's index. For whichever thread mixes.
int32_t mixAndNoteBlock();

// Starts the song's play on the open device: the whole ring is mixed before
// anything plays, then the device loops over it and the stop flags are
// cleared. The caller then keeps the ring filled. False, with nothing
// playing, when the device is closed or the song cannot start.
bool primeAndPlay(Module* module);

// Lets go of what a song's play holds once nothing mixes any more: the mix
// buffer, the device's hold on the ring, the ring, and the output's song.
void releasePlay();
