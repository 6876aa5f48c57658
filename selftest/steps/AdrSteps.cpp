// The ZEV side: countdown beep positions, the cue-list readers and take file names, cues
// and takes edited in a session, the Pro Tools marker export read back, takes written as
// Broadcast-WAV files, the cue the picture shows and what is heard while a cue records.

#include "selftest/SelfTest.h"

#include "adr/AdrExports.h"
#include "adr/CueImport.h"
#include "adr/TakeImport.h"
#include "dsp/Timecode.h"
#include "engine/BeepPositions.h"
#include "selftest/steps/StepTools.h"
#include "ui/main/CueOverlayValues.h"

#include <cmath>
#include <set>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
// Gives a pointer into r.rows, so it holds only while r lives and its rows stay unchanged. An
// index past the end gives nullptr, which lets a check fetch row 2 before it has tested how many
// rows there are.
const adr::ImportRow* rowAt (const adr::ImportResult& r, size_t i)
{
    return i < r.rows.size() ? &r.rows[i] : nullptr;
}

// Parses one file name and compares the parts found. The parse comes first in the chain, so the
// fields of f are compared only when it succeeded. An empty character leaves the name out of the
// comparison.
bool takeName (const juce::String& name, int cue, const juce::String& character, int take, bool best)
{
    takes::FoundFile f;
    return takes::parseFileName (name, f) && f.cueNumber == cue && (character.isEmpty() || f.character == character) && f.take == take
           && f.best == best;
}

// For names that have to be refused: the verdict of the parser is the answer, and whatever it put
// into f is dropped.
bool isTake (const juce::String& name)
{
    takes::FoundFile f;
    return takes::parseFileName (name, f);
}

/** The Pro Tools "Session Info" marker list: tab-separated columns, CR LF line ends. */
const char* const proToolsList = "SESSION NAME:\tFilm ZEV\r\n"
                                 "SAMPLE RATE:\t48000.000000\r\n"
                                 "BIT DEPTH:\t24-bit\r\n"
                                 "SESSION START TIMECODE:\t01:00:00:00\r\n"
                                 "TIMECODE FORMAT:\t25 Frame\r\n"
                                 "# OF AUDIO TRACKS:\t4\r\n"
                                 "\r\n"
                                 "M A R K E R S  L I S T I N G\r\n"
                                 "#   \tLOCATION     \tTIME REFERENCE    \tUNITS    \tNAME                             \tCOMMENTS\r\n"
                                 "1  \t01:00:12:05  \t586800           \tSamples  \tZEV 1 - ALFA                     \t"
                                 "CHARACTER: Alfa | SCENE: 12 | OUT: 01:00:15:00 | DIALOGUE: Non ci credo\r\n"
                                 "2  \t01:01:30:10  \t4368000          \tSamples  \tGIULIA SC14                      \tNon e' possibile\r\n"
                                 "3  \t01:02:00:00  \t5760000          \tSamples  \tZEV 3                            \t\r\n";

// An EDL with two events and one locator. An event carries two pairs of timecodes, and the import
// step expects the second pair: 01:00:12:05 for the first cue, not 01:00:00:00. The LOC line has a
// single time and must become a third row of its own.
const char* const spottingEdl = "TITLE: ZEV SPOTTING\n"
                                "FCM: NON-DROP FRAME\n"
                                "\n"
                                "001  AX       V     C        01:00:00:00 01:00:03:10 01:00:12:05 01:00:15:15\n"
                                "* FROM CLIP NAME: ALFA SC12\n"
                                "* COMMENT: CHARACTER: Alfa | DIALOGUE: Non ci credo\n"
                                "002  AX       V     C        01:00:00:00 01:00:02:00 01:01:30:10 01:01:32:10\n"
                                "* FROM CLIP NAME: GIULIA SC14\n"
                                "* LOC: 01:03:00:00 RED  LUCA - tosse\n";

// The settings are taken as a copy, changed and handed back whole, so the others keep their
// values. The format is an index into timecodeFormats and start is in seconds: 2 and 3600.0 make a
// 25 fps session that begins at 01:00:00:00.
void setTimecode (Project& p, int format, double start)
{
    auto settings = p.settings();
    settings.tcFormat = format;
    settings.tcStart = start;
    p.setSettings (settings);
}

// Turns rows into cues with the project's timecode format and start. The warnings are emptied
// first, so their number afterwards belongs to this conversion alone. A row without a usable end
// gets the default of 4.0 seconds, 192000 samples at 48 kHz.
std::vector<AdrCue> cuesOf (const adr::ImportResult& r, const Project& p, juce::StringArray& warnings)
{
    warnings.clear();
    return adr::toCues (r, p, rate, 4.0, warnings);
}

/** The peak of the left channel over block samples 2000 to 2999 of a 4096-sample render
    from 10000, with the takes of cues silenced or not. */
float recordingPeak (const Session& session, bool takesMuted)
{
    // The render works on a clone, so setting the sample rate here leaves the project's session as
    // it was.
    Session copy;
    session.cloneForRender (copy);
    copy.sampleRate = rate;
    juce::String error;
    const auto graph = RenderGraph::offline (copy, rate, error);
    juce::AudioBuffer<float> out (2, 4096);
    out.clear();
    // A graph that could not be built reads as silence, and the caller's check then fails because
    // it asks for peaks above zero.
    if (graph == nullptr)
        return 0.0f;

    // The state is prepared for the number of tracks, and told whether takes are muted, before the
    // first piece. The loop then asks for at most maxPiece samples at a time, and the last piece
    // is cut to what is left of the 4096.
    auto state = std::make_unique<RenderState>();
    state->prepareTracks (copy.tracks.size());
    state->takesMuted = takesMuted;
    for (int done = 0; done < out.getNumSamples(); done += RenderState::maxPiece)
        state->render (*graph, 10000 + done, out, done, juce::jmin (RenderState::maxPiece, out.getNumSamples() - done));
    // These are samples 12000 to 12999 of the timeline, well inside the clips of the playback
    // step, which run from 0 to 48000.
    return out.getMagnitude (0, 2000, 1000);
}
} // namespace

//==============================================================================
void SelfTest::stepAdrBeeps()
{
    // At 48 kHz the cue lies at 10 s and the pre-roll starts at 7 s. The beeps are one second
    // apart, at 336000, 384000 and 432000, so the last one sounds a full second before the cue.
    const auto normal = beepPositions (480000, 336000, 3, rate);
    expect (normal.size() == 3 && normal[0] == 336000 && normal[2] == 432000,
            "ZEV: tre bip a un secondo l'uno dall'altro con il pre-roll normale");

    // The cue is at 1.9 s, too early for three beeps a second apart with a second left after the
    // last. The spacing has to shrink while the count stays at three, with the first beep no
    // earlier than 0.
    const auto close = beepPositions (91200, 0, 3, rate);
    // The size is tested first, so front and back are not called on an empty list.
    bool ascending = close.size() == 3 && close.front() >= 0 && close.back() < 91200;
    for (size_t i = 1; i < close.size(); ++i)
        ascending = ascending && close[i] > close[i - 1];
    expect (ascending, "ZEV: un cue vicino all'inizio mantiene tutti e tre i bip (stretti)");

    // Whatever the list, the call must come back; beeps it does give lie before the cue.
    const auto veryClose = beepPositions (9600, 0, 3, rate);
    // With the cue at 9600, only 0.2 s in, the number of beeps is left open. An empty list passes,
    // and any beep that is given must lie from 0 to 9599.
    bool beforeCue = true;
    for (auto b : veryClose)
        beforeCue = beforeCue && b >= 0 && b < 9600;
    expect (beforeCue, "ZEV: cue quasi all'inizio non va in errore");

    expect (beepPositions (480000, 336000, 0, rate).empty(), "ZEV: zero bip = nessun bip");
}

//==============================================================================
void SelfTest::stepAdrImport()
{
    // Readers of the cue lists of other programs.
    {
        // The clip name holds both number and character: "Cue 7 - Sorel" must split into "7" and
        // "Sorel". The number is expected without the zeros of the event column, where the same
        // event reads 007.
        const auto r = adr::parseCueList ("TITLE: Anello 4\n"
                                          "FCM: NON-DROP FRAME\n"
                                          "\n"
                                          "001  AX       A2/V  C        00:00:01:22 00:00:05:06 00:00:01:22 00:00:05:06\n"
                                          "* FROM CLIP NAME: Cue 1 - Dott.zarin\n"
                                          "* COMMENT: Buongiorno a tutti.\n"
                                          "007  AX       A2/V  C        00:00:26:08 00:00:27:03 00:00:26:08 00:00:27:03\n"
                                          "* FROM CLIP NAME: Cue 7 - Sorel\n"
                                          "* COMMENT: Scusate.\n"
                                          "018  AX       A2/V  C        00:01:22:24 00:01:30:01 00:01:22:24 00:01:30:01\n"
                                          "* FROM CLIP NAME: Cue 18 - Wanda\n"
                                          "* COMMENT: Andiamo via.\n");
        expect (r.rows.size() == 3 && r.rows[0].character == "Dott.zarin" && r.rows[1].character == "Sorel" && r.rows[2].character == "Wanda"
                    && r.rows[1].number == "7" && r.rows[1].dialogue == "Scusate." && r.rows[2].tcOut == "00:01:30:01",
                "EDL di Nuendo: personaggio e numero dal nome del clip (Cue N - Personaggio), battuta dal commento");
    }
    {
        // The first description has a comma inside its quotes, so a reader that split the line at
        // every comma would cut the dialogue after "buongiorno".
        const auto r = adr::parseCueList ("Timecode In,Timecode Out,Name,Description,Audio File,Type\n"
                                          "\"00:00:01:22\",\"00:00:05:06\",\"Cue 1 - Dott.zarin\",\"buongiorno, a tutti\",\"/x/Cue001.wav\",\"Marker\"\n"
                                          "\"00:00:26:08\",\"00:00:27:03\",\"Cue 7 - Sorel\",\"Scusate.\",\"\",\"Marker\"\n");
        expect (r.rows.size() == 2 && r.rows[0].character == "Dott.zarin" && r.rows[1].character == "Sorel"
                    && r.rows[0].dialogue == "buongiorno, a tutti" && r.rows[1].number == "7",
                "marker CSV di Nuendo: un personaggio (non 'Cue N - ...') e la battuta dalla Description");
    }
    {
        const auto r = adr::parseCueList ("Cue,TC Start,TC End,Character,Dialogue\n"
                                          "1,00:00:01:22,00:00:05:06,\"Dott.zarin\",\"Ciao\"\n"
                                          "2,00:00:06:17,00:00:08:21,\"Sorel\",\"Ok\"\n");
        // The size stands first in the chain, here and in the checks like it, so a reader that
        // returns too few rows gives a failed check and not an access past the end.
        expect (r.rows.size() == 2 && r.rows[1].character == "Sorel" && r.rows[1].tcOut == "00:00:08:21" && r.rows[1].number == "2",
                "marker CSV di Fairlight: colonne TC Start / TC End / Character");
    }
    {
        // The headings differ again: Actor has to be taken as the character and Text as the
        // dialogue, while the columns about takes and status must not disturb the row.
        const auto r = adr::parseCueList ("Cue#,In TC,Out TC,Actor,Text,Selected Take,Take Rating,Take Notes,Status\n"
                                          "1,\"00:00:01:28\",\"00:00:05:08\",\"Dott.zarin\",\"Testo\",1,0,\"\",\"\"\n");
        expect (r.rows.size() == 1 && r.rows[0].character == "Dott.zarin" && r.rows[0].dialogue == "Testo" && r.rows[0].number == "1",
                "report ZEV (Cue#, In TC, Actor, Text)");
    }
    {
        const auto r = adr::parseCueList ("1\n"
                                          "00:00:01,000 --> 00:00:03,500\n"
                                          "ALFA: Ciao a tutti\n"
                                          "\n"
                                          "2\n"
                                          "00:00:05,250 --> 00:00:06,000\n"
                                          "<i>Senza nome</i>\n"
                                          "su due righe\n");
        auto p = makeStepProject();
        juce::StringArray warnings;
        const auto cues = cuesOf (r, *p, warnings);
        // Times are seconds with milliseconds and need no frame rate: 3.5 s times 48000 is 168000,
        // and 5.25 s is 252000. The project is left at the start it was made with, and the cues
        // land at exactly these samples.
        expect (r.rows.size() == 2 && r.rows[0].character == "ALFA" && r.rows[0].dialogue == "Ciao a tutti"
                    && r.rows[1].dialogue == "Senza nome su due righe" && cues.size() == 2 && cues[0].in == 48000 && cues[0].out == 168000
                    && cues[1].in == 252000 && cues[1].out == 288000,
                "sottotitoli SRT: tempi in secondi, personaggio da 'NOME:', tag rimossi, righe unite");
    }

    // Take file names.
    expect (takeName ("Cue021_Sorel_Take1_BEST", 21, "Sorel", 1, true), "take: Cue021_Sorel_Take1_BEST");
    // An underscore may be part of the character, so "Dott_zarin" comes back as "Dott zarin" and
    // the name ends only where the take begins.
    expect (takeName ("Cue006_Dott_zarin_Take2_BEST", 6, "Dott zarin", 2, true), "take: personaggio con underscore e Take2");
    // The scene part "sc3" must not end up in the character, and a name without the BEST mark has
    // to give best as false.
    expect (takeName ("12_Alfa_sc3_T2", 12, "Alfa", 2, false), "take: nome dell'esportazione dell'app (numero_personaggio_scena_Tn)");
    {
        takes::FoundFile f;
        expect (takes::parseFileName ("Cue 7 - Stud 1 take 3", f) && f.cueNumber == 7 && f.take == 3, "take: nome con spazi");
    }
    // The second name does contain a number, the 4 in the middle, and still has to be refused: a
    // digit somewhere in the name is not enough.
    expect (! isTake ("RoomTone") && ! isTake ("Prova Anello 4_Mix"), "take: un file senza numero di cue non e' una take");

    // Cue lists of the user's own, named in the environment: information only.
    const auto extra = juce::SystemStats::getEnvironmentVariable ("ADR_TEST_FILES", {});
    if (extra.isNotEmpty())
    {
        for (auto& path : juce::StringArray::fromTokens (extra, "|", {}))
        {
            if (path.trim().isEmpty())
                continue;
            // juce::File wants an absolute path, so a relative one is resolved against the working
            // directory first.
            const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path)
                                                                    : juce::File::getCurrentWorkingDirectory().getChildFile (path));
            adr::ImportResult r;
            const auto error = adr::readCueListFile (file, r);
            if (error.isNotEmpty())
            {
                info (file.getFileName() + ": " + error);
                continue;
            }
            // A set counts a character once however many cues it has.
            std::set<juce::String> characters;
            for (auto& row : r.rows)
                characters.insert (row.character);
            auto line = file.getFileName() + ": " + r.format + ", " + juce::String ((int) r.rows.size()) + " cue, "
                        + juce::String ((int) characters.size()) + " personaggi";
            if (! r.rows.empty())
            {
                const auto& first = r.rows.front();
                line << " (primo: " << first.number << " / " << first.character << " / " << first.tcIn << "-" << first.tcOut << " / "
                     << first.dialogue.substring (0, 30) << ")";
            }
            info (line);
        }
    }

    // The first text is a well-formed table but has no column of times, and the second is empty.
    // Both must give no rows.
    expect (adr::parseCueList ("Nome,Altro\nuno,due\n").rows.empty() && adr::parseCueList ({}).rows.empty(),
            "file non riconosciuto: nessun cue");

    // The Pro Tools marker list, and where its cues land on the timeline.
    const auto pt = adr::parseCueList (proToolsList);
    // The header lines supply more than the rows: the start timecode, format index 2 from "25
    // Frame", and the sample rate as the time base of the positions.
    expect (pt.format.contains ("Pro Tools") && pt.rows.size() == 3 && pt.startTimecode == "01:00:00:00" && pt.declaredFormat == 2
                && within (pt.timeBase, 48000.0, 1.0),
            "ZEV: riconosciuto l'elenco marker di Pro Tools (" + juce::String ((int) pt.rows.size()) + " cue, inizio " + pt.startTimecode + ")");
    if (pt.rows.size() == 3)
    {
        const auto& a = pt.rows[0];
        const auto& b = pt.rows[1];
        // Where the comment names a CHARACTER it wins over the marker's name, so the result is
        // "Alfa" and not "ZEV 1 - ALFA". The second marker has no such keys, so its whole comment
        // becomes the dialogue and its name the character.
        expect (a.character == "Alfa" && a.scene == "12" && a.tcOut == "01:00:15:00" && a.dialogue == "Non ci credo",
                "ZEV: i commenti con CHARACTER/SCENE/OUT/DIALOGUE vengono letti");
        expect (b.dialogue == "Non e' possibile" && b.character == "GIULIA SC14", "ZEV: commento libero = dialogo, nome = personaggio");
    }

    auto ptProject = makeStepProject();
    auto& p = *ptProject;
    juce::StringArray warnings;
    setTimecode (p, 2, 3600.0);
    // The position comes from the LOCATION column: 01:00:12:05 less one hour is 12 s and 5 of 25
    // frames, 12.2 s or 585600 samples. The TIME REFERENCE column says 586800 and is not what is
    // expected. The second marker has no OUT and so gets 192000 samples.
    const auto ptCues = cuesOf (pt, p, warnings);
    expect (ptCues.size() == 3 && ptCues[0].in == 585600 && ptCues[0].out == 720000 && ptCues[1].out - ptCues[1].in == 192000,
            "ZEV: posizioni = timecode assoluto meno inizio sessione, durata predefinita 4 s");
    // The session now starts at 01:00:13:00, after the first marker at 01:00:12:05. That one is
    // dropped with a single warning, and the two later ones remain.
    setTimecode (p, 2, 3613.0);
    const auto late = cuesOf (pt, p, warnings);
    expect (late.size() == 2 && warnings.size() == 1, "ZEV: i cue prima dell'inizio sessione vengono scartati con un avviso");
    // The start goes back to one hour because the same project is used further down for takes, the
    // marker export and the time reference of the files.
    setTimecode (p, 2, 3600.0);

    // The frame rate a table's frames call for.
    {
        const auto r = adr::parseCueList ("N,TC IN,TC OUT,Personaggio,Dialogo\n"
                                          "1,00:01:15:13,00:01:17:29,Zarek,\"Ciao, mondo\"\n"
                                          "2,00:01:20:00,00:01:22:05,Zarek,Ok\n");
        // Frame 29 occurs in the table, so format 0 cannot be right and another one is proposed.
        const auto proposed = r.suggestedFormat (0);
        // The label is looked up only for an index inside the table of formats. The message is put
        // together before the check is judged, so a wrong index must not be used here; its number
        // is shown instead.
        const auto label = juce::isPositiveAndBelow (proposed, (int) timecodeFormats.size()) ? juce::String (timecodeFormats[(size_t) proposed].label)
                                                                                             : juce::String (proposed);
        expect (r.rows.size() == 2 && r.maxFrame == 29 && proposed == 5,
                "ZEV CSV: rilevati fotogrammi fino a " + juce::String (r.maxFrame) + ", formato proposto " + label);
        // A format that already has room for the highest frame is kept: 5 stays 5 with frame 29,
        // and 0 stays 0 when no frame is above 5.
        expect (r.suggestedFormat (5) == 5 && adr::parseCueList ("N,TC IN\n1,00:00:01:05\n").suggestedFormat (0) == 0,
                "ZEV CSV: formato attuale mantenuto se i fotogrammi ci stanno");

        // Under format 0 the end 00:01:17:29 is not a valid time. The cue is kept with the default
        // length of 192000 samples, and one warning is expected; the second row ends on frame 05
        // and gives none.
        auto q = makeStepProject();
        setTimecode (*q, 0, 0.0);
        const auto wrong = cuesOf (r, *q, warnings);
        expect (warnings.size() == 1 && wrong.size() == 2 && wrong[0].out - wrong[0].in == 192000,
                "ZEV CSV: con il formato sbagliato l'uscita non valida e' segnalata una volta sola (" + juce::String (warnings.size()) + " avvisi)");
        setTimecode (*q, proposed, 0.0);
        // At 30 fps, 1:15:13 is 75 s plus 13/30 s, or 3620800 samples, and 1:17:29 is 77 s plus
        // 29/30 s, or 3742400.
        const auto right = cuesOf (r, *q, warnings);
        expect (warnings.isEmpty() && right.size() == 2 && right[0].in == 3620800 && right[0].out == 3742400,
                "ZEV CSV: con 30 fps entrata 1:15:13 e uscita 1:17:29 corrette");
    }

    // More formats.
    {
        const auto r = adr::parseCueList (spottingEdl);
        const auto* a = rowAt (r, 0);
        const auto* c = rowAt (r, 2);
        // The pointers a and c may be null, so the test for three rows has to stay ahead of the
        // places that follow them. The character is "Alfa" from the comment, although the clip
        // name says "ALFA SC12".
        expect (r.format.contains ("EDL") && r.rows.size() == 3 && a->tcIn == "01:00:12:05" && a->tcOut == "01:00:15:15" && a->name == "ALFA SC12"
                    && a->character == "Alfa" && c->tcIn == "01:03:00:00",
                "ZEV: riconosciuta l'EDL (eventi + locatori), " + juce::String ((int) r.rows.size()) + " cue");
    }
    {
        // The separator is a semicolon here, so the comma in the second dialogue is plain text.
        // That row also ends in an empty note.
        const auto r = adr::parseCueList ("Cue;Personaggio;Scena;Rullo;TC IN;TC OUT;Dialogo;Note\n"
                                          "1;Alfa;12;R1;01:00:12:05;01:00:15:00;Non ci credo;Piu' forte\n"
                                          "2;Giulia;14;R1;01:01:30:10;01:01:33:00;\"Non e' possibile, davvero\";\n");
        expect (r.format.contains ("Tabella") && r.rows.size() == 2 && r.rows[0].character == "Alfa" && r.rows[0].reel == "R1"
                    && r.rows[0].notes == "Piu' forte" && r.rows[1].dialogue == "Non e' possibile, davvero" && r.rows[1].tcOut == "01:01:33:00",
                "ZEV: riconosciuta la tabella CSV con intestazioni italiane");
    }
    {
        const auto r = adr::parseCueList ("#\tCharacter\tScene\tIn\tOut\tLine\n"
                                          "7\tBob\t3\t00:00:10:00\t00:00:12:00\tHello there\n");
        // The heading "#" gives the number and "Line" the dialogue, with tabs between the columns.
        expect (r.rows.size() == 1 && r.rows[0].number == "7" && r.rows[0].dialogue == "Hello there" && r.rows[0].tcOut == "00:00:12:00",
                "ZEV: tabella TSV con intestazioni inglesi");
    }
    {
        // The first text opens with a note in square brackets, which has to stay part of the
        // dialogue.
        const juce::String first ("[musica] Buonasera e benvenuti alla serata."), second ("Una seconda frase detta piano.");
        const auto r = adr::parseCueList ("start;end;transcript\n"
                                          "00:00:00.120;00:00:07.990;" + first + "\n"
                                          "00:00:08.000;00:00:09.990;" + second + "\n");
        expect (r.rows.size() == 2 && r.rows[0].dialogue == first && r.rows[1].dialogue == second,
                "ZEV: colonna 'transcript' letta come battuta (" + (r.rows.empty() ? juce::String() : r.rows[0].dialogue) + ")");
        // A time base of 1000 means that inPos and outPos count milliseconds: 00:00:07.990 is
        // 7990. In the Pro Tools list the same field held the sample rate.
        expect (r.timeBase == 1000.0 && r.rows.size() == 2 && within (r.rows[0].inPos, 120.0, 0.5) && within (r.rows[0].outPos, 7990.0, 0.5)
                    && within (r.rows[1].inPos, 8000.0, 0.5),
                "ZEV: tempi con i millesimi (00:00:00.120 -> 00:00:07.990) letti al millesimo");
    }
    {
        // The end lies 10 ms before the start. A negative outPos says there is no usable end,
        // which leaves the length to the default when the row becomes a cue.
        const auto r = adr::parseCueList ("start;end;transcript\n00:00:56.000;00:00:55.990;Una frase qualunque.\n");
        expect (r.rows.size() == 1 && r.rows[0].inPos == 56000.0 && r.rows[0].outPos < 0.0, "ZEV: uscita prima dell'entrata -> durata predefinita");
    }
    {
        // No heading marks the dialogue, so the column left over next to the two times has to be
        // taken for it because it holds text.
        const auto r = adr::parseCueList ("tc in;tc out;qualcosa\n01:00:01:00;01:00:03:00;Ciao a tutti\n");
        expect (r.rows.size() == 1 && r.rows[0].dialogue == "Ciao a tutti", "ZEV: colonna con nome sconosciuto ma con testo usata come battuta");
    }
    expect (adr::parseCueList ("ciao a tutti\nnessun timecode qui").rows.empty(), "ZEV: un file non riconosciuto non produce cue");

    // Cues and takes edited in the Pro Tools session (25 fps, starting at one hour).
    p.cues().setCues (ptCues, false);
    // A reference to the list in the session, so the checks further down see the edits. The id and
    // the start of the first cue are copied below because they are needed apart from it, the id
    // even after the cue is removed.
    const auto& cues = p.session().adrCues;
    expect (cues.size() == 3 && cues[0].number == 1 && cues[2].number == 3, "ZEV: cue aggiunti e numerati");
    // What follows works on the first cue, so the step ends here if the cues did not arrive.
    if (cues.size() != 3)
        return;

    const auto cueId = cues[0].id;
    const auto cueIn = cues[0].in;
    // Three takes share this silent asset and the same place at the start of the cue. Only take 3
    // is audible, and that is set by hand on the clips, so the cue itself still has 0 as its
    // active take.
    const auto silent = makeAsset ("take", 2, 1000, [] (int, int) { return 0.0f; });
    std::vector<Clip> takeClips;
    for (int n = 1; n <= 3; ++n)
    {
        auto clip = makeClip (10000 + n, silent, cueIn, 0, 1000);
        clip.cueId = cueId;
        clip.takeNo = n;
        clip.muted = n != 3;
        takeClips.push_back (clip);
    }
    p.clips().replaceTrackClips (0, takeClips);
    expect (p.cues().countTakes (cueId) == 3 && p.cues().nextTakeNumber (cueId) == 4, "ZEV: conteggio e numerazione dei take");

    // True when the track has exactly three clips and each is muted unless it is the given take.
    // It reads the session anew at each call, so it can be used again after an undo.
    const auto onlyPlaying = [&p] (int take)
    {
        bool ok = p.session().tracks[0].clips.size() == 3;
        for (auto& c : p.session().tracks[0].clips)
            ok = ok && c.muted == (c.takeNo != take);
        return ok;
    };
    // Gives -1 when the cue is gone, to keep that apart from 0, a cue without an active take.
    const auto activeTake = [&p, cueId] { const auto* c = p.cues().findCue (cueId); return c != nullptr ? c->activeTake : -1; };

    p.cues().setActiveTake (cueId, 2);
    expect (onlyPlaying (2) && activeTake() == 2, "ZEV: attivare un take silenzia gli altri");
    // One undo has to bring back both the mutes of the clips and the active take of the cue, which
    // was 0 before.
    p.undo();
    expect (onlyPlaying (3) && activeTake() == 0, "ZEV: undo dell'attivazione ripristina il take precedente");

    // The dialogue contains a vertical bar on purpose: it is the sign that separates the fields in
    // a marker's comment.
    p.cues().editCue (cueId, [] (AdrCue& c)
    {
        c.character = "Alfa";
        c.scene = "12";
        c.dialogue = "Non ci credo | davvero";
    });

    const auto reread = adr::parseCueList (proToolsMarkerText (p, "Test"));
    const auto back = cuesOf (reread, p, warnings);
    // The exported text is read by the same reader as a real list. The bar comes back as a space,
    // so the comparison makes the same change to the original. The loop stops at the first
    // difference, and unequal sizes keep it from starting.
    bool same = reread.rows.size() == cues.size() && back.size() == cues.size()
                && reread.startTimecode == secondsToTimecode (p.settings().tcStart, p.timecodeFormat());
    for (size_t i = 0; same && i < cues.size(); ++i)
        same = back[i].in == cues[i].in && back[i].out == cues[i].out && back[i].character == cues[i].character
               && back[i].scene == cues[i].scene && back[i].dialogue == cues[i].dialogue.replace ("|", " ");
    expect (same, "ZEV: l'export in formato Pro Tools si rilegge con gli stessi cue (" + juce::String ((int) reread.rows.size()) + " cue)");

    // The undo left the cue without an active take, so one is set before the export. The other two
    // cues have no takes, which is why a single file is expected.
    p.cues().setActiveTake (cueId, 3);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velmora-adr-test");
    // Files left by a run that was broken off would add to the count below, so the folder is
    // emptied first.
    folder.deleteRecursively();
    folder.createDirectory();
    juce::StringArray errors;
    const auto written = exportAdrTakes (p, folder, errors);
    expect (written == 1 && errors.isEmpty(), "ZEV: esportato un file BWF per ogni cue con take attivo");

    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    bool stamped = false;
    if (files.size() == 1)
    {
        // The stream is released to createReaderFor, which takes it over and deletes it if no
        // reader can be made. The time reference counts samples from midnight: 585600 plus 3600 s
        // times 48000 is 173385600. A missing entry reads as -1 and cannot match. The reader is
        // closed at the end of this block, before the folder is deleted.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (files[0].createInputStream().release(), true));
        if (reader != nullptr)
            stamped = reader->metadataValues.getValue (juce::WavAudioFormat::bwavTimeReference, "-1").getLargeIntValue()
                          == cueIn + (juce::int64) std::llround (p.settings().tcStart * rate)
                      && reader->lengthInSamples == 1000;
    }
    expect (stamped, "ZEV: il BWF porta il timecode (time reference) della posizione sulla timeline");
    folder.deleteRecursively();

    // Take 3 was the active one, so its removal must hand the role to take 2 and not leave the cue
    // without one.
    p.cues().deleteTake (cueId, 3);
    expect (p.cues().countTakes (cueId) == 2 && activeTake() == 2, "ZEV: eliminando il take attivo diventa attivo il precedente");

    p.cues().removeCues ({ cueId });
    expect (p.cues().findCue (cueId) == nullptr, "ZEV: eliminazione del cue");
}

//==============================================================================
void SelfTest::stepAdrPlayback()
{
    // The cue the picture shows: the one running (latest in), else the next within the
    // look-ahead (earliest in), else none.
    std::vector<AdrCue> overlay (4);
    // Start and end of cues 1 to 4. Cues 2 and 3 start together but end apart, which brings out
    // what happens on a tie.
    const juce::int64 spans[4][2] { { 1000, 3000 }, { 5000, 8000 }, { 5000, 7000 }, { 20000, 22000 } };
    for (int i = 0; i < 4; ++i)
    {
        overlay[(size_t) i].id = i + 1;
        overlay[(size_t) i].in = spans[i][0];
        overlay[(size_t) i].out = spans[i][1];
    }
    // Pairs of a position and the cue expected there, 0 for none, with a look-ahead of 3000. At
    // 3500 the cues at 5000 are near enough and the first in the list wins; at 6000 both run and
    // the later in the list wins; at 7500 cue 3 is over and cue 2 remains. At 12000 the next cue
    // is 8000 away, too far, while at 18000 it is 2000 away.
    const juce::int64 cases[][2] { { 2000, 1 }, { 3500, 2 }, { 6000, 3 }, { 7500, 2 }, { 12000, 0 }, { 18000, 4 }, { 30000, 0 } };
    bool follows = true;
    for (auto& c : cases)
        follows = follows && cueAtPosition (overlay, c[0], 3000) == (int) c[1];
    expect (follows, "ZEV: il dialogo sul video segue la testina (cue in corso, prossimo in arrivo, vuoto tra le battute)");

    // While a cue records, the guide plays and that cue's takes are silent.
    auto p = makeStepProject();
    // The guide goes on track 0 and the take on track 1.
    p->tracks().addTrack();
    for (auto& t : p->session().tracks)
    {
        // Processing is switched off and the levels are set to neutral, so that the peaks depend
        // on the values in the clips alone.
        auto& s = *t.live;
        s.eq.enabled.store (false);
        s.comp.on.store (false);
        s.limiter.store (false);
        s.volumeDb.store (0.0f);
        s.pan.store (0.0f);
    }
    // Guide and take add up to 1.5, above full scale. A limiter on the master would pull that down
    // and spoil the ratio measured below.
    p->session().master->limiter.store (false);

    AdrCue cue;
    cue.number = 1;
    cue.in = 0;
    cue.out = 48000;
    const auto cueId = p->cues().addCue (cue);

    const auto constant = [] (float value) { return makeAsset ("c", 2, 48000, [value] (int, int) { return value; }); };
    p->clips().replaceTrackClips (0, { makeClip (1, constant (1.0f), 0, 0, 48000) });
    auto take = makeClip (2, constant (0.5f), 0, 0, 48000);
    // The cue id is what marks this clip as a take. The guide clip is left without one and so has
    // to keep sounding when takes are muted.
    take.cueId = cueId;
    take.takeNo = 1;
    p->clips().replaceTrackClips (1, { take });

    const auto k = recordingPeak (p->session(), false);
    const auto l = recordingPeak (p->session(), true);
    // Guide alone is 1.0 and guide with take is 1.5, a ratio of 0.6667. A ratio is compared
    // because a gain common to both renders, such as that of the pan, cancels out. The tests for a
    // signal come first, so the division never has a zero below it.
    expect (l > 0.01f && k > 0.0f && std::abs (l / k - 0.6667) < 0.02,
            "ZEV: registrando un cue si sente la guida senza i take gia' registrati (" + juce::String (k, 3) + " -> " + juce::String (l, 3) + ")");

    // A new engine must start with takes audible; muting them belongs to recording a cue.
    const AudioEngine fresh;
    expect (! fresh.listening.takesAreMuted(), "ZEV: fuori dalla registrazione i take si sentono normalmente");
}
