// stopModule for programs without an audio device (the tools and tests):
// no device and no mixing thread, so stopping releases the buffers only.
// A device layer defines its own stopModule instead of linking this.
#include "music/output.h"

bool stopModule(Module* module)
{
    if (module == nullptr)
        return false;
    musicOutput.stopRequested.store(1, std::memory_order_release);
    while (musicOutput.mixerBusy.load(std::memory_order_acquire) != 0) {
    }
    releaseMixBuffer();
    releaseRing();
    musicOutput.currentModule = nullptr;
    return true;
}
