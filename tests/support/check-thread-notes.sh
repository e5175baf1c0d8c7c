#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every header of the program says on which thread its code is used: a
# comment that names the thread, or says any thread will do.
#   check-thread-notes.sh SOURCE_DIR
set -eu
missing=0
for header in $(find "$1" -name '*.h' | sort); do
    if ! grep -Eiq '^[[:space:]]*//.*thread' "$header"; then
        echo "check-thread-notes: ${header#"$1"/} says nothing of its thread" >&2
        missing=1
    fi
done
exit $missing
