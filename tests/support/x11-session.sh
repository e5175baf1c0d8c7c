#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test command on an X server of its own (Xvfb), where the toolkit's
# drag and drop runs as on a desktop (the offscreen platform has none):
#   x11-session.sh COMMAND...
# The command gets DISPLAY and QT_QPA_PLATFORM=xcb; Xvfb is ended by its
# process id.
set -eu
scratch=$(mktemp -d "${TMPDIR:-/tmp}/parcelo-x11.XXXXXX")
fifo=$scratch/display
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
read -r number <"$fifo" || { echo "x11-session.sh: Xvfb did not start" >&2; exit 1; }
# libxkbcommon-x11 hands strndup names that end at their length, not at a
# NUL, which strndup allows; the sanitizer's strict string checks would
# take that for an overflow.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
status=0
DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$@" || status=$?
exit $status
