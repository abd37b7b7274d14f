#!/usr/bin/env bash
# compare-xmp.sh [--xm2wav PATH] [--seconds S] [--runs N] [SONG.xm ...]
#
# Times xm2wav against libxmp's xmp command rendering the same songs to a
# WAV file: the same length (S seconds, default 120), 44,100 Hz, 16-bit
# stereo, linear interpolation, looping on, side by side in one run. The
# two take turns, N runs each (default 15), after one warm-up run each.
# Prints, per song, the median wall-clock and CPU (user + system) times of
# both and how many times faster xm2wav is, then the ratio of the least CPU
# times; CPU time is the steadier figure on a busy machine.
#
# Default songs: JUHO-Ihana_paiva.xm, slumberjack.xm and xyce-dans_la_rue.xm
# from the shared corpus beside the clone (or /work/shared/corpus/xm).
# xm2wav defaults to the release build's (build/tools/xm2wav/xm2wav).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
xm2wav="$root/build/tools/xm2wav/xm2wav"
seconds=120
runs=15
songs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --xm2wav) xm2wav=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) songs+=("$1"); shift ;;
  esac
done
if [ ${#songs[@]} -eq 0 ]; then
  for dir in "$root/../shared/corpus/xm/songs" /work/shared/corpus/xm/songs; do
    if [ -d "$dir" ]; then
      songs=("$dir/JUHO-Ihana_paiva.xm" "$dir/slumberjack.xm" "$dir/xyce-dans_la_rue.xm")
      break
    fi
  done
fi
[ ${#songs[@]} -gt 0 ] || { echo "compare: no songs given and no corpus found" >&2; exit 2; }
[ -x "$xm2wav" ] || { echo "compare: no xm2wav at $xm2wav (build it, or pass --xm2wav)" >&2; exit 2; }
command -v xmp >/dev/null || { echo "compare: xmp is not installed (apt-get install xmp)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Times both commands turn about, $runs times each, with the first to go
# alternating, so that a slow spell of a busy machine falls on both alike.
# Wall and CPU (user + system, from the child's resource usage) in seconds.
# Prints "ours_wall ours_cpu xmp_wall xmp_cpu ours_min_cpu xmp_min_cpu":
# medians, then the least CPU time of each.
# Arguments: our command, then "--", then xmp's.
paired_times() {
  python3 - "$runs" "$@" <<'PY'
import os, statistics, subprocess, sys, time
runs = int(sys.argv[1])
split = sys.argv.index("--")
ours, theirs = sys.argv[2:split], sys.argv[split + 1:]

def timed(argv):
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = status
    if status != 0:
        sys.exit(f"compare: {argv[0]} failed")
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime

timed(ours); timed(theirs)  # warm the page cache and the song file
times = {0: [], 1: []}
for run in range(runs):
    order = (0, 1) if run % 2 == 0 else (1, 0)
    for which in order:
        times[which].append(timed(ours if which == 0 else theirs))
med = lambda rows, k: statistics.median(r[k] for r in rows)
print(f"{med(times[0], 0):.4f} {med(times[0], 1):.4f} {med(times[1], 0):.4f} {med(times[1], 1):.4f} "
      f"{min(r[1] for r in times[0]):.4f} {min(r[1] for r in times[1]):.4f}")
PY
}

printf '%-24s %8s %8s %8s %8s %8s %8s %8s  %s\n' song xm2wav xmp ratio xm2wav xmp ratio least \
  "(median wall s | median cpu s | least cpu)"
status=0
for song in "${songs[@]}"; do
  ours=("$xm2wav" "$song" "$work/ours.wav" --seconds "$seconds")
  theirs=(xmp -q --norc --nocmd -i linear -f 44100 -b 16 -l -t "$seconds" -o "$work/xmp.wav" "$song")
  read -r ours_wall ours_cpu xmp_wall xmp_cpu ours_min xmp_min < <(paired_times "${ours[@]}" -- "${theirs[@]}") ||
    true
  if [ -z "$xmp_min" ]; then
    echo "$(basename "$song"): no timings (a render failed)" >&2
    status=1
    continue
  fi
  # Both must have rendered the same length of sound.
  ours_bytes=$(stat -c %s "$work/ours.wav")
  xmp_bytes=$(stat -c %s "$work/xmp.wav")
  python3 - "$(basename "$song")" "$ours_wall" "$xmp_wall" "$ours_cpu" "$xmp_cpu" "$ours_min" "$xmp_min" \
    "$ours_bytes" "$xmp_bytes" <<'PY' || status=1
import sys
name, ow, xw, oc, xc, om, xm, ob, xb = sys.argv[1], *map(float, sys.argv[2:8]), *map(int, sys.argv[8:10])
wall, cpu, least = xw / ow, xc / oc, xm / om
print(f"{name:<24} {ow:8.3f} {xw:8.3f} {wall:7.2f}x {oc:8.3f} {xc:8.3f} {cpu:7.2f}x {least:7.2f}x  "
      f"({(ob - 44) / 176400:.2f} s vs {(xb - 44) / 176400:.2f} s of sound)")
if abs(ob - xb) > 176400 // 10:
    print(f"  lengths differ: {ob} vs {xb} bytes", file=sys.stderr)
    sys.exit(1)
PY
done
echo "target: xm2wav at least 3x faster than xmp in CPU time on each song"
exit $status
