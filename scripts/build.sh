#!/usr/bin/env bash
# Configures and builds everything (JUCE once, the program, the tests, the benchmarks)
# in ./build, through ccache. Extra arguments go to ninja (for example a target name).
# QUILLORY_BUILD_DIR names another build directory and QUILLORY_CMAKE_ARGS adds options
# to its first configuration (scripts/tsan.sh uses both).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# Cache hits across clones in other folders and despite JUCE's __DATE__ and the PCH.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,pch_defines,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

jobs="${QUILLORY_JOBS:-$(nproc)}"
dir="${QUILLORY_BUILD_DIR:-build}"
if [ ! -f "$dir/build.ninja" ]; then
    # shellcheck disable=SC2086 # the extra options are separate words
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache ${QUILLORY_CMAKE_ARGS:-}
fi
ninja -C "$dir" -j "$jobs" "$@"
