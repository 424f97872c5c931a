#!/usr/bin/env bash
# The commands of one system's program, in order, against the emulated set that
# zentrove-emulated-set serves beside this script (run as its program). Each step leaves in
# OUT: NN-step.out, NN-step.err and NN-step.rc.
#   hidstack-steps.sh linux|windows PROGRAM OUT SETTINGS.json
# (windows: PROGRAM is the .exe, run by Wine in $WINEPREFIX; the Wine session starts here, under
# umockdev's preload, so that Wine's HID bus finds the emulated nodes.)
set -u
kind=$1 program=$2 out=$3 settings=$4
mkdir -p "$out"
run() {  # run NAME ARGS...
    local name=$1
    shift
    if [ "$kind" = windows ]; then
        /usr/lib/wine/wine64 "$program" "$@" >"$out/$name.out" 2>"$out/$name.err"
    else
        "$program" "$@" >"$out/$name.out" 2>"$out/$name.err"
    fi
    echo $? >"$out/$name.rc"
}
file() {  # a path as the program takes it
    if [ "$kind" = windows ]; then /usr/lib/wine/wine64 winepath -w "$1" 2>/dev/null; else echo "$1"; fi
}
# Wine's HID bus takes a moment to make its devices of the nodes after the session starts.
if [ "$kind" = windows ]; then
    for _ in $(seq 30); do
        /usr/lib/wine/wine64 "$program" list 2>/dev/null | grep -q "the supported pedal set" && break
        sleep 0.5
    done
fi
backups=$XDG_STATE_HOME/zentrove/backups
[ "$kind" = windows ] && backups=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/zentrove/backups
run 01-list list
run 02-info info
run 03-export export "$(file "$out/exported.json")"
run 04-import import "$(file "$settings")"
run 05-info info
# The backup the import took: the calibration the set ran on before it.
before=$(find "$backups" -name 'calibration-*.txt' | sort | tail -1)
run 06-restore restore "$(file "$before")"
run 07-info info
run 08-reset reset
run 09-info info
# What games see through DirectInput: the set, and another make's joystick named by its ids.
if [ "$kind" = windows ]; then
    run doctor doctor --json
    run doctor-joystick doctor --device 046d:c283
fi
[ "$kind" = windows ] && /usr/lib/wine/wineserver -k
exit 0
