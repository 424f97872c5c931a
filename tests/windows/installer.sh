#!/usr/bin/env bash
# The Windows installer under Wine: a silent install puts the program, the README, the
# uninstaller and the Start-menu entry in place, and the program runs from there (--version);
# the silent uninstall leaves none of them. The zip holds the program and the README.
set -euo pipefail
cd "$(dirname "$0")/../.."
version=$(sed -nE 's/^project\(zentrove VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
setup=$PWD/dist/zentrove-$version-win64-setup.exe
zip=dist/zentrove-$version-win64.zip
export WINEPREFIX=$(mktemp -d) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
wine=/usr/lib/wine/wine64
fail() { echo "FAIL: $*"; exit 1; }

python3 - "$zip" <<'PY' || fail "the zip"
import sys, zipfile
names = sorted(zipfile.ZipFile(sys.argv[1]).namelist())
assert names == ["zentrove/README.txt", "zentrove/zentrove.exe"], names
PY

$wine wineboot -i >/dev/null 2>&1 || true
$wine "$setup" /S
/usr/lib/wine/wineserver -w
program="$WINEPREFIX/drive_c/Program Files/Zentrove"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Zentrove"
for f in "$program/zentrove.exe" "$program/README.txt" "$program/uninstall.exe" "$menu/Zentrove.lnk"; do
    [ -f "$f" ] || fail "not installed: $f"
done
says=$($wine "C:\\Program Files\\Zentrove\\zentrove.exe" --version 2>&1 | tr -d '\r')
[ "$says" = "zentrove $version" ] || fail "the installed program says '$says'"
# The command line: Wine's HID devices are no game controllers; the demo set answers `info`.
says=$($wine "C:\\Program Files\\Zentrove\\zentrove.exe" list 2>&1 | tr -d '\r')
[ "$says" = "no game controllers found" ] || fail "list says '$says'"
says=$($wine "C:\\Program Files\\Zentrove\\zentrove.exe" --demo info 2>&1 | tr -d '\r')
grep -q "^Pedal set 1209:0001 at sim:/pedals0$" <<<"$says" && grep -q "^S/N: 19-38-12345-678901-8$" <<<"$says" ||
    fail "info says '$says'"
# Arguments reach the program whole, in UTF-8: a file name beyond the ANSI code page.
LC_ALL=C.UTF-8 $wine "C:\\Program Files\\Zentrove\\zentrove.exe" --demo export 'C:\Jörg-Ωmega.json' >/dev/null 2>&1
[ -f "$WINEPREFIX/drive_c/Jörg-Ωmega.json" ] || fail "export to a name in UTF-8"

$wine "C:\\Program Files\\Zentrove\\uninstall.exe" /S
/usr/lib/wine/wineserver -w
sleep 2  # the uninstaller finishes from a copy of itself
[ ! -e "$program" ] || fail "left after the uninstall: $(ls "$program")"
[ ! -e "$menu" ] || fail "left after the uninstall: the Start-menu folder"
echo "installer: installed, ran, removed"
