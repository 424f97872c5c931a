#!/usr/bin/env bash
# End to end on native Wayland: the real program with --demo in its own Wayland window under a
# headless wlroots compositor (sway), input through a VNC server's virtual pointer and keyboard
# (wayvnc), screenshots with grim. Checks: SDL's window, asked for with a software framebuffer
# SDL's Wayland driver lacks, says it cannot show its frames and exits 1; the window appears with
# its title and a 764 x 388 client area; the connected screen's pixels equal the X11 window's (Xvfb, same
# binary) outside what the moving pedals change; a handle follows a drag; F9 opens the panel and the window grows by it; F5 unplugs; on a
# scale-2 output the window keeps its size and every frame pixel is 2 x 2 device pixels; under a
# compositor that draws no title bars (weston, headless), libdecor draws one and the frame is the
# same.
# Usage: wayland.sh path/to/zentrove output-folder
set -uo pipefail
bin=$(readlink -f "$1")
out=$(mkdir -p "$2" && readlink -f "$2")
here=$(dirname "$(readlink -f "$0")")
rm -f "$out"/*.ppm "$out"/*.png "$out"/*.log
work=$(mktemp -d /tmp/zentrove-wayland.XXXXXX)
pid="" xvfb="" xpid="" weston=""
cleanup() {
    for p in $pid $xpid $xvfb $weston; do kill "$p" 2>/dev/null; done
    stop_sway
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
step=0
fail() { echo "e2e-wayland FAILED at step $step ($1); screenshots and logs in $out"; exit 1; }

source "$here/../../scripts/headless-sway.sh"
start_sway "$work" "$out/sway.log" || fail "sway or wayvnc did not start"
vnc() { python3 "$here/vnc.py" "$VNC_SOCKET" "$@" || fail "vnc input"; }

# The program's own files go to folders of this run.
mkdir -p "$work/state" "$work/locks"
chmod 700 "$work/locks"
run_program() {  # run_program LOG: --demo on Wayland
    XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config SDL_VIDEODRIVER=wayland "$bin" --demo 2>"$1" &
    pid=$!
}
# The window's client rectangle in the compositor's logical units: "x y w h" (inside the title bar
# and border that the compositor draws).
window_rect() {
    swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(n):
    if str(n.get("name") or "").startswith("Zentrove - September 25, 2019 (version 2.15)"):
        r, c = n["rect"], n["window_rect"]
        print(r["x"] + c["x"], r["y"] + c["y"], c["width"], c["height"]); sys.exit()
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c)
walk(json.load(sys.stdin))'
}
shot=""
snap() {  # snap NAME: the client area, device pixels, as PPM
    step=$((step + 1))
    shot="$out/$(printf %02d "$step")-$1.ppm"
    grim -g "$wx,$wy ${ww}x$wh" -t ppm "$shot" 2>/dev/null || fail "screenshot"
}
pixel() { python3 "$here/ppm.py" pixel "$shot" "$1" "$2" "${3:-1}"; }
wait_pixel() {  # wait_pixel X Y r,g,b NAME SECONDS [not]
    local t got
    for t in $(seq $(($5 * 5))); do
        snap "$4"
        got=$(pixel "$1" "$2")
        if [ "${6:-}" = not ]; then [ "$got" != "$3" ] && return 0; else [ "$got" = "$3" ] && return 0; fi
        step=$((step - 1))
        sleep 0.2
    done
    step=$((step + 1))
    fail "$4: pixel ($1,$2) is $got"
}

# 0. A window that cannot show its frames (SDL's framebuffer forced to software, which SDL's
#    Wayland driver lacks) is said on stderr and ends the program with status 1.
step=1
SDL_FRAMEBUFFER_ACCELERATION=0 XDG_STATE_HOME=$work/state SDL_VIDEODRIVER=wayland timeout 10 "$bin" --demo \
    2>"$out/no-framebuffer.log"
rc=$?
[ "$rc" -eq 1 ] || fail "without a framebuffer: exit status $rc, not 1"
grep -q "cannot show the window's frames" "$out/no-framebuffer.log" || fail "without a framebuffer: nothing said"

# 1. The window, its title and size.
run_program "$out/program.log"
for _ in $(seq 100); do r=$(window_rect); [ -n "$r" ] && break; sleep 0.1; done
[ -n "${r:-}" ] || fail "no window of the program in the compositor's tree"
read -r wx wy ww wh <<<"$r"
[ "$ww" -eq 764 ] && [ "$wh" -eq 388 ] || fail "client area ${ww}x$wh, not 764x388"

# 2. Connected, the pointer away: the same pixels as on X11, but where the pedals move.
vnc move:2,2
wait_pixel 635 65 128,80,0 connected 10
sleep 1.5
snap connected
wayland_shot=$shot
source "$(dirname "$0")/xvfb.sh"
start_xvfb 130 160 1280x1024 || fail "no free X display"
for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
XDG_STATE_HOME=$work/state-x11 XDG_RUNTIME_DIR=$work/locks DISPLAY=$display WAYLAND_DISPLAY= "$bin" --demo 2>"$out/x11.log" &
xpid=$!
xwin=$(DISPLAY=$display timeout 10 xdotool search --sync --onlyvisible --name "^Zentrove" | head -1)
[ -n "$xwin" ] || fail "no X11 window to compare with"
for _ in $(seq 50); do
    DISPLAY=$display import -window "$xwin" -depth 8 "$out/x11.ppm" 2>/dev/null
    [ "$(python3 "$here/ppm.py" pixel "$out/x11.ppm" 635 65 1)" = "128,80,0" ] && break
    sleep 0.2
done
sleep 1.5
DISPLAY=$display import -window "$xwin" -depth 8 "$out/x11.ppm" 2>/dev/null || fail "X11 screenshot"
step=$((step + 1))
python3 "$here/ppm.py" same-but-pedals "$wayland_shot" "$out/x11.ppm" || fail "the Wayland frame differs from the X11 one"
kill "$xpid" "$xvfb" 2>/dev/null; xpid="" xvfb=""

# 3. A handle follows the pointer: the clutch's end handle dragged to row 100 is drawn at 99.
top=$(python3 "$here/ppm.py" handle "$shot" 279 29 120)
[ -n "$top" ] || fail "clutch end handle not found"
vnc move:$((wx + 290)),$((wy + top)) sleep:0.1 down:$((wx + 290)),$((wy + top)) \
    move:$((wx + 290)),$((wy + 60)) move:$((wx + 290)),$((wy + 80)) move:$((wx + 290)),$((wy + 100)) \
    up:$((wx + 290)),$((wy + 100)) move:2,2 sleep:0.3
snap dragged
[ "$(python3 "$here/ppm.py" handle "$shot" 279 90 110)" = 99 ] || fail "the clutch end handle is not at row 99"

# 3b. F9 opens the panel beside the screen: the window grows by it to 1084 x 388; F9 closes it.
vnc key:F9 sleep:0.5
r=$(window_rect); read -r _ _ pw ph <<<"$r"
[ "$pw" -eq 1084 ] && [ "$ph" -eq 388 ] || fail "with the panel: client area ${pw}x$ph, not 1084x388"
ww=$pw
snap panel
[ "$(pixel 780 200)" = "48,32,32" ] || fail "the panel is not drawn: $(pixel 780 200)"
# Its profiles: a name typed through the compositor's keymap, and Enter, keep a profile.
vnc move:$((wx + 764 + 121)),$((wy + 40)) down:$((wx + 764 + 121)),$((wy + 40)) up:$((wx + 764 + 121)),$((wy + 40)) sleep:0.4 \
    move:$((wx + 764 + 150)),$((wy + 197)) down:$((wx + 764 + 150)),$((wy + 197)) up:$((wx + 764 + 150)),$((wy + 197)) sleep:0.4 \
    "text:Rain 2" key:Return sleep:0.8
snap profile-saved
[ -f "$work/config/zentrove/profiles/Rain 2.json" ] || fail "no profile 'Rain 2' kept: $(ls "$work/config/zentrove/profiles" 2>&1)"
vnc key:F9 sleep:0.5
r=$(window_rect); read -r _ _ ww wh <<<"$r"
[ "$ww" -eq 764 ] || fail "the panel closed: client area ${ww}x$wh, not 764x388"

# 4. F5 unplugs the demo set: the legend goes.
vnc key:F5
wait_pixel 635 65 128,80,0 unplugged 5 not
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""

# 5. A scale-2 output: the same logical size, every frame pixel a 2 x 2 block.
swaymsg output HEADLESS-1 resolution 2560x1440 scale 2 >/dev/null || fail "output scale"
run_program "$out/program-scale2.log"
r=""
for _ in $(seq 100); do r=$(window_rect); [ -n "$r" ] && break; sleep 0.1; done
read -r wx wy ww wh <<<"$r"
[ "${ww:-0}" -eq 764 ] && [ "${wh:-0}" -eq 388 ] || fail "scale 2: client area ${ww:-?}x${wh:-?}, not 764x388"
vnc move:4,4
for _ in $(seq 50); do
    snap scale2
    [ "$(pixel 635 65 2)" = "128,80,0" ] && break
    step=$((step - 1))
    sleep 0.2
done
python3 "$here/ppm.py" blocks "$shot" 2 1528 776 || fail "scale 2: not sharp 2 x 2 blocks"
python3 "$here/ppm.py" same-logo "$shot" "$wayland_shot" 2 || fail "scale 2: the logo differs from scale 1"
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""

# 6. A compositor without server-side decorations: libdecor's title bar, the same frame.
step=$((step + 1))
mkdir -p "$work/weston" && chmod 700 "$work/weston"
XDG_RUNTIME_DIR=$work/weston weston --backend=headless-backend.so --use-pixman --socket=wayland-w --width=1280 \
    --height=800 --debug >"$out/weston.log" 2>&1 &
weston=$!
for _ in $(seq 100); do [ -S "$work/weston/wayland-w" ] && break; sleep 0.05; done
XDG_RUNTIME_DIR=$work/weston WAYLAND_DISPLAY=wayland-w XDG_STATE_HOME=$work/state-weston SDL_VIDEODRIVER=wayland \
    "$bin" --demo 2>"$out/program-weston.log" &
pid=$!
found=""
for _ in $(seq 40); do
    sleep 0.25
    rm -f "$work"/wayland-screenshot-*.png
    (cd "$work" && XDG_RUNTIME_DIR=$work/weston WAYLAND_DISPLAY=wayland-w timeout 5 weston-screenshooter) >/dev/null 2>&1
    # weston's headless output keeps the unused byte of the frame's pixels as alpha: dropped.
    convert "$work"/wayland-screenshot-*.png -alpha off "$out/weston.ppm" 2>/dev/null || continue
    # Found once connected: equal to the sway frame but where the pedals move.
    found=$(python3 "$here/ppm.py" crop-frame "$out/weston.ppm" "$wayland_shot" "$out/weston-frame.ppm" 2>/dev/null) && break
done
[ -n "$found" ] || fail "weston: the connected frame is not on screen"
grep -q libdecor-cairo "/proc/$pid/maps" || fail "weston: libdecor's title bar is not drawn"
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""
echo "e2e-wayland passed ($step steps)"
