// Music control: starts the song embedded in the executable and stops it.
#include "music/control.h"

#include "music/device.h"
#include "music/loader.h"
#include "music/output.h"
#include "music/resource_source.h"
#include "music/source.h"

namespace {

// The song: resource 116 of type "MODULE", played at 44,100 frames per second.
constexpr int32_t songResourceId = 116;
constexpr int32_t outputRate = 44100;

struct MusicControl {
    Module* song = nullptr;  // loaded by startMusic, released by stopMusic
};

MusicControl musicControl;

} // namespace

bool startMusic()
{
    // One song at a time: a second start begins from a clean state.
    if (musicControl.song != nullptr)
        stopMusic();
    // The callbacks first: the output refuses to open without them.
    setFileCallbacks(resourceOpen, resourceClose, resourceRead, resourceSeek, resourceTell);
    if (!openOutput(outputRate))
        throw MusicStartError{"Failed to init sound system"};
    musicControl.song = loadModule(moduleNameId(songResourceId));
    if (musicControl.song == nullptr)
        throw MusicStartError{"Failed to load song"};
    // Out of memory or no thread: the device is there but cannot be fed.
    if (!startModule(musicControl.song))
        throw MusicStartError{"Failed to init sound system"};
    return true;
}

void stopMusic()
{
    freeModule(musicControl.song);
    musicControl.song = nullptr;
    closeOutput();
}
