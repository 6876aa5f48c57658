#!/usr/bin/env bash
# The include-knot check on small trees written here: a clean one passes, and each loop
# planted in it fails naming its files. Argument: the check script.
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Units that include downwards only: Top over Bottom in model/, each engine folder on model/.
plant() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/model" "$work/tree/engine/mtc" "$work/tree/engine/surface" "$work/tree/ui/main" \
        "$work/tree/ui/timeline/layers" "$work/tree/ui/timeline/gestures" "$work/tree/ui/timeline/menus"
    printf '#pragma once\nstruct Bottom {};\n' >"$work/tree/model/Bottom.h"
    printf '#include "model/Bottom.h"\n' >"$work/tree/model/Bottom.cpp"
    printf '#pragma once\n#include "model/Bottom.h"\nstruct Top { Bottom b; };\n' >"$work/tree/model/Top.h"
    printf '#include "model/Top.h"\n' >"$work/tree/model/Top.cpp"
    printf '#pragma once\n#include "model/Top.h"\n' >"$work/tree/engine/Render.h"
    printf '#include "engine/Render.h"\n#include "model/Bottom.h"\n' >"$work/tree/engine/Render.cpp"
    printf '#pragma once\n#include "engine/Render.h"\n' >"$work/tree/engine/mtc/Sync.h"
    printf '#pragma once\n' >"$work/tree/engine/surface/Surface.h"
}

source "$(dirname "${BASH_SOURCE[0]}")/expectOnTree.sh"

plant
expect pass ""

plant   # a source that needs the unit above it
printf '#include "model/Top.h"\n' >>"$work/tree/model/Bottom.cpp"
expect fail "model/: Bottom, Top include each other in a loop: model/Bottom.cpp includes model/Top.h; model/Top.h includes model/Bottom.h"

plant   # the same through an include written from the file's folder
printf '#include "Top.h"\n' >>"$work/tree/model/Bottom.cpp"
expect fail "model/Bottom.cpp includes model/Top.h"

plant   # a loop of three headers in a folder below another
printf '#pragma once\n#include "engine/mtc/Clock.h"\n' >"$work/tree/engine/mtc/Parser.h"
printf '#pragma once\n#include "engine/mtc/Sync.h"\n' >"$work/tree/engine/mtc/Clock.h"
printf '#include "engine/mtc/Parser.h"\n' >>"$work/tree/engine/mtc/Sync.h"
expect fail "engine/mtc/: Clock, Parser, Sync include each other in a loop"

plant   # a loop through another folder is not a knot of either
printf '#include "engine/Render.h"\n' >>"$work/tree/model/Bottom.cpp"
expect pass ""

plant   # a command row that includes the window whose header includes the rows
printf '#pragma once\n#include "ui/main/CommandTable.h"\n' >"$work/tree/ui/main/MainComponent.h"
printf '#pragma once\n' >"$work/tree/ui/main/CommandTable.h"
printf '#include "ui/main/CommandTable.h"\n#include "ui/main/MainComponent.h"\n' >"$work/tree/ui/main/CommandTable.cpp"
expect fail "ui/main/: CommandTable, MainComponent include each other in a loop"

plant   # a folder no other case plants in: every folder of sources is checked
mkdir -p "$work/tree/ui/look"
printf '#pragma once\n#include "ui/look/Paint.h"\n' >"$work/tree/ui/look/Theme.h"
printf '#pragma once\n' >"$work/tree/ui/look/Paint.h"
printf '#include "ui/look/Theme.h"\n' >"$work/tree/ui/look/Paint.cpp"
expect fail "ui/look/: Paint, Theme include each other in a loop"

plant   # loops in the tests, the benchmarks, a build folder and a hidden one are not the program's
for folder in tests/model bench build/gen build-tsan/gen .cache/gen; do
    mkdir -p "$work/tree/$folder"
    printf '#pragma once\n#include "%s/B.h"\n' "$folder" >"$work/tree/$folder/A.h"
    printf '#pragma once\n#include "%s/A.h"\n' "$folder" >"$work/tree/$folder/B.h"
done
expect pass ""

plant   # a root without the program's sources passes nothing
rm -rf "$work/tree"/*
expect fail "no source folder found"

[ "$failures" -eq 0 ] && echo "the include-knot check catches every planted knot"
exit "$failures"
