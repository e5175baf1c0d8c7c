#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test command in a throwaway home on a session bus of its own:
#   keyring          gnome-keyring-daemon with an unlocked login keyring
#   stalled-keyring  a secrets service that the bus starts but that never answers
#   none             no session bus at all
#   plain            a private session bus that starts no service: the test puts its own there
set -eu
mode=$1
shift
scratch=$(mktemp -d "${TMPDIR:-/tmp}/parcelo-bus.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM

export HOME="$scratch/home"
export XDG_DATA_HOME="$scratch/data"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

# A session bus of the test's own; the argument adds to it (a folder of
# services it may start).
bus_conf() {
    cat >"$scratch/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$scratch</listen>
  $1
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
}

status=0
case $mode in
keyring)
    # The daemon answers --unlock before it owns its bus name: wait for the
    # name (at most about 10 s), so the test never starts a second one.
    dbus-run-session -- sh -c '
        printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
        tries=0
        until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
                grep -q "boolean true"; do
            tries=$((tries + 1))
            [ "$tries" -lt 200 ] || { echo "session-bus.sh: no secrets service" >&2; exit 1; }
            sleep 0.05
        done
        exec "$@"' sh "$@" || status=$?
    ;;
stalled-keyring)
    mkdir "$scratch/services"
    cat >"$scratch/services/org.freedesktop.secrets.service" <<EOF
[D-BUS Service]
Name=org.freedesktop.secrets
Exec=/bin/sh -c "exec /bin/sleep 6 </dev/null >/dev/null 2>&1"
EOF
    bus_conf "<servicedir>$scratch/services</servicedir>"
    dbus-run-session --config-file="$scratch/bus.conf" -- "$@" || status=$?
    ;;
none)
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus"
    "$@" || status=$?
    ;;
plain)
    bus_conf ""
    dbus-run-session --config-file="$scratch/bus.conf" -- "$@" || status=$?
    ;;
*)
    echo "session-bus.sh: unknown mode $mode" >&2
    status=2
    ;;
esac
exit $status
