// The music in a page, without a thread of its own: the ring is primed as
// on the desktop, and from then on every report of the worklet's play
// position (a message from the audio thread, which keeps coming while the
// page is busy drawing) runs the pump, which mixes each block the worklet
// has left behind and sends it over. While the page is hidden the page
// suspends the audio and the demo pauses, so the pump never has to catch up
// on throttled timers.
#include "music/device.h"
#include "music/device_state.h"
#include "music/output.h"
#include "platform/audio.h"
#include "platform/web/audio_web.h"

#include <emscripten.h>

namespace {

struct MusicPump {
    bool running;
};
MusicPump musicPump{false};

}  // namespace

// Called by the page whenever the worklet reports its position.
extern "C" EMSCRIPTEN_KEEPALIVE void webPumpAudio()
{
    if (!musicPump.running || musicOutput.currentModule == nullptr)
        return;
    const int32_t playing = blockBeingPlayed();
    while (musicOutput.writeBlock != playing) {
        const int32_t block = mixAndNoteBlock();
        const int32_t first = block * musicOutput.blockFrames;
        sendAudioFrames(first, musicOutput.ring + size_t(first) * 2, musicOutput.blockFrames);
    }
}

bool startModule(Module* module)
{
    if (module == nullptr)
        return false;
    stopModule(module);
    if (!primeAndPlay(module))
        return false;
    musicPump.running = true;
    return true;
}

bool stopModule(Module* module)
{
    if (module == nullptr)
        return false;
    musicPump.running = false;
    musicOutput.stopRequested.store(1, std::memory_order_release);
    musicOutput.threadFinished.store(1, std::memory_order_release);
    releasePlay();
    return true;
}
