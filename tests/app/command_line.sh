#!/usr/bin/env bash
# The program's command line as a shell meets it, against the demo set: what only a process
# shows (signals, limits, the environment's switches).
#   command_line.sh path/to/zentrove
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_STATE_HOME=$dir/state XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/config
mkdir -p -m 0700 "$dir/run"
fail() { echo "FAIL: $*"; exit 1; }

# ZENTROVE_TRACE traces a command's transfers as it does the window's.
ZENTROVE_TRACE=1 "$bin" --demo info >/dev/null 2>"$dir/trace" || fail "info: $(cat "$dir/trace")"
grep -q "^feature set: F2 " "$dir/trace" || fail "ZENTROVE_TRACE=1 traced nothing for a command"

# A file-size limit fails the write, with a word, instead of killing the program (SIGXFSZ).
# (stderr through a pipe: the limit holds for every file the program writes)
(ulimit -f 0; exec "$bin" --demo export "$dir/limited.json" 2>&1 >/dev/null) | cat >"$dir/limited"
status=${PIPESTATUS[0]}
[ "$status" -eq 1 ] || fail "export under ulimit -f 0 ended with $status: $(cat "$dir/limited")"
grep -q "limited.json: File too large" "$dir/limited" || fail "the failed write is not told: $(cat "$dir/limited")"
[ -z "$(find "$dir" -name '.zentrove-tmp-*')" ] || fail "a temporary file was left"

# A name at the file system's limit (255 bytes) is exported under it.
long=$dir/$(printf 'n%.0s' $(seq 250)).json
"$bin" --demo export "$long" >/dev/null 2>"$dir/long" || fail "a 255-byte name: $(cat "$dir/long")"
[ -s "$long" ] || fail "nothing under the 255-byte name"
# Bash completes `restore` with the set's backups that can be read, newest first, and with file
# names where none starts as typed.
"$bin" --demo export "$dir/s.json" >/dev/null && "$bin" --demo import "$dir/s.json" >/dev/null &&
    "$bin" --demo reset >/dev/null || fail "two writes to the demo set"
folder=$(dirname "$(find "$XDG_STATE_HOME/zentrove/backups" -name 'calibration-*.txt' | head -1)")
echo "damaged" >"$folder/calibration-20000101T000000Z.txt"
expected=$("$bin" --demo backups | awk '$1 != "(unreadable)" { print $NF }')
[ "$(echo "$expected" | wc -l)" -eq 2 ] || fail "two readable backups expected: $expected"
complete_restore() {  # complete_restore WORD: what bash offers, one per line
    bash -c 'source "$1"; COMP_WORDS=("$2" --demo restore "$3"); COMP_CWORD=3; _zentrove; printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$here/../../packaging/completions/zentrove.bash" "$bin" "$1"
}
[ "$(complete_restore "")" = "$expected" ] || fail "restore completes to: $(complete_restore "")"
[ "$(complete_restore "$dir/s.j")" = "$dir/s.json" ] || fail "restore does not fall back to files: $(complete_restore "$dir/s.j")"
# ... and `profile` with its verbs, then the profiles kept.
"$bin" --demo profile save "Rain day" >/dev/null && "$bin" --demo profile save Dry >/dev/null || fail "two profiles saved"
complete_words() {  # complete_words WORD...: what bash offers for the last one, one per line
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zentrove; printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$here/../../packaging/completions/zentrove.bash" "$bin" "$@"
}
[ "$(complete_words profile "")" = "$(printf 'save\napply\nrename\ndelete')" ] || fail "profile verbs: $(complete_words profile "")"
[ "$(complete_words --demo profile apply "")" = "$(printf 'Dry\nRain day')" ] || fail "profile apply: $(complete_words --demo profile apply "")"
[ "$(complete_words profile rename R)" = "Rain day" ] || fail "profile rename R: $(complete_words profile rename R)"
[ -z "$(complete_words profile save "")" ] || fail "profile save offers names: $(complete_words profile save "")"
# A name that begins with '-' is reached after "--"; before it, --help is help.
"$bin" --demo profile save -- -wet >/dev/null || fail "profile save -- -wet"
"$bin" profile save --help | grep -q "^Usage: " || fail "profile save --help shows no usage"
"$bin" profiles | grep -q "^-wet  " || fail "-wet is not listed: $("$bin" profiles)"
"$bin" profile delete -- -wet >/dev/null && [ ! -e "$XDG_CONFIG_HOME/zentrove/profiles/-wet.json" ] || fail "-wet not deleted"

# list --json says of each controller whether its descriptor declares the set's settings report.
"$bin" --demo list --json | tr -d ' \n' | grep -q '"state":"canbeopened","settingsReport":true}' ||
    fail "list --json without settingsReport: $("$bin" --demo list --json)"

# Output that cannot be written fails the program, with a word on stderr.
for args in "--help" "--version" "--demo info" "--demo list" "--demo profiles" "doctor --print-hwdb"; do
    # shellcheck disable=SC2086
    "$bin" $args >/dev/full 2>"$dir/full"
    status=$?
    [ "$status" -eq 1 ] || fail "$args >/dev/full ended with $status"
    grep -q "the output could not be written" "$dir/full" || fail "$args >/dev/full: $(cat "$dir/full")"
done

# Standard descriptors the caller closed are /dev/null, not the next file the program opens
# (there the profiles' folder would be read, or the set's lock file written).
ln -s /proc/self/fd/0 "$XDG_CONFIG_HOME/zentrove/profiles/fd0.json"
ln -s /proc/self/fd/2 "$XDG_CONFIG_HOME/zentrove/profiles/fd2.json"
"$bin" profiles <&- 2>&- >"$dir/closed"
[ "$(grep -c "fd[02].json: is a device" "$dir/closed")" -eq 2 ] || fail "with 0 and 2 closed: $(cat "$dir/closed")"
rm "$XDG_CONFIG_HOME/zentrove/profiles/fd"[02].json
"$bin" --demo import /proc/self/fd/1 >&- 2>"$dir/closed"
grep -q "fd/1: is a device" "$dir/closed" || fail "with 1 closed: $(cat "$dir/closed")"

# Paths, options and command names from outside reach the terminal without their escapes.
esc=$'\e]2;pwned\a\e[2J'
mkdir -p "$dir/$esc/zentrove/demo-set"
cases=(
    "--demo|import|$dir/evil${esc}.json"
    "--demo|export|/nonexistent/${esc}/x.json"
    "--demo|restore|evil${esc}.txt"
    "--bogus${esc}"
    "bogus${esc}"
    "--scale|${esc}"
)
for c in "${cases[@]}"; do
    IFS='|' read -r -a args <<<"$c"
    "$bin" "${args[@]}" >"$dir/out" 2>&1
    [ "$(tr -dc '\033\007' <"$dir/out" | wc -c)" -eq 0 ] || fail "an escape reached the terminal: ${args[*]}"
    [ -s "$dir/out" ] || fail "nothing said: ${args[*]}"
done
XDG_STATE_HOME="$dir/$esc" "$bin" --demo info >"$dir/out" 2>&1
[ "$(tr -dc '\033\007' <"$dir/out" | wc -c)" -eq 0 ] || fail "an escape reached the terminal from the state folder"
grep -q "demo-set: is a folder" "$dir/out" || fail "the demo set's memory as a folder: $(cat "$dir/out")"
# A backup that cannot be saved under such a folder, written without one as --no-backup asks.
mkdir -p "$dir/$esc-nb/zentrove" && : >"$dir/$esc-nb/zentrove/backups"
XDG_STATE_HOME="$dir/$esc-nb" "$bin" --demo --no-backup import "$dir/s.json" >"$dir/out" 2>&1 || fail "--no-backup import: $(cat "$dir/out")"
grep -q "no backup could be saved" "$dir/out" || fail "--no-backup did not say the backup failed: $(cat "$dir/out")"
[ "$(tr -dc '\033\007' <"$dir/out" | wc -c)" -eq 0 ] || fail "an escape reached the terminal from --no-backup's message"
# A game's launch: the profile applied, the command run while the set is free (it reads the set
# itself), its status the program's; with --restore the demo set's memory holds what it held before.
"$bin" --demo profile save P >/dev/null || fail "profile P"
sed 's/"brakeForce": [0-9]*/"brakeForce": 42/' "$dir/s.json" >"$dir/changed.json"
"$bin" --demo import "$dir/changed.json" >/dev/null || fail "import of a brake force of 42"
before=$(cat "$XDG_STATE_HOME/zentrove/demo-set")
ZENTROVE_TRACE=1 "$bin" --demo profile apply P --restore -- sh -c '"$1" --demo info | grep "^Brake force"; exit 7' sh "$bin" >"$dir/launch" 2>"$dir/launch.trace"
status=$?
[ "$status" -eq 7 ] || fail "profile apply P -- sh -c '... exit 7' ended with $status: $(cat "$dir/launch")"
grep -qx "Brake force: 60" "$dir/launch" || fail "the command did not find the profile applied: $(cat "$dir/launch")"
[ "$(cat "$XDG_STATE_HOME/zentrove/demo-set")" = "$before" ] || fail "--restore did not put the demo set back"
block_writes() { grep -c '^feature set: F2 09 12 05 ' "$1"; }
[ "$(block_writes "$dir/launch.trace")" -eq 2 ] || fail "a launch with --restore wrote $(block_writes "$dir/launch.trace") blocks, not 2"
# Once the set holds the profile, a launch writes nothing, with --restore or without.
"$bin" --demo profile apply P -- true >/dev/null 2>&1 || fail "profile apply P -- true"
for restore in "" --restore; do
    ZENTROVE_TRACE=1 "$bin" --demo profile apply P $restore -- true >"$dir/launch" 2>"$dir/launch.trace" || fail "profile apply P $restore -- true"
    [ "$(block_writes "$dir/launch.trace")" -eq 0 ] || fail "a launch onto the profile it holds wrote (${restore:-without --restore})"
    grep -qx "The set holds the profile 'P' already; nothing written." "$dir/launch" || fail "not told it holds P: $(cat "$dir/launch")"
done
# A usage error with --json: the object on stdout, the line and usage on stderr.
out=$("$bin" export f --json 2>/dev/null)
[ $? -eq 2 ] && [ "$(tr -d ' \n' <<<"$out")" = '{"error":"--jsongoeswithlist,info,backups,profilesanddoctor","status":2}' ] ||
    fail "a usage error as JSON: $out"
# Each language's messages and --help, chosen by LANGUAGE or by the locale alone; English for
# LANGUAGE=en and for everything --json gives.
translation() { "$here/../i18n/translation_of.py" "$1" "$2" || fail "no $1 translation of '$2'"; }
languages=$(grep -v '^#' "$here/../../po/LINGUAS")
[ -n "$languages" ] || fail "po/LINGUAS lists no language"
for language in $languages; do
    commands=$(translation "$language" "Commands:")
    LANGUAGE=$language "$bin" --help | grep -qxF "$commands" || fail "LANGUAGE=$language --help has no line '$commands'"
    env -u LANGUAGE LANG="$language.UTF-8" "$bin" --help | grep -qxF "$commands" || fail "LANG=$language.UTF-8 --help is not in $language"
    unknown=$(translation "$language" "unknown command '%1'")
    said=$(LANGUAGE=$language "$bin" frobnicate 2>&1 >/dev/null | head -1)
    [ "$said" = "zentrove: ${unknown/\%1/frobnicate}" ] || fail "LANGUAGE=$language: '$said'"
    out=$(LANGUAGE=$language "$bin" frobnicate --json 2>/dev/null)
    grep -qF '"unknown command '"'"'frobnicate'"'"'"' <<<"$out" || fail "LANGUAGE=$language --json is not English: $out"
done
LANGUAGE=en:$(head -1 <<<"$languages") "$bin" --help | grep -qx "Commands:" || fail "LANGUAGE=en does not keep English"
echo "command line: all passed"
