# Sourced by the end-to-end scripts: an Xvfb of their own on the first display from FIRST to
# LAST that no other X server holds. Sets `display` (":N") and `xvfb` (its pid); returns 1 when
# none is free.
start_xvfb() {  # FIRST LAST WIDTHxHEIGHT
    display=""
    local n
    for n in $(seq "$1" "$2"); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=:$n; break; fi
    done
    [ -n "$display" ] || return 1
    Xvfb "$display" -screen 0 "${3}x24" -dpi 96 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
}
