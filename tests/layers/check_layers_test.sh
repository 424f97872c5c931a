#!/usr/bin/env bash
# scripts/check-layers against escapes planted one at a time in a copy of the tree: each must
# fail it, naming what is wrong; the copy as it is must pass.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree"
(cd "$src" && git ls-files -co --exclude-standard -z | tar --null -T - -cf -) | tar -xf - -C "$tree"
check() { "$tree/scripts/check-layers" --build "$work/build" "$@"; }

check >"$work/out" || { cat "$work/out"; echo "FAIL: the tree as it is"; exit 1; }

failures=0
# plant FILE LINE EXPECTED: LINE added at the end of FILE (made if new), the check run on FILE.
plant() {
    local file=$tree/$1 line=$2 expected=$3 existed=1
    [ -f "$file" ] || existed=0
    mkdir -p "$(dirname "$file")"
    [ "$existed" = 1 ] && cp "$file" "$work/saved"
    printf '%s\n' "$line" >>"$file"
    if check "$file" >"$work/out" 2>&1; then
        echo "FAIL: passed with '$line' in $1"
        failures=$((failures + 1))
    elif ! grep -qF -- "$expected" "$work/out"; then
        echo "FAIL: '$line' in $1 not told as '$expected':"
        cat "$work/out"
        failures=$((failures + 1))
    else
        echo "ok: '$line' in $1: $(head -n 1 "$work/out")"
    fi
    if [ "$existed" = 1 ]; then cp "$work/saved" "$file"; else rm -rf "$file"; fi
}
plant pedalset/Apply.cpp '#include <app/cli/Commands.h>' 'pedalset/ must not include app/'
plant platform/Clock.cpp '  #include "view/Layout.h"' 'platform/ must not include view/'
plant editor/CalibrationSettings.cpp '# include "app/Demo.h"' 'editor/ must not include app/'
plant extras/Helper.h '#pragma once' 'extras/: a source folder without a place in the layers'
plant pedalset/Upward.hpp '#include "view/Layout.h"' 'pedalset/ must not include view/'
plant view/Widgets.cpp '#include <glib.h>' 'includes <glib.h>, which its folder'"'"'s build cannot find'
plant view/Widgets.cpp '#include <unistd.h>' 'includes <unistd.h>: only platform/ may use'
plant simulator/SimulatedBackend.cpp '#include "../app/Demo.h"' 'simulator/ must not include app/'
plant platform/Canvas.cpp '#include "platform/linux/Udev.h"' 'platform/ must not include platform/linux/'
plant platform/linux/Console.cpp '#include "platform/win32/Wide.h"' 'platform/linux/ must not include platform/win32/'
plant pedalset/Apply.cpp '#include "platform/linux/HidrawBackend.h"' 'pedalset/ must not include platform/linux/'
plant platform/Canvas.cpp '#include <unistd.h>' 'only platform/linux/ and platform/win32/ may use'
[ "$failures" -eq 0 ]
