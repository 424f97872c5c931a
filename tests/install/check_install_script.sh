#!/usr/bin/env bash
# scripts/install as a user runs it, as root, with a umask that would make everything writable
# by all: ids it refuses write nothing; a set with other ids gets its rule, its hwdb entry under
# the name zentrove doctor looks for, and its config file where the program reads it; no folder
# or file is writable by others; a config that is a link stays one, with its mode; under sudo the
# config is the invoking user's. scripts/install --remove takes it all away: the places it
# touched are listed as they were before, names, modes, owners and contents. Run from
# scripts/test (it installs into the system); builds in build/ with the suite's options.
set -uo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "FAIL: $*"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "check_install_script: needs root (it installs into /etc/udev)"; exit 1; }
ours() { ls /etc/udev/rules.d/69-zentrove*.rules /etc/udev/hwdb.d/61-zentrove*.hwdb 2>/dev/null; }
if [ -n "$(ours)" ]; then echo "check_install_script: skipped: zentrove is installed into /etc/udev here"; exit 0; fi
etc_hwdb_before=$(stat -c %Y /etc/udev/hwdb.bin 2>/dev/null || echo absent)
work=$(mktemp -d)
sudoer=""
cleanup() {
    rm -f /etc/udev/rules.d/69-zentrove*.rules /etc/udev/hwdb.d/61-zentrove*.hwdb
    if [ -e /etc/udev/hwdb.bin ]; then systemd-hwdb update 2>/dev/null || true
    else systemd-hwdb --usr update 2>/dev/null || true; fi
    [ -n "$sudoer" ] && userdel "$sudoer" 2>/dev/null
    udevadm control --reload-rules 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# The suite's own options, so that build/ stays as the suite configured it.
options=(-DZENTROVE_BUILD_TESTS=ON -DZENTROVE_E2E=ON)
run() { (umask 000; HOME=$work/home XDG_CONFIG_HOME=relative/config PREFIX=$work/prefix scripts/install "$@" "${options[@]}") >"$work/out" 2>&1; }

# (the refused value last: "--device" alone and "--device=" are no value, not the built-in ids)
for refused in "--device 0000:0001" "--device 1209:0000" "--device 12:34" "--device" "--device="; do
    (umask 000; HOME=$work/home PREFIX=$work/prefix scripts/install "${options[@]}" $refused) >"$work/out" 2>&1
    status=$?
    [ "$status" -eq 2 ] || fail "$refused: exit $status, not 2: $(cat "$work/out")"
    [ -z "$(ours)" ] || fail "$refused wrote $(ours)"
    [ ! -e "$work/prefix" ] && [ ! -e "$work/home" ] || fail "$refused installed something"
done

# The config is a link into the user's dotfiles, readable by the user alone.
mkdir -p "$work/home/.config/zentrove" "$work/dotfiles"
printf '# mine\ndevice = 0001:0002\n' >"$work/dotfiles/zentrove-config"
chmod 0600 "$work/dotfiles/zentrove-config"
ln -s "$work/dotfiles/zentrove-config" "$work/home/.config/zentrove/config"

# Names, types, modes, owners, link targets and contents of what is under the places given.
listing() {
    local p
    for p in "$@"; do
        if [ -e "$p" ] || [ -L "$p" ]; then
            find "$p" -printf '%p %y %m %u %l\n' | LC_ALL=C sort
            find "$p" -type f -exec sha256sum {} + | LC_ALL=C sort
        else echo "absent $p"; fi
    done
}
places=(/etc/udev/rules.d /etc/udev/hwdb.d "$work/prefix" "$work/home" "$work/dotfiles")
before=$(listing "${places[@]}")
pedals="input:b0003v1234p5678e0111-e0,3,kra0,1,2,mlsfw"
joystick() { systemd-hwdb query "id-input:modalias:$pedals" 2>/dev/null | grep -x 'ID_INPUT_JOYSTICK=1'; }
[ -z "$(joystick)" ] || fail "1234:5678 is a joystick in udev's hwdb before install"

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
[ -L "$work/home/.config/zentrove/config" ] || fail "the config's link was replaced by a file"
[ "$(grep -c '^device' "$work/dotfiles/zentrove-config")" = 1 ] && grep -qx '# mine' "$work/dotfiles/zentrove-config" ||
    fail "the linked config: $(cat "$work/dotfiles/zentrove-config")"
[ "$(stat -c %a "$work/dotfiles/zentrove-config")" = 600 ] || fail "the linked config's mode is $(stat -c %a "$work/dotfiles/zentrove-config")"
# udev reads /etc/udev/hwdb.bin first: made only where it was there already.
if [ "$etc_hwdb_before" = absent ]; then [ ! -e /etc/udev/hwdb.bin ] || fail "/etc/udev/hwdb.bin was made"; fi

# Under sudo the config is the invoking user's, in that user's home and owned by that user.
if command -v useradd >/dev/null; then
    sudoer=zentrove-check-$$
    chmod 0755 "$work"
    useradd -M -d "$work/sudoer" -s /usr/sbin/nologin "$sudoer" || fail "useradd"
    install -d -o "$sudoer" "$work/sudoer"
    before=$before$'\n'$(listing "$work/sudoer")
    SUDO_USER=$sudoer run --device 1234:5678 || fail "install under sudo: $(cat "$work/out")"
    config=$work/sudoer/.config/zentrove/config
    grep -qx 'device = 1234:5678' "$config" || fail "no config in the sudo user's home: $(cat "$work/out")"
    [ "$(stat -c %U "$config" "$(dirname "$config")")" = "$(printf '%s\n' "$sudoer" "$sudoer")" ] ||
        fail "the sudo user's config is owned by $(stat -c %U "$config" "$(dirname "$config")")"
    places+=("$work/sudoer")
fi

# --remove, after the installs above (the second over the first): every place as before.
if command -v systemd-hwdb >/dev/null; then [ -n "$(joystick)" ] || fail "1234:5678 is not a joystick after install"; fi
for refused in "--remove --device 1234:5678" "--remove -DZENTROVE_E2E=ON"; do
    (PREFIX=$work/prefix scripts/install $refused) >"$work/out" 2>&1
    status=$?
    [ "$status" -eq 2 ] || fail "$refused: exit $status, not 2: $(cat "$work/out")"
done
(umask 000; PREFIX=$work/prefix scripts/install --remove) >"$work/out" 2>&1 || fail "--remove: $(cat "$work/out")"
after=$(listing "${places[@]}")
[ "$after" = "$before" ] || fail "--remove left the places otherwise than before: $(diff <(echo "$before") <(echo "$after"))"
[ -z "$(joystick)" ] || fail "1234:5678 is still a joystick in udev's hwdb after --remove"
(PREFIX=$work/prefix scripts/install --remove) >"$work/out" 2>&1 && fail "a second --remove finds something to remove"
echo "scripts/install: ok"
