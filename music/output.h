// The audio output's device-free half: the output state record, the tempo
// rule, the start of a song's play, block mixing and PCM conversion, and the
// ring's buffers.
//
// A device layer composes these into its operations:
//
//   openOutput(rate):  refuse when !fileCallbacksInstalled(); closeOutput();
//                      open the device for 16-bit stereo at rate;
//                      setupOutput(rate)        (rate, block, ring and ramp
//                                                sizes; voices cleared)
//   startModule(song): refuse null; stopModule(song); beginPlay(song);
//                      prepare the device buffer over musicOutput.ring;
//                      primeRing(); start playback; clear stopRequested and
//                      threadFinished; start the mixing thread (which calls
//                      mixBlock() for every block the device has left
//                      behind, with mixerBusy set).
//   stopModule(song):  refuse null; set stopRequested; spin while
//                      mixerBusy; wait for threadFinished if a thread was
//                      started; releaseMixBuffer(); stop the device and
//                      release its hold on the ring; releaseRing();
//                      musicOutput.currentModule = nullptr; return true.
//
// Programs without a device (tools, tests) call setupOutput, beginPlay and
// mixBlock themselves. freeModule calls stopModule, which the program
// supplies: the device layer defines it; programs without a device link the
// object library vortab_music_headless, whose stop_module.cpp does the steps
// above that need no device.
#pragma once

#include "music/mixer.h"
#include "music/module.h"
#include "music/player.h"

#include <atomic>
#include <cstdint>

// Output timing: blocks of 20 ms, a ring of bufferMs in blocks, ramps of
// 128 frames at the reference rate.
inline constexpr int32_t blockMilliseconds = 20;
inline constexpr int32_t defaultBufferMs = 1000;

struct MusicOutput {
    int32_t mixRate = 0;          // frames per second
    int32_t bufferMs = defaultBufferMs;
    int32_t blockFrames = 0;      // 20 ms, raised to a multiple of 4
    int32_t ringFrames = 0;       // (bufferMs / 20) x blockFrames x 2
    int32_t blockCount = 0;       // ringFrames / blockFrames
    int32_t rampFrames = 0;       // mixRate x 128 / 44100
    float rampReciprocal = 0.0f;  // 1 / rampFrames, single precision
    int16_t* ring = nullptr;      // ringFrames stereo frames, left then right
    float* mixBuffer = nullptr;   // ringFrames x 2 floats, 16-byte aligned (a block mixes at the start: left floats, then right)
    void* mixBufferAllocation = nullptr;  // ringFrames x 8 + 256 bytes
    int32_t writeBlock = 0;       // next block to mix
    Module* currentModule = nullptr;
    // The only state shared with the mixing thread.
    std::atomic<uint8_t> stopRequested{0};
    std::atomic<uint8_t> mixerBusy{0};
    std::atomic<uint8_t> threadFinished{1};
    MixChannel mixChannels[mixChannelCount] = {};
    MusicChannel musicChannels[musicChannelCount] = {};
};

extern MusicOutput musicOutput;

// Fixes the rate and the block, ring and ramp sizes, and clears and numbers
// the voices (the device-free steps of openOutput).
void setupOutput(int32_t mixRate);

// The mixer's settings from the output state.
MixerSettings outputMixerSettings();

// Stores bpm in the song and sets its frames per tick. A bpm below 1 is
// taken as 1 and a tick is never shorter than one frame.
void setTempo(Module* module, int32_t bpm);

// Starts the song's play from its first order: resets its play position and
// tempo, silences every voice (nothing of an earlier song plays on), clears
// its channels, each on its own voice, makes it the output's song, and makes
// the zero-filled ring and float buffer with writeBlock at block 0. False,
// with no song attached, when memory runs out.
bool beginPlay(Module* module);

// Waits for the mixing thread to leave its block, stops playback through
// stopModule and releases the song. False for a null song.
bool freeModule(Module* module);

void releaseMixBuffer();
void releaseRing();

// Mixes the block at writeBlock into the float buffer, running player ticks
// at their frame positions, converts it into the ring and advances writeBlock.
void mixBlock();

// Mixes every block of the ring, from block 0 until writeBlock is back at 0.
void primeRing();

// Converts frames' left and right floats to interleaved 16-bit PCM
// (left[i] to dest[2i], right[i] to dest[2i + 1]): nearest integer, ties
// to even, clamped to -32768..32767. Nothing for a count below 1 or a null
// buffer.
void convertToPcm16(int16_t* dest, const float* left, const float* right, int32_t frames);

// Stops whatever the output plays and releases its buffers; false for a
// null song. Defined by the device layer, or by stop_module.cpp.
bool stopModule(Module* module);
