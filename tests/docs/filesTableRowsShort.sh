#!/usr/bin/env bash
# Fails when a table row of docs/files.md is longer than 100 characters: a row names a file
# or folder and says in a few words what it holds; the detail goes in the text below the
# table. Argument: the repository's root.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
doc="$root/docs/files.md"
limit=100
export LC_ALL=C.UTF-8

[ -f "$doc" ] || { echo "docs/files.md is missing"; exit 1; }

failures=0
number=0
while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    if [[ "$line" == "|"* ]] && [ "${#line}" -gt "$limit" ]; then
        echo "docs/files.md:$number: a table row of ${#line} characters (at most $limit): ${line:0:60}..."
        failures=$((failures + 1))
    fi
done <"$doc"
exit "$failures"
