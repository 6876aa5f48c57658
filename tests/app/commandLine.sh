#!/usr/bin/env bash
# The program for real: the icon sheet mode (also with no display), the cue list mode, a
# mode not in this build, and the main window opened on the test display for the files
# named, found by its title with xwininfo and its process id with xprop, then ended with
# SIGINT.
set -u
app="$(readlink -f "$1")"
status=0
fail() { echo "FAIL: $*"; status=1; }

if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: the test command starts Xvfb for this test"; exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR" "$work/cwd"
cd "$work/cwd"

# pixel FILE X Y: the pixel as AARRGGBB, read through ffmpeg
pixel() {
    ffmpeg -v error -i "$1" -vf "crop=1:1:$2:$3" -f rawvideo -pix_fmt rgba - 2>/dev/null \
        | od -An -tx1 | tr -d ' \n' | sed -E 's/^(..)(..)(..)(..)$/\4\1\2\3/' | tr a-f A-F
}

# The icon sheet, with and without a display.
for display in with without; do
    rm -f out.png
    if [ "$display" = with ]; then "$app" --icons-png out.png >"$work/icons.out" 2>&1; code=$?
    else env -u DISPLAY "$app" --icons-png out.png >"$work/icons.out" 2>&1; code=$?; fi
    [ "$code" -eq 0 ] || fail "icons $display display: exit $code"
    size="$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 out.png 2>/dev/null)"
    [ "$size" = "320,120" ] || fail "icons $display display: size '$size'"
    for probe in "0 0 FF1C2026" "40 29 FF6FBF73" "200 40 FFE9944A"; do
        set -- $probe
        got="$(pixel out.png "$1" "$2")"
        [ "$got" = "$3" ] || fail "icons $display display: pixel ($1, $2) is $got, not $3"
    done
done

rm -f out.png
env -u DISPLAY "$app" --icons-png >"$work/nopath.out" 2>&1; code=$?
[ "$code" -eq 0 ] || fail "icons with no path: exit $code"
[ -z "$(ls -A)" ] || fail "icons with no path wrote: $(ls -A)"

touch "$work/plain"
out="$("$app" --icons-png "$work/plain/out.png" 2>/dev/null)"; code=$?
[ "$code" -eq 1 ] || fail "icons into a folder that cannot be written: exit $code"
grep -qxF "Impossibile scrivere $work/plain/out.png" <<<"$out" || fail "icons unwritable: printed '$out'"

# A mode whose service is not in this build says so, with or without a display.
out="$(env -u DISPLAY "$app" --level voce.wav 2>/dev/null)"; code=$?
[ "$code" -eq 1 ] || fail "--level: exit $code"
[ "$out" = "La modalita' --level non e' disponibile in questa versione." ] || fail "--level printed '$out'"

# No ARA host in this build: with its three words the switch says so and exits 2; with
# fewer it exits 1 and prints nothing.
out="$(env -u DISPLAY "$app" --ara a.vst3 b.wav c.wav 2>/dev/null)"; code=$?
[ "$code" -eq 2 ] || fail "--ara with three words: exit $code"
[ "$out" = "ARA non disponibile: questa versione per Linux non include l'host ARA" ] || fail "--ara printed '$out'"
out="$(env -u DISPLAY "$app" --ara-ui a.vst3 b.wav c.wav 2>/dev/null)"; code=$?
[ "$code" -eq 2 ] || fail "--ara-ui with three words: exit $code"
out="$(env -u DISPLAY "$app" --ara a b 2>/dev/null)"; code=$?
[ "$code" -eq 1 ] || fail "--ara with two words: exit $code"
[ -z "$out" ] || fail "--ara with two words printed '$out'"

# The cue list of a file, with no display: format, count and time base, a line a cue (time
# codes as written, else seconds; "(4 s)" for a missing out), the warnings; 1 with no cue.
printf '1\n00:00:01,000 --> 00:00:02,500\nCiao Marco\n\n2\n00:00:03,000 --> 00:00:04,000\nDove sei?\n' > subs.srt
printf 'Cue,Personaggio,In,Out,Battuta\n1,ANNA,01:00:10:00,01:00:12:00,Ciao\n2,MARCO,01:00:20:00,,Dove\n' > cues.csv
out="$(env -u DISPLAY "$app" --cues subs.srt 2>/dev/null)"; code=$?
[ "$code" -eq 0 ] || fail "--cues srt: exit $code"
expected="Sottotitoli (SRT / WebVTT): 2 cue (tempi a 1000 Hz)
1.000 s - 2.500 s  [] Ciao Marco
3.000 s - 4.000 s  [] Dove sei?
avviso: I sottotitoli non indicano il personaggio: i cue restano senza personaggio."
[ "$out" = "$expected" ] || fail "--cues srt printed '$out'"
out="$(env -u DISPLAY "$app" --cues cues.csv 2>/dev/null)"; code=$?
[ "$code" -eq 0 ] || fail "--cues csv: exit $code"
expected="Tabella (CSV / testo): 2 cue
01:00:10:00 - 01:00:12:00  [ANNA] Ciao
01:00:20:00 - (4 s)  [MARCO] Dove"
[ "$out" = "$expected" ] || fail "--cues csv printed '$out'"
out="$(env -u DISPLAY "$app" --cues missing.txt 2>/dev/null)"; code=$?
[ "$code" -eq 1 ] || fail "--cues of a missing file: exit $code"
[ "$out" = ": 0 cue" ] || fail "--cues of a missing file printed '$out'"

# The window.
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=1" -ar 48000 a.wav
cp a.wav c.wav
cp a.wav x--level.wav
printf '{ "tracks": [] }' > b.qly

# title_of PID: the title of that process's window ending in " - Quillory", or nothing.
title_of() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | grep -F -- ' - Quillory"' | awk '{print $1}'); do
        if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $1\$"; then
            xwininfo -id "$id" 2>/dev/null | sed -nE 's/^xwininfo: Window id: [^ ]+ "(.*)"$/\1/p'
            return
        fi
    done
}

# check_window TITLE ARGS...: starts the program with ARGS and waits (30 s at most) for its
# window to bear TITLE and keep it for a second; then ends it with SIGINT, which must end
# the process cleanly.
check_window() {
    local expected="$1"; shift
    "$app" "$@" >"$work/window.out" 2>&1 &
    local pid=$! title="" i code
    for i in $(seq 1 150); do
        sleep 0.2
        title="$(title_of "$pid")"
        if [ "$title" = "$expected" ]; then
            sleep 1
            title="$(title_of "$pid")"
            break
        fi
    done
    kill -INT "$pid" 2>/dev/null
    for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; wait "$pid"; code=137; else wait "$pid"; code=$?; fi

    if [ "$title" != "$expected" ]; then
        fail "'$*': window title '$title', expected '$expected'"
        grep -v -E 'BadAtom|X_ChangeProperty|X_GetProperty|^ *(Major|Minor|Resource|Serial|Current)' "$work/window.out" | head -20
    fi
    [ "$code" -eq 0 ] || fail "'$*': exit $code after SIGINT"
}

check_window "Senza titolo - Quillory"
check_window "Senza titolo * - Quillory" a.wav c.wav
check_window "b - Quillory" a.wav b.qly c.wav
check_window "Senza titolo * - Quillory" x--level.wav
check_window "Senza titolo - Quillory" --ara-ui

exit $status
