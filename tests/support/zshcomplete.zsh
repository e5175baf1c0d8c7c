# Completes a command line in a real interactive zsh, with the completions
# of a folder, and prints the options it lists, one a line.
#   zsh -f zshcomplete.zsh COMPLETION_FOLDER 'COMMAND LINE'
zmodload zsh/zpty
dot=$(mktemp -d) || exit 1
trap 'rm -rf $dot' EXIT
cat >$dot/.zshrc <<END
fpath=(${(q)1} \$fpath)
autoload -U compinit && compinit -u -D
unset zle_bracketed_paste
PS1='ready> '
zstyle ':completion:*' list-separator ' # '
END
zpty shell env ZDOTDIR=$dot TERM=dumb HOME=$dot zsh -i
zpty -r shell out '*ready> '
zpty -w -n shell "$2"$'\t'
# The list comes before the prompt drawn again under it.
zpty -r shell out '*ready> '
zpty -d shell
for line in ${(f)out//$'\r'/}; do
    [[ $line == *' # '* ]] || continue
    for word in ${=line%% # *}; do
        [[ $word == -* ]] && print -r -- $word
    done
done
