// Audio device: plays one looping buffer of 16-bit stereo PCM and reports how
// far it has played.
//
// Contract for a backend (one output device per process):
// - openAudioDevice opens the default output for signed 16-bit interleaved
//   stereo (left, then right) at exactly the rate asked for. A device that
//   would only play another format or rate counts as not opening.
// - playAudioLoop hands the device one buffer that it plays from its first
//   frame, over and over, until resetAudioDevice. The device only reads the
//   buffer; the caller keeps writing the parts that have been played.
// - audioPlayPosition counts the frames the device has taken from the loop
//   since playAudioLoop, in 64 bits: it only grows and never wraps. Ring
//   writes made before the call are visible to the device's reader after it,
//   so a writer that polls the position publishes its blocks by doing so.
// - resetAudioDevice stops playback at once and lets go of the buffer; the
//   position returns to 0. closeAudioDevice resets and closes. Both are
//   harmless when nothing is open or playing.
//
// Windows maps these onto wave-out: open is waveOutOpen(WAVE_MAPPER, PCM 2 x
// 16 bits at rate, CALLBACK_NULL); playAudioLoop prepares and writes one
// WAVEHDR over the buffer with WHDR_BEGINLOOP | WHDR_ENDLOOP and a loop count
// of 0xFFFFFFFF; the position is waveOutGetPosition in TIME_BYTES divided by
// 4, widened to 64 bits by counting the 32-bit wrap-arounds between queries
// (any other unit in the answer is converted or read as no progress); reset
// is waveOutReset (which also zeroes the device's position) and
// waveOutUnprepareHeader; close is reset and waveOutClose. The SDL2 backend
// copies from the buffer in its audio callback.
#pragma once

#include <cstdint>

// Bytes of one stereo frame of 16-bit samples.
inline constexpr int32_t audioBytesPerFrame = 4;

// Opens the default output device at rate frames per second, closing any open
// one first. Returns false when no device plays exactly that format and rate.
bool openAudioDevice(int32_t rate);

// Starts playing frameCount frames at frames in a loop. The buffer must stay
// allocated until resetAudioDevice or closeAudioDevice returns.
void playAudioLoop(const int16_t* frames, int32_t frameCount);

// Frames taken from the loop since playAudioLoop (0 when nothing plays).
uint64_t audioPlayPosition();

// Stops playback and releases the loop buffer; the position goes back to 0.
void resetAudioDevice();

// Resets and closes the device.
void closeAudioDevice();
