#!/usr/bin/env bash
# run-fuzz.sh SECONDS [EXTRA LIBFUZZER FLAGS...]: builds the XM fuzzer with
# clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs it
# for SECONDS on one core. Seeds: the generated tiny songs, plus the shared
# XM corpus when it sits beside the clone (read in place, never copied).
# Findings (crash-*, leak-*, timeout-*, oom-*) land in FUZZ_DIR/artifacts,
# and libFuzzer's log in FUZZ_DIR/fuzz-0.log, so two runs side by side
# (one per target) keep their logs apart.
#
# Environment: BUILD_DIR (default build-fuzz), FUZZ_DIR (default
# BUILD_DIR/fuzz-run, or BUILD_DIR/mixer-run; its corpus/ grows from run to
# run), FUZZ_TARGET=mixer_fuzzer to fuzz the mixer alone (no seeds).
set -euo pipefail
seconds=${1:?usage: run-fuzz.sh SECONDS [libFuzzer flags...]}
shift
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
target=${FUZZ_TARGET:-xm_fuzzer}
case "$target" in
  xm_fuzzer) work=${FUZZ_DIR:-$build/fuzz-run}; max_len=262144 ;;
  mixer_fuzzer) work=${FUZZ_DIR:-$build/mixer-run}; max_len=4096 ;;
  *) echo "run-fuzz: FUZZ_TARGET is xm_fuzzer or mixer_fuzzer" >&2; exit 2 ;;
esac

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORTAB_FUZZ=ON \
  -DVORTAB_WITH_DEMO=OFF -DVORTAB_BENCH=OFF >/dev/null
nice cmake --build "$build" -j2 --target "$target" xm_seed_generator

mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
# Absolute paths: the fuzzer runs inside the run folder.
build=$(cd "$build" && pwd)
work=$(cd "$work" && pwd)
"$build/tests/fuzz/xm_seed_generator" "$work/seeds"
seeds=()
[ "$target" = xm_fuzzer ] && seeds=("$work/seeds")
for shared in "$root/../shared/corpus/xm" /work/shared/corpus/xm; do
  if [ "$target" = xm_fuzzer ] && [ -d "$shared" ]; then
    seeds+=("$shared/songs" "$shared/malformed")
    break
  fi
done

# One core; an input that runs 10 s is a hang, one that allocates more than
# 256 MB at once or grows the process past 1.5 GB is a finding.
cd "$work"
exec "$build/tests/fuzz/$target" "$work/corpus" ${seeds[@]+"${seeds[@]}"} \
  -max_total_time="$seconds" -workers=1 -jobs=1 -timeout=10 \
  -malloc_limit_mb=256 -rss_limit_mb=1536 -max_len="$max_len" \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$@"
