#!/usr/bin/env bash
# Installs into a temporary prefix and checks what lands there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
# As after scripts/run, which builds the program: the install makes what it lacks.
rm -f "$build/61-zentrove.hwdb"
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$prefix/bin/zentrove" ] || fail "binary"
"$prefix/bin/zentrove" --version | grep -q '^zentrove ' || fail "binary runs"
desktop=$prefix/share/applications/zentrove.desktop
[ -f "$desktop" ] || fail "desktop entry"
[ -f "$prefix/share/icons/hicolor/48x48/apps/zentrove.png" ] || fail "icon"
head -c 8 "$prefix/share/icons/hicolor/48x48/apps/zentrove.png" | od -An -tx1 | grep -q '89 50 4e 47' || fail "icon is a PNG"
# The sizes software centres show: a PNG of that size with an alpha channel (8-bit RGBA), and an SVG.
for size in 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/zentrove.png
    [ -f "$png" ] || fail "no $size-pixel icon"
    header=$(od -An -tu1 -j12 -N14 "$png" | tr -s ' \n' ' ')
    [ "$header" = " 73 72 68 82 0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255)) 8 6 " ] ||
        fail "the $size-pixel icon is not $size x $size RGBA: IHDR$header"
done
grep -q '^<svg xmlns="http://www.w3.org/2000/svg"' "$prefix/share/icons/hicolor/scalable/apps/zentrove.svg" || fail "no SVG icon"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail "desktop-file-validate"; fi
# The desktop entry's and the metainfo's words in each catalog's language.
metainfo=$prefix/share/metainfo/org.zentrove.Zentrove.metainfo.xml
for language in $(grep -v '^#' "$(dirname "$0")/../../po/LINGUAS"); do
    grep -q "^Comment\[$language\]=." "$desktop" || fail "the desktop entry has no Comment[$language]"
    grep -q "<summary xml:lang=\"$language\">" "$metainfo" || fail "the metainfo has no summary in $language"
done
rule=$prefix/lib/udev/rules.d/69-zentrove.rules
[ -f "$rule" ] || fail "udev rule"
# A careful parse: every non-comment line is comma-separated KEY op "value" pairs.
grep -v '^#' "$rule" | grep -v '^$' | while IFS= read -r line; do
    rest=$line
    while [ -n "$rest" ]; do
        pair=${rest%%, *}
        [[ $pair =~ ^[A-Za-z_]+(\{[A-Za-z_]+\})?(==|\+=|=)\"[^\"]*\"$ ]] || fail "rule syntax: $pair"
        [ "$pair" = "$rest" ] && break
        rest=${rest#*, }
    done
    [[ $line == *'SUBSYSTEM=="hidraw"'* ]] || fail "rule matches hidraw"
    [[ $line =~ ATTRS\{idVendor\}==\"[0-9a-f]{4}\" ]] || fail "vendor id"
    [[ $line =~ ATTRS\{idProduct\}==\"[0-9a-f]{4}\" ]] || fail "product id"
    [[ $line == *'TAG+="uaccess"'* ]] || fail "uaccess tag"
    [[ $line != *MODE* ]] || fail "no mode"
done
# The rule for other ids, as scripts/install --device writes it, is the same rule with them.
source=$(dirname "$0")/../..
vendor=$(grep -o 'idVendor}=="[0-9a-f]*' "$rule" | cut -d'"' -f2)
product=$(grep -o 'idProduct}=="[0-9a-f]*' "$rule" | cut -d'"' -f2)
diff <("$source/scripts/udev-rule" "$vendor:$product") "$rule" >/dev/null || fail "scripts/udev-rule differs from the installed rule"
"$source/scripts/udev-rule" 12AB:cd34 | grep -q 'ATTRS{idVendor}=="12ab", ATTRS{idProduct}=="cd34"' || fail "rule for other ids"
if "$source/scripts/udev-rule" 12:34 >/dev/null 2>&1; then fail "bad ids accepted"; fi
# Every rule sorts before 70-uaccess.rules, which applies the tag, and none sets a mode.
for f in "$prefix"/lib/udev/rules.d/*.rules; do
    n=$(basename "$f"); n=${n%%-*}
    [[ $n =~ ^[0-9]+$ ]] && [ "$n" -lt 70 ] || fail "rule $(basename "$f") does not sort before 70-uaccess.rules"
    ! grep -v '^#' "$f" | grep -q 'MODE' || fail "a MODE in $(basename "$f")"
done
# The hwdb entry: readable by all, written by none but root, the program's own text.
hwdb=$prefix/lib/udev/hwdb.d/61-zentrove.hwdb
[ -f "$hwdb" ] || fail "hwdb entry"
[ "$(stat -c %a "$hwdb")" = 644 ] || fail "hwdb entry mode $(stat -c %a "$hwdb"), not 644"
diff <("$prefix/bin/zentrove" doctor --print-hwdb --device "$vendor:$product") "$hwdb" >/dev/null || fail "hwdb entry differs from zentrove doctor --print-hwdb"
grep -q "^id-input:modalias:input:b0003v${vendor^^}p${product^^}e\*-e0,3,kra\*$" "$hwdb" || fail "hwdb entry matches the set's ids only"
echo "install: ok"
