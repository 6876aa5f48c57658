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
run full "$fixtures/voce.wav" "$fixtures/musica.wav" "$work/manca.vst3" "$fixtures/effetti.wav" "$installed" "$fixtures/film.mp4"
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

# The steps' lines, each "[ok]" and in its step's order, found by their fixed beginnings;
# the snapshot reload's lines come later, when the load ends, but before the last line.
starts_in_order() {
    local name="$1" step="$2"; shift 2
    local last=0 n prefix
    for prefix in "$@"; do
        n="$(grep -n -F -- "[ok]   $prefix" "$work/$name.out" | head -n 1 | cut -d: -f1)"
        if [ -z "$n" ]; then fail "$name: $step: no passing line '$prefix'"; continue; fi
        [ "$n" -gt "$last" ] || fail "$name: $step: '$prefix' out of order"
        last="$n"
    done
}
starts_in_order full stepTheme \
    "tema Reaper: COLORREF letto come BGR, byte alti ignorati" \
    "tema Reaper: legge solo la sezione [color theme] (9 chiavi)" \
    "tema alto contrasto colorato: testo, bordi e accenti molto leggibili (testo " \
    "editor colori: nessuna variazione lascia il tema com'e'" \
    "editor colori: saturazione a zero = tutto grigio" \
    "editor colori: la tinta ruota i colori ma non il bianco" \
    "editor colori: la luminosita' sposta solo i fondi" \
    "editor colori: le variazioni si compongono e si annullano" \
    "editor colori: la palette si salva e si rilegge" \
    "tema alto contrasto colorato: presente nell'elenco dei temi" \
    "tema Reaper: pannello e tracce presi dal tema" \
    "tema Reaper: testo leggibile sul pannello (contrasto " \
    "tema Reaper: accento dal colore di selezione, visibile sul pannello e con testo bianco leggibile" \
    "tema Reaper: tracce chiare su pannelli scuri non usate" \
    "tema Reaper: tema chiaro con testo scuro" \
    "tema Reaper: senza chiavi resta il tema scuro" \
    "tema Reaper: zip caricato (nome 'Prova')" \
    "tema Reaper: file .ReaperTheme semplice caricato" \
    "tema Reaper: file non valido rifiutato (" \
    "tema: palette salvata e riletta identica" \
    "tema: apply aggiorna i token e i derivati" \
    "tema: i colori dei componenti seguono il tema, quelli estranei no" \
    "tema: tema precedente ripristinato"
starts_in_order full stepAutoFollow \
    "automazione: spostando il clip la curva sotto di lui lo segue" \
    "automazione: fuori dal tratto del clip (prima, al vecchio posto e dopo) la curva non cambia" \
    "automazione: le curve senza punti vicino al clip restano com'erano" \
    "automazione: il clip portato su un'altra traccia si porta dietro la sua curva" \
    "automazione: riportando il clip dove era la curva torna identica" \
    "automazione: le rampe appena fuori dai bordi della take la seguono (sessione dell'utente)" \
    "automazione: spostando il clip da tastiera la curva lo segue" \
    "automazione: un solo undo per clip e curva (tastiera)" \
    "automazione: segue anche il nuovo inizio scritto nella Info Line" \
    "automazione: in Shuffle i clip spinti si portano dietro la curva" \
    "automazione: eliminando in Shuffle/Ripple la curva dei clip che scorrono li segue" \
    "elimina take: il clip con punti di automazione e' riconosciuto" \
    "elimina take: 'solo le take' lascia l'automazione" \
    "elimina take: Annulla non toglie niente" \
    "elimina take: i punti della take spariscono, il resto della curva resta" \
    "elimina take: un solo undo ridà clip e automazione" \
    "elimina take: senza finestra di domanda l'automazione resta com'era" \
    "automazione: Elimina intervallo con ripple toglie il tempo anche dalla curva" \
    "automazione: Elimina intervallo, un solo undo" \
    "automazione: Elimina intervallo senza ripple non tocca la curva"
starts_in_order full stepSnapshots \
    "snapshot: richiamo ripristina livelli, pan, mute, solo e master" \
    "snapshot: annulla l'ultimo richiamo (una volta sola)" \
    "snapshot: se ne possono avere piu' d'uno"
starts_in_order full "stepSnapshots reload" \
    "snapshot: salvati e ricaricati con la sessione " \
    "snapshot: dopo la ricarica il richiamo funziona sulle stesse tracce" \
    "preset di traccia: si applica a un'altra traccia (compressore, EQ, livello, tipo)"

# The ZEV and session set-up steps: each at its place, every line passing, in order.
in_order full \
    "${ok}tema: tema precedente ripristinato" \
    "${ok}modelli di sessione: 3 disponibili" \
    "${ok}foglio cue: riepilogo, copione per personaggio, testo con caratteri speciali protetti" \
    "${ok}unione cue: serve almeno una coppia" \
    "${ok}chiusura durante il caricamento: il caricamento e' partito" \
    "${ok}ZEV: il dialogo sul video segue la testina \(cue in corso, prossimo in arrivo, vuoto tra le battute\)" \
    "${ok}ZEV: registrando un cue si sente la guida senza i take gia' registrati \([0-9]\.[0-9]{3} -> [0-9]\.[0-9]{3}\)" \
    "${ok}ZEV: fuori dalla registrazione i take si sentono normalmente" \
    "${ok}PDC: latenza della sessione rilevata \(480 campioni\)" \
    "${ok}crossfade: nessuno senza sovrapposizione" \
    "${ok}fps del video -> formato di timecode piu' vicino \(23,976 / 24 / 29,97 / 30 / 50 / 59,94\)" \
    "${ok}sessione con inizio 01:00:00:00: posizione <-> timecode" \
    "${ok}EDL di Nuendo: personaggio e numero dal nome del clip \(Cue N - Personaggio\), battuta dal commento" \
    "${ok}ZEV: eliminazione del cue" \
    "${ok}loudness: seno 997 Hz a -23 dBFS = -2[23]\.[0-9]{2} LUFS \(atteso -23,0\)" \
    "${ok}import senza errori " \
    "${ok}automazione: salvata e ricaricata con la sessione" \
    "${ok}ZEV: tre bip a un secondo l'uno dall'altro con il pre-roll normale" \
    "${ok}ZEV: zero bip = nessun bip" \
    "TUTTO OK"
starts_in_order full stepWorkflowTemplates \
    "modelli di sessione: 3 disponibili" \
    "modello Doppiaggio: Guida/M&E/Effetti/Dialoghi sui bus 4/2/3/1" \
    "ruoli: la Guida resta pulita a -6 dB, i Dialoghi hanno la catena voce" \
    "bus di gruppo con i nomi dei ruoli" \
    "modello ZEV: tre tracce, la seconda e' ZEV" \
    "CSV: tre cue letti" \
    "una traccia per personaggio (Zarek, Mirel), senza duplicati (2 create)" \
    "il cue va sulla traccia del suo personaggio (anche con maiuscole diverse)" \
    "traccia personaggio: ruolo Dialoghi sul bus Dialoghi" \
    "tracce per personaggio: 2 create, 3 nel gruppo Dialoghi, gruppo aperto" \
    "nome take: campi vuoti senza trattini doppi (Zarek_7_T{take})" \
    "nome take: segnaposto progetto/bobina/cue" \
    "nome take: schema vuoto = predefinito" \
    "foglio cue: riepilogo, copione per personaggio, testo con caratteri speciali protetti"
starts_in_order full stepAdrPlayback \
    "ZEV: il dialogo sul video segue la testina (cue in corso, prossimo in arrivo, vuoto tra le battute)" \
    "ZEV: registrando un cue si sente la guida senza i take gia' registrati (" \
    "ZEV: fuori dalla registrazione i take si sentono normalmente"
starts_in_order full stepTimecode \
    "fps del video -> formato di timecode piu' vicino (23,976 / 24 / 29,97 / 30 / 50 / 59,94)" \
    "timecode 25 fps: 3600 s = 01:00:00:00" \
    "timecode 25 fps: lettura di 01:00:10:12" \
    "timecode 23,976: 01:00:00:00 = 3603,6 s (86400 fotogrammi)" \
    "timecode drop-frame: salta i numeri 00 e 01 a ogni minuto tranne il decimo" \
    "timecode: andata e ritorno su 29,97 drop e non-drop" \
    "timecode: i testi non validi vengono rifiutati" \
    "sessione con inizio 01:00:00:00: posizione <-> timecode"
starts_in_order full stepAdrImport \
    "EDL di Nuendo: personaggio e numero dal nome del clip (Cue N - Personaggio), battuta dal commento" \
    "marker CSV di Nuendo: un personaggio (non 'Cue N - ...') e la battuta dalla Description" \
    "marker CSV di Fairlight: colonne TC Start / TC End / Character" \
    "report ZEV (Cue#, In TC, Actor, Text)" \
    "sottotitoli SRT: tempi in secondi, personaggio da 'NOME:', tag rimossi, righe unite" \
    "take: Cue021_Sorel_Take1_BEST" \
    "take: personaggio con underscore e Take2" \
    "take: nome dell'esportazione dell'app (numero_personaggio_scena_Tn)" \
    "take: nome con spazi" \
    "take: un file senza numero di cue non e' una take" \
    "file non riconosciuto: nessun cue" \
    "ZEV: riconosciuto l'elenco marker di Pro Tools (3 cue, inizio 01:00:00:00)" \
    "ZEV: i commenti con CHARACTER/SCENE/OUT/DIALOGUE vengono letti" \
    "ZEV: commento libero = dialogo, nome = personaggio" \
    "ZEV: posizioni = timecode assoluto meno inizio sessione, durata predefinita 4 s" \
    "ZEV: i cue prima dell'inizio sessione vengono scartati con un avviso" \
    "ZEV CSV: rilevati fotogrammi fino a 29, formato proposto 30 fps" \
    "ZEV CSV: formato attuale mantenuto se i fotogrammi ci stanno" \
    "ZEV CSV: con il formato sbagliato l'uscita non valida e' segnalata una volta sola (1 avvisi)" \
    "ZEV CSV: con 30 fps entrata 1:15:13 e uscita 1:17:29 corrette" \
    "ZEV: riconosciuta l'EDL (eventi + locatori), 3 cue" \
    "ZEV: riconosciuta la tabella CSV con intestazioni italiane" \
    "ZEV: tabella TSV con intestazioni inglesi" \
    "ZEV: colonna 'transcript' letta come battuta ([musica] " \
    "ZEV: tempi con i millesimi (00:00:00.120 -> 00:00:07.990) letti al millesimo" \
    "ZEV: uscita prima dell'entrata -> durata predefinita" \
    "ZEV: colonna con nome sconosciuto ma con testo usata come battuta" \
    "ZEV: un file non riconosciuto non produce cue" \
    "ZEV: cue aggiunti e numerati" \
    "ZEV: conteggio e numerazione dei take" \
    "ZEV: attivare un take silenzia gli altri" \
    "ZEV: undo dell'attivazione ripristina il take precedente" \
    "ZEV: l'export in formato Pro Tools si rilegge con gli stessi cue (3 cue)" \
    "ZEV: esportato un file BWF per ogni cue con take attivo" \
    "ZEV: il BWF porta il timecode (time reference) della posizione sulla timeline" \
    "ZEV: eliminando il take attivo diventa attivo il precedente" \
    "ZEV: eliminazione del cue"
starts_in_order full stepAdrBeeps \
    "ZEV: tre bip a un secondo l'uno dall'altro con il pre-roll normale" \
    "ZEV: un cue vicino all'inizio mantiene tutti e tre i bip (stretti)" \
    "ZEV: cue quasi all'inizio non va in errore" \
    "ZEV: zero bip = nessun bip"
if grep -q -E '^     [^ ].*, [0-9]+ cue, [0-9]+ personaggi' "$work/full.out"; then
    fail "full: cue-file lines without ADR_TEST_FILES"
fi

# The booth, dialogue-gate, take import and take approval steps at their places.
in_order full \
    "${ok}foglio cue: riepilogo, copione per personaggio, testo con caratteri speciali protetti" \
    "${ok}copione: cue ordinati per posizione" \
    "${ok}cuffie: mix a -6 dB sulle uscite 3-4 \(rapporto 0\.(4[89][0-9]|5[01][0-9])\)" \
    "${ok}bip: nelle cuffie a -20 dB rispetto al master \(0\.(08[2-9]|09[0-9]|1[01][0-9])\)" \
    "${ok}unione cue: serve almeno una coppia" \
    "${ok}automazione: salvata e ricaricata con la sessione" \
    "${ok}plug-in rimosso dalla catena" \
    "${ok}take: quattro file hanno un cue nella sessione" \
    "${ok}take: reimportando la stessa cartella non si duplica nulla" \
    "${ok}ZEV: tre bip a un secondo l'uno dall'altro con il pre-roll normale" \
    "${ok}mix del direttore: portando a -6 dB la seconda traccia entra nelle cuffie" \
    "${ok}Loudness dialogue-gated: il rumore forte non conta \(-?[0-9.]+ LUFS contro -?[0-9.]+ senza gate, solo parlato -?[0-9.]+, quota parlato 0\.[0-9]{2}\)" \
    "${ok}Info Line: guadagno, lunghezza, fade, mute e fase" \
    "${ok}Take: un cue con tre take e' ancora da decidere" \
    "${ok}Clean up lanes: elimina i clip silenziati" \
    "TUTTO OK"
starts_in_order full stepBoothScript \
    "copione: cue ordinati per posizione" \
    "copione: prima del primo cue mostra il prossimo, non ancora attivo" \
    "copione: nei 3 s prima dell'ingresso e' attivo con il conto alla rovescia" \
    "copione: a meta' del cue l'avanzamento e' 50%" \
    "copione: finito un cue passa al successivo" \
    "copione: dopo l'ultimo resta l'ultimo, concluso" \
    "copione: nessun cue = niente da mostrare" \
    "cuffie spente: master suona (" \
    "cuffie: mix a -6 dB sulle uscite 3-4 (rapporto " \
    "cuffie accese con una scheda a sole 2 uscite: il master non ne risente" \
    "talkback: nelle cuffie mix -12 dB + microfono (" \
    "talkback a motore fermo: solo nelle cuffie (" \
    "bip: nelle cuffie a -20 dB rispetto al master ("
starts_in_order full stepTakeImport \
    "take: 5 file riconosciuti, 1 copie ignorate (attesi 5 e 1): un nome diverso e' un'altra registrazione" \
    "take: quattro file hanno un cue nella sessione" \
    "take: piano con 4 take su 2 cue, un avviso per il cue 99, tracce Alfa e Mirel create" \
    "take: importate 4" \
    "take: ogni take sulla traccia del suo personaggio (due registrazioni dello stesso take restano entrambe)" \
    "take: la posizione viene dal BWF (2 s e 3 s) anche se il file e' a 44,1 kHz" \
    "take: senza posizione nel file va all'ingresso del cue" \
    "take: la BEST e' attiva, l'altra muta, cue registrato" \
    "take: senza BEST resta attiva l'unica take" \
    "take: reimportando la stessa cartella non si duplica nulla"
starts_in_order full stepTakeApproval \
    "Take: un cue con tre take e' ancora da decidere" \
    "Take: valutazioni a stelle e take attivo" \
    "Take: scartando l'attivo suona il piu' valutato (T1, 5 stelle)" \
    "Take: ripristinando un take non cambia quello attivo" \
    "Take: TIENI QUESTO attiva il take scelto e scarta gli altri" \
    "Take: APPROVATO attiva il take, lo ripristina e porta il cue ad Approvato" \
    "Take: l'approvazione di un take si annulla in un passo" \
    "Take: togliendo la spunta il cue torna a Registrato" \
    "Take: un take inesistente non approva nulla" \
    "Take: i take scartati non suonano" \
    "Take: ELIMINA SCARTATE toglie solo gli scartati" \
    "Take: l'eliminazione degli scartati si annulla" \
    "Traccia nuova: il clip finisce nella traccia creata" \
    "Traccia nuova: un solo Annulla toglie traccia e spostamento" \
    "Take: valutazioni e scarti si salvano nella sessione" \
    "Clean up lanes: elimina i clip silenziati"
if grep -q -E '^     (cartella reale|importate [0-9]+ take)' "$work/full.out"; then
    fail "full: take-folder lines without ADR_TEST_TAKES"
fi


# Voices, spectrum, stretch, warp, phrase alignment, sample editor, versions and tools: the
# values they print, the two synchronous steps at their places, the chain's four links in
# order after the reload and before the plug-in, versions and tools after the edit bar.
num='-?[0-9]+\.[0-9]'
in_order full \
    "${ok}chiusura durante il caricamento: il progetto aspetta il lavoro in corso \([0-9]+ ms\)" \
    "${ok}voci: maschile, femminile, maschile, femminile riconosciuti \(4 parti\)" \
    "${ok}voci: tagli a meta' delle pause \(2\.[01][0-9] 3\.[6-8][0-9] 5\.[1-3][0-9] s\)" \
    "${ok}voci: tono misurato 1(0[4-9]|1[0-6]) / 2(1[0-9]|2[0-9]|30) Hz" \
    "${ok}voci: nella separazione nascono Dialoghi maschile e femminile, Musica ed Effetti \(4 tracce\)" \
    "${ok}PDC: latenza della sessione rilevata \(480 campioni\)" \
    "${ok}gruppi: con PDC spento sono sfasate" \
    "${ok}spettro: sinusoide a -6 dBFS = bin 170, -(5\.(8[7-9]|9[0-9])|6\.(0[0-9]|1[0-7])) dB" \
    "${ok}spettro: lontano dal picco il livello e' basso \(${num} / ${num} dB\)" \
    "${ok}spettro: il silenzio sta sul fondo scala" \
    "${ok}EQ: spento il segnale passa invariato" \
    "${ok}automazione: salvata e ricaricata con la sessione" \
    "${ok}time-stretch 1\.5: lunghezza 72000" \
    "${ok}time-stretch 1\.5: il tono resta 440 Hz \((42[6-9]|43[0-9]|44[0-9]|45[0-3])\.[0-9]\)" \
    "${ok}time-stretch 0\.7: lunghezza 33600" \
    "${ok}time-stretch 0\.7: il tono resta 440 Hz \((42[6-9]|43[0-9]|44[0-9]|45[0-3])\.[0-9]\)" \
    "${ok}varispeed x2: durata doppia e tono un'ottava sotto \(2(1[5-9]|2[0-5])\.[0-9] Hz\)" \
    "${ok}time-stretch: l'undo ripristina il clip originale" \
    "${ok}warp: lunghezza dell'audio generato" \
    "${ok}warp: la prima parola si sposta con la parte allungata \(inizio 1\.(19|2[0-9]|30)[0-9] s, atteso 1,25\)" \
    "${ok}warp: la seconda parola segue lo spostamento senza deformarsi \(inizio 3\.(4[7-9]|5[0-3])[0-9] s, atteso 3,5\)" \
    "${ok}sincronia: il punto si toglie" \
    "${ok}allinea per frasi: due frasi su due agganciate alla guida \(2 frasi su 2 agganciate alla guida\)" \
    "${ok}allinea per frasi: le due frasi cadono sulla guida \((0\.9[6-9]|1\.0[0-4])[0-9] s e (2\.9[6-9]|3\.0[0-4])[0-9] s, attesi 1,0 e 3,0\)" \
    "${ok}spettrogramma: un tono a 1 kHz sta sulla riga di 1 kHz \(([89][0-9]{2}|1[01][0-9]{2}) Hz\)" \
    "${ok}editor: senza una selezione valida avvisa" \
    "${ok}plug-in VST3 caricato: QuilloryTestGain" \
    "${ok}Crossfade: senza audio oltre il bordo non si crea" \
    "${ok}Versioni: la nuova versione parte vuota e la prima si conserva" \
    "${ok}Solo Lane: suona solo la corsia scelta \(0\.[45][0-9] / 0\.2[0-9] / tutte 0\.[5-9][0-9]\)" \
    "${ok}DOP: normalizza al loudness \(da -2[4-9]\.[0-9] LUFS a -23: guadagno [0-9]+\.[0-9] dB\)" \
    "TUTTO OK"
starts_in_order full stepVoices \
    "voci: maschile, femminile, maschile, femminile riconosciuti (" \
    "voci: tagli a meta' delle pause (" \
    "voci: i segmenti coprono tutto l'audio senza buchi" \
    "voci: tono misurato " \
    "voci: entrambi i generi trovati" \
    "voci: voce femminile grave (160 Hz) distinta dall'uomo (3 parti)" \
    "voci: un solo parlatore non viene diviso (1 parti)" \
    "voci: un rumore senza tono si unisce a una voce vicina (2 parti)" \
    "voci: nel silenzio non c'e' nulla da dividere" \
    "voci: due tracce con i clip di ciascuna voce, originale silenziato" \
    "voci: i clip puntano all'audio giusto e insieme coprono il clip (" \
    "voci: un solo passo di undo" \
    "voci: nella separazione nascono Dialoghi maschile e femminile, Musica ed Effetti ("
starts_in_order full stepStretch \
    "time-stretch 1.5: lunghezza " "time-stretch 1.5: il tono resta 440 Hz (" "time-stretch 1.5: il livello resta (RMS " \
    "time-stretch: i canali restano coerenti" \
    "time-stretch 0.7: lunghezza " "time-stretch 0.7: il tono resta 440 Hz (" "time-stretch 0.7: il livello resta (RMS " \
    "varispeed x2: durata doppia e tono un'ottava sotto (" \
    "time-stretch del clip: durata 72000, nuovo inizio (stretch dal bordo sinistro) e dissolvenza scalate " \
    "time-stretch: l'undo ripristina il clip originale"
starts_in_order full stepWarp \
    "warp: punti troppo vicini, a zero o fuori dal clip vengono scartati" \
    "warp: il materiale dopo l'ultimo punto segue lo spostamento (6 s -> 6,5 s)" \
    "warp: la mappa delle posizioni interpola fra i punti" \
    "warp: lunghezza dell'audio generato" \
    "warp: la prima parola si sposta con la parte allungata (inizio " \
    "warp: la seconda parola segue lo spostamento senza deformarsi (inizio " \
    "warp del clip: nuova durata 6,5 s, stessa posizione " \
    "warp: il punto di sincronia segue la parola" \
    "warp: l'undo ripristina clip e punto di sincronia" \
    "sincronia: il punto si imposta alla posizione sulla timeline" \
    "sincronia: il clip si sposta per portare il punto dove richiesto" \
    "sincronia: non si porta il clip prima dell'inizio della timeline" \
    "sincronia: il punto si toglie"
starts_in_order full "stepPhraseAlign, stepSampleEditor" \
    "allinea per frasi: due frasi su due agganciate alla guida (" \
    "allinea per frasi: warp applicato " \
    "allinea per frasi: le due frasi cadono sulla guida (" \
    "spettrogramma: un tono a 1 kHz sta sulla riga di 1 kHz (" \
    "editor: l'audio elaborato sostituisce il file, stessa posizione e durata " \
    "editor: il guadagno agisce solo sulla selezione" \
    "editor: inviluppo e punto di sincronia seguono il nuovo file" \
    "editor: l'undo ripristina il file originale" \
    "editor: silenzio sulla selezione" \
    "editor: dissolvenza in calando sulla selezione" \
    "editor: senza una selezione valida avvisa"
starts_in_order full stepVersionsTools \
    "Versioni: la nuova versione parte vuota e la prima si conserva" \
    "Versioni: tornando alla prima i suoi clip ci sono ancora" \
    "Versioni: la seconda ha i suoi" \
    "Versioni: duplica la versione corrente (clip con id nuovi)" \
    "Versioni: salvate nella sessione" \
    "Versioni: eliminando l'attiva se ne attiva un'altra" \
    "Corsie dalle versioni: le altre versioni diventano clip silenziati su corsie" \
    "Versioni dalle corsie: ogni corsia oltre la prima diventa una versione" \
    "Solo Lane: suona solo la corsia scelta (" \
    "Strip Silence: i silenzi lunghi si tolgono, restano due zone con suono" \
    "Strip Silence: inizio, durata e margine di 50 ms delle zone" \
    "Strip Silence: si annulla" \
    "Detect Silence: divide ai bordi (suono, pausa, suono, pausa) senza togliere nulla" \
    "DOP: inverti fase" \
    "DOP: reverse (il primo campione e' l'ultimo di prima, le dissolvenze si scambiano) " \
    "DOP: rimuovi DC offset (media a zero)" \
    "DOP: normalizza al loudness (da "
[ ! -e "$work/full/tmp/selftest_versioni.qly" ] || fail "full: selftest_versioni.qly left behind"

# Alignment, speech span, scene cuts and ducking, and the stem separation: at their places
# among the first steps, the values they print; without the separation engine (a fresh
# HOME) one line says the real model is skipped and no whole-run line is printed.
in_order full \
    "${ok}host: effetto integrato inserito nella catena e pronto" \
    "${ok}allineamento: la curva di automazione segue il clip" \
    "${ok}allineamento: take in ritardo di 137 ms riportato sulla guida \(spostamento (-13[4-9]\.[0-9]|-140\.0) ms, somiglianza [01]\.[0-9]{2}\)" \
    "${ok}allineamento: un solo passo di undo lo ripristina" \
    "${ok}parlato: inizio e fine individuati \([0-9]+ - [0-9]+\)" \
    "${ok}allineamento con durata: rapporto 0\.(8[5-9]|9[0-5])[0-9] \(atteso ~0,91\)" \
    "${ok}tagli video: trovati a (1\.9[0-9]|2\.0[0-9]|2\.10) (3\.[45][0-9]|3\.60) (5\.9[0-9]|6\.0[0-9]|6\.10) \(attesi 2,0 3,5 6,0\) " \
    "${ok}tagli video: nessun falso taglio in un video senza stacchi \(0\)" \
    "${ok}ducking: un solo passo di undo" \
    "${ok}STFT uguale a quella di torchaudio \(errore massimo 0\.00[01][0-9]{3}\)" \
    "${ok}STFT e inversa: l'audio ritorna uguale \(errore 0\.0000[0-9]{3}\)" \
    "     modello di separazione non scaricato: prova con il modello vero saltata" \
    "${ok}elenco dei file del motore" \
    "${ok}stem: un solo undo toglie tutto" \
    "${ok}unione cue: serve almeno una coppia"
starts_in_order full stepSync \
    "allineamento: la curva di automazione segue il clip" \
    "allineamento: take in ritardo di 137 ms riportato sulla guida (spostamento " \
    "allineamento: il clip e' tornato in posizione (" \
    "allineamento: un solo passo di undo lo ripristina" \
    "allineamento: un take diverso dalla guida non viene spostato (somiglianza " \
    "allineamento: i clip della traccia Guida sono ignorati" \
    "parlato: inizio e fine individuati (" \
    "allineamento con durata: rapporto " \
    "tagli video: trovati a " \
    "tagli video: nessun falso taglio in un video senza stacchi (0)" \
    "ducking: due zone di parlato trovate (2)" \
    "ducking: curva scende prima del parlato e risale dopo (8 punti)" \
    "ducking: applicato alle tracce M&E ed Effetti (" \
    "ducking: il volume del M&E scende di 12 dB attorno al suo fader (-6 -> -18 dB), automazione in lettura" \
    "ducking: un solo passo di undo"
starts_in_order full stepStems \
    "STFT uguale a quella di torchaudio (errore massimo " \
    "STFT e inversa: l'audio ritorna uguale (errore " \
    "separazione con cuore finto (veloce): " \
    "stem: due canali e stessa lunghezza (961234)" \
    "dialoghi + musica + effetti = originale (errore " \
    "ogni stem segue la sua maschera sul canale destro (errore " \
    "separazione con cuore finto (alta qualita'): " \
    "separazione con maschere nette: " \
    "maschere nette: dominante " \
    "separazione con espansore: " \
    "espansore: effetti deboli attenuati (" \
    "separazione di un audio a 44,1 kHz: " \
    "a 44,1 kHz: uscita a 48 kHz di 10 s (" \
    "ricampionamento allineato (errore " \
    "annullamento: la separazione si ferma" \
    "elenco dei file del motore" \
    "stem: create tre tracce nuove" \
    "stem: ruoli Dialoghi, M&E, Effetti" \
    "stem: il clip sta dove stava l'originale" \
    "stem: l'originale e' silenziato" \
    "stem: i nomi derivano dalla traccia sorgente" \
    "stem: un solo undo toglie tutto"
[ "$(grep -c -F -- "[ok]   stem: due canali e stessa lunghezza (961234)" "$work/full.out")" -eq 2 ] \
    || fail "full: the fake separation's stems are not checked after both runs"
[ "$(grep -cxF '     modello di separazione non scaricato: prova con il modello vero saltata' "$work/full.out")" -eq 1 ] \
    || fail "full: the line that skips the real model"
if grep -E '^\[(ok\]   |FAIL\] )(modello vero|percorso completo)' "$work/full.out"; then
    fail "full: real-model or whole-run lines without the engine"
fi
grep -qF '(cuts.mp4 / smooth.mp4 non presenti' "$work/full.out" && fail "full: the cut videos were not found"

# Without "cuts.mp4" beside the video one line stands in place of the two cut lines.
mkdir -p "$work/video"
cp "$fixtures/film.mp4" "$fixtures/smooth.mp4" "$work/video/"
run nocuts "$fixtures/voce.wav" "$fixtures/musica.wav" "$fixtures/effetti.wav" "$work/video/film.mp4"
check_form nocuts
[ "$code" -eq 0 ] || fail "nocuts: exit $code"
[ "$(grep -cxF '     (cuts.mp4 / smooth.mp4 non presenti: salto il test dei tagli)' "$work/nocuts.out")" -eq 1 ] \
    || fail "nocuts: the line that skips the cut checks"
grep -q '^\[\(ok\]   \|FAIL\] \)tagli video' "$work/nocuts.out" && fail "nocuts: cut lines without the videos"
left_nothing nocuts
# Exports, delivery, leveller, join and freeze: every line passes in its step's order; the
# values that state the contract; join and freeze after the reload lines.
starts_in_order full stepDelivery \
    "consegna: MIX, DIA, ME, FX e rapporto creati (4 file) " \
    "consegna: il MIX non contiene la Guida (picco " \
    "consegna: ogni stem contiene solo il suo bus (" \
    "consegna: il rapporto elenca i file e segnala la traccia senza bus di ruolo" \
    "consegna: MIX a -23 LUFS (" \
    "export: l'opzione Escludi la Guida cambia il mix (" \
    "export: gli stem per traccia saltano la Guida (4 file)" \
    "export MP3: file di " \
    "export MP3: oltre 48 kHz si esporta a 48 kHz"
starts_in_order full stepLeveler \
    "livellatore: curva calcolata" \
    "livellatore: variazione di livello da " \
    "livellatore: guadagno entro +9 dB e -12 dB nelle pause (" \
    "livellatore: pochi punti, modificabili (" \
    "livellatore: nelle pause il volume scende a -12 dB (" \
    "livellatore: abbassare le pause non cambia il guadagno dentro le frasi (" \
    "livellatore: con 'Lascia il livello della frase' nelle pause il guadagno resta fermo" \
    "livellatore: anche nella pausa di 1 s tra due frasi il volume scende (" \
    "livellatore: il fruscio della stanza e' pausa, le frasi sono parlato (0 frame di rumore presi per voce, " \
    "livellatore: nei vuoti con solo fruscio il volume scende invece di salire (massimo " \
    "livellatore: la frase piano viene alzata rispetto a quella forte (" \
    "livellatore: l'automazione scritta coincide con la curva (" \
    "livellatore: un solo passo di undo ripristina i punti di prima" \
    "livellatore: i punti fuori dall'intervallo restano" \
    "livellatore: punti oltre +12 dB segnalati (" \
    "livellatore: mix esportato con l'automazione " \
    "livellatore: dopo la mix la variazione e' "
starts_in_order full stepExport \
    "export: normalizzazione a -23 LUFS, il file misura " \
    "export: normalizzazione del picco a -1 dBFS (file " \
    "export: con \"mono\" il file ha un solo canale" \
    "esporta clip: il file dura quanto il clip e non e' muto (picco " \
    "esporta file originale: il file sorgente del clip selezionato" \
    "esporta file originale: senza selezione non c'e' nulla" \
    "esporta clip: senza selezione non c'e' nulla da esportare" \
    "export: il limiter rispetta il tetto -1 dB (picco " \
    "export: 16 bit / 44,1 kHz, " \
    "export: regione di 3 s in FLAC, 144000 campioni" \
    "export: stem, 2 file (attesi 2)" \
    "stem: livelli per traccia "
starts_in_order full stepJoin \
    "trascinamento: CSV, EDL, SRT e simili sono file di cue, un WAV no" \
    "JOIN: servono almeno due clip della stessa traccia" \
    "JOIN: due clip diventano uno, dal primo inizio all'ultima fine (1 clip) " \
    "JOIN: il suono resta com'era (guadagno del secondo clip incluso) e lo spazio fra i clip e' silenzio" \
    "JOIN: un solo passo di undo" \
    "riproduzione: non si ferma 1 s dopo l'ultimo clip se piu' avanti ci sono cue o video"
starts_in_order full stepFreeze \
    "Freeze: traccia congelata " \
    "Freeze: la traccia congelata e' protetta dalle modifiche" \
    "Freeze: suona come la traccia in tempo reale (differenza " \
    "Freeze: il guadagno in ingresso e l'EQ sono gia' nel file (cambiarli non cambia il suono)" \
    "Freeze: il file e' registrato nella sessione" \
    "Scongela: la traccia torna in tempo reale"
in_order full \
    "${ok}consegna: il MIX non contiene la Guida \(picco -8\.([1-6][0-9]|70) dB, atteso -8\.40\)" \
    "${ok}export: il limiter rispetta il tetto -1 dB \(picco -(0\.9[5-9]|[1-9][0-9]*\.[0-9]{2})\)" \
    "${ok}export: 16 bit / 44,1 kHz, 3748(4[7-9]|5[0-3]) campioni, picco -[0-9]+\.[0-9]{2}" \
    "${ok}export: regione di 3 s in FLAC, 144000 campioni" \
    "${ok}automazione: salvata e ricaricata con la sessione" \
    "${ok}JOIN: un solo passo di undo" \
    "${ok}Freeze: suona come la traccia in tempo reale \(differenza 0\.00[01][0-9]{2}, picco 0\.[0-9]{3}\)" \
    "TUTTO OK"

# ReConform, missing media and reliability, media pool and session package: every line
# passes in its step's order; the chain's steps after the reload lines.
starts_in_order full stepConform \
    "ReConform: eventi video letti (3 e 4), l'evento solo audio e' ignorato, nome del clip letto" \
    "ReConform: mappa con 3 pezzi, 2 s tolti all'inizio di R1 e 3 s di materiale nuovo (3 pezzi)" \
    "ReConform: l'anteprima calcola il rapporto senza cambiare nulla" \
    "ReConform: il clip e' diviso in 3 pezzi nelle nuove posizioni (R3 in testa, R1 a 13 s, R2 a 21 s) con gli offset giusti" \
    "ReConform: breve dissolvenza sui nuovi tagli, il bordo esterno mantiene la sua" \
    "ReConform: l'audio fuori dal vecchio montaggio resta dov'era" \
    "ReConform: cue nel materiale tolto segnato Da rifare, non spostato" \
    "ReConform: gli altri cue seguono il loro materiale (R2 +11 s, R3 -20 s)" \
    "ReConform: marker spostato (+11 s) e marker sul materiale nuovo a 18 s" \
    "ReConform: un solo undo ripristina clip, cue e marker" \
    "ReConform: il rapporto descrive la modifica" \
    "ReConform: timecode a 29 fotogrammi a 25 fps saltato con avviso, evento M2 riconosciuto" \
    "ReConform: dissolvenze segnalate e trattate come tagli" \
    "ReConform: nessun materiale in comune segnalato" \
    "ReConform: materiale usato due volte, si segue la prima occorrenza"
starts_in_order full "stepReliability, stepPool, stepPackage" \
    "automazione: salvata e ricaricata con la sessione" \
    "media mancanti: file di prova creato " \
    "media mancanti: sessione salvata " \
    "media mancanti: il clip resta nella sessione (offline) con posizione, offset, lunghezza e guadagno" \
    "media mancanti: segnalati all'apertura" \
    "Gruppi: nome, compresso e appartenenza si ritrovano dopo il salvataggio" \
    "media mancanti: il clip offline non suona (e non manda in crash il mixer)" \
    "media mancanti: il percorso del file resta nella sessione risalvata" \
    "controllo sessione: il file mancante e' un errore, in cima all'elenco" \
    "ricollegamento: file trovato nelle sottocartelle (1)" \
    "ricollegamento: il clip torna con audio, stessa posizione" \
    "ricollegamento: il clip suona di nuovo" \
    "ricollegamento: un solo undo torna offline" \
    "ricollegamento: un file piu' corto di quanto servono i clip e' rifiutato" \
    "versioni: due copie numerate (sessione_v001_" \
    "versioni: eliminazione della versione e della sua nota" \
    "versioni: senza sessione salvata spiega cosa fare" \
    "controllo sessione: traccia senza ruolo, cue da registrare e da rifare (" \
    "controllo sessione: sessione vuota segnalata" \
    "flusso: video mancante e copione presente, il resto da fare" \
    "flusso: controllo e consegna spuntati quando fatti" \
    "Track Delay: il suono parte 10 ms dopo" \
    "pool: file unici con il numero di clip che li usano" \
    "pool: conversione in WAV 24 bit " \
    "pool: i file non usati si trovano, quelli usati e gli altri formati no" \
    "snapshot: richiamo ripristina livelli, pan, mute, solo e master" \
    "Freeze: traccia congelata " \
    "Pacchetto: file .zip creato " \
    "Pacchetto: dentro ci sono la sessione e la cartella Media" \
    "Pacchetto: la sessione estratta si apre con i suoi media e le note ()" \
    "Archivio tracce: creato" \
    "Archivio tracce: la traccia arriva nella sessione con i suoi clip e media ()"
starts_in_order full stepLanguage \
    "Lingua: catalogo inglese incorporato, italiano = testi nel codice" \
    "Lingua: una voce comune e' tradotta" \
    "Lingua: senza traduzione resta l'italiano" \
    "Lingua: l'italiano non cambia nulla" \
    "Lingua: chiave non vuota" \
    "Lingua: voce con apostrofo tradotta" \
    "Lingua: domanda di salvataggio tradotta" \
    "Lingua: a capo nel testo chiave e traduzione"
voices="$(grep -o -E '^\[ok\]   Lingua: [0-9]+ voci, 0 duplicate$' "$work/full.out" | grep -o -E '[0-9]+ voci' | cut -d' ' -f1)"
[ -n "$voices" ] && [ "$voices" -ge 501 ] || fail "full: the catalogue line: '$voices' entries"
starts_in_order full stepInputs \
    "ingressi: IN 1 / IN 2 / IN 1+2 delle sessioni vecchie, canali oltre il 2, predefinito, canale che manca" \
    "ingressi: nomi sul pulsante" \
    "ingressi: registrazione su due tracce" \
    "ingressi: la traccia su IN 3 registra il terzo microfono (0.300)" \
    "ingressi: anche una coppia stereo (IN 3+4) si registra sempre in mono (canale sinistro)" \
    "registrazione: profondita' scelta nelle Impostazioni (16 bit)" \
    "ascolto: l'ingresso passa per fader e plug-in della traccia (fermo "
starts_in_order full stepLivePeaks \
    "registrazione: picchi in tempo reale per blocchi di 256 campioni (3)" \
    "registrazione: oltre la capacita' i picchi si fermano senza scrivere fuori"
starts_in_order full "stepRecording and stepPunch, after the reload" \
    "automazione: salvata e ricaricata con la sessione" \
    "startRecording " \
    "inizio registrazione sulla testina: 144000" \
    "registrazione: la forma d'onda si forma durante la registrazione" \
    "take registrato: 96000 campioni" \
    "WAV registrato mono 24 bit, picco 0.5" \
    "registrazione: conversione a 44,1 kHz riuscita" \
    "registrazione: file a 44,1 kHz, 88200 campioni, picco " \
    "clip registrato posizionato con compensazione della latenza (start 143520)" \
    "take registrata: fade-in 250 ms e fade-out 600 ms dalle Impostazioni" \
    "punch: start della registrazione" \
    "bip: il tono compare solo nell'intervallo previsto (energia " \
    "punch: registrati solo i 100 blocchi tra ingresso e uscita (48000 campioni, inizio 24000)" \
    "preroll libero: start" \
    "preroll libero: si registra dalla posizione della testina fino allo stop, non dal preroll (72000 campioni)"

# The video step ends the chain: its lines in order after the punch step's, and its
# delayed lines (the folder saves, the copy opened, the reload's thumbnails) all printed
# and passing before the last line; the values that state the contract.
starts_in_order full "stepVideo, after stepPunch" \
    "preroll libero: start" \
    "video caricato " \
    "fps del video riconosciuti: il timecode della sessione passa da 24 a 25 fps" \
    "probe video: " \
    "miniature: 20" \
    "audio del video estratto in una nuova traccia, in cima (vicino alla corsia video)" \
    "audio del video: la traccia e' sempre la Guida" \
    "durata audio estratto: " \
    "salva sessione con video" \
    "ricarica sessione con video " \
    "mux video + mix: " \
    "il .mov esportato (offset video +200 ms) ha video e audio, " \
    "esportazione video dell'intervallo 5-9 s: " \
    "icone: l'immagine e' assegnata alla traccia" \
    "icone: un solo undo torna all'icona precedente" \
    "icone: l'immagine fa il giro in base64" \
    "icone: predefinita dal tipo, nessuna, scelta" \
    "icone: ogni icona ha un nome" \
    "offset video e altezza traccia persistono nella sessione" \
    "icone: l'immagine della traccia persiste nella sessione"
[ "$(grep -cxF '[ok]   icone: ogni icona ha un nome' "$work/full.out")" -eq 4 ] || fail "full: not four icon-name lines"
for prefix in "salva in cartella: sessione con percorsi relativi " "salva in cartella: cartella copiata" \
              "ri-salvataggio nella cartella: niente duplicati " \
              "salva in cartella: la cartella copiata si riapre con video e audio " \
              "ricarica sessione con video: miniature caricate in background"; do
    [ "$(grep -c -F -- "[ok]   $prefix" "$work/full.out")" -eq 1 ] || fail "full: the delayed line '$prefix' is not there once"
done
grep -q -x -E '\[ok\]   probe video: (19\.9[0-9]|20\.0[0-9]|20\.10) s, 25\.00 fps, 640x360' "$work/full.out" || fail "full: the probe line"
extracted="$(grep -o -E '^\[ok\]   durata audio estratto: [0-9]+$' "$work/full.out" | grep -o -E '[0-9]+$')"
[ -n "$extracted" ] && [ "$extracted" -ge 955905 ] && [ "$extracted" -le 964095 ] || fail "full: the extracted sound's length '$extracted'"
grep -q -x -E '\[ok\]   il \.mov esportato \(offset video \+200 ms\) ha video e audio, 20\.(1[0-9]|2[0-9]|30) s \(attesi ~20\.2\)' \
    "$work/full.out" || fail "full: the review export's length"
grep -q -x -E "\[ok\]   esportazione video dell'intervallo 5-9 s: (3\.(8[5-9]|9[0-9])|4\.(0[0-9]|1[0-5])) s \(attesi 4\), audio ok " \
    "$work/full.out" || fail "full: the range export's line"

starts_in_order full stepZoom \
    "zoom: la testina resta al centro della vista ("
starts_in_order full stepTrackGroups \
    "Gruppi: stesso nome = stesso gruppo" \
    "Gruppi: una traccia entra nel gruppo accanto alle altre" \
    "Gruppi: spostare dentro il gruppo lo mantiene" \
    "Gruppi: sposta la traccia" \
    "Gruppi: fuori dal gruppo resta senza gruppo" \
    "Gruppi: compresso" \
    "Gruppi: muto del gruppo = solo le sue tracce (2)" \
    "Sessione vuota: nessuna traccia all'avvio" \
    "Sessione vuota: si puo' eliminare anche l'ultima traccia" \
    "Sessione vuota: si salva " \
    "Selezione tracce: Cmd+clic ne aggiunge" \
    "Selezione tracce: Cmd+clic su una selezionata la toglie" \
    "Selezione tracce: Maiusc+clic seleziona l'intervallo" \
    "Selezione tracce: cambiando traccia principale resta quella sola" \
    "Gruppo con tracce selezionate: tutte dentro, accanto tra loro, gruppo aperto" \
    "Gruppo con tracce selezionate: un solo passo di undo le riporta com'erano" \
    "Gruppi: sessione salvata " \
    "Gruppi: il file della sessione contiene i gruppi" \
    "Gruppi: sciogliere il gruppo lascia le tracce" \
    "Gruppi: undo dello scioglimento"
starts_in_order full stepEditing \
    "lama: divide solo il clip scelto" \
    "ripple delete: chiude il vuoto sulla traccia" \
    "taglia in: inizio dei clip alla testina" \
    "taglia out: fine dei clip alla testina" \
    "riordino delle tracce" \
    "duplica traccia" \
    "undo della duplicazione" \
    "marker: inseriti in ordine di posizione" \
    "marker: navigazione precedente/successivo" \
    "marker: rinomina" \
    "marker: eliminazione" \
    "marker: undo dell'eliminazione"
starts_in_order full stepEnvelope \
    "inviluppo: rampa lineare in dB fra i punti, costante fuori" \
    "inviluppo: lo stesso risultato calcolando a blocchi" \
    "inviluppo: il primo punto crea gli estremi a 0 dB" \
    "inviluppo: il punto a -20 dB abbassa il suono di 20 dB (" \
    "inviluppo: il punto si sposta" \
    "inviluppo: un solo undo annulla la creazione" \
    "inviluppo: tolto l'unico punto spostato torna piatto e sparisce"
starts_in_order full stepHitpoints \
    "hitpoint: tre attacchi trovati nel punto giusto (3)" \
    "hitpoint: il silenzio non ha attacchi" \
    "slice: quattro pezzi che sommano il clip, fade ai bordi esterni" \
    "slice: un solo undo ricompone il clip"
starts_in_order full stepTimeEdit \
    "inserisci silenzio: eseguito" \
    "inserisci silenzio: il clip a cavallo si divide, il resto scivola in avanti" \
    "inserisci silenzio: vale su tutte le tracce" \
    "inserisci silenzio: marker, cue e automazione si spostano" \
    "inserisci silenzio: un solo undo ripristina tutto" \
    "rimuovi tempo: eseguito" \
    "rimuovi tempo: il tratto sparisce e il resto torna indietro" \
    "rimuovi tempo: marker, cue e automazione si spostano" \
    "tempo: valori non validi rifiutati"
starts_in_order full stepLogicalEditor \
    "logica: durata minore di 0,4 s trova il clip corto" \
    "logica: il nome contiene (senza distinguere maiuscole)" \
    "logica: due condizioni insieme" \
    "logica: per traccia, e senza condizioni tutti i clip" \
    "logica: aggiunge il guadagno ai clip trovati" \
    "logica: un solo undo" \
    "logica: elimina i clip trovati" \
    "logica: una traccia bloccata non si tocca"
starts_in_order full stepRename \
    "rinomina: schema con personaggio, cue e numero" \
    "rinomina: trova e sostituisci prima dello schema" \
    "rinomina: il clip prende il nome, il file no" \
    "rinomina: un solo undo" \
    "rinomina: lo stesso nome non cambia nulla"
starts_in_order full stepReference \
    "riferimento: nel mix normale suona solo la traccia normale (" \
    "riferimento: il flag si annulla con l'undo"
starts_in_order full stepViews \
    "visibilita': la configurazione ripristina quali tracce si vedono" \
    "vista: preset e configurazioni salvati e ricaricati con la sessione "
starts_in_order full stepRangeTools \
    "Range: dividi crea tre pezzi su ognuna delle tracce del range" \
    "Range: elimina lascia il vuoto (due pezzi, buco di 2 s)" \
    "Range: rimuovi chiude il vuoto (la traccia diventa di 8 s)" \
    "Range: tieni solo il range (solo sulla traccia scelta)" \
    "Range: le tracce bloccate non si toccano" \
    "Mute: il clic silenzia il clip" \
    "Mute: un secondo clic lo riattiva" \
    "Gomma: elimina il clip" \
    "Gomma: si annulla" \
    "Ripple: Elimina chiude il vuoto" \
    "Normale: Elimina lascia il vuoto" \
    "Shuffle: i clip non restano sovrapposti, quelli a destra scivolano" \
    "Comp: nell'intervallo suona il take scelto, fuori resta l'altro (2/1/1)" \
    "Comp: il mixer legge la sessione" \
    "Comp: si annulla in un passo"
starts_in_order full stepLock \
    "Lock: la traccia si blocca" \
    "Lock: il clip della traccia bloccata non si sposta, l'altro si'" \
    "Lock: nessun clip si sposta su una traccia bloccata" \
    "Lock: la lama salta la traccia bloccata" \
    "Lock: guadagno e normalizzazione non agiscono sulla traccia bloccata" \
    "Lock: Elimina non cancella i clip di una traccia bloccata" \
    "Lock: Duplica non copia i clip di una traccia bloccata" \
    "Lock: Ripple delete salta la traccia bloccata" \
    "Lock: l'undo non sblocca ne' blocca le tracce" \
    "Lock: sbloccata, il clip si sposta di nuovo" \
    "Visibilita': traccia nascosta" \
    "Visibilita': nascondi le tracce vuote (restano solo quelle con clip)" \
    "Visibilita': mostra tutte" \
    "mute/solo globali: ci sono tracce in mute e in solo" \
    "mute/solo globali: tolti tutti i mute, i solo restano" \
    "mute/solo globali: tolti tutti i solo" \
    "Corsie (Lanes) salvate nella sessione" \
    "Lock e visibilita' salvati nella sessione"
zoomed="$(grep -o -E '^\[ok\]   zoom: la testina resta al centro della vista \(([0-9.]+ ){6}px, centro 562\.0\)$' "$work/full.out")"
[ -n "$zoomed" ] || fail "full: the zoom line does not carry six positions around 562"

starts_in_order full stepMtc \
    "MTC: 8 quarter-frame danno 01:02:03:04 + 2 fotogrammi = 01:02:03:06" \
    "MTC: fra un messaggio e l'altro il timecode avanza con l'orologio" \
    "MTC: senza quarter-frame per 150 ms il timecode e' fermo" \
    "MTC: 17:59:58:28 a 30 fps (+2 fotogrammi) = 17:59:59:00" \
    "MTC: dopo un buco ricomincia dal quarter-frame 0 (00:00:10:02)" \
    "MTC: messaggio full-frame a 29,97 drop letto (01:10:00;02)" \
    "MTC: al via si posiziona e parte (483840)" \
    "MTC: dentro la tolleranza non fa nulla" \
    "MTC: la deriva oltre 2 fotogrammi riposiziona solo al secondo controllo di fila" \
    "MTC: lo spostamento si somma alla posizione" \
    "MTC: se il timecode si ferma, il trasporto che era partito da MTC si ferma" \
    "MTC: un trasporto avviato a mano non viene fermato dall'assenza di MTC" \
    "scorciatoie: tasto predefinito presente" \
    "scorciatoie: le modifiche (tasto tolto e tasto nuovo) tornano identiche dopo il salvataggio" \
    "scorciatoie: ripristino delle predefinite"
starts_in_order full stepSurface \
    "Controller: pitch bend sul canale 3 = fader 3 a fondo corsa" \
    "Controller: il fader master (canale 9) non e' mappato" \
    "Controller: manopole, scatti a destra e a sinistra" \
    "Controller: tasti mute, solo, play" \
    "Controller: il rilascio del tasto non fa nulla" \
    "Controller: curva dei fader da -80 a +12 dB" \
    "Controller: fader 2 e manopola 2 agiscono sulla traccia 2" \
    "Controller: mute, solo, rec, play, select" \
    "Controller: il secondo tocco su mute lo toglie" \
    "Controller: il banco successivo comanda le tracce 9-16" \
    "Controller: il banco non va oltre l'ultima traccia"
starts_in_order full stepSecondCard \
    "seconda scheda: deriva di 100 ppm per 3 minuti senza interruzioni (" \
    "seconda scheda: deriva di -300 ppm per 3 minuti senza interruzioni (riempimento " \
    "seconda scheda: da 48 a 44,1 kHz senza interruzioni (" \
    "seconda scheda: da 44,1 a 48 kHz senza interruzioni (" \
    "seconda scheda: a frequenza uguale il segnale passa senza alterazioni" \
    "seconda scheda: il mix arriva alle cuffie (" \
    "seconda scheda: il talkback dal microfono del direttore arriva alle cuffie (" \
    "seconda scheda: senza talkback il microfono non si sente"
starts_in_order full stepResources \
    "risorse: la prima lettura serve solo da riferimento, la seconda e' valida" \
    "risorse: CPU fra 0 e 100% (" \
    "risorse: memoria usata " \
    "risorse: velocita' del disco "
starts_in_order full stepPlayback \
    "riproduzione: senza video ne' cue si ferma poco dopo l'ultimo clip (" \
    "riproduzione: con un video di 100 s la testina continua ad avanzare oltre l'ultimo clip (" \
    "riproduzione: si puo' partire da un punto lontano dall'audio, dentro il video ("
[ -z "$(ls -A "$work/full/tmp" | grep -F selftest_resmon.bin)" ] || fail "full: selftest_resmon.bin left in the temporary folder"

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
grep -qxF '[FAIL] editing: asset di prova mancante' "$work/none.out" || fail "none: the editing step's line for the missing asset"
# No video: one line ends the chain at once, with the count so far.
[ "$(tail -n 2 "$work/none.out" | head -n 1)" = '     (nessun video passato: salto i test video)' ] \
    || fail "none: the video step's line is not the one before the last"
grep -q -E '^\[(ok\]   |FAIL\] )(video caricato|miniature|ricarica sessione con video)' "$work/none.out" && fail "none: video lines without a video"
grep -q -E '^     video: ' "$work/none.out" && fail "none: the play probe printed without ADR_TEST_VIDEO_PLAY"
grep -q -F '[ok]   lama: divide solo il clip scelto' "$work/none.out" && fail "none: the editing step ran without its asset"

run missing "$work/non esiste.wav"
check_form missing
[ "$code" -eq 1 ] || fail "missing: exit $code"
grep -qxF -- "[FAIL] import senza errori Formato non supportato o file vuoto: non esiste.wav" "$work/missing.out" \
    || fail "missing: the import line"

# The pictures asked for through the environment: a strip twice the mixer's width and
# the asked height (200 at least) at scale 2, and the theme editor; no result line more.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d x %d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
results() { grep -c -E '^(\[ok\]   |\[FAIL\] )' "$work/$1.out"; }
ADR_SNAPSHOT_SENDS="$work/sends300.png" ADR_SNAPSHOT_SENDS_H=300 ADR_SNAPSHOT_THEMEEDIT="$work/theme.png" \
    ADR_SNAPSHOT_STEMS="$work/stems.png" run pictures
[ -f "$work/sends300.png" ] && [ "$(png_size "$work/sends300.png")" = "216 x 600" ] \
    || fail "pictures: the strip picture is not 216 x 600: $(png_size "$work/sends300.png" 2>/dev/null)"
[ -s "$work/theme.png" ] && [ "$(png_size "$work/theme.png")" = "440 x 640" ] || fail "pictures: no theme editor picture"
[ -s "$work/stems.png" ] && [ "$(head -c 8 "$work/stems.png" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] \
    || fail "pictures: no picture of the separation options"
ADR_SNAPSHOT_SENDS="$work/sends100.png" ADR_SNAPSHOT_SENDS_H=100 run low
[ "$(png_size "$work/sends100.png" 2>/dev/null)" = "216 x 400" ] || fail "low: the strip picture is not held at 200 px high"
for name in pictures low; do
    [ "$(results "$name")" = "$(results none)" ] || fail "$name: $(results "$name") result lines, none: $(results none)"
done

# Two cue files of the user's own: one information line each, nothing else changes.
printf 'N,TC IN,TC OUT,Personaggio,Dialogo\n1,00:01:15:13,00:01:17:20,Zarek,"Ciao, mondo"\n2,00:01:20:00,00:01:22:05,Mirel,Ok\n' \
    >"$work/elenco uno.csv"
printf '1\n00:00:01,000 --> 00:00:03,500\nALFA: Ciao a tutti\n\n2\n00:00:05,250 --> 00:00:06,000\nBETA: Arrivo\n\n3\n00:00:07,000 --> 00:00:08,000\nALFA: Bene\n' \
    >"$work/sottotitoli.srt"
ADR_TEST_FILES="$work/elenco uno.csv|$work/sottotitoli.srt" run cuefiles
check_form cuefiles
[ "$code" -eq 1 ] || fail "cuefiles: exit $code"
[ "$(grep -c -E '^     (elenco uno\.csv|sottotitoli\.srt): ' "$work/cuefiles.out")" -eq 2 ] || fail "cuefiles: not two cue-file lines"
in_order cuefiles \
    '     elenco uno\.csv: Tabella \(CSV / testo\), 2 cue, 2 personaggi \(primo: 1 / Zarek / 00:01:15:13-00:01:17:20 / Ciao, mondo\)' \
    '     sottotitoli\.srt: Sottotitoli \(SRT / WebVTT\), 3 cue, 2 personaggi \(primo: .*\)' \
    "${ok}file non riconosciuto: nessun cue"
[ "$(grep -c '^\[FAIL\] ' "$work/cuefiles.out")" = "$(grep -c '^\[FAIL\] ' "$work/none.out")" ] \
    || fail "cuefiles: the cue files changed the failure count"
[ "$(results cuefiles)" = "$(results none)" ] || fail "cuefiles: $(results cuefiles) result lines, none: $(results none)"
left_nothing cuefiles
if [ "$status" -ne 0 ]; then echo "--- cuefiles: standard output"; cat "$work/cuefiles.out"; fi

# A take folder of the user's own and its cue list: information lines only.
mkdir -p "$work/prese/Audio"
for name in Cue001_Alfa_Take1 Cue001_Alfa_Take2_BEST Cue002_Mirel_Take1; do
    ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=1" -ar 48000 -c:a pcm_s16le "$work/prese/Audio/$name.wav" \
        || fail "takes: ffmpeg could not write $name"
done
printf 'N,TC IN,TC OUT,Personaggio,Dialogo\n1,00:00:01:00,00:00:02:00,Alfa,Ciao\n2,00:00:05:00,00:00:06:00,Mirel,Ok\n' >"$work/prese.csv"
ADR_TEST_TAKES="$work/prese|$work/prese.csv" run takes
check_form takes
[ "$code" -eq 1 ] || fail "takes: exit $code"
in_order takes \
    "${ok}take: reimportando la stessa cartella non si duplica nulla" \
    '     cartella reale: 2 cue, 3 file take, 0 copie ignorate, 3 da importare su 2 cue' \
    '       Cue001_Alfa_Take1\.wav cue [0-9]+ take 1 pos 1(\.0+)? s' \
    '       Cue001_Alfa_Take2_BEST\.wav cue [0-9]+ take 2 BEST pos 1(\.0+)? s' \
    '       Cue002_Mirel_Take1\.wav cue [0-9]+ take 1 pos 5(\.0+)? s' \
    '     importate 3 take, errori: '
[ "$(grep -c '^\[FAIL\] ' "$work/takes.out")" = "$(grep -c '^\[FAIL\] ' "$work/none.out")" ] \
    || fail "takes: the take folder changed the failure count"
[ "$(results takes)" = "$(results none)" ] || fail "takes: $(results takes) result lines, none: $(results none)"
left_nothing takes
if [ "$status" -ne 0 ]; then echo "--- takes: standard output"; cat "$work/takes.out"; fi

# The load probe: silent without ADR_TEST_SESSION; on the run's own saved session two
# information lines and no failure more; on a missing file its error, and the run goes on.
# The recording step's pictures come with it: a 700 x 560 and a 1400 x 500 timeline.
grep -q -E '^     (apertura sessione|sessione): ' "$work/none.out" && fail "none: the load probe printed without ADR_TEST_SESSION"
fails() { grep -c '^\[FAIL\] ' "$work/$1.out"; }
# The probe reads the session the run itself saved before its chain (the run removes it
# at its end), so it runs on the full run's inputs and compares with that run.
mkdir -p "$work/probe/home/.vst3"
cp -r "$plugin" "$work/probe/home/.vst3/"
ADR_TEST_SESSION="$work/probe/tmp/selftest.qly" ADR_SNAPSHOT_ICON="$work/icons.png" ADR_SNAPSHOT_REC="$work/rec.png" \
    ADR_SNAPSHOT_CARD2="$work/card2.png" ADR_TEST_VIDEO_PLAY="$fixtures/film.mp4" run probe "$fixtures/voce.wav" "$fixtures/musica.wav" "$fixtures/effetti.wav" \
    "$work/probe/home/.vst3/$(basename "$plugin")" "$fixtures/film.mp4"
check_form probe
[ "$(grep -c -E '^     (apertura sessione|sessione): ' "$work/probe.out")" = 2 ] || fail "probe: not two probe lines"
grep -q -E '^     apertura sessione: [0-9]+\.[0-9] s$' "$work/probe.out" || fail "probe: the time line"
grep -q -E '^     sessione: 4 tracce, 6 clip, 0 cue, video no, errori: \[\]$' "$work/probe.out" || fail "probe: the session line"
[ "$(fails probe)" = "$(fails full)" ] || fail "probe: $(fails probe) failures, full: $(fails full)"
[ "$(results probe)" = "$(results full)" ] || fail "probe: $(results probe) result lines, full: $(results full)"
[ "$(png_size "$work/icons.png" 2>/dev/null)" = "700 x 560" ] || fail "probe: no 700 x 560 icon picture"
[ "$(png_size "$work/rec.png" 2>/dev/null)" = "1400 x 500" ] || fail "probe: no 1400 x 500 recording picture"
[ "$(png_size "$work/card2.png" 2>/dev/null)" = "740 x 520" ] || fail "probe: no 740 x 520 second-card picture"
# The video play probe on the generated video: exactly two information lines, frames shown,
# no result line more (compared with the full run above).
[ "$(grep -c -E '^     video: ' "$work/probe.out")" -eq 2 ] || fail "probe: not two play probe lines"
grep -q -x -E '     video: riposizionamenti in 6 s di riproduzione: [0-9]+ \(posizione del video a campione: ([0-9]+\.[0-9]->[0-9]+\.[0-9]{2} )+\)' \
    "$work/probe.out" || fail "probe: the repositioning line"
shown="$(grep -o -E '^     video: fotogrammi mostrati in 6 s: [0-9]+$' "$work/probe.out" | grep -o -E '[0-9]+$')"
[ -n "$shown" ] && [ "$shown" -gt 0 ] || fail "probe: the play probe showed no frame ('$shown')"
ADR_TEST_SESSION="$work/non esiste.qly" ADR_TEST_VIDEO_PLAY="$work/non esiste.mp4" run probemissing
check_form probemissing
grep -q -E '^     sessione: .*errori: \[.+\]$' "$work/probemissing.out" || fail "probemissing: no load error in the probe line"
grep -q -x -E '     video: non leggibile .+' "$work/probemissing.out" || fail "probemissing: no play probe line for the missing video"
[ "$(grep -c -E '^     video: ' "$work/probemissing.out")" -eq 1 ] || fail "probemissing: more than one play probe line"
grep -q -F '[ok]   preroll libero: start' "$work/probemissing.out" || fail "probemissing: the run did not go on"

if [ "$status" -ne 0 ]; then
    for name in full nocuts none missing pictures low probe probemissing; do
        echo "--- $name: standard output"; cat "$work/$name.out"
        echo "--- $name: standard error (X messages left out)"; grep -v -E 'BadAtom|X_ChangeProperty|X_GetProperty|^ *(Major|Minor|Resource|Serial|Current)' "$work/$name.err" | head -20
    done
fi
exit $status
