#!/usr/bin/env bash
# The program for real: the icon sheet mode (also with no display), the cue list mode, the
# video bench's failures, the MIDI monitor with no MIDI input, the speech-level and voice
# analyses, and the main window opened on the test display for the files named, found by
# its title with xwininfo and its process id with xprop, then ended with SIGINT.
set -u
app="$(readlink -f "$1")"
# shellcheck source=windowTest.sh
source "$(dirname "$0")/windowTest.sh"
private_home
trap 'rm -rf "$work"' EXIT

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

# The video bench on a video it cannot read (a quoted report name): it prints nothing,
# appends the reason and "VIDEO NON OK" with CR LF to the report and exits 1. With no
# word at all it exits 1 and writes nothing; a readable video with no display to play it
# on fails in the report too.
printf 'prima\r\n' >"$work/rapporto.txt"
out="$(env -u DISPLAY "$app" --video-bench "$work/manca.mp4" "\"$work/rapporto.txt\"" 2>/dev/null)"; code=$?
[ "$code" -eq 1 ] || fail "--video-bench on a missing video: exit $code"
[ -z "$out" ] || fail "--video-bench on a missing video printed '$out'"
[ "$(sed -n 1p "$work/rapporto.txt")" = $'prima\r' ] || fail "--video-bench did not append to the report"
sed -n 2p "$work/rapporto.txt" | grep -q -E $'^video non leggibile: .+\r$' || fail "--video-bench: the reason: $(sed -n 2p "$work/rapporto.txt")"
[ "$(sed -n 3p "$work/rapporto.txt")" = $'VIDEO NON OK\r' ] && [ "$(wc -l <"$work/rapporto.txt")" -eq 3 ] \
    || fail "--video-bench: the report does not end with VIDEO NON OK: $(cat -A "$work/rapporto.txt")"
out="$(env -u DISPLAY "$app" --video-bench 2>/dev/null)"; code=$?
[ "$code" -eq 1 ] && [ -z "$out" ] || fail "--video-bench with no word: exit $code, printed '$out'"
[ -z "$(ls -A)" ] || fail "--video-bench with no word wrote: $(ls -A)"
ffmpeg -v error -f lavfi -i "testsrc=size=160x120:rate=25:duration=1" -c:v mpeg4 "$work/breve.mp4" || fail "ffmpeg: no test video"
env -u DISPLAY "$app" --video-bench "$work/breve.mp4" "$work/schermo.txt" >/dev/null 2>&1; code=$?
[ "$code" -eq 1 ] || fail "--video-bench with no display: exit $code"
[ "$(cat "$work/schermo.txt" 2>/dev/null)" = $'video 160x120 25.00 fps\r\nnessuno schermo disponibile per la finestra del video\r\nVIDEO NON OK\r' ] \
    || fail "--video-bench with no display: report $(cat -A "$work/schermo.txt" 2>/dev/null)"

# The MIDI monitor with no MIDI input on this machine: it lists none, says that the opening
# failed and ends at once with 1 instead of listening to nothing for two minutes.
for variable in unset set; do
    if [ "$variable" = set ]; then out="$(ADR_MIDI_TEST=1 timeout 20 env -u DISPLAY "$app" --midi-listen 2>/dev/null)"; code=$?
    else out="$(timeout 20 env -u DISPLAY "$app" --midi-listen 2>/dev/null)"; code=$?; fi
    [ "$code" -eq 1 ] || fail "--midi-listen, ADR_MIDI_TEST $variable: exit $code"
    [ "$out" = "apertura: Impossibile aprire l'ingresso MIDI." ] || fail "--midi-listen, ADR_MIDI_TEST $variable: printed '$out'"
done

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
# Without cues the reason comes with the exit code 1: a missing or empty file, a text of
# no known format or only blanks (the count, then the formats read).
printf '' > empty.txt
printf '  \r\n\n\t\n' > blank.txt
printf 'solo testo qualunque\nnessun timecode qui\n' > prose.txt
no_cues="Non ho trovato cue in questo file.

Formati letti: testo Session Info di Pro Tools (elenco marker), EDL CMX3600 con locatori o commenti (anche Nuendo), tabelle CSV/TSV con una colonna di timecode (Nuendo, Fairlight, Resolve, report ZEV) e sottotitoli SRT / WebVTT."
while IFS='|' read -r name file expected; do
    out="$(env -u DISPLAY "$app" --cues $file 2>/dev/null)"; code=$?
    [ "$code" -eq 1 ] || fail "--cues of $name: exit $code"
    [ "$out" = "$expected" ] || fail "--cues of $name printed '$out'"
done <<EOF_CASES
a missing file|missing.txt|File non trovato: $PWD/missing.txt
no file at all||File non trovato: 
an empty file|empty.txt|Il file e' vuoto: $PWD/empty.txt
EOF_CASES
for file in prose.txt blank.txt; do
    out="$(env -u DISPLAY "$app" --cues $file 2>/dev/null)"; code=$?
    [ "$code" -eq 1 ] || fail "--cues of $file: exit $code"
    [ "$out" = "Tabella (CSV / testo): 0 cue
$no_cues" ] || fail "--cues of $file printed '$out'"
done
# A FIFO is refused unopened (it once held the reader for ever).
mkfifo cues.fifo
out="$(timeout 10 env -u DISPLAY "$app" --cues cues.fifo 2>/dev/null)"; code=$?
[ "$code" -eq 1 ] || fail "--cues of a FIFO: exit $code"
[ "$out" = "Non e' un file normale: $PWD/cues.fifo" ] || fail "--cues of a FIFO printed '$out'"
rm -f cues.fifo

# The voice and speech-level analyses, with no display, on espeak-ng's Italian voices: a
# man and a woman in turn, 0.4 s of silence between their phrases (22050 Hz mono).
say() { espeak-ng -v "$1" -s 150 -w "$2" "$3" || fail "espeak-ng $1 '$3'"; }
say it+m3 p1.wav "Buongiorno, come stai oggi?"
say it+f3 p2.wav "Molto bene, grazie mille per avermelo chiesto."
say it+m3 p3.wav "Ho lasciato le chiavi sul tavolo della cucina."
say it+f3 p4.wav "Allora torniamo subito a prenderle insieme."
sox -n -r 22050 -c 1 -b 16 gap.wav trim 0 0.4
sox p1.wav gap.wav p2.wav gap.wav p3.wav gap.wav p4.wav voices.wav
samples="$(soxi -s voices.wav)"

# --gender: a line a segment, man and woman in turn, each starting where the last ended,
# from 0 to the end of the file.
out="$(env -u DISPLAY "$app" --gender voices.wav 2>/dev/null)"; code=$?
[ "$code" -eq 0 ] || fail "--gender: exit $code"
line_re='^[0-9]+\.[0-9]{2} - [0-9]+\.[0-9]{2} s  (maschile |FEMMINILE)  F0 [0-9]+ Hz(  \(incerta\))?$'
[ "$(grep -cE "$line_re" <<<"$out")" -eq 4 ] && [ "$(wc -l <<<"$out")" -eq 4 ] || fail "--gender printed '$out'"
voices="$(sed -E 's/^.* s  (maschile |FEMMINILE).*$/\1/' <<<"$out" | tr '\n' '|')"
[ "$voices" = "maschile |FEMMINILE|maschile |FEMMINILE|" ] || fail "--gender voices '$voices'"
end="$(awk -v n="$samples" 'BEGIN { printf "%.2f", n / 22050 }')"
awk -v end="$end" '
    NR == 1 && $1 != "0.00" { bad = 1 }
    NR > 1 && $1 != last { bad = 1 }
    { last = $3 }
    END { exit (bad || last != end) }' <<<"$out" || fail "--gender segments do not run from 0 to $end without gaps: '$out'"

# --level: a line a 100 ms block (a last quarter block or less dropped), then the summary.
# Channel 0 is the left side and the last channel the right: a stereo and a three-channel
# twin of the mono file read the same; silence on the right reads 3 dB less.
sox -n -r 22050 -c 1 -b 16 silent.wav trim 0s "${samples}s"
sox -M voices.wav voices.wav twin.wav
sox -M voices.wav silent.wav voices.wav three.wav
sox -M voices.wav silent.wav left.wav
for f in voices twin three left; do
    env -u DISPLAY "$app" --level "$f.wav" >"$work/$f.level" 2>/dev/null; code=$?
    [ "$code" -eq 0 ] || fail "--level $f: exit $code"
done
blocks=$(( samples / 2205 + (samples % 2205 > 551 ? 1 : 0) ))
[ "$(grep -cE '^[0-9]+\.[0-9] s  -?[0-9]+\.[0-9] LUFS  (voce |     )(PARLATO |pausa   )-?[0-9]+\.[0-9] dB$' "$work/voices.level")" -eq "$blocks" ] \
    || fail "--level: not $blocks block lines: $(head -3 "$work/voices.level")"
grep -q 'voce PARLATO' "$work/voices.level" && grep -q 'pausa' "$work/voices.level" || fail "--level found no voiced speech and pause"
tail -1 "$work/voices.level" | grep -qE '^mediana del parlato -[0-9]+\.[0-9] LUFS, variazione [0-9]+\.[0-9] -> [0-9]+\.[0-9] dB$' \
    || fail "--level summary '$(tail -1 "$work/voices.level")'"
[ "$(wc -l <"$work/voices.level")" -eq $(( blocks + 1 )) ] || fail "--level printed $(wc -l <"$work/voices.level") lines"
cmp -s "$work/voices.level" "$work/twin.level" || fail "--level: the stereo twin reads differently"
cmp -s "$work/voices.level" "$work/three.level" || fail "--level: the three-channel twin reads differently"
differences="$(paste "$work/voices.level" "$work/left.level" | head -n "$blocks" | awk -F'\t' '{
    split($1, a, " "); split($2, b, " ");
    if (a[3] > -60) { d = a[3] - b[3]; if (d < 2.85 || d > 3.15) bad++; n++ } }
    END { print n + 0, bad + 0 }')"
set -- $differences
[ "$1" -gt 20 ] && [ "$2" -eq 0 ] || fail "--level with silence on the right: $2 of $1 blocks not 3 dB lower"

# No file, a missing file or one that is not audio: the usage text and 1.
printf 'not audio\n' > text.wav
for args in "--level" "--gender" "--level missing.wav" "--gender missing.wav" "--gender text.wav"; do
    set -- $args
    out="$(env -u DISPLAY "$app" "$@" 2>/dev/null)"; code=$?
    [ "$code" -eq 1 ] || fail "$args: exit $code"
    [ "$out" = "uso: $1 audio.wav" ] || fail "$args printed '$out'"
done

# The window.
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=1" -ar 48000 a.wav
cp a.wav c.wav
cp a.wav x--level.wav
printf '{ "tracks": [] }' > b.qly

# main_window_of PID: the id of that process's window whose title ends in " - Quillory", or
# nothing. The walk of the whole tree fails now and then while other tests' windows come
# and go on the shared display: the caller asks again.
main_window_of() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | grep -F -- ' - Quillory"' | awk '{print $1}'); do
        if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $1\$"; then
            echo "$id"
            return
        fi
    done
}

# title_of ID: the title of that window.
title_of() {
    xwininfo -id "$1" 2>/dev/null | sed -nE 's/^xwininfo: Window id: [^ ]+ "(.*)"$/\1/p'
}

# check_window TITLE ARGS...: starts the program with ARGS and waits (60 s at most) for its
# window to bear TITLE and keep it for a second; then ends it with SIGINT, which must end
# the process cleanly.
check_window() {
    local expected="$1"; shift
    "$app" "$@" >"$work/window.out" 2>&1 &
    local pid=$! window="" title="" i code
    local deadline=$(( SECONDS + 60 ))
    while [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.2
        window="$(main_window_of "$pid")"
        [ -n "$window" ] || continue
        title="$(title_of "$window")"
        if [ "$title" = "$expected" ]; then
            sleep 1
            title="$(title_of "$window")"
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
# A session with a clip 4e18 samples out and a missing clip 4e18 samples long: it opens
# with both kept at 48 hours and the window still answers SIGINT (its painting once spun
# for good on such a timeline).
printf '{ "tracks": [ { "clips": [ { "file": "a.wav", "start": 4000000000000000000, "length": 48000 } ] },
  { "clips": [ { "file": "manca.wav", "start": 0, "length": 4e18 } ] } ] }' > ostile.qly
check_window "ostile - Quillory" ostile.qly

exit $status
