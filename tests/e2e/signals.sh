#!/usr/bin/env bash
# SIGTERM and SIGINT end the program while its close question is up: the real program with --demo
# in an X window (Xvfb, a window manager), an edit not applied, the window closed, the question
# up; then the signal. The program must be gone within a second, its box with it, and it ends as
# a signal ends it without a box (status 0, the closing command sent).
# Usage: signals.sh path/to/zentrove output-folder
set -uo pipefail
bin=$(readlink -f "$1")
out=$2
mkdir -p "$out"
rm -rf "$out/state" "$out/run" "$out/config" "$out"/program-*.log
mkdir -p "$out/state" "$out/run"
export XDG_STATE_HOME=$out/state XDG_RUNTIME_DIR=$out/run XDG_CONFIG_HOME=$out/config

source "$(dirname "$0")/xvfb.sh"
start_xvfb 121 150 1280x1024 || { echo "signals: no free X display"; exit 1; }
export DISPLAY=$display
pid=""
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5

fail() { echo "signals FAILED ($1): $2"; exit 1; }
title="Zentrove - September 25, 2019 \(version 2.15\)"
boxes() {  # the visible windows titled as the program that are not its window
    xwininfo -root -tree | awk -v main="$(printf '0x%x' "$win")" \
        'index($0, "\"Zentrove - September 25, 2019 (version 2.15)\"") && $1 != main { print $1 }' |
        while read -r w; do xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && echo "$w"; done
}
for sig in TERM INT; do
    # (a background job of a script ignores SIGINT unless told otherwise)
    ZENTROVE_DEBUG=1 ZENTROVE_TRACE=1 env --default-signal=INT "$bin" --demo 2>"$out/program-$sig.log" &
    pid=$!
    win=""
    for _ in $(seq 150); do
        win=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1 || true)
        [ -n "$win" ] && break
        sleep 0.2
    done
    [ -n "$win" ] || fail "$sig" "no window"
    # The demo set connects after 1.5 s; its settings are read after that.
    sleep 3.5
    ox=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ { print $4 }')
    oy=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ { print $4 }')
    # The brake-force slider's thumb dragged: an edit not applied.
    xdotool mousemove $((ox + 467)) $((oy + 356)); sleep 0.1
    xdotool mousedown 1; sleep 0.1
    for x in 420 380 340 300; do xdotool mousemove $((ox + x)) $((oy + 356)); sleep 0.05; done
    xdotool mouseup 1; sleep 0.3
    xdotool windowactivate --sync "$win" 2>/dev/null
    # Typed as a keyboard does, press and release alike: xdotool --window sends the release as a
    # synthetic event once the box has taken the focus, the server keeps F4 down, and the window
    # manager's grab of Alt+F4 then takes every key meant for the box.
    xdotool key alt+F4
    box=""
    for _ in $(seq 50); do
        box=$(boxes | head -1)
        [ -n "$box" ] && break
        sleep 0.1
    done
    [ -n "$box" ] || fail "$sig" "no question on closing with an edit"
    sleep 0.3
    kill -"$sig" "$pid"
    for _ in $(seq 10); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "$sig" "still running a second after SIG$sig with the question up"
    wait "$pid"; rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "$sig" "exit status $rc"
    sleep 0.2
    [ -z "$(boxes)" ] || fail "$sig" "the question is still up"
    vid=$(( ${ZENTROVE_VENDOR:-0x1209} ))
    grep -q "feature set: F2 $(printf "%02X %02X" $((vid & 0xFF)) $((vid >> 8))) 03 00" "$out/program-$sig.log" ||
        fail "$sig" "closing command not sent"
done
echo "signals: ok"
