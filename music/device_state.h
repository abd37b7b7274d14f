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
