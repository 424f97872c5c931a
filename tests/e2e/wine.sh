#!/usr/bin/env bash
# The end-to-end run of the X11 test (run.sh) with the Windows program under Wine: the same
# gestures, the same checks at the layout's pixels, in a Wine prefix of its own.
# Usage: wine.sh path/to/zentrove.exe output-folder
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
E2E_BACKUPS="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/zentrove/backups" \
    "$(dirname "$0")/run.sh" "$out/zentrove" "$out"
