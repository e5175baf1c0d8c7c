# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for parcelo-uploader: its options (those that
# parcelo-uploader --help lists), then files and folders. fish itself
# offers only files after "--".
complete -c parcelo-uploader -l send -d 'Send the files and folders without a window'
complete -c parcelo-uploader -l json -d 'With --send: one JSON line per file'
complete -c parcelo-uploader -s q -l quiet -d 'With --send: no transfer progress'
complete -c parcelo-uploader -s h -l help -d 'Print the help'
complete -c parcelo-uploader -s v -l version -d "Print the program's name and version"
