// How long startMusic and stopMusic keep the main thread: the start mixes
// the whole 2 s ring before it returns; the stop waits for the mixing
// thread, which looks at its stop flag every 5 ms and is looked for every
// 50 ms.
#include "music/control.h"
#include "platform/resources.h"
#include "platform/thread.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool haveSong(benchmark::State& state)
{
    ResourceBytes song{};
    if (findResource(resourceTypeModule, 116, &song))
        return true;
    state.SkipWithError("no song built in");
    return false;
}

// startMusic: callbacks, device, load of the embedded song, priming.
void BM_StartMusic(benchmark::State& state)
{
    if (!haveSong(state))
        return;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        startMusic();
        state.SetIterationTime(secondsSince(start));
        stopMusic();
    }
}

// stopMusic after the given milliseconds of play.
void BM_StopMusic(benchmark::State& state)
{
    if (!haveSong(state))
        return;
    const int32_t playMs = int32_t(state.range(0));
    for (auto _ : state) {
        startMusic();
        sleepMilliseconds(playMs);
        const Clock::time_point start = Clock::now();
        stopMusic();
        state.SetIterationTime(secondsSince(start));
    }
}

BENCHMARK(BM_StartMusic)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StopMusic)->Arg(0)->Arg(13)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
