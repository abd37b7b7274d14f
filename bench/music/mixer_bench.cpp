// mixVoices throughput: every voice plays a looping 16-bit sample at its own
// pitch into a block of 884 frames (20 ms at 44,100 Hz). The counter
// voice_frames/s counts frames mixed per voice.
#include "music/mixer.h"
#include "music/module.h"
#include "music/output.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t benchRate = 44100;
constexpr uint32_t sampleFrames = 16384;
constexpr uint32_t loopStartFrame = 1024;
constexpr double pi = 3.14159265358979323846;

// A looping sine of sampleFrames frames with its guard frames, owned here.
struct BenchSample {
    std::vector<int16_t> data;
    Sample sample;
};

BenchSample makeSample(uint8_t loopMode)
{
    BenchSample s;
    s.data.assign(sampleFrames + guardSamples, 0);
    for (uint32_t i = 0; i < sampleFrames; ++i)
        s.data[i] = int16_t(std::lround(std::sin(2.0 * pi * 37.0 * i / sampleFrames) * 16000.0));
    s.sample = Sample{};
    s.sample.length = sampleFrames;
    s.sample.loopStart = loopStartFrame;
    s.sample.loopLength = sampleFrames - loopStartFrame;
    s.sample.loopMode = loopMode;
    s.sample.bits = 16;
    const uint32_t loopEnd = s.sample.loopStart + s.sample.loopLength;
    s.data[loopEnd] = loopMode == loopModePingPong ? s.data[loopEnd - 1] : s.data[loopStartFrame];
    s.sample.data = s.data.data();
    return s;
}

// Starts `voices` voices on the sample at pitches a semitone apart from
// 8,363 Hz up, with steady gains (no ramp running).
void startVoices(const Sample& sample, int voices)
{
    setupOutput(benchRate);
    for (int v = 0; v < voices; ++v) {
        MixChannel& voice = musicOutput.mixChannels[v];
        const double frequency = 8363.0 * std::pow(2.0, (v % 24) / 12.0);
        const double step = frequency / benchRate;
        voice.sample = &sample;
        voice.step = uint32_t(step);
        voice.stepFraction = uint32_t((step - std::floor(step)) * 4294967296.0);
        voice.position = (uint32_t(v) * 977u) % sampleFrames;
        voice.direction = directionForward;
        voice.volume = 100;
        voice.pan = (v * 37) % 256;
        voice.leftVolume = voice.pan * voice.volume / 255;
        voice.rightVolume = (255 - voice.pan) * voice.volume / 255;
        voice.rampTargetLeft = voice.leftVolume;
        voice.rampTargetRight = voice.rightVolume;
        voice.rampLeft = voice.leftVolume * 256;
        voice.rampRight = voice.rightVolume * 256;
    }
}

// Arguments: voices, ramps (0 or 1), loop mode (2 forward, 4 ping-pong).
// With ramps every call changes every voice's gains, and calls are one ramp
// long, so that every frame mixed is a ramped frame.
void BM_MixVoices(benchmark::State& state)
{
    const int voices = int(state.range(0));
    const bool ramps = state.range(1) != 0;
    const BenchSample sample = makeSample(uint8_t(state.range(2)));
    startVoices(sample.sample, voices);
    const int32_t frames = ramps ? musicOutput.rampFrames : 884;
    std::vector<float> buffer(size_t(frames) * 2, 0.0f);
    std::vector<int32_t> steadyLeft, steadyRight;
    for (int v = 0; v < voices; ++v) {
        steadyLeft.push_back(musicOutput.mixChannels[v].leftVolume);
        steadyRight.push_back(musicOutput.mixChannels[v].rightVolume);
    }
    bool lowered = false;
    for (auto _ : state) {
        if (ramps) {
            // Alternate between the steady gains and half of them.
            lowered = !lowered;
            for (int v = 0; v < voices; ++v) {
                MixChannel& voice = musicOutput.mixChannels[v];
                voice.leftVolume = lowered ? steadyLeft[size_t(v)] / 2 : steadyLeft[size_t(v)];
                voice.rightVolume = lowered ? steadyRight[size_t(v)] / 2 : steadyRight[size_t(v)];
            }
        }
        mixVoices(buffer.data(), frames);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["voice_frames/s"] =
        benchmark::Counter(double(state.iterations()) * voices * frames, benchmark::Counter::kIsRate);
    state.counters["voice_frames"] = benchmark::Counter(double(state.iterations()) * voices * frames);
}

BENCHMARK(BM_MixVoices)
    ->ArgNames({"voices", "ramps", "loop"})
    ->ArgsProduct({{4, 16, 64}, {0, 1}, {loopModeForward, loopModePingPong}});

}  // namespace
