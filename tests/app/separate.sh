#!/usr/bin/env bash
# "Quillory --separate" for real, with no display: the usage text, a file that cannot be
# read, a build that cannot download the engine (one line), a run on an engine written into a
# private HOME (three 48 kHz 24-bit files of the input's length, each its share of the input,
# and the closing line), a folder where an output goes and a runtime library cut short.
set -u
app="$(readlink -f "$1")"
maker="$(readlink -f "$2")"
status=0
fail() { echo "FAIL: $*"; status=1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR" "$work/cwd"
cd "$work/cwd" || exit 1
separate() { env -u DISPLAY -u XDG_CONFIG_HOME "$app" --separate "$@" 2>"$work/stderr"; }

# 20 s of a 1 kHz tone at 44.1 kHz, stereo.
sox -n -r 44100 -c 2 -b 16 in.wav synth 20 sine 1000 vol 0.4 || { echo "sox failed"; exit 1; }

out="$(separate in.wav)"; code=$?
[ "$code" -eq 1 ] || fail "one word: exit $code"
[ "$out" = "uso: --separate entrata.wav cartella [alta]" ] || fail "one word printed '$out'"

out="$(separate missing.wav out)"; code=$?
[ "$code" -eq 1 ] || fail "a missing file: exit $code"
[ "$out" = "non riesco a leggere missing.wav" ] || fail "a missing file printed '$out'"

engine="$HOME/.config/VelmoraQuillory/engine"
out="$(separate in.wav out)"; code=$?
[ "$code" -eq 1 ] || fail "no engine: exit $code"
[ "$out" = "errore: Il motore di separazione non e' installato e questa versione non puo' scaricarlo. Copia questi file nella cartella $engine: bandit-v2-multi-fp16.onnx, MODEL-LICENSE.txt, onnxruntime-LICENSE-and-NOTICES.txt." ] \
    || fail "no engine printed '$out'"
[ -d "$engine" ] || fail "no engine: the folder to copy into was not made"
[ ! -e out ] || fail "no engine: the output folder was made"

"$maker" "$engine" || { echo "the engine could not be written"; exit 1; }
out="$(separate in.wav "stem finali" alta soglia=-40 nitidezza=2)"; code=$?
[ "$code" -eq 0 ] || { fail "a run: exit $code"; cat "$work/stderr"; }
last="$(tail -n 1 <<<"$out")"
[[ "$last" =~ ^fatto\ in\ [0-9.]+\ s\ \(audio\ 20\ s\)$ ]] || fail "a run ended with '$last'"
grep -q $'\r100%' <<<"$out" || fail "a run showed no progress to 100%: '$out'"

rms() { sox "$1" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'; }
input="$(rms in.wav)"
# With the masks sharpened at 2, stems at 0.5, 0.3 and 0.2 of the mixture are 0.25, 0.09
# and 0.04 over their sum; the tone is loud enough for the expander to leave it.
for stem in "dialoghi 0.6579" "musica 0.2368" "effetti 0.1053"; do
    set -- $stem
    file="stem finali/$1.wav"
    [ -f "$file" ] || { fail "$1.wav missing"; continue; }
    [ "$(soxi -r "$file")" = 48000 ] && [ "$(soxi -b "$file")" = 24 ] && [ "$(soxi -c "$file")" = 2 ] \
        || fail "$1.wav is $(soxi -r "$file") Hz, $(soxi -b "$file") bits, $(soxi -c "$file") channels"
    [ "$(soxi -s "$file")" = 960000 ] || fail "$1.wav holds $(soxi -s "$file") samples"
    share="$(awk -v a="$(rms "$file")" -v b="$input" 'BEGIN { printf "%.4f", a / b }')"
    awk -v s="$share" -v e="$2" 'BEGIN { exit !(s > e - 0.002 && s < e + 0.002) }' || fail "$1.wav is $share of the input, not $2"
done

# What is not ours where an output goes is refused and left as it is (an empty folder named
# dialoghi.wav was deleted and replaced).
mkdir -p taken/dialoghi.wav
out="$(separate in.wav taken)"; code=$?
[ "$code" -eq 1 ] || fail "a folder in an output's place: exit $code"
grep -q "errore: Non e' un file normale: $PWD/taken/dialoghi.wav in " <<<"$out" || fail "a folder in an output's place printed '$out'"
[ -d taken/dialoghi.wav ] || fail "the folder in an output's place is gone"
[ ! -e taken/musica.wav ] && [ ! -e taken/effetti.wav ] || fail "outputs were written beside the folder"

# A runtime library cut short is refused before it is loaded (it crashed with SIGBUS).
mkdir -p "$work/bin"
cp "$app" "$work/bin/Quillory"
head -c 4194304 "$(dirname "$app")/libonnxruntime.so.1" >"$work/bin/libonnxruntime.so.1"
out="$(env -u DISPLAY -u XDG_CONFIG_HOME "$work/bin/Quillory" --separate in.wav cut 2>"$work/stderr")"; code=$?
[ "$code" -eq 1 ] || fail "a cut runtime: exit $code"
[ "$(tail -n 1 <<<"$out")" = "errore: ONNX Runtime non valido." ] || fail "a cut runtime printed '$out'"

exit $status
