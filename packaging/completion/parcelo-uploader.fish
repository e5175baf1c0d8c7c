# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for parcelo-uploader: its options (those that
# parcelo-uploader --help lists), then files and folders. fish itself
# offers only files after "--".
complete -c parcelo-uploader -l send -d 'Send the files and folders without a window'
complete -c parcelo-uploader -l files-from -r -F -d 'With --send: also send the names listed in the file'
complete -c parcelo-uploader -s 0 -l null -d 'With --files-from: names separated by NUL'
complete -c parcelo-uploader -l json -d 'With --send: one JSON line per file'
complete -c parcelo-uploader -l dry-run -d 'With --send: send nothing, list what would be sent'
complete -c parcelo-uploader -s q -l quiet -d 'With --send: no transfer progress'
complete -c parcelo-uploader -s v -l verbose -d 'With --send or --login: the requests and answers on standard error'
complete -c parcelo-uploader -l login -x -d 'Store the login for the program folder'
complete -c parcelo-uploader -l logout -d 'Remove the stored login'
complete -c parcelo-uploader -s h -l help -d 'Print the help'
complete -c parcelo-uploader -s V -l version -d "Print the program's name and version"
