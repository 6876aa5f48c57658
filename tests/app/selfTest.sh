#!/usr/bin/env bash
# Runs "Quillory --selftest" for real on the test display: on generated input files (all
# checks must pass), with no input at all and with a missing input (the checks that need
# them fail, the count on the last line matches, exit 1). Every run gets a fresh TMPDIR and
# HOME; nothing may be left in the working folder.
set -u
app="$(readlink -f "$1")"
maker="$(readlink -f "$2")"
status=0

if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: the test command starts Xvfb for this test"; exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fixtures="$work/file di prova"
"$maker" "$fixtures" || { echo "the fixtures could not be made"; exit 1; }

# run NAME ARGS... : runs the self-test in its own folders; output in $work/NAME.out
run() {
    local name="$1"; shift
    mkdir -p "$work/$name/tmp" "$work/$name/home" "$work/$name/cwd"
    local start=$SECONDS
    (cd "$work/$name/cwd" && TMPDIR="$work/$name/tmp" HOME="$work/$name/home" \
        timeout 600 "$app" --selftest "$@" >"$work/$name.out" 2>"$work/$name.err")
    code=$?
    echo "$name: exit $code after $((SECONDS - start)) s"
    if [ -n "$(ls -A "$work/$name/cwd")" ]; then
        echo "$name: files written into the working folder:"; ls -A "$work/$name/cwd"; status=1
    fi
}

fail() { echo "FAIL: $*"; status=1; }

# Every line is a result or an information line, but the last; the count matches.
check_form() {
    local name="$1" out="$work/$1.out"
    local body last fails
    last="$(tail -n 1 "$out")"
    body="$(head -n -1 "$out")"
    if grep -v -E '^(\[ok\]   |\[FAIL\] |     )' <<<"$body" | grep -q .; then
        fail "$name: lines of another form:"; grep -v -E '^(\[ok\]   |\[FAIL\] |     )' <<<"$body"
    fi
    fails="$(grep -c '^\[FAIL\] ' <<<"$body")"
    if [ "$fails" -eq 0 ]; then
        [ "$last" = "TUTTO OK" ] || fail "$name: last line '$last' with no failure"
    else
        [ "$last" = "TEST FALLITI: $fails" ] || fail "$name: last line '$last' with $fails failures"
    fi
}

run full "$fixtures/voce.wav" "$fixtures/musica.wav" "$fixtures/effetti.wav"
check_form full
[ "$code" -eq 0 ] || fail "full: exit $code"
[ "$(tail -n 1 "$work/full.out")" = "TUTTO OK" ] || fail "full: not every check passed"
grep -q '^\[ok\]   ricarica sessione (3 clip divise alla testina): 6 clip $' "$work/full.out" \
    || fail "full: the reload line is missing"

run none
check_form none
[ "$code" -eq 1 ] || fail "none: exit $code"
for line in '[ok]   import senza errori ' '[ok]   tracce: 4' \
            '     lunghezza clip 1 (voce 44.1k, 18 s attesi=864000): 0' \
            '[FAIL] ricampionamento 44.1k -> 48k corretto' '[FAIL] pan hard left' '[FAIL] split alla testina'; do
    grep -qxF -- "$line" "$work/none.out" || fail "none: missing line '$line'"
done
grep -q '^\[FAIL\] mix non silenzioso, picco 0.000$' "$work/none.out" || fail "none: the mix line"

run missing "$work/non esiste.wav"
check_form missing
[ "$code" -eq 1 ] || fail "missing: exit $code"
first="$(head -n 1 "$work/missing.out")"
[ "$first" = "[FAIL] import senza errori Formato non supportato o file vuoto: non esiste.wav" ] \
    || fail "missing: first line '$first'"

if [ "$status" -ne 0 ]; then
    for name in full none missing; do
        echo "--- $name: standard output"; cat "$work/$name.out"
        echo "--- $name: standard error (X messages left out)"; grep -v -E 'BadAtom|X_ChangeProperty|X_GetProperty|^ *(Major|Minor|Resource|Serial|Current)' "$work/$name.err" | head -20
    done
fi
exit $status
