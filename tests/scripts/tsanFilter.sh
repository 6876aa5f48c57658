#!/usr/bin/env bash
# The ThreadSanitizer script's filter check, on the normal build's test binaries: its own
# filters select tests, a filter that selects none fails with a message that names it, and a
# binary that cannot list its tests fails too.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
usage="usage: tsanFilter.sh ENGINE_TESTS EXPORT_TESTS BASE_TESTS MODEL_TESTS VIDEO_TESTS UI_TESTS"
engine_tests="${1:?$usage}"
export_tests="${2:?$usage}"
base_tests="${3:?$usage}"
model_tests="${4:?$usage}"
video_tests="${5:?$usage}"
ui_tests="${6:?$usage}"
# shellcheck source=scripts/tsan.sh
source "$root/scripts/tsan.sh"
failures=0

fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# binary, filter, expected status (0 selects tests, 1 fails), text the message must hold
cases=(
    "$engine_tests|$engine_filter|0|"
    "$export_tests|$export_filter|0|"
    "$base_tests|$job_filter|0|"
    "$model_tests|$project_job_filter|0|"
    "$video_tests|$video_filter|0|"
    "$ui_tests|$frame_filter|0|"
    "$engine_tests|AllocationCounter.*|0|"
    "$engine_tests|-AllocationCounter.*|0|"
    "$engine_tests|RendrGraph.*|1|the filter 'RendrGraph.*' selects no test of engine_tests"
    "$export_tests|OfflineRenders.NoSuchTest|1|the filter 'OfflineRenders.NoSuchTest' selects no test of export_tests"
    "$engine_tests|-*|1|selects no test of engine_tests"
    "/bin/false|*|1|/bin/false cannot list its tests"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r binary filter expected text <<<"$entry"
    status=0
    message="$(require_tests "$binary" "$filter" 2>&1 >/dev/null)" || status=$?
    if [ "$status" != "$expected" ]; then
        fail "$(basename "$binary") '$filter': status $status, expected $expected ($message)"
    elif [ -n "$text" ] && [[ "$message" != *"$text"* ]]; then
        fail "$(basename "$binary") '$filter': message '$message' lacks '$text'"
    fi
done

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "OK"
