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
    share/icons/hicolor/scalable/apps/cz.parcelo.Uploader.svg \
    share/man/man1/parcelo-uploader.1 \
    share/bash-completion/completions/parcelo-uploader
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
# The manual page formats without a warning; the completion is bash that
# completes the program's options.
lint=$(LC_ALL=C.UTF-8 groff -man -ww -z "$prefix/share/man/man1/parcelo-uploader.1" 2>&1) || fail "groff: $lint"
[ -z "$lint" ] || fail "manual page: $lint"
completed=$(bash -c '. "$1"; COMP_WORDS=(parcelo-uploader --se); COMP_CWORD=1; _parcelo_uploader; echo "${COMPREPLY[*]}"' \
    sh "$prefix/share/bash-completion/completions/parcelo-uploader") || fail "the completion does not run"
[ "$completed" = "--send" ] || fail "the completion offers '$completed' for --se"

# The installed program prints its version without a display and without
# touching its program folder.
version=$(PARCELO_UPLOADER_HOME="$scratch/untouched" "$prefix/bin/parcelo-uploader" --version) || fail "--version failed"
case $version in "Parcelo Uploader "[0-9]*.[0-9]*.[0-9]*.[0-9]*) ;; *) fail "--version printed '$version'" ;; esac
[ ! -e "$scratch/untouched" ] || fail "--version made the program folder"

# The installed program starts in English from its installed catalogue (the
# stored queue names a file that is gone, so it warns), and ends cleanly on
# SIGTERM.
home="$scratch/home"
mkdir -p "$home/program" "$home/run"
chmod 700 "$home/run"
printf '[global]\r\nlanguage=en\r\n' >"$home/program/settings.ini"
printf '/nonexistent/parcelo/gone.txt\r\n' >"$home/program/files.dat"
answers="$home/answers"
printf 'parcelo-uploader test answers\nOK\n' >"$answers"
chmod 600 "$answers"
HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" PARCELO_UPLOADER_HOME="$home/program" \
    QT_QPA_PLATFORM=offscreen PARCELO_API_HOST=127.0.0.1:9 PARCELO_DISTRIBUTION_HOST=127.0.0.1:9 \
    PARCELO_UPLOADER_TEST_ANSWERS="$answers" "$prefix/bin/parcelo-uploader" &
pid=$!
# Wait until it has shown its warning.
tries=0
while :; do
    grep -q 'The file' "$answers.log" 2>/dev/null && break
    kill -0 $pid 2>/dev/null || fail "the installed program ended by itself"
    tries=$((tries + 1))
    [ $tries -lt 200 ] || fail "the installed program did not come up"
    sleep 0.05
done
kill -TERM $pid
wait $pid || fail "the installed program ended with status $?"
grep -q 'The file /nonexistent/parcelo/gone.txt' "$answers.log" || fail "the installed program did not speak English: $(cat "$answers.log" 2>/dev/null)"
grep -q '^language=en' "$home/program/settings.ini" || fail "the installed program did not keep its settings"
echo "check-install: all in place"
