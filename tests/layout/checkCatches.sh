#!/usr/bin/env bash
# The layout check on small trees written here: a clean one passes, and each fault planted
# in it fails with its own message. Argument: the layout check script.
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A tree of three folders, top first, as the development notes' table gives them.
plant() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/ui/panel" "$work/tree/logic" "$work/tree/base" "$work/tree/docs"
    cat >"$work/tree/docs/development.md" <<'MD'
## Layout

| folder | what is there |
|---|---|
| `ui/panel/` | windows |
| `logic/` | logic |
| `base/` | helpers |
MD
    printf '#pragma once\nstruct Helper {};\n' >"$work/tree/base/Helper.h"
    printf '#pragma once\n#include "base/Helper.h"\nstruct Logic : Helper {};\n' >"$work/tree/logic/Logic.h"
    printf '#pragma once\n#include "logic/Logic.h"\nclass Panel : public juce::Component,\n              private juce::Timer\n{\n};\nclass Inner : public Panel {};\n' \
        >"$work/tree/ui/panel/Panel.h"
}

source "$(dirname "${BASH_SOURCE[0]}")/expectOnTree.sh"

plant
expect pass ""

plant   # an include upwards
printf '#include "ui/panel/Panel.h"\n' >>"$work/tree/logic/Logic.h"
expect fail "logic/Logic.h includes ui/panel/Panel.h: ui/panel/ is above logic/"

plant   # a window in a logic folder, its bases over two lines
printf 'class Box : private Helper,\n            public juce::DocumentWindow\n{\n};\n' >"$work/tree/logic/Box.h"
expect fail "logic/Box.h defines Box, a component or window, outside ui/ and app/"

plant   # a component through a class of the tree
printf '#include "ui/panel/Panel.h"\nstruct Deeper final : Inner {};\n' >"$work/tree/base/Deeper.h"
expect fail "base/Deeper.h defines Deeper, a component or window, outside ui/ and app/"

plant   # a folder the table does not list
mkdir -p "$work/tree/extra" && printf 'int x;\n' >"$work/tree/extra/X.cpp"
expect fail "extra/X.cpp: its folder is not in the layout table"

[ "$failures" -eq 0 ] && echo "the layout check catches every planted fault"
exit "$failures"
