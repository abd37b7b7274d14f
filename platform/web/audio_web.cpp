// The audio device in the page: an AudioWorklet that plays a copy of the
// ring in a loop and reports, from the audio clock, how many frames it has
// played. The page makes the AudioContext at the start question's click (a
// browser starts sound only after a gesture); the worklet may still be
// loading when the ring arrives, in which case the ring waits for it.
#include "platform/audio.h"

#include "platform/web/audio_web.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, webOpenAudio, (int rate), { return VortabPage.audio.open(rate) ? 1 : 0; });
EM_JS(void, webPlayAudioLoop, (const int16_t* frames, int frameCount), {
    VortabPage.audio.playLoop(HEAP16.slice(frames >> 1, (frames >> 1) + frameCount * 2));
});
EM_JS(void, webSendAudioFrames, (int firstFrame, const int16_t* frames, int frameCount), {
    VortabPage.audio.write(firstFrame, HEAP16.slice(frames >> 1, (frames >> 1) + frameCount * 2));
});
EM_JS(double, webAudioPlayPosition, (), { return VortabPage.audio.playedFrames(); });
EM_JS(void, webResetAudio, (), { VortabPage.audio.reset(); });
EM_JS(void, webCloseAudio, (), { VortabPage.audio.close(); });
// clang-format on

bool openAudioDevice(int32_t rate)
{
    // The page's one context is opened at most once; closing it ends it.
    resetAudioDevice();
    return webOpenAudio(rate) != 0;
}

void playAudioLoop(const int16_t* frames, int32_t frameCount)
{
    if (frames != nullptr && frameCount > 0)
        webPlayAudioLoop(frames, frameCount);
}

uint64_t audioPlayPosition()
{
    const double frames = webAudioPlayPosition();
    return frames > 0.0 ? uint64_t(frames) : 0;
}

void resetAudioDevice()
{
    webResetAudio();
}

void closeAudioDevice()
{
    webCloseAudio();
}

void sendAudioFrames(int32_t firstFrame, const int16_t* frames, int32_t frameCount)
{
    if (frames != nullptr && frameCount > 0)
        webSendAudioFrames(firstFrame, frames, frameCount);
}
