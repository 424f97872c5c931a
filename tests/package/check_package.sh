#!/usr/bin/env bash
# Builds the Debian package, checks its contents and lintian's verdict, installs it with the
# package manager, runs the installed program, checks that udev applies the installed rule and
# hwdb entry, the metadata, the manual page and the completions, removes it, and checks that
# nothing of it is left. Run as root (it installs into the system), from scripts/test.
set -euo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "FAIL: $*"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "check_package: needs root (it installs the package)"; exit 1; }
if dpkg-query -W -f='${Status}' zentrove 2>/dev/null | grep -q installed; then dpkg --purge zentrove >/dev/null; fi

# udev's compiled hwdb under /etc, which would hide the distribution's: as it is before.
etc_hwdb() { stat -c %Y /etc/udev/hwdb.bin 2>/dev/null || echo absent; }
etc_hwdb_before=$(etc_hwdb)

# Built with a umask that would make everything writable by all: the modes are set, not taken.
deb=$( (umask 000; scripts/package) | grep '^dist/.*\.deb$')
[ -f "$deb" ] || fail "no package built"
version=$(dpkg-deb -f "$deb" Version)
[ "$deb" = "dist/zentrove_${version}_$(dpkg --print-architecture).deb" ] || fail "package name $deb"
echo "built $deb"

# Contents: every part, under /usr, with its mode.
contents=$(dpkg-deb -c "$deb" | awk '{print $1, $6}')
for entry in "-rwxr-xr-x ./usr/bin/zentrove" \
             "-rw-r--r-- ./usr/share/applications/zentrove.desktop" \
             "-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/zentrove.png" \
             "-rw-r--r-- ./usr/share/icons/hicolor/64x64/apps/zentrove.png" \
             "-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/zentrove.png" \
             "-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/zentrove.png" \
             "-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/zentrove.svg" \
             "-rw-r--r-- ./usr/lib/udev/rules.d/69-zentrove.rules" \
             "-rw-r--r-- ./usr/lib/udev/hwdb.d/61-zentrove.hwdb" \
             "-rw-r--r-- ./usr/share/metainfo/org.zentrove.Zentrove.metainfo.xml" \
             "-rw-r--r-- ./usr/share/man/man1/zentrove.1.gz" \
             "-rw-r--r-- ./usr/share/bash-completion/completions/zentrove" \
             "-rw-r--r-- ./usr/share/zsh/vendor-completions/_zentrove" \
             "-rw-r--r-- ./usr/share/fish/vendor_completions.d/zentrove.fish" \
             "-rw-r--r-- ./usr/share/doc/zentrove/copyright" \
             "-rw-r--r-- ./usr/share/doc/zentrove/THIRD-PARTY-NOTICES" \
             "-rw-r--r-- ./usr/share/doc/zentrove/changelog.gz"; do
    grep -qxF -- "$entry" <<<"$contents" || fail "package lacks '$entry'"
done
! grep -v ' \./usr/' <<<"$contents" | grep -vq '^d.* \./$' || fail "a file outside /usr: $(grep -v ' \./usr/' <<<"$contents")"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libsdl2-2.0-0 libudev1 libfreetype6 libfontconfig1; do
    [[ $depends == *"$lib "* ]] || fail "Depends lacks $lib: $depends"
done
for script in postinst postrm; do
    rest=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO "./$script" | grep -vE \
        '^\s*(#.*|set -e|case "\$1" in|esac|exit 0|;;|[a-z|-]+\)|if command -v udevadm .* then udevadm control --reload-rules .*; fi|)\s*$' || true)
    [ -z "$rest" ] || fail "$script does more than reload udev's rules: $rest"
done
# The hwdb is compiled by udev's own trigger, activated by name where /lib is not /usr/lib.
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./triggers)" = "activate-noawait /lib/udev/hwdb.d" ] || fail "triggers"
writable=$(dpkg-deb -c "$deb" | awk '$1 ~ /^.....w/ || $1 ~ /^........w/ { print $1, $6 }')
[ -z "$writable" ] || fail "writable by others in the package: $writable"
warnings=$(lintian "$deb" 2>&1 | grep -v 'root privileges' || true)
grep -q '^E:' <<<"$warnings" && fail "lintian: $warnings"
echo "lintian: ${warnings:-no error, no warning}"

# Installed with the package manager.
trap 'dpkg --purge zentrove >/dev/null 2>&1 || true' EXIT
apt-get install -y -q "./$deb" >/dev/null 2>&1 || fail "apt-get install ./$deb"
[ "$(command -v zentrove)" = /usr/bin/zentrove ] || fail "zentrove is not /usr/bin/zentrove"
[ "$(/usr/bin/zentrove --version)" = "zentrove $version" ] || fail "zentrove --version: $(/usr/bin/zentrove --version)"
/usr/bin/zentrove list >/dev/null || fail "zentrove list"
grep -qx "License: MIT" /usr/share/doc/zentrove/copyright || fail "the copyright file does not name the MIT licence"
metainfo=/usr/share/metainfo/org.zentrove.Zentrove.metainfo.xml
grep -q "<release version=\"$version\"" "$metainfo" || fail "AppStream release is not $version"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "AppStream names no project licence"
for tag in '<developer id="org.zentrove">' '<control>pointing</control>' '<control>keyboard</control>' '<content_rating type="oars-1.1"/>'; do
    grep -qF "$tag" "$metainfo" || fail "AppStream lacks $tag"
done
zcat /usr/share/man/man1/zentrove.1.gz | grep -q "^$version\.$" || fail "the manual page does not name $version"
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "appstreamcli validate: $(appstreamcli validate --no-net "$metainfo")"
ids=$(sed -n 's:.*<modalias>usb\:v\([0-9A-F]*\)p\([0-9A-F]*\)\*</modalias>.*:\1\2:p' "$metainfo")
rule=/usr/lib/udev/rules.d/69-zentrove.rules
rule_ids=$(grep -o 'idVendor}=="[0-9a-f]*' "$rule" | cut -d'"' -f2)$(grep -o 'idProduct}=="[0-9a-f]*' "$rule" | cut -d'"' -f2)
[ "${ids,,}" = "$rule_ids" ] || fail "AppStream provides ${ids,,}, the rule matches $rule_ids"
man=$(mktemp -d)
zcat /usr/share/man/man1/zentrove.1.gz > "$man/zentrove.1"
mandoc -T lint -W warning "$man/zentrove.1" || fail "mandoc -T lint"
rm -rf "$man"
completion=$(bash -c 'source /usr/share/bash-completion/completions/zentrove; COMP_WORDS=(zentrove im); COMP_CWORD=1; _zentrove; echo "${COMPREPLY[*]}"')
[ "$completion" = import ] || fail "bash completes 'zentrove im' to '$completion'"
zsh -n /usr/share/zsh/vendor-completions/_zentrove || fail "zsh completion"

# udev applies the installed rule to the set's hidraw node (an emulated one), and not to another.
vendor=${ids:0:4} product=${ids:4:4}
bed=$(mktemp -d)
tags() {
    cat > "$bed/dev.umockdev" <<UMOCKDEV
P: /devices/usb1
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=${1,,}
A: idProduct=${2,,}

P: /devices/usb1/1-1:1.0
E: SUBSYSTEM=usb
E: DEVTYPE=usb_interface

P: /devices/usb1/1-1:1.0/0003:$1:$2.0001
E: SUBSYSTEM=hid
E: HID_ID=0003:0000$1:0000$2

P: /devices/usb1/1-1:1.0/0003:$1:$2.0001/hidraw/hidraw0
N: hidraw0
E: SUBSYSTEM=hidraw
E: DEVNAME=/dev/hidraw0
E: MAJOR=247
E: MINOR=$3
UMOCKDEV
    umockdev-run -d "$bed/dev.umockdev" -- udevadm test "/sys/devices/usb1/1-1:1.0/0003:$1:$2.0001/hidraw/hidraw0" 2>&1 | sed -n 's/^TAGS=//p'
}
# (Each its own device number: udevadm test keeps what it gave a number in udev's database.)
[[ $(tags "$vendor" "$product" 200) == *:uaccess:* ]] || fail "udev does not tag the set's hidraw node for the seat's user"
[[ $(tags "$vendor" FFFE 201) != *:uaccess:* ]] || fail "udev tags another device's hidraw node"
rm -rf "$bed"
# What udevadm test left in udev's database for the two numbers.
rm -f /run/udev/data/c247:200 /run/udev/data/c247:201 /run/udev/tags/*/c247:20[01]
# udev's trigger compiled the hwdb entry: the set is a joystick with fuzz and flat 0.
pedals="input:b0003v${vendor}p${product}e0111-e0,3,kra0,1,2,mlsfw"
systemd-hwdb query "id-input:modalias:$pedals" | grep -qx 'ID_INPUT_JOYSTICK=1' || fail "hwdb: not a joystick after install"
systemd-hwdb query "evdev:$pedals" | grep -qx 'EVDEV_ABS_02=:::0:0' || fail "hwdb: fuzz and flat not 0 after install"

# Removed: nothing of it is left, and udev's hwdb has forgotten it.
files=$(dpkg -L zentrove | while read -r f; do [ -f "$f" ] && echo "$f"; done)
dpkg --purge zentrove >/dev/null 2>&1 || fail "dpkg --purge zentrove"
trap - EXIT
for f in $files; do [ ! -e "$f" ] || fail "$f is left after removal"; done
! dpkg-query -W zentrove >/dev/null 2>&1 || fail "dpkg still knows zentrove"
[ -z "$(systemd-hwdb query "id-input:modalias:$pedals")" ] || fail "hwdb still has the entry after removal"
[ "$(etc_hwdb)" = "$etc_hwdb_before" ] || fail "/etc/udev/hwdb.bin was made or changed (before: $etc_hwdb_before, now: $(etc_hwdb))"
echo "package: ok"
