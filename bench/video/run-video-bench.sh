#!/usr/bin/env bash
# Builds demo-capture as a Release build and times the 640x480 60 fps .mp4 of
# the whole demo (the published video): prints its wall time, the speed as
# "x real time" and the peak resident memory. The goal is under 116 s on two
# cores with Mesa's software renderer; run it on a quiet machine (the load
# average is printed before and after). Extra arguments go to video_bench,
# e.g. --benchmark_filter=. for the lossless and 1280x960 runs as well.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release --target video_bench >/dev/null
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ $# -eq 0 ]; then
  set -- --benchmark_filter=mp4/640x480
fi
build-release/bench/video/video_bench "$@"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
