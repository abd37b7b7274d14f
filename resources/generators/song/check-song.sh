#!/usr/bin/env bash
# Renders the committed song with the demo's own player (tools/xm2wav), libopenmpt
# (openmpt123) and libxmp (xmp), and compares them: per-second loudness correlation,
# peaks, and spectrograms of each render for looking at the sections.
#
#   check-song.sh [BUILD_DIR] [OUT_DIR]    (defaults: build, /tmp/song-check)
#
# BUILD_DIR must hold a build with the song generator and, for the demo's own render,
# tools/xm2wav. Exits non-zero when our render clips (peak above -1 dBFS) or its
# loudness correlates with libopenmpt's below 0.9.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="${2:-/tmp/song-check}"
song="$root/resources/song.xm"
seconds=117
mkdir -p "$out"

echo "== order list, as the player runs it"
"$build/resources/generators/song/song-generator" "$out/regenerated.xm" --timeline
status=0
if cmp -s "$out/regenerated.xm" "$song"; then
  echo "regenerated song equals resources/song.xm"
else
  echo "FAIL: the generator's output differs from resources/song.xm"; status=1
fi

echo "== renders"
# openmpt123 writes its render beside the song, so it renders a copy in the output folder.
cp "$song" "$out/song.xm"
openmpt123 --quiet --render --samplerate 44100 --no-float --filter 2 --force "$out/song.xm" >/dev/null 2>&1 || true
mv -f "$out/song.xm.wav" "$out/openmpt.wav"
xmp --quiet -f 44100 -o "$out/xmp.wav" "$song" >/dev/null 2>&1 || true
ours=""
xm2wav="$(find "$build/tools" -name xm2wav -type f -perm -u+x 2>/dev/null | head -1)"
if [ -n "$xm2wav" ]; then
  "$xm2wav" "$song" "$out/ours.wav" --seconds "$seconds"
  ours="$out/ours.wav"
else
  echo "(no xm2wav in $build/tools: the demo's own render is skipped)"
fi

for wav in "$out"/openmpt.wav "$out"/xmp.wav $ours; do
  name="$(basename "$wav" .wav)"
  sox "$wav" -n remix - rate 16k spectrogram -x 1600 -y 400 -z 80 -t "$name" -o "$out/$name.png"
done

echo "== libopenmpt against libxmp"
python3 "$here/loudness.py" "$out/openmpt.wav" "$out/xmp.wav" | tail -3
if [ -n "$ours" ]; then
  echo "== the demo's player against libopenmpt"
  report="$(python3 "$here/loudness.py" "$ours" "$out/openmpt.wav")"
  echo "$report" > "$out/ours-vs-openmpt.txt"
  echo "$report" | tail -3
  correlation="$(echo "$report" | awk '/^correlation/ {print $NF}')"
  peak="$(echo "$report" | awk -v f="$ours" '$1 == "peak" && $2 == f":" {print $3}')"
  echo "== the demo's player against libxmp"
  python3 "$here/loudness.py" "$ours" "$out/xmp.wav" | tail -1
  if [ "$peak" -gt 29204 ]; then
    echo "FAIL: our render peaks at $peak, above -1 dBFS (29204)"; status=1
  fi
  if awk -v c="$correlation" 'BEGIN {exit !(c < 0.9)}'; then
    echo "FAIL: loudness correlation with libopenmpt is only $correlation"; status=1
  fi
fi
echo "spectrograms and renders in $out"
exit $status
