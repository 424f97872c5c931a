#!/usr/bin/env bash
# The Windows program's frames against Linux's, for every state of zentrove-frame: with the text
# laid out but not drawn (--inkless) the two are the same pixel for pixel; with the text drawn,
# every pixel that is not text on either system is the same (the systems' fonts differ).
# Usage: frames.sh path/to/zentrove-frame path/to/zentrove-frame.exe output-folder
set -euo pipefail
linux=$(readlink -f "$1")
windows=$(readlink -f "$2")
out=$(mkdir -p "$3" && readlink -f "$3")
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
for state in nodevice identified connected applied panel profiles scripts games sets; do
    "$linux" "$state" "$out/$state-linux.png"
    "$linux" --inkless "$state" "$out/$state-linux-inkless.png"
    /usr/lib/wine/wine64 "$windows" "$state" "$out/$state-windows.png"
    /usr/lib/wine/wine64 "$windows" --inkless "$state" "$out/$state-windows-inkless.png"
    for f in linux linux-inkless windows windows-inkless; do convert "$out/$state-$f.png" "$out/$state-$f.ppm"; done
done
python3 - "$out" <<'PY'
import sys

def load(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    w, h = int(fields[1]), int(fields[2])
    px = data[at + 1:at + 1 + w * h * 3]
    return w, h, [px[i:i + 3] for i in range(0, len(px), 3)]

out, failed = sys.argv[1], False
for state in ("nodevice", "identified", "connected", "applied", "panel", "profiles", "scripts", "games", "sets"):
    lin, lin0, win, win0 = (load(f"{out}/{state}-{f}.ppm") for f in ("linux", "linux-inkless", "windows", "windows-inkless"))
    size = (1084 if state in ("panel", "profiles", "scripts", "games", "sets") else 764, 388)  # the panel widens the frame
    if lin[:2] != size or win[:2] != size:
        print(f"{state}: frames of {lin[:2]} and {win[:2]}, not {size[0]} x {size[1]}"); failed = True; continue
    inkless = sum(a != b for a, b in zip(lin0[2], win0[2]))
    text = [a != b or c != d for a, b, c, d in zip(lin[2], lin0[2], win[2], win0[2])]
    rest = sum(1 for i, t in enumerate(text) if not t and lin[2][i] != win[2][i])
    print(f"{state}: without text {inkless} pixels differ; text on either system {sum(text)} pixels; "
          f"the rest {rest} differ")
    failed = failed or inkless != 0 or rest != 0 or sum(text) == 0
sys.exit(1 if failed else 0)
PY
