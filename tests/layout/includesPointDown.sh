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

# Sets `folder` to the listed folder a path lies in (the longest listed prefix), or to
# nothing. A variable rather than output, so that no subshell is started for each of the
# tree's includes.
folderOf() {
    folder=""
    for f in "${folders[@]}"; do
        if [[ "$1" == "$f"* && ${#f} -gt ${#folder} ]]; then
            folder="$f"
        fi
    done
}

# Every source file outside the tests, the benchmarks, the build and git.
mapfile -t files < <(find . \( -path ./build -o -path './build-*' -o -path ./tests -o -path ./bench -o -path ./.git \) -prune \
                          -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' | sort)

failures=0
for file in "${files[@]}"; do
    folderOf "$file"
    if [ -z "$folder" ]; then
        echo "$file: its folder is not in the layout table"
        failures=$((failures + 1))
    fi
done

# Every quoted include of the tree as "file<TAB>included", read by one process.
mapfile -t includes < <(awk '
    match ($0, /^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"/) {
        line = substr ($0, RSTART, RLENGTH)
        sub (/^[^"]*"/, "", line)
        sub (/"$/, "", line)
        print FILENAME "\t" line
    }' "${files[@]}")

for entry in "${includes[@]}"; do
    file="${entry%%$'\t'*}"
    included="${entry#*$'\t'}"
    folderOf "$file"
    own="$folder"
    [ -n "$own" ] || continue

    # A path from the root, or else from the file's folder; one naming no file of the
    # tree is a system header.
    if [ ! -f "$included" ]; then
        included="$(realpath -m --relative-to=. "$(dirname "$file")/$included")"
        [ -f "$included" ] || continue
    fi
    folderOf "$included"
    target="$folder"
    if [ -z "$target" ]; then
        echo "$file includes $included, whose folder is not in the layout table"
        failures=$((failures + 1))
    elif [ "${rank[$target]}" -lt "${rank[$own]}" ]; then
        echo "$file includes $included: $target is above $own"
        failures=$((failures + 1))
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "$failures against the order: ${folders[*]}"
    exit 1
fi
echo "includes point down through: ${folders[*]}"
