#!/usr/bin/env bash
# Fails when a switch of the program or an environment variable it reads is missing from
# docs/command-line.md. The switches are the "--name" texts of the sources in app/, each of
# which must head a section of its own (a heading line that shows it in backticks); the
# variables are the ADR_ names the sources read, each of which must stand in backticks
# somewhere in the document. Argument: the repository's root.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root"
doc=docs/command-line.md

if [ ! -f "$doc" ]; then
    echo "$doc is missing"
    exit 1
fi

mapfile -t switches < <(grep -ohE '"--[a-z][a-z0-9-]*"' app/*.cpp app/*.h 2>/dev/null | tr -d '"' | sort -u)
if [ "${#switches[@]}" -eq 0 ]; then
    echo "no switch found in the sources of app/"
    exit 1
fi

mapfile -t variables < <(find . \( -path ./build -o -path './build-*' -o -path ./.git -o -path ./tests -o -path ./bench \) -prune \
        -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 grep -ohE '(getEnvironmentVariable|getenv) *\("ADR_[A-Z0-9_]+"' | grep -oE 'ADR_[A-Z0-9_]+' | sort -u)

headings="$(grep -E '^#+ ' "$doc" || true)"
failures=0
for s in "${switches[@]}"; do
    if ! grep -qE -- "\`$s([ \`])" <<<"$headings"; then
        echo "$doc: no section for the switch $s"
        failures=$((failures + 1))
    fi
done
for v in "${variables[@]}"; do
    if ! grep -qF -- "\`$v" "$doc"; then
        echo "$doc: the variable $v is not described"
        failures=$((failures + 1))
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "$failures missing from $doc"
    exit 1
fi
echo "$doc describes the ${#switches[@]} switches and ${#variables[@]} variables: ${switches[*]} ${variables[*]}"
