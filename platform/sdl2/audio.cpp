// SDL2 audio backend: SDL's callback copies from the looping buffer and
// counts the frames it has taken.
#include "platform/audio.h"

#include <SDL.h>

#include <atomic>
#include <cstring>

namespace {

// Frames SDL asks for per callback (11.6 ms at 44,100 Hz): below the 20 ms
// blocks that the buffer is written in, and short because closing the device
// waits out two callbacks' worth of sound.
constexpr Uint16 callbackFrames = 512;

// The one device of the process. loop and loopFrames change only while SDL's
// audio lock is held, so the callback sees them consistently; framesPlayed is
// written by the callback and read (and published to) by the buffer's writer.
struct SdlAudio {
    SDL_AudioDeviceID device = 0;
    bool subsystemUp = false;
    const int16_t* loop = nullptr;
    int32_t loopFrames = 0;
    std::atomic<uint64_t> framesPlayed{0};
};

SdlAudio audio;

// Fills SDL's buffer from the loop at the play position, or with silence.
void fillFromLoop(void*, Uint8* stream, int byteCount)
{
    const int32_t frames = byteCount / audioBytesPerFrame;
    if (audio.loop == nullptr || audio.loopFrames <= 0) {
        std::memset(stream, 0, size_t(byteCount));
        return;
    }
    // Acquire: see every buffer write that the writer published by reading
    // the position (its read is an acquire-release exchange on this counter).
    const uint64_t position = audio.framesPlayed.load(std::memory_order_acquire);
    int32_t offset = int32_t(position % uint64_t(audio.loopFrames));
    int32_t done = 0;
    while (done < frames) {
        int32_t n = audio.loopFrames - offset;
        if (n > frames - done)
            n = frames - done;
        std::memcpy(stream + size_t(done) * audioBytesPerFrame,
                    audio.loop + size_t(offset) * 2, size_t(n) * audioBytesPerFrame);
        done += n;
        offset = 0;
    }
    // Release: the frames just copied may be overwritten once the writer sees
    // the new position.
    audio.framesPlayed.fetch_add(uint64_t(frames), std::memory_order_release);
}

} // namespace

bool openAudioDevice(int32_t rate)
{
    closeAudioDevice();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    audio.subsystemUp = true;

    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = callbackFrames;
    wanted.callback = fillFromLoop;
    SDL_AudioSpec obtained{};
    audio.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (audio.device != 0 && obtained.freq == rate && obtained.format == AUDIO_S16LSB &&
        obtained.channels == 2)
        return true;
    closeAudioDevice();
    return false;
}

void playAudioLoop(const int16_t* frames, int32_t frameCount)
{
    if (audio.device == 0)
        return;
    SDL_LockAudioDevice(audio.device);
    audio.loop = frames;
    audio.loopFrames = frameCount;
    audio.framesPlayed.store(0, std::memory_order_relaxed);
    SDL_UnlockAudioDevice(audio.device);
    SDL_PauseAudioDevice(audio.device, 0);
}

uint64_t audioPlayPosition()
{
    // An exchange rather than a load: it reads the position (acquire) and, as
    // a release, hands the callback every buffer write made before it.
    return audio.framesPlayed.fetch_add(0, std::memory_order_acq_rel);
}

void resetAudioDevice()
{
    if (audio.device == 0)
        return;
    // Under the audio lock, so no callback is inside the buffer once this
    // returns; the device then plays silence while paused.
    SDL_LockAudioDevice(audio.device);
    audio.loop = nullptr;
    audio.loopFrames = 0;
    audio.framesPlayed.store(0, std::memory_order_relaxed);
    SDL_UnlockAudioDevice(audio.device);
    SDL_PauseAudioDevice(audio.device, 1);
}

void closeAudioDevice()
{
    resetAudioDevice();
    if (audio.device != 0) {
        SDL_CloseAudioDevice(audio.device);
        audio.device = 0;
    }
    if (audio.subsystemUp) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio.subsystemUp = false;
    }
}
