#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Its stages:
#   build       every suite, in the normal (RelWithDebInfo) build
#   build-asan  the suites labelled sanitize, under AddressSanitizer and UBSan
#   build-tsan  the suites labelled tsan (the audio threads), under ThreadSanitizer
#   Wine        the Windows build (mingw-w64) and its checks: .ci/windows-tests
#   arm64       the music engine cross-built for arm64 and run under qemu, and its
#               renders compared with x86's byte for byte: .ci/arm64-tests
#   web         the demo built with emscripten and tested in headless Chromium
#               against the native references: .ci/web-tests
# A failing stage's tests do not stop the others; the exit status tells.
set -euo pipefail
cd "$(dirname "$0")"
.ci/install-deps
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORTAB_SANITIZE=address,undefined \
  -DVORTAB_BENCH=OFF -DVORTAB_WITH_DEMO=OFF >/dev/null
cmake --build build-asan -j "$jobs"

# The audio output's threads under ThreadSanitizer: only the suites labelled tsan.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORTAB_SANITIZE=thread \
  -DVORTAB_BENCH=OFF -DVORTAB_WITH_DEMO=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target audio_platform_tests audio_output_tests \
  audio_control_tests audio_control_bad_song_tests

status=0
(cd build-asan && ctest --output-on-failure --timeout 900 -j "$jobs" -L sanitize) || status=1
(cd build-tsan && ctest --output-on-failure --timeout 900 -j "$jobs" -L tsan) || status=1
(cd build && ctest --output-on-failure --timeout 900 -j "$jobs") || status=1
# The Windows build, cross-built with mingw-w64 and run under Wine.
.ci/windows-tests || status=1
# The music engine on arm64 (qemu) and with only its plain loops: the same bytes.
.ci/arm64-tests || status=1
# The demo in a web page (emscripten), in headless Chromium.
.ci/web-tests || status=1
exit $status
