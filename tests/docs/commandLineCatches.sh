#!/usr/bin/env bash
# The check of the command line's document on small trees written here: a complete one
# passes, and each gap planted in it fails with its own message. Argument: the check script.
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Two switches (one of them taking a word after it) and one variable, all described.
plant() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/app" "$work/tree/ui" "$work/tree/docs"
    printf 'const char* a = "--one";\nconst char* b = "--two-words";\n' >"$work/tree/app/Modes.cpp"
    printf 'auto v = getenv ("ADR_SHOW");\n' >"$work/tree/ui/Hooks.cpp"
    cat >"$work/tree/docs/command-line.md" <<'MD'
# Command line

## `--one`

Does one thing.

## `--two-words FILE`

Reads `FILE`; with `ADR_SHOW` set it shows it.
MD
}

source "$(dirname "${BASH_SOURCE[0]}")/../layout/expectOnTree.sh"

plant
expect pass ""

plant   # a switch the document leaves out
sed -i 's/^## `--one`$/## One/' "$work/tree/docs/command-line.md"
expect fail "no section for the switch --one"

plant   # a switch named only in passing, with no section of its own
printf 'const char* c = "--three";\n' >>"$work/tree/app/Modes.cpp"
printf '\nSee also `--three`.\n' >>"$work/tree/docs/command-line.md"
expect fail "no section for the switch --three"

plant   # a switch whose name starts another's
printf 'const char* d = "--two";\n' >>"$work/tree/app/Modes.cpp"
expect fail "no section for the switch --two"

plant   # a variable read outside app/ that the document does not name
printf 'auto w = juce::SystemStats::getEnvironmentVariable ("ADR_HIDDEN", {});\n' >>"$work/tree/ui/Hooks.cpp"
expect fail "the variable ADR_HIDDEN is not described"

plant   # sources in which no switch is found at all
printf 'int x;\n' >"$work/tree/app/Modes.cpp"
expect fail "no switch found in the sources of app/"

[ "$failures" -eq 0 ] && echo "the command line's check catches every planted gap"
exit "$failures"
