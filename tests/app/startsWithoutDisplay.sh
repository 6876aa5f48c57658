#!/usr/bin/env bash
# The program started with no display at all must say so and exit with an error, not crash.
set -u
app="$1"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$app" 2>&1)
code=$?
echo "$out"
if [ "$code" -ne 2 ]; then
    echo "expected exit code 2, got $code"
    exit 1
fi
if ! grep -q "nessuno schermo disponibile" <<<"$out"; then
    echo "missing the message about the display"
    exit 1
fi
