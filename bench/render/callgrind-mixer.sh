#!/usr/bin/env bash
# callgrind-mixer.sh [MUSIC_BENCH] [FILTER...]: counts the instructions that
# mixVoices executes per voice-frame, under valgrind's callgrind, for each
# given BM_MixVoices case of bench/music's music_bench (default: 4, 16 and
# 64 voices, forward and ping-pong loops, with and without a ramp on every
# call). Only instructions inside mixVoices (and what it calls) are
# counted; voice-frames are its calls times the voices times the 882
# frames of each call.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench=${1:-$root/build/bench/music/music_bench}
shift || true
filters=("$@")
if [ ${#filters[@]} -eq 0 ]; then
  for voices in 4 16 64; do
    for ramp in 0 1; do
      for loop in 2 4; do filters+=("BM_MixVoices/voices:$voices/ramp:$ramp/loop:$loop"); done
    done
  done
fi
[ -x "$bench" ] || { echo "callgrind-mixer: no benchmark program at $bench" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "callgrind-mixer: valgrind is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-40s %14s %14s %10s\n' benchmark instructions voice-frames per-frame
for filter in "${filters[@]}"; do
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "--toggle-collect=mixVoices(MixBuffers, int)" \
    "$bench" --benchmark_filter="^$filter\$" --benchmark_min_time=0.01 >/dev/null 2>"$work/log"
  callgrind_annotate --inclusive=yes --tree=caller "$work/out" >"$work/tree" 2>/dev/null
  python3 - "$filter" "$work/tree" <<'PY'
import re, sys
name, tree = sys.argv[1], open(sys.argv[2]).read()
voices = int(re.search(r"voices:(\d+)", name).group(1))
frames = 882  # frames per mixVoices call in BM_MixVoices
# "N (x%)  < ...BM_MixVoices... (Cx)" then "N (x%)  *  ...mixVoices(MixBuffers, int)"
m = re.search(r"^\s*([\d,]+) \([^)]*\)\s+< [^\n]*BM_MixVoices[^\n]*\((\d+)x\)[^\n]*\n\s*[\d,]+ \([^)]*\)\s+\*\s+[^\n]*mixVoices\(MixBuffers, int\)", tree, re.M)
if not m:
    sys.exit(f"{name}: no mixVoices calls found")
instructions, calls = int(m.group(1).replace(",", "")), int(m.group(2))
voice_frames = calls * voices * frames
print(f"{name:<40} {instructions:14,} {voice_frames:14,} {instructions / voice_frames:10.1f}")
PY
done
