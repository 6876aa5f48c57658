#!/usr/bin/env bash
# Fails when a window class of ui/ or app/ derives from one of JUCE's window classes itself
# (DocumentWindow, ResizableWindow, TopLevelWindow, DialogWindow), a plain DocumentWindow is
# made there, or a dialog is made with JUCE's own launcher: every window of the program is a
# theme::Window and every dialog a theme::Dialog (ui/look), whose keyboard focus never falls to
# a control by itself. Argument: the root.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root"

[ -f ui/look/Window.h ] || { echo "ui/look/Window.h is missing"; exit 1; }

found="$(grep -rnE --include='*.h' --include='*.cpp' \
    -e 'public[[:space:]]+juce::(DocumentWindow|ResizableWindow|TopLevelWindow|DialogWindow)\b' \
    -e '(new|make_unique<)[[:space:]]*juce::(DocumentWindow|DialogWindow)\b' \
    -e 'DialogWindow::(LaunchOptions|showDialog|showModalDialog)\b' ui app |
    grep -v -e '^ui/look/Window\.h:' -e '^ui/look/Dialog\.h:' || true)"

if [ -n "$found" ]; then
    while IFS= read -r line; do
        echo "a window outside the focus rule (derive from theme::Window or theme::Dialog): $line"
    done <<<"$found"
    exit 1
fi
