#!/usr/bin/env bash
# sweep.sh [--xm2wav PATH] [--seconds S] [CORPUS_DIR]
#
# Runs every XM file of the corpus (its songs/ and malformed/ folders)
# through xm2wav: each must either load and render S seconds (default 120)
# or be rejected with a one-line reason. A crash, a hang (TIMEOUT seconds,
# default 120), a sanitizer report, a process larger than MAX_RSS_MB
# (default 384, or 1536 under AddressSanitizer, whose shadow memory and
# quarantine count too), a single allocation above 256 MB under
# AddressSanitizer, a wrong WAV length, or a rejection that leaves an output
# file fails the sweep. Prints one line per file and a summary.
#
# CORPUS_DIR defaults to ../shared/corpus/xm beside the clone, then
# /work/shared/corpus/xm; with neither, the sweep is skipped (exit 77).
# xm2wav defaults to the sanitizer build's (build-asan) when there is one,
# else the normal build's.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
xm2wav=""
seconds=120
corpus=""
while [ $# -gt 0 ]; do
  case "$1" in
    --xm2wav) xm2wav=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) corpus=$1; shift ;;
  esac
done

if [ -z "$corpus" ]; then
  for dir in "$root/../shared/corpus/xm" /work/shared/corpus/xm; do
    if [ -d "$dir" ]; then corpus=$(cd "$dir" && pwd); break; fi
  done
fi
if [ -z "$corpus" ] || [ ! -d "$corpus" ]; then
  echo "sweep: no XM corpus (looked for ../shared/corpus/xm and /work/shared/corpus/xm); skipped"
  exit 77
fi
if [ -z "$xm2wav" ]; then
  for candidate in "$root/build-asan/tools/xm2wav/xm2wav" "$root/build/tools/xm2wav/xm2wav"; do
    if [ -x "$candidate" ]; then xm2wav=$candidate; break; fi
  done
fi
if [ -z "$xm2wav" ] || [ ! -x "$xm2wav" ]; then
  echo "sweep: no xm2wav (build it, or pass --xm2wav PATH)" >&2
  exit 2
fi

sanitized=0
if grep -q __asan_init "$xm2wav" 2>/dev/null; then sanitized=1; fi
timeout_s=${TIMEOUT:-120}
if [ "$sanitized" = 1 ]; then
  max_rss_mb=${MAX_RSS_MB:-1536}
  export ASAN_OPTIONS="max_allocation_size_mb=256:allocator_may_return_null=0:detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
else
  max_rss_mb=${MAX_RSS_MB:-384}
fi
rate=44100
expected_frames=$(awk -v s="$seconds" -v r="$rate" 'BEGIN { printf "%d", s * r + 0.5 }')
expected_bytes=$((44 + expected_frames * 4))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "sweep: $corpus with $xm2wav ($seconds s each$([ "$sanitized" = 1 ] && echo ", sanitizers"))"

mapfile -t files < <(find "$corpus/songs" "$corpus/malformed" -type f -iname '*.xm' 2>/dev/null | sort)
if [ ${#files[@]} -eq 0 ]; then
  echo "sweep: no .xm files under $corpus/songs or $corpus/malformed; skipped"
  exit 77
fi
pass=0
fail=0
for file in "${files[@]}"; do
  name=${file#"$corpus"/}
  out="$work/out.wav"
  rm -f "$out" "$out.part"
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/rss" timeout -k 5 "$timeout_s" \
    "$xm2wav" "$file" "$out" --seconds "$seconds" >"$work/stdout" 2>"$work/stderr"
  status=$?
  elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
  rss_kb=$(grep -E '^[0-9]+$' "$work/rss" | tail -n 1)
  rss_mb=$(( ${rss_kb:-0} / 1024 ))
  problem=""
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    problem="hang: no result after ${timeout_s} s"
  elif grep -qE 'ERROR: (Address|Leak|Memory)Sanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer' "$work/stderr"; then
    problem="sanitizer: $(grep -m1 -E 'ERROR: |runtime error:' "$work/stderr")"
  elif [ "$rss_mb" -gt "$max_rss_mb" ]; then
    problem="memory: ${rss_mb} MB resident (limit ${max_rss_mb} MB)"
  elif [ "$status" -eq 0 ]; then
    size=$(stat -c %s "$out" 2>/dev/null || echo 0)
    if [ "$size" -ne "$expected_bytes" ]; then
      problem="wrong output: $size bytes, expected $expected_bytes"
    fi
  elif [ "$status" -eq 1 ]; then
    lines=$(grep -c . "$work/stderr")
    if [ "$lines" -ne 1 ]; then
      problem="rejected without a one-line reason ($lines lines on stderr)"
    elif [ -e "$out" ] || [ -e "$out.part" ]; then
      problem="rejected but left an output file"
    fi
  else
    problem="crash: exit status $status"
  fi

  if [ -n "$problem" ]; then
    fail=$((fail + 1))
    printf 'FAIL %-45s %s\n' "$name" "$problem"
    sed 's/^/    /' "$work/stderr" | head -n 30
  elif [ "$status" -eq 0 ]; then
    pass=$((pass + 1))
    printf 'ok   %-45s loaded+rendered %s s in %s s, %d MB\n' "$name" "$seconds" "$elapsed" "$rss_mb"
  else
    pass=$((pass + 1))
    reason=$(sed -e "s|^xm2wav: $file: ||" "$work/stderr")
    printf 'ok   %-45s rejected: %s\n' "$name" "$reason"
  fi
done
echo "sweep: ${#files[@]} files: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
