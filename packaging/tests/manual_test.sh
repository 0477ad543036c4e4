#!/usr/bin/env bash
# The manual and the bash completion of a program against its --help: the
# same commands and the same options.
#   manual_test.sh PROGRAM MANUAL [COMPLETION]
set -euo pipefail
program="$1"
manual="$2"
completion="${3:-}"
name="$(basename "$program")"
fail() { echo "FAIL ($name): $*" >&2; exit 1; }

help="$("$program" --help 2>&1)" || fail "--help failed"
version="$("$program" --version)" || fail "--version failed"
if [[ "$name" != *-cli ]]; then
  # The windows leave Qt's own options to Qt, and refuse an unknown one as
  # wrong usage.
  with_qt="$("$program" -platform offscreen -style Fusion -reverse --version)" ||
    fail "Qt's own options are refused"
  [[ "$with_qt" == "$version" ]] || fail "with Qt's options --version printed: $with_qt"
  status=0
  "$program" --nonsense >/dev/null 2>&1 || status=$?
  [[ $status -eq 2 ]] || fail "an unknown option exits with $status, not 2"
fi
# Commands: the help's usage lines "  <name> COMMAND ...".
mapfile -t commands < <( (grep -oE "^ +$name [a-z0-9][a-z0-9-]*" <<<"$help" || true) |
                        awk '{print $2}' | sort -u)
for command in "${commands[@]}"; do
  if more="$("$program" "$command" --help 2>&1)"; then help+=$'\n'"$more"; fi
done
options() { grep -oE -- '(^|[^a-zA-Z0-9-])--[a-z][a-z0-9-]*' | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
help_options="$(options <<<"$help")"
man_text="$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$manual")"
man_options="$(options <<<"$man_text")"
[[ "$help_options" == "$man_options" ]] ||
  fail "options differ (< --help, > manual):"$'\n'"$(diff <(echo "$help_options") <(echo "$man_options"))"
man_commands="$( (grep -oE "^\.B $name [a-z0-9][a-z0-9-]*" <<<"$man_text" || true) |
                awk '{print $3}' | sort -u)"
[[ "$(printf '%s\n' "${commands[@]}" | sed '/^$/d')" == "$man_commands" ]] ||
  fail "commands differ: --help has ${commands[*]}, the manual's synopsis $man_commands"

if [[ -n "$completion" ]]; then
  # What the completion offers after the program's name, and after each
  # command and a dash.
  complete_words() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 ));
             _'"${name//-/_}"'; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$name" "$@"
  }
  offered="$(complete_words "" | grep -v -- '^--' | sort -u)"
  [[ "$offered" == "$(printf '%s\n' "${commands[@]}")" ]] ||
    fail "completion offers the commands: $offered"
  # Options before the command: the commands are still offered.
  offered="$(complete_words "--json" "" | grep -v -- '^--' | sort -u)"
  [[ "$offered" == "$(printf '%s\n' "${commands[@]}")" ]] ||
    fail "completion after --json offers: $offered"
  # A file name with blanks is one word.
  scratch="$(mktemp -d)"
  touch "$scratch/my flash.bin"
  offered="$(complete_words "${commands[0]}" "$scratch/my")"
  rm -rf "$scratch"
  [[ "$offered" == "$scratch/my flash.bin" ]] || fail "completion split a file name: $offered"
  completion_options="$( (complete_words "-"; for c in "${commands[@]}"; do complete_words "$c" "-"; done) |
                         grep -- '^--.' | sort -u)"
  [[ "$completion_options" == "$help_options" ]] ||
    fail "completion options differ (< --help, > completion):"$'\n'"$(diff <(echo "$help_options") <(echo "$completion_options"))"
fi
echo "$name: manual and completion agree with --help"
