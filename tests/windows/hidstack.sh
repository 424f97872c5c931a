#!/usr/bin/env bash
# The Windows program under Wine through Wine's own HID stack (hid.dll, SetupAPI, the HID class
# driver and the HID bus's hidraw backend) against an emulated set on a umockdev hidraw node, and
# the Linux program against the same emulated set: list, info, export, import, restore and reset
# end alike (exit status, output with the systems' own paths and times set aside), and the set
# sees the same exchanges from both, byte for byte. Then the doctor of the Windows program: what
# games see of the set through DirectInput.
#   hidstack.sh path/to/zentrove path/to/zentrove-emulated-set path/to/zentrove.exe OUT
set -uo pipefail
linux=$(readlink -f "$1") emulated=$(readlink -f "$2") exe=$(readlink -f "$3")
out=$(mkdir -p "$4" && readlink -f "$4")
here=$(dirname "$(readlink -f "$0")")
fail() { echo "hidstack FAILED: $*"; exit 1; }
rm -rf "$out/linux" "$out/windows" "$out/state" "$out/run"
mkdir -p "$out/state" "$out/run"
chmod 0700 "$out/run"
export XDG_STATE_HOME=$out/state XDG_RUNTIME_DIR=$out/run
printf '{"format": "zentrove-settings", "version": 1, "deadZones": {"clutch": {"beginning": 4000, "end": 3000}, "brake": {"beginning": 5000}, "gas": {"beginning": 3500, "end": 2500}}, "brakeForce": 40}\n' \
    >"$out/settings.json"

# A prefix of the tests' own, whose HID bus reads hidraw nodes (through udev) rather than SDL's
# joysticks; its session is ended, so that the next starts under the preload.
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
/usr/lib/wine/wine64 reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v 'Enable SDL' /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 || fail "the registry value Enable SDL"
/usr/lib/wine/wineserver -k 2>/dev/null
/usr/lib/wine/wineserver -w

for kind in linux windows; do
    program=$linux
    [ "$kind" = windows ] && program=$exe
    ZENTROVE_EMULATED_LOG=$out/$kind/exchanges.log timeout 300 "$emulated" "$here/hidstack-steps.sh" "$kind" "$program" \
        "$out/$kind" "$out/settings.json" || fail "$kind: the steps did not run"
done

# What differs by system alone: the node's path, file paths, the times of backups.
normal() {
    sed -E -e 's#^/dev/hidraw[0-9]+ #<node> #; s#^\\\\\?\\hid[^ ]* #<node> #' \
        -e 's# at (/dev/hidraw[0-9]+|\\\\\?\\hid[^ ]*)$# at <node>#' \
        -e 's# written to .*# written to <file>#' \
        -e 's#[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z#<time>#g' \
        -e 's#\r$##' "$1"
}
for step in "$out"/linux/*.rc; do
    name=$(basename "$step" .rc)
    [ "$(cat "$step")" = "$(cat "$out/windows/$name.rc" 2>/dev/null)" ] ||
        fail "$name: exit status $(cat "$step") on Linux, $(cat "$out/windows/$name.rc" 2>/dev/null) on Windows: $(cat "$out/windows/$name.err" 2>/dev/null)"
    # (`list` in each system's order of its devices)
    order=cat
    [ "$name" = 01-list ] && order=sort
    for stream in out err; do
        diff <(normal "$out/linux/$name.$stream" | $order) <(normal "$out/windows/$name.$stream" | $order) >"$out/$name.$stream.diff" ||
            fail "$name: std$stream differs (< Linux, > Windows): $(cat "$out/$name.$stream.diff")"
    done
done
[ "$(cat "$out/linux/04-import.rc")" = 0 ] || fail "the import failed: $(cat "$out/linux/04-import.err")"
grep -q '^O ' "$out/linux/exchanges.log" || fail "no output report (the echo) reached the set"
diff "$out/linux/exchanges.log" "$out/windows/exchanges.log" >"$out/exchanges.diff" ||
    fail "the set saw other exchanges from the Windows program (< Linux, > Windows): $(head -c 2000 "$out/exchanges.diff")"
# The doctor through DirectInput: the set among the game controllers with its three pedal axes,
# and the other make's joystick with its own.
w=$out/windows
[ "$(cat "$w/doctor.rc")" = 0 ] || fail "doctor: exit status $(cat "$w/doctor.rc"): $(cat "$w/doctor.out" "$w/doctor.err")"
for expected in '"somethingToFix": false' \
    'DirectInput lists the set among the game controllers as \"Emulated pedal set\" (joystick)' \
    "DirectInput's axes: X Axis 0..65535, read as 0..65535; Y Axis 0..65535, read as 0..65535; Z Axis 0..65535, read as 0..65535" \
    'programs can open the set beside each other'; do
    grep -qF "$expected" "$w/doctor.out" || fail "doctor: no \"$expected\" in $(cat "$w/doctor.out")"
done
[ "$(cat "$w/doctor-joystick.rc")" = 0 ] && grep -qF '"Emulated joystick" (joystick)' "$w/doctor-joystick.out" &&
    grep -qF "X Axis 0..255, read as 0..65535; Y Axis" "$w/doctor-joystick.out" ||
    fail "doctor --device 046d:c283: $(cat "$w/doctor-joystick.out" "$w/doctor-joystick.err")"
echo "hidstack: $(ls "$out"/linux/*.rc | wc -l) commands alike on both systems, $(wc -l <"$out/linux/exchanges.log") exchanges byte for byte"
