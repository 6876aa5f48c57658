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

# Every file of the tree (to tell our headers from system ones) and the source files to check:
# those outside the tests, the benchmarks, the build and git. One awk pass reads them all.
tree="$(mktemp)"
trap 'rm -f "$tree"' EXIT
find . \( -path ./build -o -path './build-*' -o -path ./.git \) -prune -o -type f -print | sed 's|^\./||' | sort >"$tree"

awk -v order="${folders[*]}" '
    function folderOf(p,    i, best) {
        best = ""
        for (i = 1; i <= nFolders; i++)
            if (index(p, folder[i]) == 1 && length(folder[i]) > length(best))
                best = folder[i]
        return best
    }
    # A relative path made plain: no ".", no "..", no doubled slashes.
    function plain(p,    parts, n, i, k, out) {
        n = split(p, parts, "/"); k = 0
        for (i = 1; i <= n; i++) {
            if (parts[i] == "" || parts[i] == ".") continue
            if (parts[i] == "..") { if (k > 0) k--; continue }
            kept[++k] = parts[i]
        }
        out = ""
        for (i = 1; i <= k; i++) out = out (i > 1 ? "/" : "") kept[i]
        return out
    }
    BEGIN {
        nFolders = split(order, folder, " ")
        for (i = 1; i <= nFolders; i++) rank[folder[i]] = i
    }
    { exists[$0] = 1; all[++nFiles] = $0 }
    END {
        failures = 0
        for (f = 1; f <= nFiles; f++) {
            file = all[f]
            if (file ~ /^(tests|bench)\// || file !~ /\.(h|cpp)$/) continue
            own = folderOf(file)
            if (own == "") { print file ": its folder is not in the layout table"; failures++; continue }
            dir = file; if (!sub(/\/[^\/]*$/, "", dir)) dir = "."
            while ((getline line < file) > 0) {
                if (line !~ /^[ \t]*#[ \t]*include[ \t]*"[^"]*"/) continue
                included = line; sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
                # A path from the root, or else from the file folder; one naming no file of the
                # tree is a system header.
                if (!(included in exists)) {
                    included = plain(dir "/" included)
                    if (!(included in exists)) continue
                }
                target = folderOf(included)
                if (target == "") {
                    print file " includes " included ", whose folder is not in the layout table"; failures++
                } else if (rank[target] < rank[own]) {
                    print file " includes " included ": " target " is above " own; failures++
                }
            }
            close(file)
        }
        if (failures > 0) { print failures " against the order: " order; exit 1 }
        print "includes point down through: " order
    }
' "$tree"
