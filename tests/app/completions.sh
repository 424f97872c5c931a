#!/usr/bin/env bash
# The completions for bash, zsh and fish: each offers every command and option that
# `zentrove --help` lists, and each shell that is installed reads its file.
#   completions.sh path/to/zentrove
set -uo pipefail
bin=$1
completions=$(cd "$(dirname "$0")/../../packaging/completions" && pwd)
fail() { echo "FAIL: $*"; exit 1; }

help=$("$bin" --help) || fail "zentrove --help"
commands=$(sed -n '/^Commands:/,/^$/p' <<<"$help" | sed -n 's/^  \([a-z][a-z]*\)\( .*\)\{0,1\}$/\1/p' | sort -u)
options=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
[ "$(wc -l <<<"$commands")" -ge 10 ] || fail "commands read from --help: $commands"
[ "$(wc -l <<<"$options")" -ge 10 ] || fail "options read from --help: $options"

for file in zentrove.bash _zentrove zentrove.fish; do
    for c in $commands; do
        grep -qw -- "$c" "$completions/$file" || fail "$file does not offer the command $c"
    done
    for o in $options; do
        # fish names a long option without its dashes: -l json
        if [ "$file" = zentrove.fish ]; then pattern="-l ${o#--}\b"; else pattern="$o\b"; fi
        grep -qE -- "$pattern" "$completions/$file" || fail "$file does not offer $o"
    done
done

bash -n "$completions/zentrove.bash" || fail "bash cannot read zentrove.bash"
if command -v zsh >/dev/null; then zsh -n "$completions/_zentrove" || fail "zsh cannot read _zentrove"; else echo "no zsh: _zentrove not parsed"; fi
if command -v fish >/dev/null; then
    fish --no-execute "$completions/zentrove.fish" || fail "fish cannot read zentrove.fish"
    offered=$(fish -c 'source $argv[1]; complete -C "zentrove profile "' "$completions/zentrove.fish")
    [ "$offered" = "$(printf 'apply\ndelete\nrename\nsave')" ] || fail "fish completes 'zentrove profile ' to: $offered"
else
    echo "no fish: zentrove.fish not parsed"
fi
echo "completions: all passed"
