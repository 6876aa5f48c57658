#!/usr/bin/env bash
# Crash recovery with real instances of the program on the test display, sharing one HOME:
# each instance with an edit of its own writes a copy of its own within the two-minute
# period, named after its process; a plain instance beside them is offered neither copy.
# Both killed with SIGKILL while the third runs, whose clean exit then takes only its own
# line: the next start asks "Recupero della sessione" about each copy in turn; its clean exit
# leaves no recovery file and the start after it asks nothing. An older version's shared
# "autosave.qlyx" is offered and restored. Windows are found by title with xwininfo and their
# process with xprop; answers are typed with xdotool.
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
ffmpeg -v error -f lavfi -i "sine=frequency=660:duration=1" -ar 48000 b.wav

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, polled every 0.5 s.
wait_for() {
    local end=$((SECONDS + $1)); shift
    while [ "$SECONDS" -lt "$end" ]; do
        "$@" && return 0
        sleep 0.5
    done
    "$@"
}

# answer PID KEY: types KEY into the recovery question of that process, which then goes.
answer() {
    local id
    id="$(window_of "$1" "Recupero della sessione")" || { fail "no question of $1 to answer"; return 1; }
    timeout 10 xdotool windowfocus --sync "$id" key "$2"
    wait_for 10 window_gone "$id" || fail "$1 did not take the answer $2"
}
window_gone() { ! xwininfo -id "$1" >/dev/null 2>&1; }

# stop_with_sigint PID WHAT: SIGINT must end the process cleanly within 10 s.
stop_with_sigint() {
    local i code
    kill -INT "$1" 2>/dev/null
    for i in $(seq 1 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$1" 2>/dev/null; then kill -KILL "$1"; wait "$1"; code=137; else wait "$1"; code=$?; fi
    [ "$code" -eq 0 ] || fail "$2: exit $code after SIGINT"
}

# copy_of PID [SERIAL]: the copy named after that process (one it took over with SERIAL).
copy_of() {
    local f
    for f in "$recovery"/autosave-"$1"-*.qlyx; do
        [ -f "$f" ] || continue
        if [ -n "${2:-}" ]; then [[ "$f" == *-"$1"-*-"$2".qlyx ]] && { echo "$f"; return 0; }
        else [[ "$f" =~ autosave-$1-[0-9]+\.qlyx$ ]] && { echo "$f"; return 0; }; fi
    done
    return 1
}
# copy_names PID WAV [SERIAL]: that copy is there and names WAV.
copy_names() { local f; f="$(copy_of "$1" "${3:-}")" && grep -q "$2" "$f"; }

no_recovery_files() {
    local left
    left="$(cd "$recovery" && ls running.flag autosave* 2>/dev/null | tr '\n' ' ')"
    [ -z "$left" ] || fail "$1: left $left"
}

# 1. Two instances with an edit each: each writes a copy of its own within the autosave's
#    two minutes (ticks stretch on a busy machine, hence the margin), with its note.
"$app" a.wav >"$work/first.out" 2>&1 &
first=$!; pids+=("$first")
"$app" b.wav >"$work/beside.out" 2>&1 &
beside=$!; pids+=("$beside")
wait_for 30 has_window "$first" "Senza titolo * - Quillory" || fail "first: no modified untitled window"
wait_for 30 has_window "$beside" "Senza titolo * - Quillory" || fail "beside: no modified untitled window"
wait_for 240 copy_names "$first" a.wav || fail "no copy of the first instance naming a.wav within the period"
wait_for 30 copy_names "$beside" b.wav || fail "no copy of the instance beside it naming b.wav within the period"
note="$(copy_of "$first")"; note="${note%.qlyx}.info"
[ -f "$note" ] || fail "no note beside the first one's copy"
[ -s "$note" ] && fail "the note of an untitled session holds '$(cat "$note")'"
[ -e "$recovery/autosave.qlyx" ] && fail "an instance wrote the older version's shared copy"
cp "$(copy_of "$first")" "$work/older.qlyx"

# 2. A plain instance beside them is offered neither copy (the box would be made in its
#    main component's constructor, before its window is shown).
"$app" >"$work/third.out" 2>&1 &
third=$!; pids+=("$third")
wait_for 30 has_window "$third" "Senza titolo - Quillory" || fail "third: no window"
has_window "$third" "Recupero della sessione" && fail "third: offered a running instance's copy"
for pid in "$first" "$beside" "$third"; do
    grep -q "^pid $pid" "$recovery/running.flag" || fail "$pid not in running.flag"
done

# 3. Both killed while the third runs; its clean exit takes its own line, which leaves no
#    instance running (the marker goes), and leaves the two copies.
kill -KILL "$first" "$beside"; wait "$first" "$beside" 2>/dev/null
stop_with_sigint "$third" "third"
[ -e "$recovery/running.flag" ] && fail "the last running instance's clean exit left running.flag"
copy_names "$first" a.wav || fail "the third one's clean exit took the first one's copy"
copy_names "$beside" b.wav || fail "the third one's clean exit took the copy beside it"

# 4. The next start asks about each copy, the newest first: a copy becomes the start's own as
#    it is asked about. "Ignora" (Escape) to both; its clean exit then leaves nothing. (The
#    first one's copy is made the older, since both may have been written in one second.)
touch -d '-1 minute' "$(copy_of "$first")"
"$app" >"$work/fourth.out" 2>&1 &
fourth=$!; pids+=("$fourth")
wait_for 30 has_window "$fourth" "Recupero della sessione" || fail "fourth: no 'Recupero della sessione' window"
wait_for 10 copy_names "$fourth" b.wav 1 || fail "fourth: the first question is not about the newest copy (b.wav)"
copy_names "$first" a.wav || fail "fourth: took the older copy before asking about it"
answer "$fourth" Escape
wait_for 30 copy_names "$fourth" a.wav 2 || fail "fourth: never asked about the first one's copy (a.wav)"
wait_for 30 has_window "$fourth" "Recupero della sessione" || fail "fourth: no second question"
answer "$fourth" Escape
stop_with_sigint "$fourth" "fourth"
no_recovery_files "after the fourth one's clean exit"

# 5. After a clean exit nothing is offered.
"$app" >"$work/fifth.out" 2>&1 &
fifth=$!; pids+=("$fifth")
wait_for 30 has_window "$fifth" "Senza titolo - Quillory" || fail "fifth: no window"
sleep 2   # by design: a period in which no recovery question may appear
has_window "$fifth" "Recupero della sessione" && fail "fifth: recovery offered after a clean exit"
stop_with_sigint "$fifth" "fifth"
no_recovery_files "after the fifth one's clean exit"

# 6. An older version's killed run: its shared copy and note and a marker naming an ended
#    process by its id alone. Offered, and "Ripristina" (Return) brings the session back.
cp "$work/older.qlyx" "$recovery/autosave.qlyx"
: >"$recovery/autosave.info"
printf '1 Jan 2026 9:00:00am\r\npid 999999999\r\n' >"$recovery/running.flag"
"$app" >"$work/sixth.out" 2>&1 &
sixth=$!; pids+=("$sixth")
wait_for 30 has_window "$sixth" "Recupero della sessione" || fail "sixth: the older version's copy was not offered"
copy_names "$sixth" a.wav 1 || fail "sixth: the older version's copy did not become its own"
answer "$sixth" Return
wait_for 30 has_window "$sixth" "Senza titolo * - Quillory" || fail "sixth: the older version's copy was not restored"

[ "$status" -eq 0 ] || for f in first beside third fourth fifth sixth; do echo "--- $f"; head -20 "$work/$f.out"; done
exit $status
