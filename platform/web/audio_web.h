// The page's audio device beyond platform/audio.h: the worklet plays its own
// copy of the ring, so each block that is mixed again is sent to it.
#pragma once

#include <cstdint>

// Copies frameCount frames into the worklet's ring from frame firstFrame on.
void sendAudioFrames(int32_t firstFrame, const int16_t* frames, int32_t frameCount);
