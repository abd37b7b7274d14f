#!/usr/bin/env bash
# Frame rate of the real program in a 640x480 Xvfb window on Mesa's software
# renderer, counted outside the program by Mesa's own HUD (one count per
# second from the GL context's creation). Answers the start-up question with
# Yes (fullscreen), lets the demo run to its end, and prints the frames of
# each second, whether every whole second from 2 s to 115 s reaches 60, and
# the least and median frames per second of each scene.
#
# usage: bench/demo/window-fps.sh [--wine] [--runs N] [--keep DIR] [PROGRAM]
#
#   PROGRAM     build/shell/vortablaze (build-win/shell/vortablaze.exe with --wine)
#   --wine      run the Windows build under Wine (PulseAudio null sink for wave-out)
#   --runs N    whole runs one after another (default 1), each reported
#   --keep DIR  keep each run's HUD dump as DIR/fps-N
#
# Needs Xvfb, xdotool, x11-utils (xwininfo), python3; with --wine also wine
# and pulseaudio. The Linux program plays to SDL's dummy audio driver unless
# SDL_AUDIODRIVER says otherwise. Exits non-zero when a run fails to start or
# to finish, or when a second from 2 s to 115 s falls below 60.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

wine_mode=0
runs=1
keep=
program=
while [ $# -gt 0 ]; do
    case $1 in
    --wine) wine_mode=1 ;;
    --runs) runs=${2:?--runs wants a number}; shift ;;
    --keep) keep=${2:?--keep wants a folder}; shift ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "window-fps: unknown option $1" >&2; exit 2 ;;
    *) program=$1 ;;
    esac
    shift
done
if [ -z "$program" ]; then
    if [ $wine_mode -eq 1 ]; then
        program=$source_dir/build-win/shell/vortablaze.exe
    else
        program=$source_dir/build/shell/vortablaze
    fi
fi
[ -f "$program" ] || { echo "window-fps: no program at $program" >&2; exit 2; }
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
[ -n "$keep" ] && mkdir -p "$keep"

# The demo ends 116 s after its first frame; set-up and a loaded machine add
# to that.
run_limit_seconds=200

work=$(mktemp -d /tmp/vortab-window-fps.XXXXXX)
started_pids=()
display=
demo_pid=

if [ $wine_mode -eq 1 ]; then
    export WINEPREFIX=${WINEPREFIX:-$HOME/.vortab-wine}
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    wine=$(command -v wine64 || command -v wine)
fi

cleanup() {
    [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2>/dev/null
    [ $wine_mode -eq 1 ] && { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; }
    local pid
    for pid in "${started_pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${started_pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb at exactly 640x480 on a free display number, kept in $display.
start_display() {
    local n i
    for n in $(seq 120 160); do
        [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
        Xvfb :$n -screen 0 640x480x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        started_pids+=($!)
        for i in $(seq 100); do
            xdpyinfo -display :$n >/dev/null 2>&1 && { display=$n; return 0; }
            sleep 0.1
        done
        return 1
    done
    return 1
}

# A PulseAudio daemon with only a null sink on a private socket, so that
# wave-out under Wine has a device.
start_sound_server() {
    export XDG_RUNTIME_DIR=$work/run
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    export PULSE_SERVER=unix:$work/pulse.sock
    export PULSE_LATENCY_MSEC=100
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
        --load="module-null-sink sink_name=nullsink rate=44100 norewinds=1" \
        --load="module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
        --log-target=file:"$work/pulse.log" >/dev/null 2>&1 &
    started_pids+=($!)
    local i
    for i in $(seq 50); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# Prints the id of the start-up question's box (titled "(T)ulvO", shorter
# than the demo's window) once it is shown; xdotool's search does not see it.
wait_for_box() {
    local i id
    for i in $(seq 600); do
        id=$(xwininfo -display ":$display" -root -tree 2>/dev/null | python3 -c '
import re, sys
for line in sys.stdin:
    m = re.match(r"\s*(0x[0-9a-f]+) \"\(T\)ulvO\": \(.*\)\s+(\d+)x(\d+)\+", line)
    if m and int(m.group(3)) < 400:
        print(m.group(1))
        break
')
        if [ -n "$id" ] && xwininfo -display ":$display" -id "$id" 2>/dev/null | grep -q IsViewable; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Answers Yes until the box has gone (a box not yet taking keys gets it again).
answer_yes() {
    local try i
    for try in 1 2 3 4 5; do
        sleep 0.3
        # SDL's box takes the key only sent to its window (no window manager,
        # focus follows the pointer); Wine's takes it only as a plain key.
        if [ $wine_mode -eq 1 ]; then
            DISPLAY=:$display xdotool key Return >/dev/null 2>&1
        else
            DISPLAY=:$display xdotool key --window "$1" Return >/dev/null 2>&1
        fi
        for i in $(seq 30); do
            xwininfo -display ":$display" -id "$1" 2>/dev/null | grep -q IsViewable || return 0
            sleep 0.1
        done
    done
    return 1
}

# One whole run; leaves the HUD's per-second counts in $work/hud/fps.
run_once() {
    rm -rf "$work/hud" && mkdir -p "$work/hud"
    local -a command
    if [ $wine_mode -eq 1 ]; then
        wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
        command=("$wine" "$program")
    else
        command=("$program")
    fi
    (
        export DISPLAY=:$display
        export GALLIUM_HUD=fps GALLIUM_HUD_PERIOD=1 GALLIUM_HUD_DUMP_DIR=$work/hud
        [ $wine_mode -eq 0 ] && export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
        exec timeout -s KILL $run_limit_seconds "${command[@]}"
    ) >"$work/demo.log" 2>&1 &
    demo_pid=$!
    local box
    if ! box=$(wait_for_box) || ! answer_yes "$box"; then
        echo "window-fps: the start-up question was not shown or not answered" >&2
        return 1
    fi
    wait "$demo_pid"
    local status=$?
    demo_pid=
    if [ $status -ne 0 ]; then
        echo "window-fps: the program exited with status $status" >&2
        tail -5 "$work/demo.log" >&2
        return 1
    fi
    [ -s "$work/hud/fps" ] || { echo "window-fps: the HUD wrote no counts" >&2; return 1; }
}

start_display || { echo "window-fps: Xvfb did not start" >&2; exit 1; }
if [ $wine_mode -eq 1 ]; then
    start_sound_server || { echo "window-fps: PulseAudio did not start" >&2; exit 1; }
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        DISPLAY= "$wine" wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
    "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
fi

echo "program: $program"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for run in $(seq "$runs"); do
    run_once || exit 1
    [ -n "$keep" ] && cp "$work/hud/fps" "$keep/fps-$run"
    echo "== run $run of $runs (load average after it: $(cut -d' ' -f1-3 /proc/loadavg))"
    python3 "$here/window_fps_report.py" "$work/hud/fps" || status=1
done
exit $status
