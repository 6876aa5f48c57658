#!/usr/bin/env bash
# Crash recovery with the real program on the test display: started with a WAV it writes
# the session's copy within its two-minute period; a second instance started beside it is
# not offered that copy and its clean exit leaves it; killed with SIGKILL, the next start
# asks "Recupero della sessione"; ended with SIGINT, that start leaves none of the recovery
# files, and the start after it asks nothing. Windows are found by title with xwininfo and
# their process with xprop.
set -u
app="$(readlink -f "$1")"
# shellcheck source=windowTest.sh
source "$(dirname "$0")/windowTest.sh"
private_home
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
recovery="$HOME/.config/VelmoraQuillory"
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=1" -ar 48000 a.wav

# has_window PID TITLE: a window of that process bears exactly TITLE.
has_window() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | grep -F -- "\"$2\"" | awk '{print $1}'); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $1\$" && return 0
    done
    return 1
}

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, polled every 0.5 s.
wait_for() {
    local end=$((SECONDS + $1)); shift
    while [ "$SECONDS" -lt "$end" ]; do
        "$@" && return 0
        sleep 0.5
    done
    "$@"
}

# stop_with_sigint PID WHAT: SIGINT must end the process cleanly within 10 s.
stop_with_sigint() {
    local i code
    kill -INT "$1" 2>/dev/null
    for i in $(seq 1 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$1" 2>/dev/null; then kill -KILL "$1"; wait "$1"; code=137; else wait "$1"; code=$?; fi
    [ "$code" -eq 0 ] || fail "$2: exit $code after SIGINT"
}

no_recovery_files() {
    local f left=""
    for f in running.flag autosave.qlyx autosave.info; do
        [ -e "$recovery/$f" ] && left="$left $f"
    done
    [ -z "$left" ] || fail "$1: left$left"
}

# 1. A modified session is copied within the autosave's two minutes (ticks stretch on a
#    busy machine, hence the margin); the note of an untitled session is empty.
"$app" a.wav >"$work/first.out" 2>&1 &
first=$!; pids+=("$first")
wait_for 30 has_window "$first" "Senza titolo * - Quillory" || fail "first start: no modified untitled window"
[ -f "$recovery/running.flag" ] || fail "first start: no running.flag"
wait_for 240 test -s "$recovery/autosave.qlyx" || fail "no autosave.qlyx within the period"
wait_for 5 test -f "$recovery/autosave.info" || fail "no autosave.info beside the copy"
[ -s "$recovery/autosave.info" ] && fail "autosave.info of an untitled session holds '$(cat "$recovery/autosave.info")'"
grep -q "a.wav" "$recovery/autosave.qlyx" || fail "the copy does not name a.wav"

# 2. A second instance while the first runs is not offered the first one's copy (the box
#    would be made in its main component's constructor, before its window is shown), and
#    its clean exit leaves that copy, its note and the first one's mark.
"$app" >"$work/beside.out" 2>&1 &
beside=$!; pids+=("$beside")
wait_for 30 has_window "$beside" "Senza titolo - Quillory" || fail "second instance: no window"
has_window "$beside" "Recupero della sessione" && fail "second instance: offered the running instance's copy"
grep -q "^pid $beside" "$recovery/running.flag" || fail "second instance: not in running.flag"
stop_with_sigint "$beside" "second instance"
grep -q "a.wav" "$recovery/autosave.qlyx" || fail "the second instance's exit took the first one's copy"
[ -f "$recovery/autosave.info" ] || fail "the second instance's exit took the first one's note"
grep -q "^pid $first" "$recovery/running.flag" || fail "the second instance's exit took the first one's mark"
grep -q "^pid $beside" "$recovery/running.flag" && fail "the second instance's exit left its mark"

kill -KILL "$first"; wait "$first" 2>/dev/null

# 3. After the kill the next start asks; SIGINT then is a clean exit that removes the files.
"$app" >"$work/second.out" 2>&1 &
second=$!; pids+=("$second")
wait_for 30 has_window "$second" "Recupero della sessione" || fail "second start: no 'Recupero della sessione' window"
stop_with_sigint "$second" "second start"
no_recovery_files "after the second start's clean exit"

# 4. After a clean exit nothing is offered.
"$app" >"$work/third.out" 2>&1 &
third=$!; pids+=("$third")
wait_for 30 has_window "$third" "Senza titolo - Quillory" || fail "third start: no window"
sleep 2   # by design: a period in which no recovery question may appear
has_window "$third" "Recupero della sessione" && fail "third start: recovery offered after a clean exit"
[ -f "$recovery/running.flag" ] || fail "third start: no running.flag"
stop_with_sigint "$third" "third start"
no_recovery_files "after the third start's clean exit"

[ "$status" -eq 0 ] || for f in first beside second third; do echo "--- $f"; head -20 "$work/$f.out"; done
exit $status
