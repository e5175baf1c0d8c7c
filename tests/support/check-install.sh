#!/bin/sh
# Installs the build into a scratch prefix and checks that it lands where a
# desktop expects it, that the launcher and the AppStream data validate, and
# that the installed program runs from there.
#   check-install.sh BUILD_DIR
set -eu
build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/parcelo-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/usr"

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "check-install: $*" >&2; exit 1; }
for f in \
    bin/parcelo-uploader \
    share/applications/cz.parcelo.Uploader.desktop \
    share/metainfo/cz.parcelo.Uploader.metainfo.xml \
    share/icons/hicolor/scalable/apps/cz.parcelo.Uploader.svg
do
    [ -e "$prefix/$f" ] || fail "missing $f"
done
# Only the program is installed: no tests, benchmarks or stand-in.
[ "$(ls "$prefix/bin")" = "parcelo-uploader" ] || fail "unexpected programs in bin: $(ls "$prefix/bin" | tr '\n' ' ')"
for po in "$(dirname "$0")"/../../po/*.po; do
    [ -e "$po" ] || continue
    code=$(basename "$po" .po)
    [ -s "$prefix/share/parcelo-uploader/locale/$code/LC_MESSAGES/default.mo" ] || fail "catalogue $code not installed"
done

desktop-file-validate "$prefix/share/applications/cz.parcelo.Uploader.desktop"
grep -q '^Exec=parcelo-uploader %F$' "$prefix/share/applications/cz.parcelo.Uploader.desktop" || fail "Exec line"
appstreamcli validate --no-net "$prefix/share/metainfo/cz.parcelo.Uploader.metainfo.xml" >/dev/null

# The installed program starts and ends cleanly on SIGTERM.
home="$scratch/home"
mkdir -p "$home"
HOME="$home" XDG_RUNTIME_DIR="$home" XDG_DATA_HOME="$home/data" PARCELO_UPLOADER_HOME="$home/program" \
    QT_QPA_PLATFORM=offscreen PARCELO_API_HOST=127.0.0.1:9 PARCELO_DISTRIBUTION_HOST=127.0.0.1:9 \
    "$prefix/bin/parcelo-uploader" &
pid=$!
# Wait until it catches SIGTERM (bit 15 of the caught-signal mask).
tries=0
while :; do
    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$pid/status 2>/dev/null || true)
    [ -n "$mask" ] && [ $(( (0x$mask >> 14) & 1 )) -eq 1 ] && break
    kill -0 $pid 2>/dev/null || fail "the installed program ended by itself"
    tries=$((tries + 1))
    [ $tries -lt 200 ] || fail "the installed program did not come up"
    sleep 0.05
done
kill -TERM $pid
wait $pid || fail "the installed program ended with status $?"
[ -s "$home/program/settings.ini" ] || fail "the installed program saved no settings"
echo "check-install: all in place"
