#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix and checks that it lands where a
# desktop expects it, that the launcher and the AppStream data validate, that
# file managers offer the program for files and folders, that the shells
# complete its options, and that the installed program runs from there.
#   check-install.sh BUILD_DIR
set -eu
build=$1
support=$(cd "$(dirname "$0")" && pwd)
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
    share/kio/servicemenus/cz.parcelo.Uploader.servicemenu.desktop \
    share/man/man1/parcelo-uploader.1 \
    share/bash-completion/completions/parcelo-uploader \
    share/zsh/site-functions/_parcelo-uploader \
    share/fish/vendor_completions.d/parcelo-uploader.fish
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
appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/cz.parcelo.Uploader.metainfo.xml" >/dev/null ||
    fail "$(appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/cz.parcelo.Uploader.metainfo.xml")"
# The manual page formats without a warning, for groff and for mandoc.
lint=$(LC_ALL=C.UTF-8 groff -man -ww -z "$prefix/share/man/man1/parcelo-uploader.1" 2>&1) || fail "groff: $lint"
[ -z "$lint" ] || fail "manual page: $lint"
lint=$(mandoc -Tlint -W warning "$prefix/share/man/man1/parcelo-uploader.1" 2>&1) || fail "mandoc: $lint"

# What GNOME Files and other GIO programs offer under "Open with" for a
# folder and for any file: the launcher, found through the desktop database.
update-desktop-database "$prefix/share/applications"
for type in inode/directory application/octet-stream; do
    offered=$(PATH="$prefix/bin:$PATH" XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$scratch/data" \
        XDG_CONFIG_HOME="$scratch/config" XDG_CONFIG_DIRS="$scratch/config" gio mime "$type" 2>&1) || fail "gio: $offered"
    printf '%s\n' "$offered" | grep -qx '[[:space:]]*cz.parcelo.Uploader.desktop' ||
        fail "not offered for $type: $offered"
done

# Each shell completes the options from where the program installed it.
completed=$(bash -c '. "$1"; COMP_WORDS=(parcelo-uploader --se); COMP_CWORD=1; _parcelo_uploader; echo "${COMPREPLY[*]}"' \
    sh "$prefix/share/bash-completion/completions/parcelo-uploader") || fail "the completion does not run"
[ "$completed" = "--send" ] || fail "the completion offers '$completed' for --se"
completed=$(timeout 20 zsh -f "$support/zshcomplete.zsh" "$prefix/share/zsh/site-functions" 'parcelo-uploader -') ||
    fail "the zsh completion does not run"
printf '%s\n' "$completed" | grep -qx -- --send || fail "zsh offers '$completed' for -"
mkdir -p "$scratch/fish"
completed=$(PATH="$prefix/bin:$PATH" HOME="$scratch/fish" XDG_CONFIG_HOME="$scratch/fish" XDG_DATA_HOME="$scratch/fish" \
    XDG_DATA_DIRS="$prefix/share:/usr/share" fish -c "complete -C'parcelo-uploader --se'") ||
    fail "the fish completion does not run"
[ "$(printf '%s\n' "$completed" | cut -f1)" = "--send" ] || fail "fish offers '$completed' for --se"

# The installed program prints its version without a display and without
# touching its program folder.
version=$(PARCELO_UPLOADER_HOME="$scratch/untouched" "$prefix/bin/parcelo-uploader" --version) || fail "--version failed"
case $version in "Parcelo Uploader "[0-9]*.[0-9]*.[0-9]*.[0-9]*) ;; *) fail "--version printed '$version'" ;; esac
[ ! -e "$scratch/untouched" ] || fail "--version made the program folder"

# The installed program starts in English from its installed catalogue (the
# stored queue names a file that is gone, so it warns); Dolphin's "Send to
# Parcelo" hands two files to it; it ends cleanly on SIGTERM.
home="$scratch/home"
mkdir -p "$home/program" "$home/run" "$home/files"
chmod 700 "$home/run"
printf '[global]\r\nlanguage=en\r\n' >"$home/program/settings.ini"
printf '/nonexistent/parcelo/gone.txt\r\n' >"$home/program/files.dat"
answers="$home/answers"
printf 'parcelo-uploader test answers\nOK\nYes\n' >"$answers"
chmod 600 "$answers"
run_installed() {
    # exec: started in the background, the program itself is $!.
    HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" PARCELO_UPLOADER_HOME="$home/program" \
        QT_QPA_PLATFORM=offscreen PARCELO_API_HOST=127.0.0.1:9 PARCELO_DISTRIBUTION_HOST=127.0.0.1:9 \
        PARCELO_UPLOADER_TEST_ANSWERS="$answers" PATH="$prefix/bin:$PATH" exec "$@"
}
# Waits until the answers' log holds the line count given.
wait_for_boxes() {
    tries=0
    while [ "$(cat "$answers.log" 2>/dev/null | wc -l)" -lt "$1" ]; do
        kill -0 $pid 2>/dev/null || fail "the installed program ended by itself"
        tries=$((tries + 1))
        [ $tries -lt 400 ] || fail "the installed program did not ask: $(cat "$answers.log" 2>/dev/null)"
        sleep 0.05
    done
}
run_installed "$prefix/bin/parcelo-uploader" &
pid=$!
# Never left running when a check fails.
trap 'kill -KILL $pid 2>/dev/null || true; rm -rf "$scratch"' EXIT
wait_for_boxes 1
grep -q 'The file /nonexistent/parcelo/gone.txt' "$answers.log" || fail "the installed program did not speak English: $(cat "$answers.log" 2>/dev/null)"

# The service menu's command, with %F expanded as KIO does: each selected
# file one word.
menu="$prefix/share/kio/servicemenus/cz.parcelo.Uploader.servicemenu.desktop"
command=$(sed -n '/^\[Desktop Action send\]/,/^\[/s/^Exec=//p' "$menu")
case $command in *" %F") ;; *) fail "the service menu's command does not end in %F: $command" ;; esac
first="$home/files/a b.txt"
second="$home/files/žluťoučký.txt"
printf 'a' >"$first"
printf 'b' >"$second"
# shellcheck disable=SC2086
(run_installed ${command% %F} "$first" "$second") || fail "the service menu's start ended with status $?"
wait_for_boxes 2
grep -q '^question Yes .*2' "$answers.log" || fail "the running program did not take the two files: $(cat "$answers.log")"

kill -TERM $pid
wait $pid || fail "the installed program ended with status $?"
grep -q '^language=en' "$home/program/settings.ini" || fail "the installed program did not keep its settings"
[ "$(cat "$home/program/files.dat")" = "$(printf '%s\r\n%s\r' "$first" "$second")" ] ||
    fail "the queue holds: $(cat "$home/program/files.dat")"
echo "check-install: all in place"
