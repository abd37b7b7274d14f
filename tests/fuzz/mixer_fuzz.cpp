// The mixer fuzzer's sequence runner. Every buffer is allocated at its
// exact size, so that AddressSanitizer sees a read past the sample's guard
// frames or a write past the call's frames.
#include "tests/fuzz/mixer_fuzz.h"

#include "music/loader.h"
#include "music/mixer.h"
#include "music/module.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t maxSampleFrames = 4096;
constexpr int32_t maxCallFrames = 4096;
constexpr int32_t lowestFrequency = 100;
constexpr int64_t stepLimit = 256;
constexpr int32_t mixRates[] = {44100, 48000, 22050, 8000};
// The loudest a voice can be: full-scale samples at gain 255/255.
constexpr double loudestValue = 32768.0 * 1.0001;

// Reads bytes from the input; past its end every read gives 0.
struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t position;

    bool done() const { return position >= size; }
    uint32_t next8() { return position < size ? data[position++] : 0; }
    uint32_t next16() { const uint32_t low = next8(); return low | (next8() << 8); }
    uint32_t next32() { const uint32_t low = next16(); return low | (next16() << 16); }
};

enum Operation : uint8_t { opMix, opGains, opPitch, opTrigger, opRewind, opCount };

// Sets the step of a voice for a frequency, as the player does.
void setFrequency(MixChannel& voice, int64_t frequency, int32_t rate)
{
    if (frequency < lowestFrequency)
        frequency = lowestFrequency;
    if (frequency > stepLimit * rate - 1)
        frequency = stepLimit * rate - 1;
    const uint64_t f = uint64_t(frequency);
    voice.step = uint32_t(f / uint64_t(rate));
    voice.stepFraction = uint32_t(((f % uint64_t(rate)) << fixedFractionBits) / uint64_t(rate));
}

// Starts the sample on the voice at an offset, as a note trigger does.
void trigger(MixChannel& voice, const Sample& sample, uint32_t offset)
{
    voice.sample = &sample;
    if (uint64_t(offset) >= uint64_t(sample.loopStart) + sample.loopLength)
        offset = 0;
    voice.position = offset;
    voice.positionFraction = 0;
    voice.direction = directionForward;
    voice.rampLeft = 0;
    voice.rampRight = 0;
    voice.rampFramesLeft = 0;
}

}  // namespace

bool runMixerSequence(const uint8_t* data, size_t size)
{
    ByteReader in{data, size, 0};
    const int32_t rate = mixRates[in.next8() % 4];
    const MixerSettings settings = mixerSettingsForRate(rate);

    // The sample, repaired and guarded as the loader leaves it.
    Sample sample{};
    sample.length = in.next16() % (maxSampleFrames + 1);
    sample.loopStart = in.next16();
    sample.loopLength = in.next16();
    const uint32_t mode = in.next8() % 3;
    sample.loopMode = mode == 0 ? loopModeNone : mode == 1 ? loopModeForward : loopModePingPong;
    sample.bits = 16;
    fitLoopToSample(sample);
    const uint32_t seed = in.next32();
    std::unique_ptr<int16_t[]> frames;
    std::unique_ptr<int16_t[]> repeated;
    std::unique_ptr<FrameWords[]> frameWords;
    std::unique_ptr<FrameWords[]> repeatedWords;
    if (sample.length > 0) {
        frames.reset(new int16_t[sampleDataLength(sample.length)]());
        for (uint32_t i = 0; i < sample.length; ++i)
            frames[i] = int16_t((seed + i * 2654435761u) >> 16);
        const uint32_t loopEnd = sample.loopStart + sample.loopLength;
        if (sample.loopMode == loopModePingPong)
            frames[loopEnd] = frames[loopEnd - 1];
        else if (sample.loopMode == loopModeForward)
            frames[loopEnd] = frames[sample.loopStart];
        sample.data = frames.get();
        // As the loader readies it, the words always made: the wide loops
        // that read them run where the processor has them.
        repeatLoop(sample);
        repeated.reset(sample.repeatedLoop);
        frameWords.reset(makeFrameWords(sample.data, sample.length));
        sample.dataWords = frameWords.get();
        if (sample.repeatedLoop != nullptr) {
            repeatedWords.reset(makeFrameWords(sample.repeatedLoop, sample.repeatedLength));
            sample.repeatedWords = repeatedWords.get();
        }
    }

    MixChannel voice{};
    voice.step = 1;
    setFrequency(voice, int64_t(in.next32() % (stepLimit * rate)), rate);
    trigger(voice, sample, in.next16());

    while (!in.done()) {
        switch (in.next8() % opCount) {
        case opMix: {
            const int32_t count = int32_t(in.next16() % (maxCallFrames + 1));
            // Each side exactly `count` floats long, so that any write
            // beyond the call's frames is caught.
            std::unique_ptr<float[]> left(new float[size_t(count)]());
            std::unique_ptr<float[]> right(new float[size_t(count)]());
            // The gains move from where the last ramp left them towards the
            // targets. A ramp that starts between two steps of 1/255 moves by
            // whole steps, so it may end up to one step beyond its target
            // (until the ramp's end sets the target exactly).
            const int32_t loudest = std::max({voice.leftVolume, voice.rightVolume, voice.rampLeft / 256,
                                              voice.rampRight / 256}) + 1;
            mixVoice(voice, MixBuffers{left.get(), right.get()}, count, settings);
            const double limit = loudestValue * loudest / unityGain;
            for (int32_t i = 0; i < count; ++i) {
                for (const float value : {left[size_t(i)], right[size_t(i)]}) {
                    if (!std::isfinite(value) || std::fabs(value) > limit)
                        return false;
                }
            }
            // The player's next trigger or rewind must find the voice inside
            // its data: a playing voice never stands beyond the guard frames.
            if (voice.sample != nullptr && voice.position >= sample.length + guardSamples)
                return false;
            break;
        }
        case opGains:
            voice.leftVolume = int32_t(in.next8());
            voice.rightVolume = int32_t(in.next8());
            break;
        case opPitch:
            setFrequency(voice, int64_t(in.next32() % (stepLimit * rate)), rate);
            break;
        case opTrigger:
            trigger(voice, sample, uint32_t(in.next16()) * 16);
            break;
        case opRewind:
            voice.position = 0;
            voice.positionFraction = 0;
            voice.direction = directionForward;
            break;
        }
    }
    return true;
}
