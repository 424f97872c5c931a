#!/usr/bin/env bash
# scripts/install as a user runs it, as root, with a umask that would make everything writable
# by all: ids it refuses write nothing; a set with other ids gets its rule, its hwdb entry under
# the name zentrove doctor looks for, and its config file where the program reads it; no folder
# or file is writable by others. What it put under /etc/udev is removed again. Run from
# scripts/test (it installs into the system); builds in build/ with the suite's options.
set -uo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "FAIL: $*"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "check_install_script: needs root (it installs into /etc/udev)"; exit 1; }
ours() { ls /etc/udev/rules.d/69-zentrove*.rules /etc/udev/hwdb.d/61-zentrove*.hwdb 2>/dev/null; }
if [ -n "$(ours)" ]; then echo "check_install_script: skipped: zentrove is installed into /etc/udev here"; exit 0; fi
etc_hwdb_before=$(stat -c %Y /etc/udev/hwdb.bin 2>/dev/null || echo absent)
work=$(mktemp -d)
cleanup() {
    rm -f /etc/udev/rules.d/69-zentrove*.rules /etc/udev/hwdb.d/61-zentrove*.hwdb
    systemd-hwdb --usr update 2>/dev/null || true
    udevadm control --reload-rules 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# The suite's own options, so that build/ stays as the suite configured it.
options=(-DZENTROVE_BUILD_TESTS=ON -DZENTROVE_E2E=ON)
run() { (umask 000; HOME=$work/home XDG_CONFIG_HOME=relative/config PREFIX=$work/prefix scripts/install "$@" "${options[@]}") >"$work/out" 2>&1; }

for refused in 0000:0001 1209:0000 12:34; do
    run --device "$refused"
    status=$?
    [ "$status" -eq 2 ] || fail "--device $refused: exit $status, not 2: $(cat "$work/out")"
    [ -z "$(ours)" ] || fail "--device $refused wrote $(ours)"
    [ ! -e "$work/prefix" ] && [ ! -e "$work/home" ] || fail "--device $refused installed something"
done

run --device 1234:5678 || fail "install: $(cat "$work/out")"
for f in /etc/udev/rules.d/69-zentrove.rules /etc/udev/hwdb.d/61-zentrove.hwdb \
         /etc/udev/rules.d/69-zentrove-1234-5678.rules /etc/udev/hwdb.d/61-zentrove-1234-5678.hwdb; do
    [ "$(stat -c %a "$f" 2>/dev/null)" = 644 ] || fail "$f: mode $(stat -c %a "$f" 2>&1), not 644"
done
writable=$(find "$work/prefix" -perm /022 -printf '%m %p\n')
[ -z "$writable" ] || fail "writable by others: $writable"
# The name is the one the doctor advises and looks for.
advice=$("$work/prefix/bin/zentrove" doctor --device 1234:5678 --json 2>/dev/null)
grep -q '/etc/udev/hwdb.d/61-zentrove-1234-5678.hwdb' <<<"$advice" || fail "the doctor names another hwdb file: $advice"
[ "$(grep -A1 '"topic": "rule"' <<<"$advice" | grep -c '"ok"')" = 1 ] || fail "the doctor does not find the installed rule: $advice"
# A relative XDG_CONFIG_HOME counts for nothing, as in the program: the config is in ~/.config.
grep -qx 'device = 1234:5678' "$work/home/.config/zentrove/config" || fail "config not in ~/.config: $(cat "$work/out")"
[ ! -e relative ] || { rm -rf relative; fail "config written under a relative XDG_CONFIG_HOME"; }
[ "$(stat -c %Y /etc/udev/hwdb.bin 2>/dev/null || echo absent)" = "$etc_hwdb_before" ] || fail "/etc/udev/hwdb.bin was made or changed"
echo "scripts/install: ok"
