// Frame times of each scene at 640 x 480 in an offscreen context (Mesa's
// software renderer here), and the time from start to the first frame.
//
// Each benchmark starts the timeline afresh and first draws one frame of
// every span before its scene, so the scene inherits the GL state it has in
// a real run; then it warms up (llvmpipe compiles code for new state) and
// times frames of 1/60 s, each finished with glFinish. Reported: the median
// frame time (median_ms), the frames per second it allows (median_fps), and
// the median processor time of the whole process per frame, renderer threads
// included (median_cpu_ms): the work itself, less disturbed by other load on
// the machine than the wall-clock time; and the part of it spent on the
// calling thread (median_main_cpu_ms: the GL calls, vertex work, clipping and
// triangle set-up), the rest being rasterisation on llvmpipe's threads.
#include "demo/graphics_setup.h"
#include "demo/projection.h"
#include "demo/timeline.h"
#include "platform/gl.h"
#include "platform/headless/headless_gl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double frameSeconds = 1.0 / 60.0;
constexpr int warmUpFrames = 20;
constexpr int timedFrames = 120;

// Start-up times measured once, before the benchmarks run.
struct StartUpTimes {
    double contextMs;
    double setupMs;
    double firstFrameMs;
};
StartUpTimes startUp{};

// Processor time of a POSIX clock, in milliseconds.
double cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool startDemo()
{
    auto start = Clock::now();
    if (!openHeadlessContext(demoViewWidth, demoViewHeight))
        return false;
    applyProjection();
    startUp.contextMs = millisecondsSince(start);
    start = Clock::now();
    if (!setupDemoGraphics(nullptr))
        return false;
    startUp.setupMs = millisecondsSince(start);
    start = Clock::now();
    drawFrameAt(0.0);
    glFinish();
    startUp.firstFrameMs = millisecondsSince(start);
    return true;
}

// One time inside each span of the script, in order.
constexpr double spanTimes[] = {3.0, 8.0, 20.0, 30.0, 35.0, 39.5, 50.0, 80.0, 105.0};

void benchmarkSpan(benchmark::State& state, double sceneStart)
{
    timeline = TimelineState{false, 0.0, 0.0f};
    drawFrameAt(0.0);
    for (double t : spanTimes) {
        if (t >= sceneStart)
            break;
        drawFrameAt(t);
    }
    double reading = sceneStart;
    for (int i = 0; i < warmUpFrames; ++i, reading += frameSeconds)
        drawFrameAt(reading);
    glFinish();

    std::vector<double> frameMs, processMs, mainMs;
    frameMs.reserve(size_t(timedFrames));
    processMs.reserve(size_t(timedFrames));
    mainMs.reserve(size_t(timedFrames));
    for (auto _ : state) {
        const double processStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double mainStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const auto start = Clock::now();
        drawFrameAt(reading);
        glFinish();
        const double ms = millisecondsSince(start);
        mainMs.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - mainStart);
        processMs.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processStart);
        state.SetIterationTime(ms / 1000.0);
        frameMs.push_back(ms);
        reading += frameSeconds;
    }
    std::sort(frameMs.begin(), frameMs.end());
    std::sort(processMs.begin(), processMs.end());
    std::sort(mainMs.begin(), mainMs.end());
    const double median = frameMs[frameMs.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["median_fps"] = 1000.0 / median;
    state.counters["median_cpu_ms"] = processMs[processMs.size() / 2];
    state.counters["median_main_cpu_ms"] = mainMs[mainMs.size() / 2];
}

void reportStartUp(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(startUp.firstFrameMs / 1000.0);
    state.counters["context_ms"] = startUp.contextMs;
    state.counters["setup_ms"] = startUp.setupMs;
    state.counters["first_frame_ms"] = startUp.firstFrameMs;
    state.counters["start_to_first_frame_ms"] = startUp.contextMs + startUp.setupMs + startUp.firstFrameMs;
}

}  // namespace

BENCHMARK(reportStartUp)->Name("StartToFirstFrame")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkSpan, OpeningStill, 1.0)->UseManualTime()->Iterations(timedFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkSpan, OpeningRush, 7.0)->UseManualTime()->Iterations(timedFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkSpan, PillarHallSlide, 12.0)->UseManualTime()->Iterations(timedFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkSpan, PillarHallFlight, 34.0)->UseManualTime()->Iterations(timedFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkSpan, GreyFade, 39.1)->UseManualTime()->Iterations(timedFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkSpan, Title, 45.0)->UseManualTime()->Iterations(timedFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkSpan, CheckerZoom, 75.0)->UseManualTime()->Iterations(timedFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkSpan, Credits, 103.0)->UseManualTime()->Iterations(timedFrames)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!startDemo()) {
        std::fprintf(stderr, "scene_bench: cannot start the demo offscreen\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    closeHeadlessContext();
    return 0;
}
