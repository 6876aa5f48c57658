#!/usr/bin/env bash
# Runs the test command (scripts/test.sh, with its arguments) while a CPU hog keeps every
# core busy, as on a shared machine, then prints how long the run took and how many tests
# were skipped and why. The hogs are this script's own processes, ended when it ends.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

hogs=()
stop_hogs() {
    for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${hogs[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_hogs EXIT

for _ in $(seq "$(nproc)"); do
    nice -n 0 bash -c 'while :; do :; done' &
    hogs+=("$!")
done

log="$(mktemp "${TMPDIR:-/tmp}/quillory-under-load-XXXXXX.log")"
start=$(date +%s)
status=0
"$root/scripts/test.sh" "$@" 2>&1 | tee "$log" || status=$?
seconds=$(( $(date +%s) - start ))

skipped=$(grep -c '\*\*\*Skipped' "$log" || true)
echo "Under load on $(nproc) cores: ${seconds} s, exit status ${status}, ${skipped} tests skipped."
grep '\*\*\*Skipped' "$log" || true
# Why each was skipped: the test's own words, kept by ctest.
grep -h -A1 '^\.\./tests/.*Skipped$\|Skipped$' "$root/build/Testing/Temporary/LastTest.log" 2>/dev/null | grep -v '^--$' || true
echo "Whole output: $log"
exit "$status"
