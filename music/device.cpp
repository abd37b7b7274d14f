// Opening and closing the output's audio device, and what every way of
// feeding it shares: the device state, block mixing with its song position,
// and the position of what is heard.
#include "music/device.h"

#include "music/device_state.h"
#include "music/output.h"
#include "music/source.h"
#include "platform/audio.h"

OutputDevice outputDevice;

namespace {

// A block's song position: order << 16 | row.
constexpr int songPositionShift = 16;
constexpr int32_t songRowMask = 0xFFFF;

}  // namespace

bool openOutput(int32_t rate)
{
    // The song is read through the file callbacks: without them there is
    // nothing to play, so the device is not even opened.
    if (!fileCallbacksInstalled())
        return false;
    closeOutput();
    if (!openAudioDevice(rate))
        return false;
    setupOutput(rate);
    outputDevice.open = true;
    return true;
}

void closeOutput()
{
    // A song still playing would go on mixing for a device that is gone.
    if (musicOutput.currentModule != nullptr)
        stopModule(musicOutput.currentModule);
    closeAudioDevice();
    outputDevice.open = false;
}

int32_t blockBeingPlayed()
{
    const uint64_t frame = audioPlayPosition() % uint64_t(musicOutput.ringFrames);
    return int32_t(frame / uint64_t(musicOutput.blockFrames));
}

int32_t mixAndNoteBlock()
{
    const int32_t block = musicOutput.writeBlock;
    mixBlock();
    const Module* song = musicOutput.currentModule;
    if (block < maxRingBlocks)
        outputDevice.blockSongPosition[block].store(
            (song->orderPosition << songPositionShift) | (song->row & songRowMask),
            std::memory_order_relaxed);
    return block;
}

HeardPosition heardPosition()
{
    // Read without touching the output's fields, which the mixing side owns.
    const uint64_t frames = audioPlayPosition();
    const int32_t ringFrames = musicOutput.ringFrames;
    const int32_t blockFrames = musicOutput.blockFrames;
    if (frames == 0 || ringFrames <= 0 || blockFrames <= 0)
        return HeardPosition{0, 0, frames};
    const int32_t block = int32_t(frames % uint64_t(ringFrames) / uint64_t(blockFrames));
    const int32_t noted = block < maxRingBlocks
        ? outputDevice.blockSongPosition[block].load(std::memory_order_relaxed) : 0;
    return HeardPosition{noted >> songPositionShift, noted & songRowMask, frames};
}

bool primeAndPlay(Module* module)
{
    if (!outputDevice.open || musicOutput.blockCount <= 0 || musicOutput.blockCount > maxRingBlocks)
        return false;
    if (!beginPlay(module))
        return false;
    // The whole ring is mixed before anything plays, so the mixing starts
    // with about 2 s of slack.
    musicOutput.writeBlock = 0;
    do {
        mixAndNoteBlock();
    } while (musicOutput.writeBlock != 0);
    playAudioLoop(musicOutput.ring, musicOutput.ringFrames);
    musicOutput.stopRequested.store(0, std::memory_order_release);
    musicOutput.threadFinished.store(0, std::memory_order_release);
    return true;
}

void releasePlay()
{
    releaseMixBuffer();
    if (musicOutput.ring != nullptr) {
        // The device lets go of the ring before it is released.
        resetAudioDevice();
        releaseRing();
    }
    musicOutput.currentModule = nullptr;
}
