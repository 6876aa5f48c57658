#!/usr/bin/env bash
# Fails when a source file includes a header from a folder above its own. The order is
# the README's table of source folders (the first table under "## Layout"), top first: a
# folder includes only from itself and from the folders below it. Argument: the
# repository's root.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root"

mapfile -t folders < <(awk '
    /^## Layout/ { inLayout = 1; next }
    inLayout && /^\|/ { inTable = 1 }
    inTable && !/^\|/ { exit }
    inTable && /^\| *`[^`]+\/`/ { match ($0, /`[^`]+\/`/); print substr ($0, RSTART + 1, RLENGTH - 2) }
' README.md)

if [ "${#folders[@]}" -lt 2 ]; then
    echo "no folder order in the layout table of README.md"
    exit 1
fi

declare -A rank   # 0 for the top folder, growing downwards
for i in "${!folders[@]}"; do
    rank["${folders[$i]}"]=$i
done

# The listed folder a path lies in (the longest listed prefix), or nothing.
folderOf() {
    local best=""
    for f in "${folders[@]}"; do
        if [[ "$1" == "$f"* && ${#f} -gt ${#best} ]]; then
            best="$f"
        fi
    done
    echo "$best"
}

# Every source file outside the tests, the benchmarks, the build and git.
mapfile -t files < <(find . \( -path ./build -o -path './build-*' -o -path ./tests -o -path ./bench -o -path ./.git \) -prune \
                          -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' | sort)

failures=0
for file in "${files[@]}"; do
    own="$(folderOf "$file")"
    if [ -z "$own" ]; then
        echo "$file: its folder is not in the layout table"
        failures=$((failures + 1))
        continue
    fi

    while IFS= read -r included; do
        # A path from the root, or else from the file's folder; one naming no file of the
        # tree is a system header.
        if [ ! -f "$included" ]; then
            included="$(realpath -m --relative-to=. "$(dirname "$file")/$included")"
            [ -f "$included" ] || continue
        fi
        target="$(folderOf "$included")"
        if [ -z "$target" ]; then
            echo "$file includes $included, whose folder is not in the layout table"
            failures=$((failures + 1))
        elif [ "${rank[$target]}" -lt "${rank[$own]}" ]; then
            echo "$file includes $included: $target is above $own"
            failures=$((failures + 1))
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done

if [ "$failures" -gt 0 ]; then
    echo "$failures against the order: ${folders[*]}"
    exit 1
fi
echo "includes point down through: ${folders[*]}"
