#!/usr/bin/env bash
# Two programs on one emulated set, run by zentrove-emulated-set beside it (under umockdev's
# preload): the window and `import FIRST` started together; when the file OUT/go-second appears,
# `import SECOND` under another runtime folder (as root's under sudo would be) while the window
# is connected; once the window is closed (its status in OUT/window.status), `export
# OUT/after.json`; then the window once more (for Reset to Factory). Each command's output and
# exit status go to OUT. The exit status is the second window's.
#   two-programs.sh ZENTROVE OUT FIRST SECOND
set -u
bin=$1 out=$2
window=""
trap '[ -n "$window" ] && kill "$window" 2>/dev/null' TERM
"$bin" import "$3" >"$out/together.out" 2>&1 &
first=$!
ZENTROVE_DEBUG=1 ZENTROVE_TRACE=1 "$bin" 2>"$out/hidraw.log" &
window=$!
wait "$first"
echo $? >"$out/together.status"
while [ ! -e "$out/go-second" ] && kill -0 "$window" 2>/dev/null; do sleep 0.1; done
if [ -e "$out/go-second" ]; then
    mkdir -p -m 0700 "$out/other-run"
    XDG_RUNTIME_DIR=$out/other-run "$bin" import "$4" >"$out/second.out" 2>&1
    echo $? >"$out/second.status"
fi
wait "$window"
echo $? >"$out/window.status"
window=""
"$bin" export "$out/after.json" >"$out/after.out" 2>&1
echo $? >"$out/after.status"
ZENTROVE_DEBUG=1 ZENTROVE_TRACE=1 "$bin" 2>"$out/hidraw-reset.log" &
window=$!
wait "$window"
