#!/usr/bin/env bash
# End to end, as a user: the real program with --demo in a real X window (Xvfb, with a window
# manager), driven by xdotool, checked by screenshots at the layout's pixel coordinates.
# Usage: run.sh path/to/zentrove output-folder [path/to/zentrove-emulated-set]
# (E2E_BACKUPS, E2E_PROFILES: where the program keeps its backups and profiles, when not under
# $XDG_STATE_HOME and $XDG_CONFIG_HOME: Windows'.)
# With the third argument, a second run uses the real device path: the program without --demo
# against a set on an emulated hidraw node (umockdev).
# Every step leaves its screenshot in the output folder; a failing step says which one.
set -uo pipefail
bin=$(readlink -f "$1")
out=$2
mkdir -p "$out"
rm -f "$out"/*.png "$out"/program.log "$out"/hidraw.log "$out"/scale2.log
# The program's files (backups, the demo set's memory, locks) go to fresh folders of this run.
rm -rf "$out/state" "$out/run" "$out/config"
mkdir -p "$out/state" "$out/run"
export XDG_STATE_HOME=$out/state XDG_RUNTIME_DIR=$out/run XDG_CONFIG_HOME=$out/config

source "$(dirname "$0")/xvfb.sh"
start_xvfb 90 120 1920x1200 || { echo "e2e: no free X display"; exit 1; }
export DISPLAY=$display
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "${portals:-}" ] && kill $portals 2>/dev/null
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5
# A session bus of this run, with the desktop portal and its GTK file chooser (the program's
# Export and Import go through them on Linux; Wine shows its own dialog).
read -r bus_address bus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | tr '\n' ' ')
export DBUS_SESSION_BUS_ADDRESS=$bus_address
XDG_CURRENT_DESKTOP=GNOME /usr/libexec/xdg-desktop-portal-gtk -r >"$out/portal-gtk.log" 2>&1 &
portals="$bus_pid $!"
sleep 0.5
XDG_CURRENT_DESKTOP=GNOME /usr/libexec/xdg-desktop-portal -r >"$out/portal.log" 2>&1 &
portals="$portals $!"

ZENTROVE_DEBUG=1 ZENTROVE_TRACE=1 "$bin" --demo 2>"$out/program.log" &
pid=$!
find_window() {  # find_window what
    # Searched again and again rather than with --sync: xdotool dies of an X error when a window
    # it looks at goes away meanwhile (Wine makes and drops windows while it starts).
    win=""
    for _ in $(seq 150); do
        win=$(xdotool search --onlyvisible --name "^Zentrove - September 25, 2019 \(version 2.15\)$" 2>/dev/null | head -1 || true)
        [ -n "$win" ] && break
        sleep 0.2
    done
    [ -n "$win" ] || { echo "e2e: window $1 not found"; exit 1; }
}
find_window ""

# The client area's place on the screen (xdotool's window-relative moves are off by the
# window manager's frame).
# Read anew for every move: the window manager may still place the window after it shows.
# Positions are in frame units; at a window scale of 2 every frame pixel is 2 x 2 on screen.
scale=1
move() {
    [ -n "${E2E_TRACE:-}" ] && xwininfo -id "$win" | grep -E "Absolute|xwininfo" >&2
    local ox oy
    ox=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ { print $4 }')
    oy=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ { print $4 }')
    xdotool mousemove $((ox + $1 * scale + scale / 2)) $((oy + $2 * scale + scale / 2))
}

step=0
shot=""
fail() { echo "e2e FAILED at step $step ($1): see $shot"; exit 1; }
snap() {
    step=$((step + 1))
    shot="$out/$(printf %02d "$step")-$1.png"
    if [ "$scale" -eq 1 ]; then
        import -window "$win" "$shot" 2>/dev/null || fail "screenshot"
    else
        # Checked in frame units: the screenshot taken down to one pixel per block.
        import -window "$win" "${shot%.png}-window.png" 2>/dev/null || fail "screenshot"
        convert "${shot%.png}-window.png" -sample "$((100 / scale))%" "$shot"
    fi
}
pixel() {  # pixel X Y -> "r,g,b" of the last screenshot
    convert "$shot" -format "%[fx:round(255*p{$1,$2}.r)],%[fx:round(255*p{$1,$2}.g)],%[fx:round(255*p{$1,$2}.b)]" info:
}
expect_pixel() {  # expect_pixel X Y r,g,b what
    local got
    got=$(pixel "$1" "$2")
    [ "$got" = "$3" ] || fail "$4: pixel ($1,$2) is $got, expected $3"
}
# Rows of column X whose colour is a handle's: idle RGB(160,112,32), the pulsing selection pen
# (R 177..239, G = 0.7 R, B = 0.2 R) or the drag pen.
handle_rows() {
    convert "$shot" -crop "1x300+$1+0" +repage txt:- | awk -F'[(),: ]+' 'NR > 1 {
        r = $3; g = $4; b = $5;
        if ((r == 160 && g == 112 && b == 32) || (r >= 170 && r <= 240 && g >= 115 && g <= 170 && b >= 30 && b <= 50) ||
            (r == 255 && g == 255 && b == 0)) print $2 }'
}
first_handle() { handle_rows "$1" | awk -v lo="$2" -v hi="$3" '$1 >= lo && $1 <= hi { print; exit }'; }
drag() {  # drag X0 Y0 X1 Y1
    move "$1" "$2"; sleep 0.1
    xdotool mousedown 1; sleep 0.1
    local i
    for i in 1 2 3 4; do
        move $(( $1 + ($3 - $1) * i / 4 )) $(( $2 + ($4 - $2) * i / 4 )); sleep 0.05
    done
    xdotool mouseup 1; sleep 0.1
}
close_window() {  # close_window what: Alt+F4, then the program must end with status 0
    xdotool windowactivate --sync "$win" 2>/dev/null
    # Typed as a keyboard does, press and release alike: xdotool --window sends the release as a
    # synthetic event once the box has taken the focus, the server keeps F4 down, and the window
    # manager's grab of Alt+F4 then takes every key meant for the box.
    xdotool key alt+F4
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then fail "still running after close$1"; fi
    wait "$pid"; rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "exit status $rc$1"
}
wait_for() {  # wait_for X Y r,g,b what seconds
    local t
    for t in $(seq $(( $5 * 5 ))); do
        snap "$4"
        [ "$(pixel "$1" "$2")" = "$3" ] && return 0
        step=$((step - 1))
        sleep 0.2
    done
    step=$((step + 1))
    fail "$4: pixel ($1,$2) never became $3"
}

# 1. The demo set appears and connects: the legend shows.
wait_for 635 65 128,80,0 connected 10
# The settings read follows the connection; then the pointer comes into the window as a hand would.
sleep 1
move -40 -40; sleep 0.2
move 100 100; sleep 0.2
snap settled
expect_pixel 629 340 72,72,72 "Apply disabled before any change"

# 2. Drag a dead-zone handle of each pedal.
top=$(first_handle 279 29 120); [ -n "$top" ] || fail "clutch end handle not found"
# An end handle dragged to y stands for (y - 35) x 256 and is drawn at 34 + that / 256.
drag 290 "$top" 290 100
snap clutch-dragged
[ -n "$(handle_rows 279 | grep -x 99)" ] || fail "clutch end handle not at y 99"
# The same handle dragged up past the window's top edge and back: the moves outside do not reach
# the program, so the drag goes on where the pointer comes back.
move 290 99; sleep 0.1
xdotool mousedown 1; sleep 0.1
for y in 60 20 -20 -60 -20 60 120; do move 290 "$y"; sleep 0.08; done
xdotool mouseup 1; sleep 0.1
snap clutch-out-and-back
[ -n "$(handle_rows 279 | grep -x 119)" ] || fail "clutch end handle not at y 119 after leaving the window"
bottom=$(first_handle 404 200 299); [ -n "$bottom" ] || fail "brake beginning handle not found"
drag 415 "$bottom" 415 250
snap brake-dragged
[ -n "$(handle_rows 404 | grep -x 250)" ] || fail "brake beginning handle not at y 250"
top=$(first_handle 534 29 120); [ -n "$top" ] || fail "gas end handle not found"
drag 545 "$top" 545 80
snap gas-dragged
[ -n "$(handle_rows 534 | grep -x 79)" ] || fail "gas end handle not at y 79"
expect_pixel 629 340 160,160,160 "Apply enabled after a drag"

# 3. Keys: Page Up moves the selected gas end handle up by 655 units each: 11520 -> 8896, y 68.
move 100 100
for _ in 1 2 3 4; do xdotool key --window "$win" Prior; sleep 0.05; done
sleep 0.2
snap keys
moved=$(first_handle 534 29 120)
[ "${moved:-0}" -eq 68 ] || fail "gas end handle after four Page Up: ${moved:-none}, expected 68"

# 4. The brake-force slider: from 60 (x 466..469) down to 10 (x 299..302).
drag 467 356 300 356
snap slider
expect_pixel 300 356 87,205,197 "thumb at brake force 10"
expect_pixel 467 356 89,83,84 "track where the thumb was"

# 5. Hover the clutch beginning handle until its hint shows (box at pointer + (10, 12)).
bottom=$(first_handle 279 200 299)
move 290 "$bottom"; sleep 0.05
move 291 "$bottom"; sleep 0.9
snap hint
hy=$((bottom + 12)); [ $((bottom + 42)) -le 360 ] || hy=$((bottom - 54))
expect_pixel 301 "$hy" 96,96,96 "hint box outline"
expect_pixel 320 $((hy + 2)) 216,216,88 "hint box fill"

# 6. Apply: written, switched, echoed; the screen asks to unplug.
move 690 345; sleep 0.1
xdotool click 1
# The apply blocks the window for about 1.4 s of device pauses (a screenshot meanwhile shows the
# frame before it); then the legend goes and the message rises in 1 s.
wait_for 635 65 0,0,0 applied 8
expect_pixel 629 340 72,72,72 "Apply disabled after apply"

# 7. Unplug and plug again with the demo key; the applied values come back.
xdotool key --window "$win" F5; sleep 1.5
snap unplugged
expect_pixel 629 190 0,0,0 "no factory button without a device"
xdotool key --window "$win" F5
wait_for 635 65 128,80,0 replugged 10
# The settings read that follows the connection blocks the window for 350 ms.
sleep 1
snap replugged-settled
again=$(first_handle 534 29 120)
[ -n "$again" ] && [ "$again" -ge 66 ] && [ "$again" -le 70 ] || fail "applied gas end read back at ${again:-none}"
expect_pixel 300 356 87,205,197 "applied brake force read back"

# 8. Reset to Factory (the set now runs on the user setting).
move 690 195; sleep 0.2
snap factory-hover
expect_pixel 629 190 208,208,208 "factory button hovered"
xdotool click 1
wait_for 635 65 0,0,0 reset 8
expect_pixel 629 190 72,72,72 "factory button disabled after the reset"

# The demo set unplugged and plugged in again (F5 twice), connected, its settings read.
replug() {  # replug what
    xdotool key --window "$win" F5; sleep 1.5
    xdotool key --window "$win" F5
    wait_for 635 65 128,80,0 "replugged-$1" 10
    sleep 1
    snap "$1"
}
# 8b. The panel (F9): the window grows to the right by it; its history lists the backups taken
# before the apply and the reset (two rows of text). Ctrl+Z undoes the reset: after a replug the
# user calibration is read back. Esc closes the panel and the window is as wide as before.
width_of() { xwininfo -id "$win" | awk '/  Width:/ { print $2 }'; }
narrow=$(width_of)
xdotool key --window "$win" F9; sleep 0.8
snap panel
[ "$(width_of)" -eq $((narrow + 320 * scale)) ] || fail "window $(width_of) wide with the panel, expected $((narrow + 320 * scale))"
expect_pixel 780 200 48,32,32 "panel drawn"
expect_pixel 630 260 160,160,160 "panel button"
for row in 0 1; do
    text=$(convert "$shot" -crop "290x14+$((778 + 4))+$((55 + 32 * row))" -format "%[fx:maxima.r*255 > 150 ? 1 : 0]" info: 2>/dev/null)
    [ "$text" = 1 ] || fail "history row $row empty"
done
text=$(convert "$shot" -crop "290x14+782+119" -format "%[fx:maxima.r*255 > 150 ? 1 : 0]" info: 2>/dev/null)
[ "$text" = 0 ] || fail "a third history row"
xdotool key --window "$win" ctrl+z
wait_for 635 65 0,0,0 undone 8
replug undone-read-back
again=$(first_handle 534 29 120)
[ -n "$again" ] && [ "$again" -ge 66 ] && [ "$again" -le 70 ] || fail "gas end after the undo read back at ${again:-none}"
# 8c. Profiles: the panel's second page; a name typed into its field (not ASCII only) and Enter
# keep the screen's values as a profile file; after an edit, the profile chosen and applied
# writes them, and they are read back after a replug.
click_at() { move "$1" "$2"; sleep 0.2; xdotool click 1; sleep 0.4; }
click_at $((764 + 121)) 40
click_at $((764 + 150)) 197
profile_name=${E2E_PROFILE_NAME:-Straße 1}
xdotool type --delay 60 "$profile_name"; sleep 0.3
xdotool key --window "$win" Return; sleep 0.8
snap profile-saved
profiles=${E2E_PROFILES:-$out/config/zentrove/profiles}
[ -f "$profiles/$profile_name.json" ] || fail "no profile file '$profile_name.json' in $profiles: $(ls "$profiles" 2>&1)"
grep -q '"brakeForce"' "$profiles/$profile_name.json" || fail "the profile file holds no settings"
kept=$(first_handle 279 29 120)
[ -n "$kept" ] || fail "clutch end handle not found before the profile's edit"
drag 290 "$kept" 290 100
snap profile-edited
[ "$(first_handle 279 29 120)" != "$kept" ] || fail "the clutch end did not move for the profile's edit"
click_at $((764 + 100)) 62
click_at $((764 + 123)) 227
wait_for 635 65 0,0,0 profile-applied 8
replug profile-read-back
[ "$(first_handle 279 29 120)" = "$kept" ] || fail "clutch end after the profile read back at $(first_handle 279 29 120), expected $kept"
# 8d. Settings files through the system's file dialog, driven as a user would: Export writes the
# screen's settings to the file named in the dialog; after an edit, Import puts the file's
# settings back on the screen, and nothing is written until Apply.
file_dialog() {  # file_dialog TITLE: the dialog's window, within 10 s
    local w _
    for _ in $(seq 100); do
        w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}
exported=${E2E_EXPORTED:-$out/exported settings.json}
rm -f "$exported"
click_at $((764 + 86)) 346
dialog=$(file_dialog "Export the settings on the screen") || fail "no file dialog for Export"
sleep 0.5
xdotool windowactivate --sync "$dialog" 2>/dev/null; sleep 0.3
xdotool key ctrl+a; xdotool type --delay 40 "${E2E_EXPORTED_TYPED:-$exported}"; xdotool key Return
for _ in $(seq 50); do [ -f "$exported" ] && break; sleep 0.1; done
sleep 0.5
snap exported
[ -f "$exported" ] || fail "no file exported through the dialog"
grep -q '"serial": "19-38-12345-678901-8"' "$exported" || fail "the exported file holds no settings of the set: $(head -c 300 "$exported")"
writes=$(grep -c "feature set" "$out/program.log")
drag 290 "$kept" 290 100
snap edited-before-import
[ "$(first_handle 279 29 120)" != "$kept" ] || fail "the clutch end did not move before the import"
click_at $((764 + 234)) 346
dialog=$(file_dialog "Import settings") || fail "no file dialog for Import"
sleep 0.5
xdotool windowactivate --sync "$dialog" 2>/dev/null; sleep 0.3
xdotool type --delay 40 "${E2E_EXPORTED_TYPED:-$exported}"; xdotool key Return; sleep 1.5
snap imported
[ "$(first_handle 279 29 120)" = "$kept" ] || fail "clutch end after the import at $(first_handle 279 29 120), expected $kept"
[ "$(grep -c "feature set" "$out/program.log")" -eq "$writes" ] || fail "the import wrote to the set before Apply"
# 8e. The guided calibration: the demo's pedals rest, then each is pressed to the floor, as the
# steps ask. Start, two seconds at rest, Next three times: the proposal moves the beginning
# handles above the pedals' rest; Done keeps it, Apply writes it; read back after a replug.
before=$(first_handle 279 200 299)
click_at $((764 + 194)) 40
click_at $((764 + 86)) 346
sleep 2.6
for _ in clutch brake gas; do sleep 1.2; click_at $((764 + 86)) 346; done
snap proposal
proposed=$(first_handle 279 200 299)
[ -n "$proposed" ] && [ "$proposed" -lt "$before" ] || fail "the clutch beginning handle at ${proposed:-none} after the proposal, was $before"
click_at $((764 + 86)) 346
move 690 345; sleep 0.1
xdotool click 1
wait_for 635 65 0,0,0 calibration-applied 8
replug calibration-read-back
[ "$(first_handle 279 200 299)" = "$proposed" ] || fail "clutch beginning after the calibration read back at $(first_handle 279 200 299), expected $proposed"
# 8f. What games read: games do not see the demo set, and the page says so in its verdict line,
# where the brake force in words gives way to the page's text.
click_at $((764 + 267)) 40
snap games
lit() { convert "$shot" -crop "$1" -format "%[fx:maxima.r*255 > 150 ? 1 : 0]" info: 2>/dev/null; }
[ "$(lit 280x14+782+59)" = 1 ] || fail "no verdict on the Games page"
[ "$(lit 280x14+782+81)" = 1 ] || fail "no text below the verdict on the Games page"
[ "$(lit 280x12+782+312)" = 0 ] || fail "the brake force in words on the Games page"
xdotool key --window "$win" Escape; sleep 0.8
[ "$(width_of)" -eq "$narrow" ] || fail "window $(width_of) wide after Esc closed the panel, expected $narrow"
# Reset to Factory again, for what follows, by the keyboard: Tab on (from the handle selected
# last) until the focus is inside the factory button, then Enter.
for _ in $(seq 12); do
    xdotool key --window "$win" Tab; sleep 0.2
    snap factory-focused
    [ "$(pixel 634 184)" = "255,255,255" ] && break
    step=$((step - 1))
done
expect_pixel 634 184 255,255,255 "the focus inside the factory button"
xdotool key --window "$win" Return
wait_for 635 65 0,0,0 reset-again 8

# 9. Close with an edit not applied: the question comes; Esc (Cancel) keeps the window, Enter
# (Apply) writes and closes. The program sends the closing command and ends cleanly.
replug editing-again
top=$(first_handle 279 29 120); [ -n "$top" ] || fail "clutch end handle not found after the reset"
drag 290 "$top" 290 100
question() {  # the box titled as the program that is not its window, within 5 s
    local w _
    for _ in $(seq 50); do
        # (xdotool's search does not find SDL's box: it has no class.)
        for w in $(xwininfo -root -tree | awk -v main="$(printf '0x%x' "$win")" \
            '/"Zentrove - September 25, 2019 \(version 2.15\)"/ && $1 != main { print $1 }'); do
            xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && { echo "$w"; return 0; }
        done
        sleep 0.1
    done
    return 1
}
answer() {  # answer KEY: the question comes, takes the key and goes
    local box _
    xdotool windowactivate --sync "$win" 2>/dev/null
    xdotool key alt+F4
    box=$(question) || fail "no question on closing with an edit"
    import -window "$box" "$out/question-$1.png" 2>/dev/null  # for a look: the labels, the text
    # A box just mapped may not take keys yet on a busy machine: the key again while it stays.
    # The first tries type it into the focus, as a user does; where the window manager did not
    # give the box the focus, the later ones send it to the box itself.
    local try
    for try in 1 2 3 4 5; do
        xdotool windowactivate --sync "$box" 2>/dev/null; sleep 0.2
        if [ "$try" -le 2 ]; then xdotool key "$1"; else xdotool key --window "$box" "$1"; fi
        for _ in $(seq 20); do xwininfo -id "$box" 2>/dev/null | grep -q IsViewable || return 0; sleep 0.1; done
    done
    fail "the question did not take $1"
}
answer Escape
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "closed although the question was cancelled"
snap close-cancelled
[ -n "$(handle_rows 279 | grep -x 99)" ] || fail "the edit went with the cancelled close"
close_applying() {  # close_applying what: Apply in the question, then the program must end with status 0
    answer Return
    for _ in $(seq 80); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then fail "still running after Apply in the question$1"; fi
    wait "$pid"; rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "exit status $rc after Apply in the question$1"
}
close_applying ""
vid=$(( ${ZENTROVE_VENDOR:-0x1209} ))
vendor=$(printf "%02X %02X" $((vid & 0xFF)) $((vid >> 8)))
tail -n 5 "$out/program.log" | grep -q "feature set: F2 $vendor 03 00" || fail "closing command not sent"
grep -q "Exit Signal" "$out/program.log" || fail "reader not stopped"
# The two applies, the two resets, the undo, the profile and the calibration were each preceded
# by a backup.
[ "$(find "${E2E_BACKUPS:-$out/state/zentrove/backups}" -name 'calibration-*.txt' | wc -l)" -eq 7 ] || fail "seven backups before the seven writes"

# 10. Over hidraw, beside other programs on the same set: the window started together with an
# import (the window waits for the set's lock, the import is verified); an import under another
# runtime folder while the window is connected (refused: the set's own lock); then connect, drag,
# apply, unplug, plug in again, read back, close; an export after it, which must hold the first
# import's values wherever the window did not change them; then the window again for Reset to
# Factory and close. The set's exchanges are recorded in OUT/exchanges.log.
if [ -n "${3:-}" ]; then
    emulated=$(readlink -f "$3")
    # (E2E_HIDRAW_PREPARE: what must happen first, e.g. Wine's session ended, so that the next
    # starts beside the emulated set.)
    if [ -n "${E2E_HIDRAW_PREPARE:-}" ]; then eval "$E2E_HIDRAW_PREPARE" || fail "preparing the run over hidraw"; fi
    rm -f "$out"/together.* "$out"/second.* "$out"/after.* "$out"/window.status "$out/go-second" "$out/exchanges.log"
    rm -rf "$out/other-run"
    settings() {  # settings CLUTCH_END CLUTCH_BEGINNING BRAKE_BEGINNING GAS_END GAS_BEGINNING FORCE
        printf '{"format": "zentrove-settings", "version": 1, "deadZones": {"clutch": {"beginning": %d, "end": %d}, "brake": {"beginning": %d}, "gas": {"beginning": %d, "end": %d}}, "brakeForce": %d}\n' \
            "$2" "$1" "$3" "$5" "$4" "$6"
    }
    settings 3000 4000 5000 2500 3500 40 >"$out/first.json"
    settings 1000 1000 1000 1000 1000 90 >"$out/second.json"
    ZENTROVE_EMULATED_LOG=$out/exchanges.log "$emulated" "$(dirname "$0")/two-programs.sh" "$bin" "$out" "$out/first.json" "$out/second.json" &
    pid=$!
    find_window "over hidraw"
    wait_for 635 65 128,80,0 hidraw-connected 10
    for _ in $(seq 50); do [ -e "$out/together.status" ] && break; sleep 0.2; done
    [ "$(cat "$out/together.status" 2>/dev/null)" = 0 ] || fail "the import started with the window: $(cat "$out/together.out")"
    touch "$out/go-second"
    for _ in $(seq 100); do [ -e "$out/second.status" ] && break; sleep 0.2; done
    [ "$(cat "$out/second.status" 2>/dev/null)" = 1 ] || fail "an import under another runtime folder was not refused"
    grep -q "the set is in use (pid " "$out/second.out" || fail "the refused import does not say who holds the set: $(cat "$out/second.out")"
    sleep 1
    move -40 -40; sleep 0.2
    move 100 100; sleep 0.2
    snap hidraw-settled
    top=$(first_handle 279 29 120); [ -n "$top" ] || fail "clutch end handle not found over hidraw"
    drag 290 "$top" 290 150
    snap hidraw-dragged
    [ -n "$(handle_rows 279 | grep -x 149)" ] || fail "clutch end handle not at y 149 over hidraw"
    move 690 345; sleep 0.1
    xdotool click 1
    wait_for 635 65 0,0,0 hidraw-applied 8
    # The echo confirmed the apply: no message box ("Failed to write calibration!") beside it.
    sleep 2
    boxes=$(xdotool search --onlyvisible --name "^Zentrove - September 25, 2019 \(version 2.15\)$" 2>/dev/null | wc -l)
    [ "$boxes" -eq 1 ] || fail "a message box after the apply over hidraw ($boxes windows titled as the program)"
    kill -USR1 "$pid"
    wait_for 629 190 0,0,0 hidraw-unplugged 10
    kill -USR2 "$pid"
    wait_for 635 65 128,80,0 hidraw-replugged 10
    sleep 1
    snap hidraw-read-back
    [ -n "$(handle_rows 279 | grep -x 149)" ] || fail "applied clutch end not read back over hidraw"
    # The Games page over the system's input stack: the emulated set has a hidraw node and no
    # input device, and the verdict says that games may not read it.
    xdotool key --window "$win" F9; sleep 0.8
    click_at $((764 + 267)) 40
    snap hidraw-games
    [ "$(lit 280x14+782+59)" = 1 ] || fail "no verdict on the Games page over hidraw"
    xdotool key --window "$win" F9; sleep 0.8
    # (the emulated set's runner goes on: the export, then the window again)
    xdotool windowactivate --sync "$win" 2>/dev/null
    xdotool key alt+F4
    for _ in $(seq 50); do [ -e "$out/window.status" ] && break; sleep 0.1; done
    [ "$(cat "$out/window.status" 2>/dev/null)" = 0 ] || fail "the window over hidraw: exit status $(cat "$out/window.status" 2>/dev/null || echo none)"
    grep -q "feature set: F2 $vendor 05 40 31" "$out/hidraw.log" || fail "no block write over hidraw"
    tail -n 5 "$out/hidraw.log" | grep -q "feature set: F2 $vendor 03 00" || fail "closing command not sent over hidraw"
    for _ in $(seq 100); do [ -e "$out/after.status" ] && break; sleep 0.1; done
    # What the window did not change is the first import's: within a step of the set (a raw
    # unit; the brake's per mille).
    python3 - "$out/after.json" <<'PY' || fail "the set lost the first import's values: $(cat "$out/after.json" "$out/after.out")"
import json, sys
s = json.load(open(sys.argv[1]))
d = s["deadZones"]
ok = (abs(d["clutch"]["beginning"] - 4000) <= 2 and abs(d["brake"]["beginning"] - 5000) <= 66
      and abs(d["gas"]["end"] - 2500) <= 2 and abs(d["gas"]["beginning"] - 3500) <= 2 and s["brakeForce"] == 40)
sys.exit(0 if ok else 1)
PY
    find_window "again over hidraw"
    wait_for 635 65 128,80,0 hidraw-again 10
    sleep 1
    move 690 195; sleep 0.2
    xdotool click 1
    wait_for 635 65 0,0,0 hidraw-reset 8
    close_window " after the reset over hidraw"
    grep -q "feature set: F2 $vendor 0A 00" "$out/hidraw-reset.log" || fail "no switch to the factory calibration over hidraw"
    tail -n 5 "$out/hidraw-reset.log" | grep -q "feature set: F2 $vendor 03 00" || fail "closing command not sent after the reset over hidraw"
    grep -q '^O ' "$out/exchanges.log" || fail "the set recorded no output report (the echo) over hidraw"
fi
# 11. At scale 2: every frame pixel a 2 x 2 block, the same frame, and a drag as at scale 1.
ZENTROVE_SCALE=3 "$bin" --demo --scale 2 2>"$out/scale2.log" &
pid=$!
find_window "at scale 2"
scale=2
[ "$(xwininfo -id "$win" | awk '/Width:/ { print $2 }')" -eq 1528 ] || fail "window at scale 2 is not 1528 wide"
wait_for 635 65 128,80,0 scale2-connected 10
sleep 1
move -40 -40; sleep 0.2
move 100 100; sleep 0.2
snap scale2-settled
window_shot="${shot%.png}-window.png"
convert "$shot" -sample 200% "$out/doubled.png"
[ "$(compare -metric AE "$window_shot" "$out/doubled.png" null: 2>&1)" = "0" ] || fail "the window at scale 2 is not the frame doubled"
# The banner and logo column are the same pixels as at scale 1.
for f in "$out/02-settled.png" "$shot"; do convert "$f" -crop 250x330+0+0 +repage "${f%.png}-still.png"; done
[ "$(compare -metric AE "$out/02-settled-still.png" "${shot%.png}-still.png" null: 2>&1)" = "0" ] || fail "scale 2 shows another frame"
top=$(first_handle 279 29 120); [ -n "$top" ] || fail "clutch end handle not found at scale 2"
drag 290 "$top" 290 100
snap scale2-dragged
[ -n "$(handle_rows 279 | grep -x 99)" ] || fail "clutch end handle not at y 99 at scale 2"
close_applying " at scale 2"
echo "e2e: $step steps passed"
