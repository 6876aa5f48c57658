#!/usr/bin/env bash
# Runs "Quillory --selftest" for real on the test display: on generated input files and the
# test VST3 plug-in (all checks must pass), with no input at all and with a missing input (the checks that need
# them fail, the count on the last line matches, exit 1). Every run gets a fresh TMPDIR and
# HOME; nothing may be left in the working folder.
set -u
app="$(readlink -f "$1")"
maker="$(readlink -f "$2")"
plugin="$(readlink -f "$3")"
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

# in_order NAME PATTERN... : each pattern (an extended regular expression for a whole
# line) matches a line of the run's output, each below the one before.
in_order() {
    local name="$1"; shift
    local last=0 n
    for pattern in "$@"; do
        n="$(grep -n -x -E -- "$pattern" "$work/$name.out" | head -n 1 | cut -d: -f1)"
        if [ -z "$n" ]; then
            fail "$name: no line matches '$pattern'"
        elif [ "$n" -le "$last" ]; then
            fail "$name: '$pattern' out of order (line $n)"
        else
            last="$n"
        fi
    done
}

# The run leaves nothing in its temporary folder.
left_nothing() {
    if [ -n "$(ls -A "$work/$1/tmp")" ]; then
        fail "$1: files left in TMPDIR:"; ls -A "$work/$1/tmp"
    fi
}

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

# The test plug-in installed in the run's own ~/.vst3 (the host restores stored inserts
# only from the VST3 folders), named after a missing one: the last ".vst3" is the one used.
mkdir -p "$work/full/home/.vst3"
cp -r "$plugin" "$work/full/home/.vst3/"
installed="$work/full/home/.vst3/$(basename "$plugin")"
run full "$fixtures/voce.wav" "$fixtures/musica.wav" "$work/manca.vst3" "$fixtures/effetti.wav" "$installed"
check_form full
[ "$code" -eq 0 ] || fail "full: exit $code"
[ "$(tail -n 1 "$work/full.out")" = "TUTTO OK" ] || fail "full: not every check passed"
grep -q '^\[ok\]   ricarica sessione (3 clip divise alla testina): 6 clip $' "$work/full.out" \
    || fail "full: the reload line is missing"
left_nothing full

# The steps at their places: the synchronous ones before the harness's own checks, the
# chain's after the reload lines; the values the checks print.
ok='\[ok\]   '
in_order full \
    "${ok}limiter: nessun picco oltre -1 dBFS \(picco 0\.[0-9]{4}\)" \
    "${ok}limiter: segnale sotto il tetto invariato \(picco 0\.[0-9]{3}\)" \
    "${ok}filtro HP/LP: taglia 50 Hz e 12 kHz, passa 1 kHz \(0\.[0-9]{3} / 0\.[0-9]{3} / 0\.[0-9]{3}\)" \
    "${ok}gate: misuratore di riduzione leggibile \([0-9]+\.[0-9] dB\)" \
    "${ok}effetti integrati: stato e descrizione salvati e ripristinati" \
    "${ok}host: effetto integrato inserito nella catena e pronto" \
    "${ok}unione cue: serve almeno una coppia" \
    "${ok}unione cue: entrata minima, uscita massima, battute riunite, stato meno avanzato" \
    "${ok}elimina cue: un solo passo di undo" \
    "${ok}chiusura durante il caricamento: il caricamento e' partito" \
    "${ok}chiusura durante il caricamento: il progetto aspetta il lavoro in corso \([0-9]+ ms\)" \
    "${ok}PDC: latenza della sessione rilevata \(480 campioni\)" \
    "${ok}PDC acceso: le due tracce arrivano allineate \(picco 0\.50[0-9] a 1480\)" \
    "${ok}PDC spento: le tracce sono sfasate di 480 campioni" \
    "${ok}export: impulso al campione 1000 \(atteso 1000\)" \
    "${ok}aux: senza send passa solo il secco" \
    "${ok}aux: secco e ritorno allineati a 1480 \(picco 2\.000\)" \
    "${ok}aux: con PDC spento secco e ritorno sono sfasati" \
    "${ok}gruppi: due tracce di prova" \
    "${ok}gruppi: diretta e gruppo allineate a 1480 \(2\.000\)" \
    "${ok}gruppi: con PDC spento sono sfasate" \
    "${ok}EQ: spento il segnale passa invariato" \
    "${ok}EQ: nel mixer \+6 dB a 1 kHz \(-?[0-9]+\.[0-9]{2} dB\), canali uguali" \
    "${ok}ascolto: normalmente suona il take attivo piu' l'audio di produzione" \
    "${ok}ascolto: ignora il mute della traccia, il mix normale lo rispetta" \
    "${ok}limiter di traccia: spento di default" \
    "${ok}limiter di traccia: la latenza entra nel PDC \(143 campioni\)" \
    "${ok}limiter di traccia spento: nessun ritardo" \
    "${ok}automazione pan: sinistra all'inizio, destra alla fine \(L 0\.[0-9]{2} R 0\.[0-9]{2} -> L 0\.[0-9]{2} R 0\.[0-9]{2}\)" \
    "${ok}automazione: i punti vanno nella curva scelta e sono limitati al suo intervallo" \
    "${ok}automazione: la scrittura touch di un send non tocca le altre curve" \
    "${ok}compressore: -6 dBFS con soglia -20 e 4:1 esce a -1[67]\.[0-9]{2} dBFS \(attesi -16,5\)" \
    "${ok}preset nessuno: tutto spento" \
    "${ok}setTrackType applica la catena alla traccia" \
    "${ok}picchi per canale: sinistro 0\.[0-9]{2}, destro 0\.[0-9]{2}" \
    "${ok}guadagno in ingresso: -6 dB" \
    "${ok}automazione: il primo punto attiva la modalita' lettura" \
    "${ok}automazione: un solo undo per tutto il touch" \
    "${ok}automazione: cancella tutto" \
    "${ok}crossfade: stesso materiale, guadagno costante a meta' \(0\.5\)" \
    "${ok}crossfade: nessuno senza sovrapposizione" \
    "${ok}loudness: seno 997 Hz a -23 dBFS = -2[23]\.[0-9]{2} LUFS \(atteso -23,0\)" \
    "${ok}reset della misura" \
    "${ok}import senza errori " \
    "${ok}automazione: salvata e ricaricata con la sessione" \
    "${ok}plug-in VST3 caricato: QuilloryTestGain" \
    "${ok}audio attraverso il plug-in: valido, picco 0\.[0-9]*[1-9][0-9]*" \
    "${ok}salva sessione con plug-in" \
    "${ok}plug-in ripristinato dalla sessione \(con il suo stato\)" \
    "${ok}plug-in rimosso dalla catena" \
    "${ok}Track Delay: il suono parte 10 ms dopo \(campione 14(7[89]|8[0-2])\)" \
    "${ok}mix del direttore: il master ha due tracce, le cuffie solo la prima dopo il fader \(0\.[0-9]{3} / 0\.[0-9]{3}\)" \
    "${ok}mix del direttore: portando a -6 dB la seconda traccia entra nelle cuffie" \
    "${ok}Info Line: guadagno, lunghezza, fade, mute e fase" \
    "${ok}Info Line: una lunghezza oltre il file non e' ammessa" \
    "${ok}Batch: i preset dell'esportazione sono disponibili senza finestra \(EBU R128 a -23 LUFS\)" \
    "${ok}Crossfade: senza audio oltre il bordo non si crea" \
    "TUTTO OK"

run none
check_form none
[ "$code" -eq 1 ] || fail "none: exit $code"
for line in '[ok]   import senza errori ' '[ok]   tracce: 4' \
            '     lunghezza clip 1 (voce 44.1k, 18 s attesi=864000): 0' \
            '[FAIL] ricampionamento 44.1k -> 48k corretto' '[FAIL] pan hard left' '[FAIL] split alla testina'; do
    grep -qxF -- "$line" "$work/none.out" || fail "none: missing line '$line'"
done
grep -q '^\[FAIL\] mix non silenzioso, picco 0.000$' "$work/none.out" || fail "none: the mix line"
[ "$(grep -cxF '     (nessun .vst3 passato: salto i test plug-in)' "$work/none.out")" -eq 1 ] \
    || fail "none: the line that skips the plug-in steps"
if grep -E '^\[(ok\]   |FAIL\] )(plug-in|audio attraverso il plug-in|salva sessione con plug-in)' "$work/none.out"; then
    fail "none: plug-in result lines without a plug-in"
fi
left_nothing none

run missing "$work/non esiste.wav"
check_form missing
[ "$code" -eq 1 ] || fail "missing: exit $code"
grep -qxF -- "[FAIL] import senza errori Formato non supportato o file vuoto: non esiste.wav" "$work/missing.out" \
    || fail "missing: the import line"

if [ "$status" -ne 0 ]; then
    for name in full none missing; do
        echo "--- $name: standard output"; cat "$work/$name.out"
        echo "--- $name: standard error (X messages left out)"; grep -v -E 'BadAtom|X_ChangeProperty|X_GetProperty|^ *(Major|Minor|Resource|Serial|Current)' "$work/$name.err" | head -20
    done
fi
exit $status
