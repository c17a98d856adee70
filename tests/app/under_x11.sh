#!/usr/bin/env bash
# Runs a test program on a virtual X display with Qt's X11 platform, where
# text fields bind keys of their own (Ctrl+E is "end of line") that the
# offscreen platform leaves free. Xvfb picks the display itself (-displayfd),
# so tests run side by side never race for one.
set -euo pipefail
program=$1
shift
dir=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
    [ -s "$dir/display" ] && break
    sleep 0.05
done
if [ ! -s "$dir/display" ]; then
    echo "FAIL: Xvfb did not start"
    cat "$dir/xvfb.log"
    exit 1
fi
DISPLAY=:$(head -n 1 "$dir/display") QT_QPA_PLATFORM=xcb "$program" "$@"
