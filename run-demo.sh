#!/usr/bin/env bash
# Installs what is missing, builds the demo and runs it. Without a display
# (none named, or one that cannot be opened) it renders the demo with its
# music into vortablaze.mp4 here instead, and says how to watch it.
set -euo pipefail
cd "$(dirname "$0")"
.ci/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

render_video() {
  cmake --build build -j "$(nproc)" --target demo-capture
  local video="$PWD/vortablaze.mp4"
  echo "No display here: rendering the demo with its music into $video"
  build/tools/demo-capture/demo-capture --video "$video"
  echo "Done: $video"
  echo "Watch it with any video player (e.g. mpv or vlc), or open it in a web browser."
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  render_video
  exit
fi

cmake --build build -j "$(nproc)" --target vortablaze
# The program says on stderr when its display cannot be opened, and exits
# with status 1; keep what it says in view, and render the video then.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
{ build/shell/vortablaze 2>&1 1>&3 3>&- | tee "$log" >&2; } 3>&1
status=${PIPESTATUS[0]}
set -e
if [ "$status" -eq 1 ] && grep -q "no display could be opened" "$log"; then
  render_video
  exit
fi
exit "$status"
