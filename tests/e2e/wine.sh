#!/usr/bin/env bash
# The end-to-end run of the X11 test (run.sh) with the Windows program under Wine: the same
# gestures, the same checks at the layout's pixels, in a Wine prefix of its own.
# With the emulated set, its run over hidraw goes through Wine's own HID stack, and the set's
# exchanges must equal those of the Linux program's run (its exchanges.log), byte for byte.
# Usage: wine.sh path/to/zentrove.exe output-folder [path/to/zentrove-emulated-set linux-exchanges.log]
set -euo pipefail
exe=$(readlink -f "$1")
out=$(mkdir -p "$2" && readlink -f "$2")
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
# The prefix is made by the first start, on run.sh's display: a Wine desktop made before it
# would have none, and no window could be created.
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
cat >"$out/zentrove" <<WRAP
#!/bin/sh
exec /usr/lib/wine/wine64 "$exe" "\$@"
WRAP
chmod +x "$out/zentrove"
# The run over hidraw goes through Wine's own HID stack: its HID bus reads hidraw nodes through
# udev once its SDL backend is off, in a session started beside the emulated set.
E2E_HIDRAW_PREPARE="/usr/lib/wine/wine64 reg add 'HKLM\\System\\CurrentControlSet\\Services\\winebus' /v 'Enable SDL' /t REG_DWORD /d 0 /f >/dev/null 2>&1 && /usr/lib/wine/wineserver -k; /usr/lib/wine/wineserver -w" \
E2E_BACKUPS="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/zentrove/backups" \
E2E_PROFILES="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/zentrove/profiles" \
E2E_EXPORTED="$out/exported settings.json" E2E_EXPORTED_TYPED="Z:$(tr / '\\' <<<"$out")\\exported settings.json" \
    "$(dirname "$0")/run.sh" "$out/zentrove" "$out" ${3:+"$3"}
if [ -n "${4:-}" ]; then
    diff "$4" "$out/exchanges.log" >"$out/exchanges.diff" || {
        echo "wine e2e FAILED: the set saw other exchanges from the Windows window than from Linux's (< Linux, > Windows): $(head -c 2000 "$out/exchanges.diff")"
        exit 1
    }
    echo "wine e2e: the window over Wine's HID stack sent the set what Linux's sent, $(wc -l <"$4") exchanges byte for byte"
fi

# A message box: a second window on the demo set cannot take the set's lock from the first, so
# it sends the set nothing and, the set still held ten seconds on, says so in a box, which the
# Return key dismisses; both windows then close cleanly.
source "$(dirname "$0")/xvfb.sh"
start_xvfb 121 150 1920x1200 || { echo "wine: no free X display"; exit 1; }
export DISPLAY=$display
first="" second=""
finish() {
    [ -n "$first" ] && kill "$first" 2>/dev/null
    [ -n "$second" ] && kill "$second" 2>/dev/null
    kill "$wm" "$xvfb" 2>/dev/null
    /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap finish EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null
openbox >/dev/null 2>&1 &
wm=$!
title="^Zentrove - September 25, 2019 \(version 2.15\)$"
windows() { xdotool search --onlyvisible --name "$title" 2>/dev/null | sort; }
fail() { echo "wine e2e FAILED: $1 (see $out/box-*.png)"; exit 1; }
wait_windows() {  # wait_windows N what
    for _ in $(seq 300); do [ "$(windows | wc -l)" -eq "$1" ] && return 0; sleep 0.1; done
    fail "$2: $(windows | wc -l) windows titled as the program, not $1"
}
ZENTROVE_TRACE=1 "$out/zentrove" --demo 2>"$out/box-first.log" &
first=$!
wait_windows 1 "the first window"
w1=$(windows)
sleep 3  # the demo set plugged in and connected: the first window holds it
ZENTROVE_TRACE=1 "$out/zentrove" --demo 2>"$out/box-second.log" &
second=$!
wait_windows 2 "the second window"
w2=$(windows | grep -vx "$w1")
xdotool windowmove "$w2" 1000 600  # not over the first, so that each gets its own keys
wait_windows 3 "the message box"
import -window root "$out/box-shown.png" 2>/dev/null || true
box=$(windows | grep -vx "$w1" | grep -vx "$w2")
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --window "$box" Return 2>/dev/null || true
wait_windows 2 "the message box dismissed"
# Wine makes and drops windows of its own meanwhile, which xdotool may trip over: each window is
# sent Alt+F4 until it is gone.
for w in "$w2" "$w1"; do
    for _ in $(seq 5); do
        xdotool windowactivate --sync "$w" 2>/dev/null || true
        xdotool key --window "$w" alt+F4 2>/dev/null || true
        for _ in $(seq 20); do windows | grep -qx "$w" || break 2; sleep 0.1; done
    done
done
for p in "$second" "$first"; do
    wait "$p" || fail "a window ended with status $?"
done
first="" second=""
echo "wine e2e: a message box shown and dismissed; both windows closed"
