#!/usr/bin/env bash
# Builds JUCE, the program and the job, engine, export and video tests with ThreadSanitizer
# in ./build-tsan (a build directory of its own: nothing is shared with ./build) and runs
# there: the job launcher and the project's jobs; the offline renders (the parallel
# renderer, the renders' own processors, the mix-down beside a playing engine, the live
# engine's strip workers, the exports and freezes beside live playback and beside each
# other); the video tools, jobs and openers; the frame player; the worker team and the
# timeline's rows painted on several threads. A race stops the run with
# its report. Extra arguments replace the engine tests' filter. A filter that selects no test
# fails the run before anything runs. Sourced, the script only defines the filters and
# require_tests.

engine_filter="OfflineRenderer.*:RenderGraph.*:StripProcessor.*:Vst3Render.*:LiveStripPool.*:AudioEngineAllocation.*"
export_filter="OfflineRenders.*:ExportEngine.*:Freeze.*:Mixdown.*"
job_filter="JobLauncher.*:WorkerTeam.*"
project_job_filter="ProjectJobs.*:Retire.*"
video_filter="*"
# The playback tests judge the picture against real time, which an instrumented build
# cannot keep; the other frame player tests play, still and stall on the same threads.
# And the timeline's rows painted on several threads.
frame_filter="FramePlayer*.*:TimelineRowPictures.RowsPaintedOnSeveralThreads*:-FramePlayerPlayback.*"

# Fails with a message when FILTER selects no test of the test binary BINARY: a mistyped
# filter would otherwise give a green run that checked nothing.
require_tests()
{
    local binary="$1" filter="$2" listing
    if ! listing="$("$binary" --gtest_list_tests --gtest_filter="$filter")"; then
        echo "tsan.sh: $binary cannot list its tests" >&2
        return 1
    fi
    if ! grep -q '^  [^ ]' <<<"$listing"; then
        echo "tsan.sh: the filter '$filter' selects no test of $(basename "$binary")" >&2
        return 1
    fi
}

if [ "${BASH_SOURCE[0]}" != "$0" ]; then
    return 0
fi

set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

QUILLORY_BUILD_DIR=build-tsan QUILLORY_CMAKE_ARGS="-DQUILLORY_TSAN=ON -DQUILLORY_BUILD_BENCH=OFF" \
    "$root/scripts/build.sh" base_tests model_tests engine_tests export_tests video_tests ui_tests

# No display is needed: these tests open no window. The test plug-in's own
# (uninstrumented) JUCE sets up X on its message thread whenever it reaches a display
# (":0" when DISPLAY is empty), which it cannot do under ThreadSanitizer's allocator: a
# display that does not exist keeps it away.
export DISPLAY=":65535"

# Live playback beside the exports runs on a JACK server with the dummy driver: one of
# this run's own unless the caller names one.
if [ -z "${JACK_DEFAULT_SERVER:-}" ]; then
    export JACK_DEFAULT_SERVER="quillory-tsan-$$"
    export JACK_NO_AUDIO_RESERVATION=1
    jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 512 -C 4 -P 2 >/dev/null 2>&1 &
    jack_pid=$!
    trap 'kill "$jack_pid" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
    jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 15 >/dev/null
    export QUILLORY_TEST_SERVICES=1
fi

filter="${1:-$engine_filter}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp ${TSAN_OPTIONS:-}"
require_tests build-tsan/tests/base_tests "$job_filter"
require_tests build-tsan/tests/model_tests "$project_job_filter"
require_tests build-tsan/tests/engine_tests "$filter"
require_tests build-tsan/tests/export_tests "$export_filter"
require_tests build-tsan/tests/video_tests "$video_filter"
require_tests build-tsan/tests/ui_tests "$frame_filter"
build-tsan/tests/base_tests --gtest_filter="$job_filter"
build-tsan/tests/model_tests --gtest_filter="$project_job_filter"
build-tsan/tests/engine_tests --gtest_filter="$filter"
build-tsan/tests/export_tests --gtest_filter="$export_filter"
build-tsan/tests/video_tests --gtest_filter="$video_filter"
build-tsan/tests/ui_tests --gtest_filter="$frame_filter"
