#!/usr/bin/env bash
# Runs the Windows build under Wine and checks what a user sees and hears:
# the start-up question and its answers, the windowed and fullscreen modes,
# the fallback question when the display mode cannot change, a frame of the
# opening picture, Escape and Alt+F4, exit codes, real-time playback through
# wave-out (xmplay.exe), and the unit suites built as Windows programs.
#
# usage: tests/windows/wine-checks.sh PROGRAMS_BUILD_DIR [TESTS_BUILD_DIR]
#
# VORTAB_WINE_FULL_RUN=1 adds a run of the whole demo (two more minutes).
#
# Needs wine, Xvfb, xdotool, x11-utils, netpbm, pulseaudio and python3. Each
# run gets private X displays (1024x768, where 640x480 cannot be set, and
# 640x480) and a PulseAudio daemon with a null sink on a private socket, so
# wave-out has a device. The Wine prefix is $WINEPREFIX (made when missing).
# Prints one PASS or FAIL line per check, then "N passed, M failed"; exits
# non-zero when any check failed.
set -uo pipefail

programs=${1:?usage: wine-checks.sh PROGRAMS_BUILD_DIR [TESTS_BUILD_DIR]}
tests=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
demo_exe=$programs/shell/vortablaze.exe
xmplay_exe=$programs/tools/xmplay/xmplay.exe
song=$source_dir/resources/song.xm

export WINEPREFIX=${WINEPREFIX:-$HOME/.vortab-wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || command -v wine)

work=$(mktemp -d /tmp/vortab-wine-checks.XXXXXX)
passed=0
failed=0
started_pids=()

pass() { echo "PASS $*"; passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
# check NAME COMMAND...: PASS when the command succeeds.
check() {
    local name=$1; shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}

cleanup() {
    end_wine_session
    local pid
    for pid in "${started_pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${started_pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

# ---- Session: displays, sound server, prefix -------------------------------

# Starts Xvfb at the given size on a free display number, kept in $display.
start_display() {
    local size=$1 n i
    display=
    for n in $(seq 71 99); do
        [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
        # -noreset: by default the server resets whenever its last client
        # leaves, and a check or a Wine process that connects just then is
        # refused ("unable to open display").
        Xvfb :$n -screen 0 "${size}x24" -nolisten tcp -noreset >"$work/xvfb$n.log" 2>&1 &
        started_pids+=($!)
        for i in $(seq 50); do
            xdpyinfo -display :$n >/dev/null 2>&1 && { display=$n; return 0; }
            sleep 0.1
        done
        return 1
    done
    return 1
}

# A PulseAudio daemon with only a null sink, reachable on a private socket.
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

# Makes the Wine prefix without prompts and turns the crash dialog off, so a
# crash ends the program (status 5) instead of waiting for a click.
prepare_prefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        DISPLAY= "$wine" wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
    DISPLAY= "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
}

# A persistent wineserver for a run of many short programs (the unit
# suites), so that each one starts at once. Not for the demo: a desktop made
# before the demo's first window keeps the keyboard focus from it.
start_wine_session() {
    end_wine_session
    DISPLAY=:$1 wineserver -p
    DISPLAY=:$1 "$wine" reg query 'HKCU\Software\Wine\WineDbg' >/dev/null 2>&1
}

end_wine_session() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
}

# ---- Windows on the X display ----------------------------------------------

# find_window DISPLAY NAME [EXCLUDED_ID]: prints "id width height x y" of the
# first top-level window called NAME, or nothing.
find_window() {
    xwininfo -display ":$1" -root -tree 2>/dev/null | python3 -c '
import re, sys
name, excluded = sys.argv[1], sys.argv[2]
for line in sys.stdin:
    m = re.match(r"\s*(0x[0-9a-f]+) \"(.*)\": \(.*\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
    if m and m.group(2) == name and m.group(1) != excluded:
        print(m.group(1), m.group(3), m.group(4), m.group(5), m.group(6))
        break
' "$2" "${3:-none}"
}

# wait_window DISPLAY NAME KIND [EXCLUDED_ID]: waits up to 40 s for a window
# called NAME that is a message box (KIND box: less than 200 high) or the
# demo's 640x480 client (KIND demo); prints "id width height x y".
wait_window() {
    local display=$1 name=$2 kind=$3 excluded=${4:-none} i found
    for i in $(seq 400); do
        found=$(find_window "$display" "$name" "$excluded")
        if [ -n "$found" ]; then
            read -r _ w h _ _ <<<"$found"
            if { [ "$kind" = box ] && [ "$h" -lt 200 ]; } ||
               { [ "$kind" = demo ] && [ "$w" -eq 640 ] && [ "$h" -eq 480 ]; }; then
                echo "$found"
                return 0
            fi
        fi
        sleep 0.1
    done
    return 1
}

# start_demo DISPLAY [SECONDS]: starts the demo on a display in a fresh Wine
# session; sets demo_pid. A run still going after SECONDS (90) is killed.
start_demo() {
    end_wine_session
    DISPLAY=:$1 timeout -s KILL "${2:-90}" "$wine" "$demo_exe" >"$work/demo.log" 2>&1 &
    demo_pid=$!
}

# wait_exit SECONDS: waits for the demo; sets demo_status (124: still running).
wait_exit() {
    local i
    for i in $(seq $(($1 * 10))); do
        if ! kill -0 "$demo_pid" 2>/dev/null; then
            wait "$demo_pid"
            demo_status=$?
            return 0
        fi
        sleep 0.1
    done
    kill -KILL "$demo_pid" 2>/dev/null
    wait "$demo_pid" 2>/dev/null
    demo_status=124
    return 1
}

press() { DISPLAY=:$1 xdotool key "$2" >/dev/null 2>&1; }

# escape_until_exit DISPLAY SECONDS: holds Escape longer than a frame and
# again until the demo has gone, then waits for it (sets demo_status). The
# loop reads whether Escape is held when it finds no message waiting, so a
# tap whose press and release both arrive during one slow frame (a loaded
# machine, software GL under Wine) is never seen.
escape_until_exit() {
    local deadline=$((SECONDS + $2))
    while [ $SECONDS -lt $deadline ] && kill -0 "$demo_pid" 2>/dev/null; do
        DISPLAY=:$1 xdotool keydown Escape >/dev/null 2>&1
        sleep 0.5
        DISPLAY=:$1 xdotool keyup Escape >/dev/null 2>&1
        sleep 1
    done
    wait_exit 5
}

# answer_box DISPLAY ID KEY: presses KEY until the box ID is no longer shown
# (a box that does not take keys yet gets the key again), up to 3 times.
answer_box() {
    local try i
    for try in 1 2 3; do
        sleep 0.3
        press "$1" "$3"
        for i in $(seq 30); do
            xwininfo -display ":$1" -id "$2" 2>/dev/null | grep -q IsViewable || return 0
            sleep 0.1
        done
    done
    return 1
}

# Answers the start-up question with a key; prints the box's window line.
answer_question() {
    local box
    box=$(wait_window "$1" "(T)ulvO" box) || return 1
    answer_box "$1" "${box%% *}" "$2" || return 1
    echo "$box"
}

# frame_matches_opening DISPLAY X Y: the label picture on white in the
# 640x480 client at (X, Y): white corners, a dark label in the middle.
frame_matches_opening() {
    xwd -display ":$1" -root -silent | xwdtopnm 2>/dev/null >"$work/frame.ppm" || return 1
    python3 - "$work/frame.ppm" "$2" "$3" <<'EOF'
import sys
path, left, top = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, "rb").read()
fields, pos = [], 0
while len(fields) < 4:  # P6 width height maxval, whitespace separated
    while data[pos:pos + 1].isspace():
        pos += 1
    start = pos
    while not data[pos:pos + 1].isspace():
        pos += 1
    fields.append(data[start:pos])
pixels, width = data[pos + 1:], int(fields[1])
step = 2 if int(fields[3]) > 255 else 1  # 16-bit samples are big-endian: take the high byte
def rgb(x, y):
    i = ((top + y) * width + left + x) * 3 * step
    return tuple(pixels[i:i + 3 * step:step])
corners = [rgb(x, y) for x, y in ((8, 8), (631, 8), (8, 471), (631, 471))]
white = all(min(c) > 230 for c in corners)
label = [rgb(x, y) for x in range(240, 400, 4) for y in range(190, 290, 4)]
dark = sum(1 for c in label if max(c) < 60) / len(label)
print("corners", corners, "dark share in the label", round(dark, 2))
sys.exit(0 if white and 0.15 < dark < 0.85 else 1)
EOF
}

# frame_shows_opening DISPLAY X Y: grabs frames until one shows the opening
# picture, for up to 5 s (set-up, with 2 s of music mixed ahead, comes after
# the window is shown; the picture stands still until 6 s).
frame_shows_opening() {
    local i
    for i in $(seq 10); do
        sleep 0.5
        frame_matches_opening "$@" >"$work/frame.txt" && return 0
    done
    cat "$work/frame.txt"
    return 1
}

# ---- The checks --------------------------------------------------------------

if [ ! -f "$demo_exe" ]; then
    fail "the demo was built ($demo_exe)"
    echo "$passed passed, $failed failed"
    exit 1
fi

prepare_prefix
check "Wine prefix is ready" test -f "$WINEPREFIX/system.reg"
check "PulseAudio null sink answers on a private socket" start_sound_server
start_display 1024x768
large=$display
start_display 640x480
small=$display
check "Xvfb displays 1024x768 and 640x480 run" test -n "$large" -a -n "$small"

# Answer No: a window with a 640x480 client at the top-left corner.
start_demo "$large"
if box=$(answer_question "$large" n); then
    pass "the question \"Suffer In Fullscreen Mode?\" appears"
    if window=$(wait_window "$large" "(T)ulvO" demo); then
        read -r _ w h x y <<<"$window"
        pass "answer No: windowed, client area ${w}x${h}"
        check "answer No: the window sits at the top-left corner (client at $x,$y)" \
            test "$x" -lt 16 -a "$y" -lt 48
        check "a frame of the first 6 s: the label picture on white" \
            frame_shows_opening "$large" "$x" "$y"
        check "the music plays through wave-out: a 44,100 Hz 16-bit stereo stream" \
            bash -c 'pactl list short sink-inputs | grep -q "s16le 2ch 44100Hz"'
        escape_until_exit "$large" 15
        check "Escape ends the demo with exit code 0 (got $demo_status)" test "$demo_status" -eq 0
    else
        fail "answer No: windowed, client area 640x480"
    fi
else
    fail "the question \"Suffer In Fullscreen Mode?\" appears"
fi
wait_exit 5 >/dev/null

# Alt+F4 goes through the default handling to WM_CLOSE, then WM_QUIT(0).
start_demo "$large"
if answer_question "$large" n >/dev/null && wait_window "$large" "(T)ulvO" demo >/dev/null; then
    sleep 1
    press "$large" alt+F4
    wait_exit 15
    check "Alt+F4 closes the demo with exit code 0 (got $demo_status)" test "$demo_status" -eq 0
else
    fail "Alt+F4 closes the demo with exit code 0 (no window)"
fi
wait_exit 5 >/dev/null

# Answer Yes where 640x480 cannot be set: the fallback question, then Yes.
start_demo "$large"
if answer_question "$large" Return >/dev/null && fallback=$(wait_window "$large" "ErroR" box); then
    pass "mode change refused: the fallback question appears (caption ErroR)"
    answer_box "$large" "${fallback%% *}" Return
    if window=$(wait_window "$large" "(T)ulvO" demo); then
        read -r _ w h x y <<<"$window"
        check "fallback answered Yes: windowed ${w}x${h} at $x,$y" test "$x" -gt 0 -o "$y" -gt 0
        sleep 1
        escape_until_exit "$large" 15
        check "fallback answered Yes: Escape ends with exit code 0 (got $demo_status)" test "$demo_status" -eq 0
        check "the desktop keeps its 1024x768 mode" \
            bash -c "xdpyinfo -display :$large | grep -q 'dimensions: *1024x768'"
    else
        fail "fallback answered Yes: windowed 640x480"
    fi
else
    fail "mode change refused: the fallback question appears (caption ErroR)"
fi
wait_exit 5 >/dev/null

# ... and No: "Bye!." (caption ErroR), then exit code 0 without a window.
start_demo "$large"
if answer_question "$large" Return >/dev/null && fallback=$(wait_window "$large" "ErroR" box); then
    read -r fallback_id fallback_w _ <<<"$fallback"
    answer_box "$large" "$fallback_id" n
    if bye=$(wait_window "$large" "ErroR" box "$fallback_id"); then
        read -r bye_id bye_w _ <<<"$bye"
        check "fallback answered No: a second, smaller ErroR box (Bye!.)" test "$bye_w" -lt "$fallback_w"
        answer_box "$large" "$bye_id" Return
        wait_exit 15
        check "after \"Bye!.\" the demo exits with code 0 (got $demo_status)" test "$demo_status" -eq 0
        check "after \"Bye!.\" no demo window was made" test -z "$(find_window "$large" "(T)ulvO")"
    else
        fail "fallback answered No: \"Bye!.\" appears"
    fi
else
    fail "fallback answered No: the fallback question appears"
fi
wait_exit 5 >/dev/null

# xmplay.exe: real-time playback through the looping wave-out buffer. It
# stops when the heard position passes 6 s, three times the 2 s ring: the
# position only gets there when the looping header keeps playing.
if [ -f "$xmplay_exe" ]; then
    seconds=6
    DISPLAY= timeout -s KILL 40 "$wine" "$xmplay_exe" "$song" --seconds $seconds 2>"$work/xmplay.err" |
        python3 -c '
import sys, time
first, last, text = None, "", b""
while True:
    chunk = sys.stdin.buffer.read1(256)
    if not chunk:
        break
    if first is None and b"order" in chunk:
        first = time.monotonic()
    text += chunk
end = time.monotonic()
lines = [l for l in text.replace(b"\n", b"\r").split(b"\r") if b"order" in l]
print("%.3f" % ((end - first) if first else -1))
print(lines[-1].decode(errors="replace").strip() if lines else "")
' >"$work/xmplay.out"
    status=${PIPESTATUS[0]}
    elapsed=$(sed -n 1p "$work/xmplay.out")
    status_line=$(sed -n 2p "$work/xmplay.out")
    check "xmplay.exe plays $seconds s and exits with 0 (got $status; last status: $status_line)" \
        test "$status" -eq 0
    check "xmplay.exe: ${seconds} s of song heard in ${elapsed} s of real time (within 20%)" \
        python3 -c "import sys; e = float('$elapsed'); sys.exit(0 if $seconds / 1.2 <= e <= $seconds / 0.8 else 1)"
else
    fail "xmplay.exe was built ($xmplay_exe)"
fi

# xm2wav.exe: the same engine gives the same sound on Windows. With a native
# build beside (run-tests.sh makes build/ first), the renders are compared
# byte for byte: 120 s of the song, and of the corpus songs JUHO,
# slumberjack and xyce when the corpus is beside the clone; otherwise the
# WAV must hold exactly the frames asked for.
xm2wav_exe=$programs/tools/xm2wav/xm2wav.exe
native_xm2wav=${VORTAB_NATIVE_XM2WAV:-$source_dir/build/tools/xm2wav/xm2wav}
if [ -f "$xm2wav_exe" ]; then
    render_songs=("$song")
    for dir in "$source_dir/../shared/corpus/xm/songs" /work/shared/corpus/xm/songs; do
        if [ -d "$dir" ]; then
            for name in JUHO-Ihana_paiva slumberjack xyce-dans_la_rue; do
                [ -f "$dir/$name.xm" ] && render_songs+=("$dir/$name.xm")
            done
            break
        fi
    done
    render_seconds=120
    for render_song in "${render_songs[@]}"; do
        name=$(basename "$render_song" .xm)
        DISPLAY= timeout -s KILL 60 "$wine" "$xm2wav_exe" "$render_song" "$work/$name.wav" \
            --seconds $render_seconds >/dev/null 2>&1
        status=$?
        size=$(stat -c %s "$work/$name.wav" 2>/dev/null || echo 0)
        check "xm2wav.exe renders $render_seconds s of $name (status $status, $size bytes)" \
            test "$status" -eq 0 -a "$size" -eq $((44 + render_seconds * 44100 * 4))
        if [ -x "$native_xm2wav" ]; then
            "$native_xm2wav" "$render_song" "$work/$name-native.wav" --seconds $render_seconds >/dev/null 2>&1
            check "xm2wav.exe renders $name byte for byte like the native build" \
                cmp -s "$work/$name.wav" "$work/$name-native.wav"
        fi
    done
else
    fail "xm2wav.exe was built ($xm2wav_exe)"
fi

# The unit suites built as Windows programs: the music engine's (and the
# song's and the fuzz regressions'), and the Win32 backend's own.
if [ -n "$tests" ]; then
    export DISPLAY=:$large
    start_wine_session "$large"
    for label in sanitize windows; do
        log=$work/ctest-$label.log
        # Now and then a Wine process dies before the program's first line
        # (no output at all, in about 10 ms); a test that fails twice in a
        # row is a real failure. Natively each runs once, without retries.
        (cd "$tests" && ctest -L "$label" -E "NOT_BUILT|corpus|song_generator|renders" \
            -j "$(nproc)" --timeout 300 --output-on-failure --repeat until-pass:2) >"$log" 2>&1
        result=$?
        summary=$(grep -E "tests passed|tests failed" "$log" | tail -1)
        if [ $result -eq 0 ] && grep -q "100% tests passed" "$log"; then
            pass "unit tests under Wine, label $label: $summary"
        else
            tail -40 "$log"
            fail "unit tests under Wine, label $label: ${summary:-no tests ran}"
        fi
    done
    end_wine_session
fi

# The whole demo, when asked for (VORTAB_WINE_FULL_RUN=1; two minutes): it
# ends by itself 116 s after its first frame, with exit code 0.
if [ "${VORTAB_WINE_FULL_RUN:-0}" = 1 ]; then
    start_demo "$large" 180
    if answer_question "$large" n >/dev/null && wait_window "$large" "(T)ulvO" demo >/dev/null; then
        shown=$(date +%s)
        wait_exit 150
        took=$(($(date +%s) - shown))
        check "the whole demo ends by itself after ${took} s with exit code 0 (got $demo_status)" \
            test "$demo_status" -eq 0 -a "$took" -ge 114 -a "$took" -le 135
    else
        fail "the whole demo ends by itself (no window)"
    fi
    wait_exit 5 >/dev/null
fi

# Answer Yes on a 640x480 screen: the mode change succeeds, a popup at (0, 0).
for answer in Return Escape; do
    start_demo "$small"
    if answer_question "$small" "$answer" >/dev/null && window=$(wait_window "$small" "(T)ulvO" demo); then
        read -r _ w h x y <<<"$window"
        what="answer Yes"
        [ "$answer" = Escape ] && what="Escape on the question (not No)"
        check "$what on a 640x480 screen: fullscreen ${w}x${h} at $x,$y" test "$x" -eq 0 -a "$y" -eq 0
        sleep 1
        escape_until_exit "$small" 15
        check "$what: Escape ends with exit code 0 (got $demo_status)" test "$demo_status" -eq 0
    else
        fail "answer $answer on a 640x480 screen: fullscreen 640x480"
    fi
    wait_exit 5 >/dev/null
done

end_wine_session

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
