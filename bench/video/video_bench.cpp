// The whole demo rendered to a video by demo-capture, as a user runs it: the
// wall time against the demo's own 116 s, and the peak resident memory of
// the process (from the kernel's accounting of the child). One run per size
// and kind; a run takes minutes.
//
//   video_bench                                  all runs
//   video_bench --benchmark_filter=mp4/640x480   the published video alone
//   VIDEO_BENCH_END=20 video_bench ...           only the first 20 s of the demo
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double demoSeconds = 116.0;
constexpr double kilobytesPerMegabyte = 1024.0;

double endSeconds()
{
    const char* end = std::getenv("VIDEO_BENCH_END");
    return end != nullptr ? std::atof(end) : demoSeconds;
}

// Runs demo-capture into a file and reports wall time, speed, peak memory
// and file size. Arguments: the file name's extension, width, height.
void renderWholeVideo(benchmark::State& state, const char* extension, int width, int height)
{
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("video-bench-" + std::to_string(getpid()) + "." + extension))
                                 .string();
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string end = std::to_string(endSeconds());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            execl(VORTAB_DEMO_CAPTURE, VORTAB_DEMO_CAPTURE, "--video", file.c_str(), "--size", size.c_str(),
                  "--to", end.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("demo-capture failed");
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["video_s"] = seconds;
        state.counters["x_real_time"] = endSeconds() / seconds;
        state.counters["peak_MB"] = double(usage.ru_maxrss) / kilobytesPerMegabyte;
        state.counters["cpu_s"] = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        std::error_code error;
        state.counters["file_MB"] =
            double(std::filesystem::file_size(file, error)) / (kilobytesPerMegabyte * kilobytesPerMegabyte);
        std::printf("%s %s: whole video in %.1f s (%.2fx real time), peak memory %.0f MB\n", extension,
                    size.c_str(), seconds, endSeconds() / seconds, double(usage.ru_maxrss) / kilobytesPerMegabyte);
    }
    std::filesystem::remove(file);
}

BENCHMARK_CAPTURE(renderWholeVideo, mp4/640x480, "mp4", 640, 480)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(renderWholeVideo, mkv/640x480, "mkv", 640, 480)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(renderWholeVideo, mp4/1280x960, "mp4", 1280, 960)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
