# Sourced: a headless wlroots compositor (sway) for tests and measurements, with wayvnc's virtual
# pointer and keyboard as the seat's input. sway refuses root: then it runs as nobody, in a folder
# of nobody's, and clients (as root) reach its socket.
#   start_sway FOLDER LOG   sets XDG_RUNTIME_DIR, WAYLAND_DISPLAY, SWAYSOCK, VNC_SOCKET,
#                           SWAY_PID, WAYVNC_PID; returns non-zero when it cannot start
#   stop_sway
start_sway() {
    local rt=$1/rt log=$2
    mkdir -p "$rt"
    chmod 711 "$1"
    chmod 700 "$rt"
    cat > "$rt/config" <<'CFG'
xwayland disable
output HEADLESS-1 resolution 1280x720 scale 1
for_window [title="^Zentrove"] floating enable
default_border none
CFG
    local as=()
    if [ "$(id -u)" -eq 0 ]; then
        chown -R 65534:65534 "$rt"
        as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    "${as[@]}" env -i PATH="$PATH" HOME="$rt" XDG_RUNTIME_DIR="$rt" WLR_BACKENDS=headless \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$rt/config" >"$log" 2>&1 &
    SWAY_PID=$!
    export XDG_RUNTIME_DIR=$rt WAYLAND_DISPLAY=wayland-1
    local sock="" _
    for _ in $(seq 100); do
        sock=$(ls "$rt"/sway-ipc.*.sock 2>/dev/null | head -1)
        [ -n "$sock" ] && [ -S "$rt/wayland-1" ] && break
        sleep 0.05
    done
    [ -n "$sock" ] || return 1
    export SWAYSOCK=$sock
    VNC_SOCKET=$rt/vnc.sock
    wayvnc -u "$VNC_SOCKET" >>"$log" 2>&1 &
    WAYVNC_PID=$!
    for _ in $(seq 100); do [ -S "$VNC_SOCKET" ] && return 0; sleep 0.05; done
    return 1
}

stop_sway() {
    kill ${WAYVNC_PID:-} ${SWAY_PID:-} 2>/dev/null
    wait ${WAYVNC_PID:-} ${SWAY_PID:-} 2>/dev/null
    WAYVNC_PID="" SWAY_PID=""
}
