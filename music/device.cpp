// Opening and closing the output's audio device.
#include "music/device.h"

#include "music/device_state.h"
#include "music/output.h"
#include "music/source.h"
#include "platform/audio.h"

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
