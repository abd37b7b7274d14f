// The audio output's device half: opening and closing the platform's audio
// device, starting a song (ring primed on the calling thread, then played in
// a loop while the mixing thread keeps it filled), and stopping it.
// stopModule is declared with the device-free half in music/output.h.
#pragma once

#include "music/module.h"

#include <cstdint>

// Opens the audio device for 16-bit stereo at rate frames per second and
// sizes the blocks, the ring and the ramps. False when no file callbacks are
// installed or the device does not open at exactly that format and rate.
bool openOutput(int32_t rate);

// Stops whatever plays, then resets and closes the device. Harmless when
// nothing is open.
void closeOutput();

// Plays the song from its start: stops what plays, mixes the whole ring on
// the calling thread, hands the ring to the device and starts the mixing
// thread. False for a null song, a closed output, or when the buffers or the
// thread cannot be made (then nothing plays).
bool startModule(Module* module);

// Where the listener is: the order and row of the block being played (as
// mixed at that block's end) and the frames played since the start.
struct HeardPosition {
    int32_t order;
    int32_t row;
    uint64_t frames;
};

// The position of what the device is playing now; zeros when nothing plays.
// For the thread that opened the output, while the mixing thread runs.
HeardPosition heardPosition();
