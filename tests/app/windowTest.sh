# Sourced by the tests that open the program's window: failures counted in status, the
# display check, and a private HOME whose settings hold the accepted terms of use (as
# "Accetto" stores them), so that the terms asked at a first start do not hold the window.
status=0
fail() { echo "FAIL: $*"; status=1; }

if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: the test command starts Xvfb for this test"; exit 1
fi

# window_of PID TITLE: the id of a window of that process bearing exactly TITLE.
window_of() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | grep -F -- "\"$2\"" | awk '{print $1}'); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $1\$" && { echo "$id"; return 0; }
    done
    return 1
}
has_window() { window_of "$1" "$2" >/dev/null; }

# private_home: a fresh $work holding HOME, TMPDIR and the working folder, entered.
private_home() {
    work="$(mktemp -d)"
    export HOME="$work/home" TMPDIR="$work/tmp"
    mkdir -p "$HOME/.config/VelmoraQuillory" "$TMPDIR" "$work/cwd"
    cat > "$HOME/.config/VelmoraQuillory/VelmoraQuillory.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="eula.accepted" val="1"/>
</PROPERTIES>
XML
    cd "$work/cwd" || exit 1
}
