#!/usr/bin/env bash
# The window check on small trees written here: windows of theme::Window and dialogs of
# theme::Dialog pass, and a window class deriving from JUCE's own window classes, a plain
# document window made, or a dialog of JUCE's launcher, fails.
# Argument: the check script.
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

plant() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/ui/look" "$work/tree/ui/main" "$work/tree/app"
    cat >"$work/tree/ui/look/Window.h" <<'H'
class Window : public juce::DocumentWindow
{
};
H
    cat >"$work/tree/ui/look/Dialog.h" <<'H'
class Dialog : public juce::DialogWindow
{
};
H
    cat >"$work/tree/ui/main/ToolWindow.h" <<'H'
class ToolWindow : public theme::Window
{
};
H
    cat >"$work/tree/app/Application.cpp" <<'H'
auto window = std::make_unique<MainWindow>();
H
}

source "$(dirname "${BASH_SOURCE[0]}")/expectOnTree.sh"

plant
expect pass ""

while IFS='|' read -r file line message; do
    plant
    printf '%s\n' "$line" >>"$work/tree/$file"
    expect fail "$message"
done <<'CASES'
ui/main/ToolWindow.h|class Other : public juce::DocumentWindow {};|ui/main/ToolWindow.h:4:class Other : public juce::DocumentWindow
app/Application.cpp|struct Main : private Base, public juce::ResizableWindow {};|app/Application.cpp:2:struct Main
ui/main/ToolWindow.h|class Top : public   juce::TopLevelWindow {};|ui/main/ToolWindow.h:4:class Top
app/Application.cpp|auto plain = std::make_unique<juce::DocumentWindow> ("x", colour, 0);|app/Application.cpp:2:auto plain
ui/main/ToolWindow.h|auto* raw = new juce::DocumentWindow ("x", colour, 0);|a window outside the focus rule
ui/main/ToolWindow.h|class Box : public juce::DialogWindow {};|ui/main/ToolWindow.h:4:class Box
app/Application.cpp|juce::DialogWindow::LaunchOptions options;|app/Application.cpp:2:juce::DialogWindow::LaunchOptions
app/Application.cpp|auto* box = new juce::DialogWindow ("x", colour, true);|app/Application.cpp:2:auto* box
CASES

[ "$failures" -eq 0 ] && echo "the window check catches every planted window"
exit "$failures"
