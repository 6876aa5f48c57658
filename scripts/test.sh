#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test with the services the
# tests use: an Xvfb display and a JACK server with its dummy driver, both private to
# this run and stopped at the end. Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

source "$root/scripts/test-services.sh"
start_test_services
trap stop_test_services EXIT

cd "$root/build"
ctest --output-on-failure -j "${QUILLORY_TEST_JOBS:-$(nproc)}" "$@"
