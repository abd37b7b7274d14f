#!/usr/bin/env bash
# compare-xmp.sh [--xm2wav PATH] [--seconds S] [--runs N] [SONG.xm ...]
#
# Times xm2wav against libxmp's xmp command rendering the same songs to a
# WAV file: the same length (S seconds, default 120), 44,100 Hz, 16-bit
# stereo, linear interpolation, looping on, side by side in one run. Uses
# hyperfine when installed (apt-get install hyperfine), else N runs of each
# (default 15) with /usr/bin/time, taking the median. Prints, per song, the
# wall-clock and CPU (user + system) times of both and how many times
# faster xm2wav is; CPU time is the steadier figure on a busy machine.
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
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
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

# Prints "wall cpu" medians in seconds over $runs runs of a command.
median_times() {
  : >"$work/times"
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %U %S' -o "$work/one" "$@" >/dev/null 2>&1
    awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$work/one" >>"$work/times"
  done
  python3 - "$work/times" <<'PY'
import statistics, sys
rows = [tuple(map(float, line.split())) for line in open(sys.argv[1]) if line.strip()]
print(f"{statistics.median(r[0] for r in rows):.4f} {statistics.median(r[1] for r in rows):.4f}")
PY
}

# Prints "wall cpu" from hyperfine: the median wall time and the mean CPU time.
hyperfine_times() {
  hyperfine -N --style none --warmup 2 --runs "$runs" --export-json "$work/hf.json" "$1" >/dev/null 2>&1
  python3 - "$work/hf.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print(f"{r['median']:.4f} {r['user'] + r['system']:.4f}")
PY
}

printf '%-24s %8s %8s %8s %8s %8s %8s  %s\n' song xm2wav xmp ratio xm2wav xmp ratio "(wall s | cpu s)"
status=0
for song in "${songs[@]}"; do
  ours=("$xm2wav" "$song" "$work/ours.wav" --seconds "$seconds")
  theirs=(xmp -q --norc --nocmd -i linear -f 44100 -b 16 -l -t "$seconds" -o "$work/xmp.wav" "$song")
  if command -v hyperfine >/dev/null; then
    read -r ours_wall ours_cpu < <(hyperfine_times "$(printf '%q ' "${ours[@]}")")
    read -r xmp_wall xmp_cpu < <(hyperfine_times "$(printf '%q ' "${theirs[@]}")")
  else
    read -r ours_wall ours_cpu < <(median_times "${ours[@]}")
    read -r xmp_wall xmp_cpu < <(median_times "${theirs[@]}")
  fi
  # Both must have rendered the same length of sound.
  ours_bytes=$(stat -c %s "$work/ours.wav")
  xmp_bytes=$(stat -c %s "$work/xmp.wav")
  python3 - "$(basename "$song")" "$ours_wall" "$xmp_wall" "$ours_cpu" "$xmp_cpu" "$ours_bytes" "$xmp_bytes" <<'PY' || status=1
import sys
name, ow, xw, oc, xc, ob, xb = sys.argv[1], *map(float, sys.argv[2:6]), *map(int, sys.argv[6:8])
wall, cpu = xw / ow, xc / oc
print(f"{name:<24} {ow:8.3f} {xw:8.3f} {wall:7.2f}x {oc:8.3f} {xc:8.3f} {cpu:7.2f}x  "
      f"({(ob - 44) / 176400:.2f} s vs {(xb - 44) / 176400:.2f} s of sound)")
if abs(ob - xb) > 176400 // 10:
    print(f"  lengths differ: {ob} vs {xb} bytes", file=sys.stderr)
    sys.exit(1)
PY
done
echo "target: xm2wav at least 1.5x faster than xmp on each song"
exit $status
