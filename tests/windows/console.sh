#!/usr/bin/env bash
# zentrove.com, the console program beside the window program zentrove.exe, under Wine's cmd:
# `zentrove COMMAND` typed in cmd runs it (.COM before .EXE), its output comes before cmd's next
# command and %ERRORLEVEL% is the program's exit status; arguments reach zentrove.exe as typed;
# beside a zentrove.exe that cannot start it says so and fails. The .com is a console program and
# the exe a window program: real cmd waits for the first only.
# Usage: console.sh path/to/zentrove.com   (zentrove.exe beside it; the prefix of build-windows/
#                                           unless WINEPREFIX is set)
set -euo pipefail
com=$(readlink -f "$1")
dir=$(dirname "$com")
here=$(dirname "$(readlink -f "$0")")
version=$(sed -nE 's/^project\(zentrove VERSION ([0-9.]+).*/\1/p' "$here/../../CMakeLists.txt")
export WINEPREFIX=${WINEPREFIX:-$dir/wineprefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

python3 - "$com" "$dir/zentrove.exe" <<'PY' || fail "the programs' subsystems"
import struct, sys
def subsystem(path):
    data = open(path, "rb").read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", f"{path}: not a PE file"
    return struct.unpack_from("<H", data, pe + 24 + 68)[0]
assert subsystem(sys.argv[1]) == 3, "zentrove.com is not a console program"
assert subsystem(sys.argv[2]) == 2, "zentrove.exe is not a window program"
PY

[ -f "$WINEPREFIX/system.reg" ] || $wine wineboot -i >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -p
# cmd /v:on reads !ERRORLEVEL! as each command ends (%ERRORLEVEL% is read once for the whole
# line). Each word a separate argument: Wine quotes them for cmd as a user would type them.
# Into a file, not a pipe: the Wine services that the first start leaves running hold the pipe.
session() {  # session FOLDER WORD...: stdout and stderr in one stream, in the order written
    (cd "$1" && shift && $wine cmd /v:on /c "$@" >"$work/session" 2>&1) || true
    tr -d '\r' <"$work/session" | sed 's/ *$//'
}
said=$(session "$dir" zentrove --version '&' echo 'status=!ERRORLEVEL!' \
    '&' zentrove --scale 'two  words\ Ωé' '&' echo 'status=!ERRORLEVEL!' \
    '&' zentrove info '&' echo 'status=!ERRORLEVEL!' | grep -E '^(zentrove|status=)')
want="zentrove $version
status=0
zentrove: --scale wants a whole number from 1 to 8, not 'two  words\\ Ωé'
status=2
zentrove: no pedal set 1209:0001 found; \`zentrove list\` shows what is attached
status=1"
[ "$said" = "$want" ] || fail "in cmd:
$said
instead of:
$want"

# Arguments reach zentrove.exe as they were given: the same output and status from both.
while IFS='|' read -r -a args; do
    for program in com exe; do
        status=0
        $wine "$dir/zentrove.$program" "${args[@]}" >"$work/$program.out" 2>"$work/$program.err" || status=$?
        echo "$status" >"$work/$program.status"
    done
    for part in out err status; do
        cmp -s "$work/com.$part" "$work/exe.$part" ||
            fail "${args[*]}: std$part differs: $(cat "$work/com.$part") / $(cat "$work/exe.$part")"
    done
    [ "$(cat "$work/com.status")" = 2 ] || fail "${args[*]}: status $(cat "$work/com.status"): $(cat "$work/com.err")"
done <<'CASES'
--scale|a "b" \c Ω
--scale|C:\a folder\
--scale|
--|no such command
CASES

# Beside a zentrove.exe that is no program, `zentrove` is still the .com, and it says so.
cp "$com" "$work/zentrove.com"
echo "no program" >"$work/zentrove.exe"
said=$(session "$work" zentrove info '&' echo 'status=!ERRORLEVEL!')
grep -q '^zentrove: Z:.*\\zentrove\.exe could not be started: ' <<<"$said" && grep -qx 'status=1' <<<"$said" ||
    fail "beside a broken zentrove.exe: $said"
# Windows' display language is the program's: Wine takes it from the locale (made here, as the
# machine may have none but C).
mkdir -p "$work/locale"
localedef -i ja_JP -c -f UTF-8 "$work/locale/ja_JP.UTF-8" >/dev/null 2>&1 || true
commands=$("$here/../i18n/translation_of.py" ja "Commands:") || fail "no Japanese catalog"
japanese="env LOCPATH=$work/locale LC_ALL=ja_JP.UTF-8"  # for Wine alone: the shell has no such locale
said=$(wine="$japanese $wine" session "$dir" zentrove --help)
grep -qxF "$commands" <<<"$said" || fail "under a Japanese locale --help is not Japanese: $(head -3 <<<"$said")"
said=$(wine="$japanese LANGUAGE=en $wine" session "$dir" zentrove --help)
grep -qx "Commands:" <<<"$said" || fail "LANGUAGE=en under a Japanese locale is not English: $(head -3 <<<"$said")"
echo "console: zentrove.com waited in cmd and passed on the statuses 0, 2 and 1 and every argument; Japanese under a Japanese locale"
