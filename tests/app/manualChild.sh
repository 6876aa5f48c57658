#!/usr/bin/env bash
# The manual's web view runs in a child process: the program again, started with
# "--juce-gtkwebkitfork-child". With the manual open, the program killed with SIGKILL: the
# child ends within 2 s, the WebKit processes under it end, the program's JACK client leaves
# the server, and the next start on that server shows its main window. Left alive, the child
# spun on its closed pipe and held the dead program's JACK client, which kept the next start
# from opening its window. A child that the program did not start ends at once. The program
# runs on a JACK dummy server of the test's own.
set -u
app="$(readlink -f "$1")"
# shellcheck source=windowTest.sh
source "$(dirname "$0")/windowTest.sh"
private_home
pids=()
jack=""
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    [ -n "$jack" ] && kill "$jack" 2>/dev/null && wait "$jack" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, polled every 0.1 s.
wait_for() {
    local end
    end=$(( $(date +%s%N) + $1 * 1000000000 )); shift
    while [ "$(date +%s%N)" -lt "$end" ]; do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# ended PID...: none of the processes runs (a zombie has ended).
ended() {
    local pid
    for pid in "$@"; do
        [ -e "/proc/$pid" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null && return 1
    done
    return 0
}

# descendants PID: the process ids under PID, at any depth.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do echo "$child"; descendants "$child"; done
}

# program_client / no_program_client: the server answers, listing the program's client's ports
# or none of them (a server that does not answer is neither).
jack_ports() { timeout 10 jack_lsp 2>/dev/null; }
program_client() { local ports; ports="$(jack_ports)" && grep -q '^JUCEJack:' <<<"$ports"; }
no_program_client() { local ports; ports="$(jack_ports)" && ! grep -q '^JUCEJack:' <<<"$ports"; }

# A child whose parent is not the program (as when the program died before the child could be
# tied to it, and the child went to another parent) ends by itself, without serving anyone:
# here its pipe from the program is at its end from the start, on which it spun.
"$app" --juce-gtkwebkitfork-child 5 6 5</dev/null 6>/dev/null &
stray=$!; pids+=("$stray")
wait_for 20 ended "$stray" || fail "a web view child not started by the program kept running"
wait "$stray" 2>/dev/null

export JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER="quillory-manual-child-$$"
jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 512 -C 2 -P 2 >"$work/jackd.out" 2>&1 &
jack=$!
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 15 >/dev/null 2>&1 || { echo "FAIL: jackd did not start"; exit 1; }

"$app" >"$work/first.out" 2>&1 &
first=$!; pids+=("$first")
wait_for 30 has_window "$first" "Senza titolo - Quillory" || fail "first start: no main window"
wait_for 30 program_client || fail "first start: no JACK client"
timeout 10 xdotool windowfocus --sync "$(window_of "$first" "Senza titolo - Quillory")" key F1
wait_for 60 has_window "$first" "Quillory - Manuale utente" || fail "F1 opened no manual window"
child="$(pgrep -P "$first" -f -- '--juce-gtkwebkitfork-child')"
[ -n "$child" ] || fail "no web view child under the program"
pids+=($child)
webkit=($(descendants "$child"))
pids+=("${webkit[@]}")

kill -KILL "$first"; wait "$first" 2>/dev/null
wait_for 2 ended $child || fail "the web view's child $child outlived the program by 2 s"
wait_for 30 ended "${webkit[@]}" || fail "WebKit processes ${webkit[*]} outlived their child"
wait_for 30 no_program_client || fail "the killed program's JACK client stayed on the server"

"$app" >"$work/second.out" 2>&1 &
second=$!; pids+=("$second")
wait_for 60 has_window "$second" "Senza titolo - Quillory" || fail "the start after the kill showed no main window"

[ "$status" -eq 0 ] || for f in first second; do echo "--- $f"; head -20 "$work/$f.out"; done
exit $status
