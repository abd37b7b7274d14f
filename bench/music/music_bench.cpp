// Speed of mixVoices (voice count, ramps, loop kinds) and of rendering a
// whole song block by block.
#include "music/loader.h"
#include "music/mixer.h"
#include "music/output.h"
#include "tests/music/xm_builder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int32_t benchRate = 44100;
constexpr int32_t stretchFrames = 882;  // one tick at 125 BPM

// A sample like a song's: 4,000 frames of a sine, looping over its end.
struct BenchSample {
    std::vector<int16_t> data;
    std::unique_ptr<FrameWords[]> words;
    Sample sample{};
    BenchSample(uint8_t mode, uint32_t loopStart, uint32_t loopLength)
    {
        const uint32_t length = 4000;
        data.assign(sampleDataLength(length), 0);
        for (uint32_t i = 0; i < length; ++i)
            data[i] = int16_t(20000 * std::sin(i * 0.05));
        sample.data = data.data();
        sample.length = length;
        sample.loopMode = mode;
        sample.loopStart = loopStart;
        sample.loopLength = loopLength;
        data[loopStart + loopLength] = mode == loopModeForward ? data[loopStart] : data[loopStart + loopLength - 1];
        words.reset(makeFrameWords(data.data(), length));
        sample.dataWords = words.get();
    }
};

// args: voices, ramp (0/1), loop mode (2 forward, 4 ping-pong)
void BM_MixVoices(benchmark::State& state)
{
    const int voices = int(state.range(0));
    const bool ramp = state.range(1) != 0;
    const uint8_t mode = uint8_t(state.range(2));
    setupOutput(benchRate);
    BenchSample s(mode, 1000, 3000);
    std::vector<float> left(stretchFrames, 0.0f);
    std::vector<float> right(stretchFrames, 0.0f);
    for (int v = 0; v < voices; ++v) {
        MixChannel& voice = musicOutput.mixChannels[v];
        voice.sample = &s.sample;
        voice.direction = directionForward;
        const uint64_t step = uint64_t((0.6 + 0.013 * v) * double(fixedOne));
        voice.step = fixedWhole(step);
        voice.stepFraction = fixedFraction(step);
        voice.leftVolume = 40 + v;
        voice.rightVolume = 90 - v;
        voice.rampLeft = voice.leftVolume * 256;
        voice.rampRight = voice.rightVolume * 256;
    }
    int flip = 0;
    for (auto _ : state) {
        if (ramp) {
            // New targets on every call: each call starts a ramp.
            flip ^= 1;
            for (int v = 0; v < voices; ++v)
                musicOutput.mixChannels[v].leftVolume = 40 + v + flip * 20;
        }
        mixVoices(MixBuffers{left.data(), right.data()}, stretchFrames);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * stretchFrames * voices);
    setupOutput(benchRate);
}
BENCHMARK(BM_MixVoices)
    ->ArgNames({"voices", "ramp", "loop"})
    ->ArgsProduct({{4, 16, 64}, {0, 1}, {loopModeForward, loopModePingPong}});

// An 8-channel song: notes on every row in every channel with volume
// slides, so voices hand over and ramp all the time.
std::vector<uint8_t> benchSong()
{
    SongBuild spec;
    spec.channels = 8;
    spec.speed = 3;
    spec.patterns[0].rows = 64;
    for (int row = 0; row < 64; ++row)
        for (int c = 0; c < 8; ++c)
            if ((row + c) % 2 == 0)
                cellAt(spec.patterns[0], 8, row, c) =
                    BuiltCell{uint8_t(30 + (row * 7 + c * 5) % 40), uint8_t(1 + c % 2), 0, 0x0A, 0x02};
    for (int i = 0; i < 2; ++i) {
        BuiltSample sample;
        std::vector<int8_t> wave(3000);
        for (size_t k = 0; k < wave.size(); ++k)
            wave[k] = int8_t(100 * std::sin(double(k) * (0.03 + 0.02 * i)));
        sample.data = deltaEncode8(wave);
        sample.type = i == 0 ? 0x01 : 0x02;
        sample.loopStartBytes = 500;
        sample.loopLengthBytes = 2500;
        spec.instruments.push_back(singleSampleInstrument(sample));
    }
    return buildXm(spec);
}

void BM_RenderSong(benchmark::State& state)
{
    setupOutput(benchRate);
    const std::vector<uint8_t> bytes = benchSong();
    Module* song = loadModuleFromMemory(bytes.data(), bytes.size());
    if (song == nullptr) {
        state.SkipWithError("song did not load");
        return;
    }
    beginPlay(song);
    for (auto _ : state)
        primeRing();  // 100 blocks, about two seconds of sound
    state.SetItemsProcessed(state.iterations() * musicOutput.ringFrames);
    freeModule(song);
}
BENCHMARK(BM_RenderSong)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
