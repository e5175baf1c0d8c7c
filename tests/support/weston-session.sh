#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test command as a client of a headless Weston of its own, the
# compositor of a Wayland desktop without a screen:
#   weston-session.sh WIDTHxHEIGHT[@SCALE] COMMAND...
# Weston gets a throwaway folder for its socket, no panel and no idle
# blanking; the command finds it through WAYLAND_DISPLAY (an absolute path)
# and runs with QT_QPA_PLATFORM=wayland. Weston is ended by its process id.
set -eu
size=$1
shift
scale=1
case $size in
*@*)
    scale=${size#*@}
    size=${size%@*}
    ;;
esac
scratch=$(mktemp -d "${TMPDIR:-/tmp}/parcelo-weston.XXXXXX")
chmod 700 "$scratch"
cat >"$scratch/weston.ini" <<EOF
[core]
idle-time=0
[shell]
panel-position=none
locking=false
EOF

XDG_RUNTIME_DIR=$scratch weston --backend=headless-backend.so --width="${size%x*}" --height="${size#*x}" \
    --scale="$scale" --socket=wayland-test --config="$scratch/weston.ini" --log="$scratch/weston.log" \
    </dev/null >/dev/null 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null || true; wait "$weston" 2>/dev/null || true; rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM

# Its socket, once it listens (at most about 10 s).
tries=0
until [ -S "$scratch/wayland-test" ] && [ -f "$scratch/wayland-test.lock" ]; do
    tries=$((tries + 1))
    if [ "$tries" -ge 200 ] || ! kill -0 "$weston" 2>/dev/null; then
        echo "weston-session.sh: Weston did not start" >&2
        cat "$scratch/weston.log" >&2 || true
        exit 1
    fi
    sleep 0.05
done

export WAYLAND_DISPLAY="$scratch/wayland-test"
export QT_QPA_PLATFORM=wayland
unset DISPLAY
status=0
"$@" || status=$?
exit $status
