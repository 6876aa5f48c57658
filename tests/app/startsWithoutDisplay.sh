#!/usr/bin/env bash
# The program started with no display, or with one that cannot be reached, must say so
# and exit with code 2, never crash.
set -u
app="$1"
status=0

check() {
    local what="$1"; shift
    local out code
    out=$("$@" 2>&1)
    code=$?
    if [ "$code" -ne 2 ]; then
        echo "$what: expected exit code 2, got $code"; echo "$out"; status=1
    elif ! grep -q "nessuno schermo disponibile" <<<"$out"; then
        echo "$what: the message about the display is missing"; echo "$out"; status=1
    fi
}

check "no DISPLAY" env -u DISPLAY -u WAYLAND_DISPLAY "$app"
check "unreachable DISPLAY" env DISPLAY=:9876 "$app"
exit $status
