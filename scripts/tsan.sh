#!/usr/bin/env bash
# Builds JUCE, the program and the engine and export tests with ThreadSanitizer in
# ./build-tsan (a build directory of its own: nothing is shared with ./build) and runs the
# offline renders' tests there: the parallel renderer, the renders' own processors, the
# mix-down beside a playing engine, and the exports and freezes beside live playback and
# beside each other (those that play through JACK need the test services: see
# scripts/test-services.sh). A race stops the run with its report. Extra arguments replace
# the engine tests' filter.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

QUILLORY_BUILD_DIR=build-tsan QUILLORY_CMAKE_ARGS="-DQUILLORY_TSAN=ON -DQUILLORY_BUILD_BENCH=OFF" \
    "$root/scripts/build.sh" engine_tests export_tests

filter="${1:-OfflineRenderer.*:RenderGraph.*:StripProcessor.*:Mixdown.*:Vst3Render.*}"
# No display is needed: these tests open no window.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp ${TSAN_OPTIONS:-}"
build-tsan/tests/engine_tests --gtest_filter="$filter"
build-tsan/tests/export_tests --gtest_filter="OfflineRenders.*:ExportEngine.*:Freeze.*"
