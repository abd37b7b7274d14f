// Starting and stopping a song on the device, and the mixing thread that
// keeps the ring filled behind the device's play position.
#include "music/device.h"
#include "music/device_state.h"
#include "music/output.h"
#include "platform/audio.h"
#include "platform/thread.h"

namespace {

// The thread looks at the play position this often; a block lasts 20 ms.
constexpr int32_t pollMilliseconds = 5;
// A stop looks for the thread's end this often.
constexpr int32_t stopPollMilliseconds = 50;

// The mixing thread: every 5 ms, mixes every block the device has left
// behind, never the one it is playing. A stop is seen between cycles only.
void runMixingThread()
{
    musicOutput.threadFinished.store(0, std::memory_order_release);
    while (musicOutput.stopRequested.load(std::memory_order_acquire) == 0) {
        const int32_t playing = blockBeingPlayed();
        while (musicOutput.writeBlock != playing) {
            musicOutput.mixerBusy.store(1, std::memory_order_release);
            mixAndNoteBlock();
            musicOutput.mixerBusy.store(0, std::memory_order_release);
        }
        sleepMilliseconds(pollMilliseconds);
    }
    musicOutput.threadFinished.store(1, std::memory_order_release);
}

} // namespace

bool startModule(Module* module)
{
    if (module == nullptr)
        return false;
    stopModule(module);
    if (!primeAndPlay(module))
        return false;
    outputDevice.mixingThread = startHighPriorityThread(runMixingThread);
    if (outputDevice.mixingThread == nullptr) {
        musicOutput.threadFinished.store(1, std::memory_order_release);
        stopModule(module);
        return false;
    }
    return true;
}

bool stopModule(Module* module)
{
    if (module == nullptr)
        return false;
    musicOutput.stopRequested.store(1, std::memory_order_release);
    while (musicOutput.mixerBusy.load(std::memory_order_acquire) != 0) {
    }
    if (outputDevice.mixingThread != nullptr) {
        while (musicOutput.threadFinished.load(std::memory_order_acquire) == 0)
            sleepMilliseconds(stopPollMilliseconds);
        joinThread(outputDevice.mixingThread);
        outputDevice.mixingThread = nullptr;
    }
    releasePlay();
    return true;
}
