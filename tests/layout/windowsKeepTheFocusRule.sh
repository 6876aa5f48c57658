#!/usr/bin/env bash
# Fails when a window class of ui/ or app/ derives from one of JUCE's window classes itself
# (DocumentWindow, ResizableWindow, TopLevelWindow) or a plain DocumentWindow is made there:
# every window of the program is a theme::Window, whose keyboard focus never falls to a
# control by itself (ui/look/Window.h). Dialogs made by the dialogs helper are JUCE's own.
# Argument: the root.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root"

[ -f ui/look/Window.h ] || { echo "ui/look/Window.h is missing"; exit 1; }

found="$(grep -rnE --include='*.h' --include='*.cpp' \
    -e 'public[[:space:]]+juce::(DocumentWindow|ResizableWindow|TopLevelWindow)\b' \
    -e '(new|make_unique<)[[:space:]]*juce::DocumentWindow\b' ui app |
    grep -v '^ui/look/Window\.h:' || true)"

if [ -n "$found" ]; then
    while IFS= read -r line; do
        echo "a window outside the focus rule (derive from theme::Window): $line"
    done <<<"$found"
    exit 1
fi
