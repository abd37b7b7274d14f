// Output arithmetic: block and ring sizes, the tempo rule, block mixing with
// ticks at exact frame positions, and conversion to 16-bit PCM.
#include "music/output.h"

#include "music/loader.h"
#include "music/mixer_wide.h"
#include "music/pcm_convert.h"

#include <cmath>
#include <cstdlib>

MusicOutput musicOutput;

namespace {

constexpr int32_t millisecondsPerSecond = 1000;
constexpr int32_t channelsPerFrame = 2;
constexpr uintptr_t mixBufferAlignment = 16;
constexpr size_t mixBufferSlack = 256;
// A block's right floats start this many floats after its left ones: the
// block rounded up to whole cache lines of floats. The float buffer holds a
// whole ring of frames, at least two blocks, and so both sides of one.
constexpr int32_t floatsPerCacheLine = 16;
int32_t rightSideOffset(int32_t blockFrames)
{
    return (blockFrames + floatsPerCacheLine - 1) & ~(floatsPerCacheLine - 1);
}
// frames per tick = 1000 / (bpm x 0.4) x rate x 0.001, single-precision constants
constexpr float tempoBeatFactor = 0.4f;
constexpr float tempoMilliseconds = 0.001f;

}  // namespace

void setupOutput(int32_t mixRate)
{
    musicOutput.mixRate = mixRate;
    // 20 ms of frames, raised to a multiple of 4.
    musicOutput.blockFrames = (mixRate * blockMilliseconds / millisecondsPerSecond + 3) & ~3;
    musicOutput.ringFrames = (musicOutput.bufferMs / blockMilliseconds) * musicOutput.blockFrames * 2;
    musicOutput.blockCount = musicOutput.blockFrames > 0 ? musicOutput.ringFrames / musicOutput.blockFrames : 0;
    const MixerSettings settings = mixerSettingsForRate(mixRate);
    musicOutput.rampFrames = settings.rampFrames;
    musicOutput.rampReciprocal = settings.rampReciprocal;
    resetVoices(musicOutput.mixChannels, mixChannelCount);
}

MixerSettings outputMixerSettings()
{
    return MixerSettings{musicOutput.rampFrames, musicOutput.rampReciprocal};
}

void setTempo(Module* module, int32_t bpm)
{
    if (bpm < 1)
        bpm = 1;
    module->bpm = bpm;
    const double frames = double(millisecondsPerSecond) / (double(bpm) * double(tempoBeatFactor)) *
                          double(musicOutput.mixRate) * double(tempoMilliseconds);
    const int32_t samplesPerTick = int32_t(frames);
    module->samplesPerTick = samplesPerTick > 0 ? samplesPerTick : 1;
}

void releaseMixBuffer()
{
    std::free(musicOutput.mixBufferAllocation);
    musicOutput.mixBufferAllocation = nullptr;
    musicOutput.mixBuffer = nullptr;
}

void releaseRing()
{
    std::free(musicOutput.ring);
    musicOutput.ring = nullptr;
}

namespace {

// Resets the song's play position and tempo, clears the voices (so that no
// voice of an earlier song plays on) and clears the song's channels, each
// pointed at its own voice.
void resetPlayState(Module* module)
{
    module->nextOrder = -1;
    module->nextRow = -1;
    module->globalVolume = module->initialGlobalVolume;
    module->speed = module->defaultSpeed;
    module->row = 0;
    module->orderPosition = 0;
    module->samplesToNextTick = 0;
    module->tick = 0;
    module->patternDelay = 0;
    setTempo(module, module->defaultBpm);
    // Voices of an earlier song would go on playing (from samples that may
    // be released by now): every start begins with silent voices.
    resetVoices(musicOutput.mixChannels, mixChannelCount);
    const int32_t channels = module->channelCount < musicChannelCount ? module->channelCount : musicChannelCount;
    for (int32_t i = 0; i < channels; ++i) {
        musicOutput.musicChannels[i] = MusicChannel{};
        musicOutput.musicChannels[i].voice = &musicOutput.mixChannels[i];
    }
}

// Makes the zero-filled ring and float buffer; false when memory runs out.
bool allocateOutputBuffers()
{
    releaseMixBuffer();
    releaseRing();
    const size_t frames = size_t(musicOutput.ringFrames > 0 ? musicOutput.ringFrames : 0);
    musicOutput.ring = static_cast<int16_t*>(std::calloc(frames * channelsPerFrame, sizeof(int16_t)));
    musicOutput.mixBufferAllocation = std::calloc(frames * channelsPerFrame * sizeof(float) + mixBufferSlack, 1);
    if (musicOutput.ring == nullptr || musicOutput.mixBufferAllocation == nullptr) {
        releaseMixBuffer();
        releaseRing();
        return false;
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(musicOutput.mixBufferAllocation);
    const uintptr_t aligned = (address + mixBufferAlignment - 1) & ~(mixBufferAlignment - 1);
    musicOutput.mixBuffer = reinterpret_cast<float*>(aligned);
    return true;
}

}  // namespace

bool beginPlay(Module* module)
{
    resetPlayState(module);
    musicOutput.currentModule = module;
    musicOutput.writeBlock = 0;
    if (!allocateOutputBuffers()) {
        musicOutput.currentModule = nullptr;
        return false;
    }
    return true;
}

bool freeModule(Module* module)
{
    if (module == nullptr)
        return false;
    while (musicOutput.mixerBusy.load(std::memory_order_acquire) != 0) {
    }
    stopModule(module);
    releaseModule(module);
    return true;
}

void mixBlock()
{
    Module* song = musicOutput.currentModule;
    const int32_t blockFrames = musicOutput.blockFrames;
    if (song == nullptr || musicOutput.mixBuffer == nullptr || musicOutput.ring == nullptr || blockFrames <= 0)
        return;
    const size_t offset = size_t(musicOutput.writeBlock) * size_t(blockFrames) * channelsPerFrame;
    // Every block is mixed at the float buffer's start, which stays in the
    // nearest cache from block to block: its left floats, then (from the
    // next cache line) its right ones. Only the samples go to the block's
    // place in the ring. Each tick's frames are mixed over what the last
    // block left there.
    const MixBuffers region{musicOutput.mixBuffer, musicOutput.mixBuffer + rightSideOffset(blockFrames)};
    int32_t left = song->samplesToNextTick;
    int32_t done = 0;
    while (done < blockFrames) {
        if (left <= 0) {
            song->tickFunction(song);
            // A tick always lasts at least one frame, or the block would
            // never fill.
            left = song->samplesPerTick > 0 ? song->samplesPerTick : 1;
        }
        const int32_t n = left < blockFrames - done ? left : blockFrames - done;
        mixVoicesOverwriting(fromFrame(region, done), n);
        done += n;
        left -= n;
    }
    song->samplesToNextTick = left;
    convertToPcm16(musicOutput.ring + offset, region.left, region.right, blockFrames);
    ++musicOutput.writeBlock;
    if (musicOutput.writeBlock >= musicOutput.blockCount)
        musicOutput.writeBlock = 0;
}

void primeRing()
{
    musicOutput.writeBlock = 0;
    if (musicOutput.blockCount <= 0)
        return;
    do {
        mixBlock();
    } while (musicOutput.writeBlock != 0);
}

void convertToPcm16(int16_t* dest, const float* left, const float* right, int32_t frames)
{
    if (frames <= 0 || dest == nullptr || left == nullptr || right == nullptr)
        return;
    static const WideLoops* const wide = wideLoops();
    if (wide != nullptr)
        wide->convertPcm16(dest, left, right, frames);
    else
        convertFrames(dest, left, right, frames);
}
