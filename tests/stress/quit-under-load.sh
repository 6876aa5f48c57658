#!/usr/bin/env bash
# Quitting under load: not part of the normal test run (it takes several minutes).
#
#   source scripts/test-services.sh && start_test_services
#   bash tests/stress/quit-under-load.sh build [runs]; stop_test_services
#
# With a CPU hog on every core, runs `runs` times (50 by default) each of:
#  - the real program started with a saved session that holds a film (its load job, the
#    film's probe, the frame decoder and its ffmpeg, the read-ahead, the engine), quit
#    with SIGINT at a different moment after its window shows;
#  - MainQuit.QuitDuringAnExportStopsTheJobAndEndsEveryThread: a main component that
#    quits while its export job runs.
# Every run must exit 0 without an abort and without "killing thread by force"; the
# figures go to stdout, the output of a failed run is kept.
set -u
build="$(readlink -f "${1:-build}")"
runs="${2:-50}"
app="$build/Quillory"
tests="$build/tests/ui_tests"
[ -x "$app" ] && [ -x "$tests" ] || { echo "build Quillory and ui_tests first"; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: start the test services first"; exit 2; }

work="$(mktemp -d)"
hogs=()
cleanup() {
    local pid
    for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# A private home for the program (the terms accepted) and a saved session: a film and a
# minute of tone on two tracks.
export HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$HOME/.config/VelmoraQuillory" "$TMPDIR"
cat > "$HOME/.config/VelmoraQuillory/VelmoraQuillory.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="eula.accepted" val="1"/>
</PROPERTIES>
XML
mkdir -p "$work/Film"
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=60" -ar 48000 "$work/Film/tone.wav" \
    && ffmpeg -v error -f lavfi -i "testsrc=size=640x360:rate=25:duration=60" -pix_fmt yuv420p "$work/Film/film.mp4" \
    || { echo "the media could not be made"; exit 2; }
printf '{ "sampleRate": 48000, "video": "film.mp4", "videoOffset": 0, "tracks": [
  { "clips": [ { "file": "tone.wav", "start": 0, "length": 2880000 } ] },
  { "clips": [ { "file": "tone.wav", "start": 480000, "length": 2400000 } ] } ] }' >"$work/Film/Film.qly"
session="$work/Film/Film.qly"

for _ in $(seq "$(nproc)"); do (while :; do :; done) & hogs+=($!); done

has_window() {
    xwininfo -root -tree 2>/dev/null | grep -q -F -- "\"Film - Quillory\""
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

checked() {   # NAME CODE OUTPUT
    if [ "$2" -ne 0 ] || grep -q -e "killing thread by force" -e "killed by force" "$3"; then
        fail "$1: exit $2"; cp "$3" "$work/../quit-under-load-$1.out" 2>/dev/null; tail -n 20 "$3"
        return 1
    fi
    return 0
}

start=$SECONDS
program_ok=0
for i in $(seq "$runs"); do
    out="$work/program-$i.out"
    (cd "$work" && exec "$app" "$session") >"$out" 2>&1 &
    pid=$!
    shown=0
    for _ in $(seq 600); do
        has_window && { shown=1; break; }
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ "$shown" -eq 1 ] || fail "program run $i: no window"
    sleep "0.$((RANDOM % 10))"
    kill -INT "$pid" 2>/dev/null
    code=0
    for _ in $(seq 1200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"; wait "$pid"; code=137; echo "program run $i: still running 120 s after SIGINT"
    else
        wait "$pid"; code=$?
    fi
    checked "program-$i" "$code" "$out" && program_ok=$((program_ok + 1))
done
echo "program: $program_ok of $runs runs exited 0 cleanly in $((SECONDS - start)) s"

start=$SECONDS
export_ok=0
for i in $(seq "$runs"); do
    out="$work/export-$i.out"
    "$tests" --gtest_filter='MainQuit.QuitDuringAnExportStopsTheJobAndEndsEveryThread' >"$out" 2>&1
    code=$?
    grep -q "\[  PASSED  \] 1 test" "$out" || { [ "$code" -ne 0 ] || code=1; }
    checked "export-$i" "$code" "$out" && export_ok=$((export_ok + 1))
done
echo "quit during an export: $export_ok of $runs runs exited 0 cleanly in $((SECONDS - start)) s"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

[ "$failures" -eq 0 ] && echo "ALL CLEAN" || echo "$failures FAILED"
[ "$failures" -eq 0 ]
