#!/usr/bin/env bash
# The bash completion of plemoctl against the plemoctl of this build: the first word offers
# exactly the commands of --help, options and values come from each command's usage lines.
# Usage: completion_test.sh PLEMOCTL COMPLETION_SCRIPT
set -u
program=$1
source "$2"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/cert12.imfx"
failures=0

complete_words() {
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _plemoctl
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() {
    local want=$1 got
    shift
    got=$(complete_words "$@")
    if [[ $got != "$want" ]]; then
        echo "FAIL: plemoctl $* -> '$got', expected '$want'"
        failures=$((failures + 1))
    fi
}

commands=$(ASAN_OPTIONS=detect_leaks=0 "$program" --help | sed -n 's/^  \([-a-z][^ ]*\).*/\1/p' | sort -u | tr '\n' ' ' | sed 's/ $//')
expect "$commands" ""
expect "get list set" setting ""
expect "ru uk" captions ""
expect "--from --to" find EXPORTERCO --
expect "--sign -o" export 12 -
expect "1 2 3" print 12 --mode ""
expect "--server" init-db --
expect "$folder/cert12.imfx" import "$folder/cert"
expect "$folder/cert12.imfx" export 12 -o "$folder/c"
expect "" find EXPORTERCO --from ""

echo "completion: $failures failed"
exit $((failures > 0))
