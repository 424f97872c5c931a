#!/usr/bin/env bash
# The Windows program's resources, read back from the built exe with Debian's tools: the icon
# (icoutils) at every size, 32-bit, its 48-pixel image the window icon's picture; the version
# information (exiftool) of the project's version; the application manifest (parsed as XML):
# asInvoker, per-monitor-v2 DPI awareness, the UTF-8 code page, Common Controls 6, Windows 10/11.
# Usage: resources.sh path/to/zentrove.exe
set -euo pipefail
exe=$1
here=$(dirname "$(readlink -f "$0")")
version=$(sed -nE 's/^project\(zentrove VERSION ([0-9.]+).*/\1/p' "$here/../../CMakeLists.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

wrestool -x --type=14 -o "$work/zentrove.ico" "$exe" || fail "no icon in the exe"
sizes=$(icotool -l "$work/zentrove.ico" | sed -nE 's/.*--width=([0-9]+) --height=\1 --bit-depth=32 .*/\1/p' | sort -n | xargs)
[ "$sizes" = "16 24 32 48 64 256" ] || fail "icon sizes '$sizes': $(icotool -l "$work/zentrove.ico")"
mkdir "$work/images"
icotool -x -o "$work/images" "$work/zentrove.ico"
convert "$work"/images/*_48x48x32.png -alpha off "$work/48.ppm"
convert "$here/../../res/zentrove.png" "$work/window.ppm"
cmp -s "$work/48.ppm" "$work/window.ppm" || fail "the 48-pixel icon is not the window icon's picture"

info=$(exiftool -s -FileVersion -ProductVersion -FileVersionNumber -ProductName -CompanyName -OriginalFileName "$exe")
for want in "FileVersion *: $version" "ProductVersion *: $version" "FileVersionNumber *: $version.0" \
            "ProductName *: Zentrove" "CompanyName *: the Zentrove developers" "OriginalFileName *: zentrove.exe"; do
    grep -qE "^$want\$" <<<"$info" || fail "version information lacks '$want': $info"
done

wrestool -x --type=24 --raw -o "$work/manifest.xml" "$exe" || fail "no manifest in the exe"
python3 - "$work/manifest.xml" <<'PY' || fail "the manifest"
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
def text(tag):
    found = [e for e in root.iter() if e.tag.endswith("}" + tag)]
    assert found, f"no {tag}"
    return found[0]
assert text("requestedExecutionLevel").get("level") == "asInvoker"
assert text("dpiAwareness").text == "PerMonitorV2"
assert text("activeCodePage").text == "UTF-8"
assert "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" in [e.get("Id") for e in root.iter() if e.tag.endswith("}supportedOS")]
controls = [e for e in root.iter() if e.tag.endswith("}assemblyIdentity") and e.get("name") == "Microsoft.Windows.Common-Controls"]
assert controls and controls[0].get("version") == "6.0.0.0", "no Common Controls 6"
PY
echo "resources: icon at 6 sizes, version $version, manifest"
