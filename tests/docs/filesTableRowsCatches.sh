#!/usr/bin/env bash
# The check of docs/files.md's table rows on small documents written here: short rows pass,
# a long row fails with its line, and long text outside a table passes. Argument: the check
# script.
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

long="$(printf 'holds %.0s' {1..20})"
# A table of short rows (one of exactly 100 characters, accented letters counting once) and a
# long line of text below it.
plant() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/docs"
    {
        printf '# Files\n\n| file | what is there |\n|---|---|\n'
        printf '| "a" | %s |\n' "$(printf 'e%.0s' {1..89})è"
        printf '\n%s\n' "$long"
    } >"$work/tree/docs/files.md"
}

source "$(dirname "${BASH_SOURCE[0]}")/../layout/expectOnTree.sh"

plant
expect pass ""

plant   # a row one character too long
sed -i 's/è |$/èe |/' "$work/tree/docs/files.md"
expect fail "docs/files.md:5: a table row of 101 characters"

plant   # a long row below the text
printf '\n| "b" | %s |\n' "$long" >>"$work/tree/docs/files.md"
expect fail "docs/files.md:9: a table row of"

[ "$failures" -eq 0 ] && echo "the check of the table rows catches every planted long row"
exit "$failures"
