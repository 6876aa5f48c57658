#!/usr/bin/env bash
# Builds JUCE, the program and the engine tests with ThreadSanitizer in ./build-tsan (a
# build directory of its own: nothing is shared with ./build) and runs the offline
# renderer's tests there, the parallel mix-down beside a playing engine among them.
# Extra arguments replace the test filter (a gtest filter).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,pch_defines,include_file_mtime,include_file_ctime

jobs="${QUILLORY_JOBS:-$(nproc)}"
if [ ! -f build-tsan/build.ninja ]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_TSAN=ON \
        -DQUILLORY_BUILD_BENCH=OFF \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
ninja -C build-tsan -j "$jobs" engine_tests

filter="${1:-OfflineRenderer.*:ProcessorLease.*:Vst3Render.*}"
# No display is needed: these tests open no window.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
build-tsan/tests/engine_tests --gtest_filter="$filter"
