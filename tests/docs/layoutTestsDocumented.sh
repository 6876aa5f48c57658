#!/usr/bin/env bash
# Fails when docs/development.md's section on the layout and document tests leaves out a
# layout.* or docs.* test that tests/CMakeLists.txt registers, or names one it does not
# register. Each must stand in backticks in that section. Argument: the repository's root.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root"
doc=docs/development.md
heading="## Layout and document tests"

for f in "$doc" tests/CMakeLists.txt; do
    [ -f "$f" ] || { echo "$f is missing"; exit 1; }
done

mapfile -t registered < <(grep -oE 'add_test *\( *NAME +(layout|docs)\.[A-Za-z0-9_]+' tests/CMakeLists.txt |
    grep -oE '(layout|docs)\.[A-Za-z0-9_]+' | sort -u)
if [ "${#registered[@]}" -eq 0 ]; then
    echo "tests/CMakeLists.txt registers no layout or docs test"
    exit 1
fi

section="$(awk -v heading="$heading" '$0 == heading { inside = 1; next } inside && /^## / { exit } inside' "$doc")"
if [ -z "$section" ]; then
    echo "$doc: no section \"$heading\""
    exit 1
fi
mapfile -t named < <(grep -oE '`(layout|docs)\.[A-Za-z0-9_]+`' <<<"$section" | tr -d '`' | sort -u)

failures=0
for t in "${registered[@]}"; do
    if ! printf '%s\n' "${named[@]}" | grep -qxF -- "$t"; then
        echo "$doc: the test $t is not described under \"$heading\""
        failures=$((failures + 1))
    fi
done
for t in "${named[@]}"; do
    if ! printf '%s\n' "${registered[@]}" | grep -qxF -- "$t"; then
        echo "$doc: names the test $t, which tests/CMakeLists.txt does not register"
        failures=$((failures + 1))
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "$failures mismatch(es) between $doc and tests/CMakeLists.txt"
    exit 1
fi
echo "$doc describes the ${#registered[@]} layout and docs tests: ${registered[*]}"
