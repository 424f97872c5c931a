#!/usr/bin/env bash
# The Windows installer under Wine. A silent install is for the user alone, without elevation:
# the program, its texts, the uninstaller, the user's Start-menu entry and a complete Add/Remove
# Programs entry under HKEY_CURRENT_USER; the program runs, from the Start-menu entry too; the silent
# uninstall leaves nothing of the program and keeps the user's backups and settings. /AllUsers
# installs under Program Files for everyone (HKEY_LOCAL_MACHINE); its uninstall with
# /RemoveUserData removes the user's files too. The zip holds the program, zentrove.com and the texts.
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
z = zipfile.ZipFile(sys.argv[1])
names = sorted(z.namelist())
assert names == ["zentrove/LICENSE.txt", "zentrove/README.txt", "zentrove/THIRD-PARTY-NOTICES.txt",
                 "zentrove/zentrove.com", "zentrove/zentrove.exe"], names
for text in ("zentrove/README.txt", "zentrove/LICENSE.txt"):
    data = z.read(text)
    assert data.count(b"\r\n") == data.count(b"\n") > 0, f"{text}: not CR LF"
readme = z.read("zentrove/README.txt").decode()
assert "Linux" not in readme and "udev" not in readme, "the README for Windows speaks of Linux"
assert "MIT License" in z.read("zentrove/LICENSE.txt").decode()
PY

$wine wineboot -i >/dev/null 2>&1 || true
# A folder of Windows as this prefix has it, and as a path here.
windows_folder() { $wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
folder() { $wine winepath -u "$(windows_folder "$1")" 2>/dev/null | tr -d '\r' | sed 's:/$::'; }
# The values of the uninstall entry under ROOT (HKCU or HKLM), one "name value" a line.
entry() {
    $wine reg query "$1\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zentrove" 2>/dev/null | tr -d '\r' |
        sed -nE 's/^ +([A-Za-z]+) +REG_[A-Z_]+ +(.*)$/\1 \2/p'
}
local_data=$(folder LOCALAPPDATA)
program=$local_data/Programs/Zentrove
menu="$(folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Zentrove"

# For this user: no elevation asked for, nothing under Program Files or in HKLM.
$wine "$setup" /S
/usr/lib/wine/wineserver -w
for f in zentrove.exe zentrove.com README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt uninstall.exe; do
    [ -f "$program/$f" ] || fail "not installed for the user: $program/$f"
done
[ -f "$menu/Zentrove.lnk" ] || fail "no Start-menu entry for the user"
[ ! -e "$WINEPREFIX/drive_c/Program Files/Zentrove" ] || fail "a per-user install wrote to Program Files"
[ -z "$(entry HKLM)" ] || fail "a per-user install wrote HKLM's uninstall entry"
values=$(entry HKCU)
windows_program="$(windows_folder LOCALAPPDATA)\Programs\Zentrove"
for want in "DisplayName Zentrove" "DisplayVersion $version" "Publisher the Zentrove developers" \
            "DisplayIcon $windows_program\\zentrove.exe,0" "InstallLocation $windows_program" \
            "HelpLink https://zentrove.org" "UninstallString \"$windows_program\\uninstall.exe\"" \
            "NoModify 0x1" "NoRepair 0x1"; do
    grep -qxF -- "$want" <<<"$values" || fail "the uninstall entry lacks '$want': $values"
done
size=$(sed -nE 's/^EstimatedSize 0x([0-9a-f]+)$/\1/p' <<<"$values")
[ -n "$size" ] && [ $((16#$size)) -ge 1000 ] || fail "EstimatedSize '$size' (KB) is not the program's"

exe="$windows_program\\zentrove.exe"
says=$($wine "$exe" --version 2>&1 | tr -d '\r')
[ "$says" = "zentrove $version" ] || fail "the installed program says '$says'"
# The command line: Wine's HID devices are no game controllers; the demo set answers `info`.
says=$($wine "$exe" list 2>&1 | tr -d '\r')
[ "$says" = "no game controllers found" ] || fail "list says '$says'"
says=$($wine "$exe" --demo info 2>&1 | tr -d '\r')
grep -q "^Pedal set 1209:0001 at sim:/pedals0$" <<<"$says" && grep -q "^S/N: 19-38-12345-678901-8$" <<<"$says" ||
    fail "info says '$says'"
# `zentrove` in the installed folder is zentrove.com: it waits and passes the status on.
says=$(cd "$program" && $wine cmd /v:on /c zentrove --version '&' echo 'status=!ERRORLEVEL!' 2>&1 | tr -d '\r' | sed 's/ *$//')
[ "$says" = "zentrove $version
status=0" ] || fail "zentrove in cmd says '$says'"
# Arguments reach the program whole, in UTF-8: a file name beyond the ANSI code page.
LC_ALL=C.UTF-8 $wine "$exe" --demo export 'C:\Jörg-Ωmega.json' >/dev/null 2>&1
[ -f "$WINEPREFIX/drive_c/Jörg-Ωmega.json" ] || fail "export to a name in UTF-8"
# The Start-menu entry starts the installed program: a command given through it does its work.
$wine start /wait /unix "$menu/Zentrove.lnk" --demo export 'C:\via-shortcut.json' >/dev/null 2>&1
/usr/lib/wine/wineserver -w
[ -f "$WINEPREFIX/drive_c/via-shortcut.json" ] || fail "the Start-menu entry does not start the program"
# The user's files, as a backup would be: kept by the uninstall.
mkdir -p "$local_data/zentrove/backups/19-38-12345-678901-8"
echo backup >"$local_data/zentrove/backups/19-38-12345-678901-8/calibration-20261216T012648Z.txt"

$wine "$program/uninstall.exe" /S
/usr/lib/wine/wineserver -w
sleep 2  # the uninstaller finishes from a copy of itself
[ ! -e "$program" ] || fail "left after the uninstall: $(ls "$program")"
[ ! -e "$menu" ] || fail "left after the uninstall: the Start-menu folder"
[ -z "$(entry HKCU)" ] || fail "left after the uninstall: the uninstall entry"
[ -f "$local_data/zentrove/backups/19-38-12345-678901-8/calibration-20261216T012648Z.txt" ] ||
    fail "the uninstall removed the user's backups unasked"

# For all users (Wine's user is an administrator).
$wine "$setup" /S /AllUsers
/usr/lib/wine/wineserver -w
all="$WINEPREFIX/drive_c/Program Files/Zentrove"
all_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Zentrove"
[ -f "$all/zentrove.exe" ] && [ -f "$all_menu/Zentrove.lnk" ] || fail "/AllUsers: not installed for all users"
grep -qxF 'InstallLocation C:\Program Files\Zentrove' <<<"$(entry HKLM)" || fail "/AllUsers: HKLM's entry: $(entry HKLM)"
says=$($wine "C:\\Program Files\\Zentrove\\zentrove.exe" --version 2>&1 | tr -d '\r')
[ "$says" = "zentrove $version" ] || fail "/AllUsers: the installed program says '$says'"
$wine "$all/uninstall.exe" /S /RemoveUserData
/usr/lib/wine/wineserver -w
sleep 2
[ ! -e "$all" ] && [ ! -e "$all_menu" ] && [ -z "$(entry HKLM)" ] || fail "/AllUsers: left after the uninstall"
[ ! -e "$local_data/zentrove" ] || fail "/RemoveUserData: the user's files are still there"
echo "installer: for the user and for all users, installed, ran, removed"
