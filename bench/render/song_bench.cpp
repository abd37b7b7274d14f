// Whole-song rendering: the demo's embedded song loaded through the
// resource callbacks and mixed block by block (ticks, mixVoices and 16-bit
// conversion), two seconds (one ring) per iteration. The counter
// x_realtime is seconds of sound per second of work.
#include "music/loader.h"
#include "music/output.h"
#include "music/resource_source.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t benchRate = 44100;
constexpr int32_t songResourceId = 116;

void BM_RenderEmbeddedSong(benchmark::State& state)
{
    setFileCallbacks(resourceOpen, resourceClose, resourceRead, resourceSeek, resourceTell);
    setupOutput(benchRate);
    Module* song = loadModule(moduleNameId(songResourceId));
    if (song == nullptr) {
        state.SkipWithError("the embedded song does not load");
        return;
    }
    beginPlay(song);
    // The song plays on from ring to ring, as it does in the demo.
    for (auto _ : state) {
        primeRing();
        benchmark::DoNotOptimize(musicOutput.ring);
    }
    const double seconds = double(musicOutput.ringFrames) / benchRate;
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()) * seconds, benchmark::Counter::kIsRate);
    freeModule(song);
}

BENCHMARK(BM_RenderEmbeddedSong)->Unit(benchmark::kMillisecond);

}  // namespace
