#!/usr/bin/env bash
# Fails when a source file includes a header from a folder above its own, or when a file
# outside ui/ and app/ defines a component or window class. The order is the table of
# source folders in docs/development.md (the first table under "## Layout"), top first: a
# folder includes only from itself and from the folders below it. A component class is one
# derived from one of JUCE's components or windows, directly or through another class of
# the tree. Argument: the repository's root.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root"

mapfile -t folders < <(awk '
    /^## Layout/ { inLayout = 1; next }
    inLayout && /^\|/ { inTable = 1 }
    inTable && !/^\|/ { exit }
    inTable && /^\| *`[^`]+\/`/ { match ($0, /`[^`]+\/`/); print substr ($0, RSTART + 1, RLENGTH - 2) }
' docs/development.md)

if [ "${#folders[@]}" -lt 2 ]; then
    echo "no folder order in the layout table of docs/development.md"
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
    # Records the class of a head and the names of its bases (without juce:: and templates).
    function classHead(text, file,    name, bases, n, parts, i, b) {
        sub(/[{;].*/, "", text)
        if (text !~ /:/) return
        name = text; sub(/^[ \t]*(class|struct)[ \t]+/, "", name); sub(/[^A-Za-z0-9_].*/, "", name)
        bases = text; sub(/^[^:]*:/, "", bases)
        gsub(/<[^<>]*>/, "", bases)
        n = split(bases, parts, ",")
        for (i = 1; i <= n; i++) {
            b = parts[i]
            gsub(/(public|protected|private|virtual)/, " ", b)
            gsub(/juce::/, "", b); gsub(/[ \t]/, "", b); sub(/.*::/, "", b)
            if (b != "") { nBases++; baseClass[nBases] = name; baseName[nBases] = b; baseFile[nBases] = file }
        }
    }
    BEGIN {
        split("Component DocumentWindow DialogWindow ResizableWindow TopLevelWindow AlertWindow " \
              "ThreadWithProgressWindow AudioProcessorEditor Button TextButton ToggleButton ImageButton " \
              "DrawableButton ShapeButton ArrowButton HyperlinkButton Slider Label TextEditor ComboBox " \
              "ListBox TableListBox TreeView Viewport GroupComponent TabbedComponent TabbedButtonBar " \
              "MenuBarComponent PropertyPanel CodeEditorComponent FileBrowserComponent " \
              "AudioDeviceSelectorComponent MidiKeyboardComponent WebBrowserComponent", juceGui, " ")
        for (i in juceGui) component[juceGui[i]] = 1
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
            inClass = 0
            while ((getline line < file) > 0) {
                # A class head, gathered up to its body or its end: "class Name : bases {".
                if (!inClass && line ~ /^[ \t]*(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*([ \t]+final)?[ \t]*(:[^:]|$|\{)/) {
                    inClass = 1; head = ""
                }
                if (inClass) {
                    head = head " " line
                    if (head ~ /[{;]/) { inClass = 0; classHead(head, file) }
                }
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
        # Classes derived from a component, directly or through other classes of the tree.
        do {
            grew = 0
            for (k = 1; k <= nBases; k++)
                if ((baseName[k] in component) && !(baseClass[k] in component)) { component[baseClass[k]] = 1; grew = 1 }
        } while (grew)
        for (k = 1; k <= nBases; k++) {
            if (!(baseName[k] in component) || baseFile[k] ~ /^(ui|app)\// || (baseFile[k] SUBSEP baseClass[k]) in told) continue
            told[baseFile[k], baseClass[k]] = 1
            print baseFile[k] " defines " baseClass[k] ", a component or window, outside ui/ and app/"; failures++
        }
        if (failures > 0) { print failures " against the order: " order; exit 1 }
        print "includes point down through: " order "; components and windows only in ui/ and app/"
    }
' "$tree"
