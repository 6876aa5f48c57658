// ReConform from two edit lists: the match of the old and the new cut, its conversion to
// session samples, the report, and the whole run on EDL files written here and a real
// session (preview, apply, undo, the safety version, and each failure as report text).

#include "export/Reconform.h"
#include "export/SessionVersions.h"
#include "model/Project.h"
#include "support/JobRuns.h"
#include "support/MediaFiles.h"
#include "support/SessionFixtures.h"
#include "support/TestFifo.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vesk;
using namespace vesk::reconform;

namespace
{
// A format index, not a rate: the same value goes to parseEdl and to the session's tcFormat, so
// lists and session count time code alike.
constexpr int fps25 = 2;
// Samples in one second at 48 kHz. Positions and lengths in the session are written as multiples
// of it, so 13 * sec reads as second 13.
constexpr juce::int64 sec = 48000;

// Session seconds 0..30 are record time 01:00:00:00..01:00:30:00.
const char* const oldList = "TITLE: VECCHIO\nFCM: NON-DROP FRAME\n\n"
                            "001  R1  V  C        01:00:00:00 01:00:10:00 01:00:00:00 01:00:10:00\n"
                            "002  R2  V  C        02:00:00:00 02:00:10:00 01:00:10:00 01:00:20:00\n"
                            "* FROM CLIP NAME: SCENA DUE\n"
                            "003  R3  V  C        03:00:00:00 03:00:10:00 01:00:20:00 01:00:30:00\n"
                            "004  AX  A  C        00:00:00:00 00:00:10:00 01:00:00:00 01:00:10:00\n";
// Against the old list: R3 moves from 20 s to 0 s, R1 loses its first 2 s (its source now starts
// at 01:00:02:00) and plays at 10 s, R9 is unknown to the old cut and fills 18..21 s, and R2 moves
// from 10 s to 21 s. The old list's audio event on AX has no counterpart here and must not count
// as removed material.
const char* const newList = "TITLE: NUOVO\nFCM: NON-DROP FRAME\n\n"
                            "001  R3  V  C        03:00:00:00 03:00:10:00 01:00:00:00 01:00:10:00\n"
                            "002  R1  V  C        01:00:02:00 01:00:10:00 01:00:10:00 01:00:18:00\n"
                            "003  R9  V  C        09:00:00:00 09:00:03:00 01:00:18:00 01:00:21:00\n"
                            "004  R2  V  C        02:00:00:00 02:00:10:00 01:00:21:00 01:00:31:00\n"
                            "* FROM CLIP NAME: SCENA DUE\n";

// The Italian messages are compared letter by letter, in most tests as part of a longer report, so
// a change of wording in the program has to be repeated here.
const juce::String noCommonMaterial = "Nessun materiale in comune fra i due montaggi: controlla i nomi delle bobine e che gli EDL siano della stessa sessione.";
const juce::String usedTwice = "Parte del materiale compare piu' volte nel nuovo montaggio: l'audio segue solo la prima occorrenza.";
const juce::String previewEnd = "Questa e' solo un'anteprima: la sessione non e' cambiata. Premi Applica per eseguire.";
const juce::String applyEnd = "FATTO. Per tornare indietro: Modifica > Annulla.\nOra importa il video del nuovo montaggio (File > Importa video) e controlla la sincronia.";

// Goes from text to match without files or a session. The times that come out are therefore
// absolute record seconds, with 01:00:00:00 as 3600.0; only toPlan takes the session start away.
Match matchTexts (const juce::String& oldText, const juce::String& newText)
{
    return match (parseEdl (oldText, fps25), parseEdl (newText, fps25));
}

// Writes the pieces as text so that one comparison checks their number, order and values. The hour
// is taken off, so 3602.0 prints as 2.000, and three decimals hide floating-point noise far below
// a frame (0.040 s at 25 fps).
juce::String describe (const std::vector<Piece>& pieces)
{
    juce::StringArray parts;
    for (const auto& p : pieces)
        parts.add ("[" + juce::String (p.oldStart - 3600.0, 3) + ", " + juce::String (p.oldEnd - 3600.0, 3) + ") -> "
                   + juce::String (p.newStart - 3600.0, 3));
    return parts.joinIntoString ("; ");
}

// Same notation for zones without a destination. An empty vector gives an empty string, which is
// how the tables below say that nothing was removed or added.
juce::String describe (const std::vector<Span>& spans)
{
    juce::StringArray parts;
    for (const auto& s : spans)
        parts.add ("[" + juce::String (s.start - 3600.0, 3) + ", " + juce::String (s.end - 3600.0, 3) + ")");
    return parts.joinIntoString ("; ");
}

/** A 25 fps session whose time code starts at 01:00:00:00, one 30 s noise asset, and the
    two lists as files beside it. */
struct ReconformSession
{
    ReconformSession()
    {
        // Both settings must agree with the lists. Record time 01:00:10:00 is 3610 s, and less the
        // 3600 s start it falls on session second 10; with another start the clips, cues and
        // markers of the tests would lie under other events.
        auto& p = project();
        test::setSetting (p, &SessionSettings::tcFormat, fps25);
        test::setSetting (p, &SessionSettings::tcStart, 3600.0);
        // The asset has to cover the longest clip made from it: the test with 1,000 single frames
        // uses 1,000 * 1,920 = 1,920,000 samples, exactly 40 * sec.
        asset = test::wavAsset (f.formats, "lungo", 40 * sec, 11);
        oldEdl = write ("vecchio.edl", oldList);
        newEdl = write ("nuovo.edl", newList);
    }

    Project& project() { return *f.project; }
    // Gives the live vector of the first track, so a push_back goes into the session directly and
    // not through an edit of the project. It is looked up at each call, so calling it again after
    // a run or an undo reads the current clips.
    std::vector<Clip>& clips() { return fieldsOf (*f.project).session.tracks[0].clips; }

    juce::File write (const juce::String& name, const juce::String& text)
    {
        const auto file = folder.getChildFile (name);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // cannot stand in a function that returns a file.
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    /** The acceptance scene: a clip over 5..30 s with its own fades, one at 40 s, a cue in
        each old reel and a marker at 12 s. */
    void fill()
    {
        auto& p = project();
        auto clip = test::makeClip (1, asset, 5 * sec, 25 * sec, 0);
        // The two fades differ from each other and from the 240 samples expected at the cuts, so
        // the test can tell which ends of the parts are the clip's own and which were made by the
        // cutting.
        clip.fadeIn = 480;
        clip.fadeOut = 960;
        clips().push_back (clip);
        clips().push_back (test::makeClip (2, asset, 40 * sec, sec, 0));
        // The clips above were given their ids by hand, so the counter must be moved past them.
        // Starting at 10 also makes the new parts easy to recognise: the first part keeps id 1,
        // the next two become 10 and 11.
        fieldsOf (p).nextClipId = 10;
        // One cue for each fate: 1..2 s lies in the 2 s that the new cut drops, 12..14 s moves
        // with R2 by +11 s, and 25..27 s moves with R3 by -20 s.
        test::addSecondsCue (p, 1, 1.0, 2.0);
        test::addSecondsCue (p, 2, 12.0, 14.0);
        test::addSecondsCue (p, 3, 25.0, 27.0);
        p.markers().addMarker (12 * sec, "scena");
        // Setting up the scene must not count as an edit: the tests expect no undo step and an
        // unmodified session after a preview or a refusal, and exactly one step after an apply.
        fieldsOf (p).undoStack.clear();
        fieldsOf (p).modified = false;
    }

    // Runs the fixture's own two lists. The three flags are easy to swap: markers on the new
    // material, a safety version first, and apply, where false means a preview.
    juce::String run (bool addMarkers, bool saveFirst, bool apply)
    {
        return reconform::run (project(), oldEdl, newEdl, addMarkers, saveFirst, apply);
    }

    test::PublishingProject f;
    // Has its value before the constructor's body runs, which needs it to write the two lists.
    juce::File folder = test::scratchFolder();
    std::shared_ptr<Asset> asset;
    juce::File oldEdl, newEdl;
};

// Keeps the order of the vector, so a comparison of two results also fails when the clips were
// only rearranged.
std::vector<juce::int64> clipStarts (const std::vector<Clip>& clips)
{
    std::vector<juce::int64> starts;
    for (const auto& c : clips)
        starts.push_back (c.start);
    return starts;
}
} // namespace

TEST (ReconformMatch, TheTwoCutsOfTheExample)
{
    const auto m = matchTexts (oldList, newList);
    // The pieces come in the order of the old cut, not of the new one: R1, R2, R3. R1's source
    // from 01:00:02:00 was at record second 2 in the old list and is at 10 in the new one, hence
    // [2, 10) -> 10.
    EXPECT_EQ (describe (m.pieces), "[2.000, 10.000) -> 10.000; [10.000, 20.000) -> 21.000; [20.000, 30.000) -> 0.000");
    EXPECT_EQ (describe (m.oldCoverage), "[0.000, 30.000)");
    EXPECT_EQ (describe (m.removed), "[0.000, 2.000)");
    EXPECT_EQ (describe (m.added), "[18.000, 21.000)");
    EXPECT_TRUE (m.warnings.isEmpty()) << m.warnings.joinIntoString ("|");

    const auto text = report (m, {});
    // The total is the length of the pieces: 8 s of R1, 10 s of R2 and 10 s of R3 make 28.0 s. The
    // singular "1 zona" is part of what is checked.
    EXPECT_TRUE (text.startsWith ("3 pezzi in comune (28.0 s spostati)\n")) << text;
    EXPECT_TRUE (text.contains ("Materiale tolto: 1 zona, 2.0 s\nMateriale nuovo (senza audio): 1 zona, 3.0 s\n\n")) << text;
}

TEST (ReconformMatch, ReelsNamesSpeedChangesAndRepeatedMaterial)
{
    const juce::String r1Whole = "001  R1  V  C  01:00:00:00 01:00:10:00 01:00:00:00 01:00:10:00\n";
    // The three results are in the notation of describe(). An empty warning means that no warning
    // at all may appear.
    struct Case
    {
        const char* name;
        juce::String oldText, newText;
        const char* pieces;
        const char* removed;
        const char* added;
        juce::String warning;
    };
    // In the overlapping reuse, the first event takes source seconds 0..6 and the second asks for
    // 4..10. Seconds 4..6 are already placed, so only 6..10 follows it, landing at 20 + 2 = 22,
    // and 20..22 of the new cut counts as new material. For material placed twice, "first" means
    // the lower record time and not the earlier line: the list names 20 s before 10 s, and the
    // piece goes to 10 s. An M2 line belongs to the event above it.
    const Case cases[] = {
        { "no reel in common", oldList, "001  ZZ  V  C  01:00:00:00 01:00:05:00 01:00:00:00 01:00:05:00\n",
          "", "[0.000, 30.000)", "[0.000, 5.000)", noCommonMaterial },
        { "material placed twice follows its first use in the new cut", r1Whole,
          "001  R1  V  C  01:00:00:00 01:00:05:00 01:00:20:00 01:00:25:00\n"
          "002  R1  V  C  01:00:00:00 01:00:05:00 01:00:10:00 01:00:15:00\n",
          "[0.000, 5.000) -> 10.000", "[5.000, 10.000)", "[20.000, 25.000)", usedTwice },
        { "overlapping reuse keeps only what lies beyond the first", r1Whole,
          "001  R1  V  C  01:00:00:00 01:00:06:00 01:00:00:00 01:00:06:00\n"
          "002  R1  V  C  01:00:04:00 01:00:10:00 01:00:20:00 01:00:26:00\n",
          "[0.000, 6.000) -> 0.000; [6.000, 10.000) -> 22.000", "", "[20.000, 22.000)", usedTwice },
        { "clip names that differ do not match", "001  R2  V  C  02:00:00:00 02:00:10:00 01:00:00:00 01:00:10:00\n* FROM CLIP NAME: SCENA DUE\n",
          "001  R2  V  C  02:00:00:00 02:00:10:00 01:00:00:00 01:00:10:00\n* FROM CLIP NAME: SCENA TRE\n",
          "", "[0.000, 10.000)", "[0.000, 10.000)", noCommonMaterial },
        { "an old speed change is not followed: its material leaves the cut",
          r1Whole + "M2   R1  050.0  01:00:00:00\n002  R2  V  C  02:00:00:00 02:00:05:00 01:00:10:00 01:00:15:00\n",
          "001  R2  V  C  02:00:00:00 02:00:05:00 01:00:00:00 01:00:05:00\n"
          "002  R1  V  C  01:00:00:00 01:00:10:00 01:00:05:00 01:00:15:00\n",
          "[10.000, 15.000) -> 0.000", "[0.000, 10.000)", "[5.000, 15.000)", {} },
        { "a new speed change counts as new material", r1Whole,
          "001  R1  V  C  01:00:00:00 01:00:10:00 01:00:00:00 01:00:10:00\nM2   R1  050.0  01:00:00:00\n",
          "", "[0.000, 10.000)", "[0.000, 10.000)", noCommonMaterial },
        { "events that continue each other join into one piece",
          "001  R1  V  C  01:00:00:00 01:00:04:00 01:00:00:00 01:00:04:00\n"
          "002  R1  V  C  01:00:04:00 01:00:10:00 01:00:04:00 01:00:10:00\n",
          "001  R1  V  C  01:00:00:00 01:00:10:00 01:00:20:00 01:00:30:00\n",
          "[0.000, 10.000) -> 20.000", "", "", {} },
    };

    for (const auto& c : cases)
    {
        const auto m = matchTexts (c.oldText, c.newText);
        EXPECT_EQ (describe (m.pieces), c.pieces) << c.name;
        EXPECT_EQ (describe (m.removed), c.removed) << c.name;
        EXPECT_EQ (describe (m.added), c.added) << c.name;
        // When a warning is expected, the whole list is compared, so a second warning or a repeat
        // of the same one fails too.
        if (c.warning.isEmpty())
            EXPECT_TRUE (m.warnings.isEmpty()) << c.name << ": " << m.warnings.joinIntoString ("|");
        else
            EXPECT_EQ (m.warnings, juce::StringArray (c.warning)) << c.name;
    }
}

TEST (ReconformMatch, PlanCountsFromTheTimecodeStartAndRoundsHalvesAwayFromZero)
{
    // Built by hand so that exact halves reach the rounding. At 2 samples per second, 3600.25 s is
    // 0.25 * 2 = 0.5 samples and 3599.75 s is -0.25 * 2 = -0.5; quarters of a second are exact in
    // binary, so no floating-point error tips them.
    Match m;
    m.pieces = { { 3600.25, 3601.0, 3599.75 } };
    m.oldCoverage = { { 3600.0, 3602.0 } };
    m.removed = { { 3601.0, 3602.0 } };
    m.added = { { 3603.5, 3604.0 } };

    const auto plan = toPlan (m, 3600.0, 2.0, false);
    ASSERT_EQ (plan.pieces.size(), 1u);
    EXPECT_EQ (plan.pieces[0].oldStart, 1) << "0.5 samples round up";
    EXPECT_EQ (plan.pieces[0].oldEnd, 2);
    // A start before the session's zero is kept as a negative number by toPlan, not clamped to 0.
    EXPECT_EQ (plan.pieces[0].newStart, -1) << "-0.5 samples round away from zero";
    ASSERT_EQ (plan.oldCoverage.size(), 1u);
    EXPECT_EQ (plan.oldCoverage[0].start, 0);
    EXPECT_EQ (plan.oldCoverage[0].end, 4);
    ASSERT_EQ (plan.removed.size(), 1u);
    EXPECT_EQ (plan.removed[0].start, 2);
    EXPECT_EQ (plan.removed[0].end, 4);
    ASSERT_EQ (plan.added.size(), 1u);
    // 3603.5 s is 3.5 s after the start, so 3.5 * 2 = 7.
    EXPECT_EQ (plan.added[0].start, 7);
    EXPECT_EQ (plan.added[0].end, 8);
    EXPECT_FALSE (plan.addMarkers);

    // The example at 48 kHz: session time 0 is 01:00:00:00.
    const auto example = toPlan (matchTexts (oldList, newList), 3600.0, 48000.0, true);
    ASSERT_EQ (example.pieces.size(), 3u);
    EXPECT_EQ (example.pieces[1].oldStart, 10 * sec);
    EXPECT_EQ (example.pieces[1].newStart, 21 * sec);
    EXPECT_TRUE (example.addMarkers);
}

TEST (ReconformRun, PreviewReportsAndApplyMovesEverythingInOneUndo)
{
    ReconformSession s;
    s.fill();
    auto& p = s.project();
    // A copy by value, since the session itself is changed below. It serves as the reference both
    // for the preview and for the undo.
    const auto before = p.session();

    const auto preview = s.run (true, true, false);
    // The preview and the apply must give the same figures, so the text is written once and only
    // the ending differs. The clip loses 0.0 s because it starts at 5 s, after the removed 0..2 s;
    // the cue at 1..2 s is the one that falls out.
    const juce::String report = "3 pezzi in comune (28.0 s spostati)\n"
                                "Materiale tolto: 1 zona, 2.0 s\n"
                                "Materiale nuovo (senza audio): 1 zona, 3.0 s\n\n"
                                "Clip toccati: 1 (3 pezzi, 0 eliminati del tutto, 0.0 s di audio tolto)\n"
                                "Cue spostati: 2, cue fuori dal nuovo montaggio (segnati Da rifare): 1\n"
                                "Marker spostati: 1, marker sul materiale nuovo: 1";
    EXPECT_EQ (preview, report + "\n\n" + previewEnd);
    EXPECT_EQ (clipStarts (s.clips()), clipStarts (before.tracks[0].clips));
    EXPECT_EQ (p.session().markers.size(), 1u);
    // Together with the unmodified flag this shows that a preview leaves no trace, even with the
    // options for markers and for a safety version switched on.
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_FALSE (p.isModified());

    const auto applied = s.run (true, true, true);
    EXPECT_EQ (applied, report + "\n\n" + applyEnd) << "a session without a file keeps no safety version";
    // The option for a safety version was on, but a session that has no file has nowhere to keep
    // one. The run goes on without it, and no versions folder may appear beside the lists.
    for (const auto& name : test::namesIn (s.folder))
        EXPECT_FALSE (name.endsWith ("_versioni")) << name;

    // The clip's three parts and the one outside the old cut.
    const auto& clips = s.clips();
    ASSERT_EQ (clips.size(), 4u);
    // What is expected of each clip, in the order of the vector. The parts of a cut clip stay
    // together in the order of their source and are not sorted by their new start: 13 s, 21 s, 0
    // s.
    struct Part
    {
        juce::int64 id, start, offset, length;
        int fadeIn, fadeOut;
    };
    // The clip over 5..30 s meets three pieces: 5..10 s moves by +8 to 13 s, 10..20 s by +11 to 21
    // s, 20..30 s by -20 to 0 s. The offsets 0, 5 and 15 s keep each part on the sound it had. The
    // clip at 40 s lies past the old list's end at 30 s and so stays where it was.
    const Part parts[] = { { 1, 13 * sec, 0, 5 * sec, 480, 240 },
                           { 10, 21 * sec, 5 * sec, 10 * sec, 240, 240 },
                           { 11, 0, 15 * sec, 10 * sec, 240, 960 },
                           { 2, 40 * sec, 0, sec, 0, 0 } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (clips[i].id, parts[i].id) << i;
        EXPECT_EQ (clips[i].start, parts[i].start) << i;
        EXPECT_EQ (clips[i].offset, parts[i].offset) << i;
        EXPECT_EQ (clips[i].length, parts[i].length) << i;
        EXPECT_EQ (clips[i].fadeIn, parts[i].fadeIn) << i;
        EXPECT_EQ (clips[i].fadeOut, parts[i].fadeOut) << i;
    }

    const auto& cues = p.session().adrCues;
    ASSERT_EQ (cues.size(), 3u);
    // A cue whose material is gone is not deleted: it keeps its place at 1 s and gets a status and
    // a note that make it easy to find.
    EXPECT_EQ (cues[0].status, CueStatus::ToRedo);
    EXPECT_EQ (cues[0].notes, "[Fuori dal nuovo montaggio]");
    EXPECT_EQ (cues[0].in, sec);
    EXPECT_EQ (cues[1].in, 23 * sec);
    EXPECT_EQ (cues[1].out, 25 * sec);
    // Cue 3 now starts before cue 2 but is still last: the vector keeps the order it had before
    // the run.
    EXPECT_EQ (cues[2].in, 5 * sec);
    EXPECT_EQ (cues[2].out, 7 * sec);

    const auto& markers = p.session().markers;
    ASSERT_EQ (markers.size(), 2u);
    // Unlike the cues, the markers come out ordered by position: the one made for the inserted
    // 18..21 s stands before the old one, which moved from 12 s to 23 s.
    EXPECT_EQ (markers[0].name, "Inserito 1 (3.0 s)");
    EXPECT_EQ (markers[0].pos, 18 * sec);
    EXPECT_EQ (markers[1].name, "scena");
    EXPECT_EQ (markers[1].pos, 23 * sec);

    // Clips, cues and markers have to share a single step; otherwise one undo would leave the
    // session half in the new cut.
    EXPECT_EQ (p.undoSteps().size(), 1u);
    p.undo();
    EXPECT_EQ (clipStarts (s.clips()), clipStarts (before.tracks[0].clips));
    EXPECT_EQ (s.clips()[0].length, 25 * sec);
    EXPECT_EQ (p.session().adrCues[0].status, before.adrCues[0].status);
    EXPECT_EQ (p.session().adrCues[1].in, 12 * sec);
    ASSERT_EQ (p.session().markers.size(), 1u);
    EXPECT_EQ (p.session().markers[0].pos, 12 * sec);

    // Without markers on the new material.
    EXPECT_TRUE (s.run (false, false, true).contains ("marker sul materiale nuovo: 0\n\n"));
}

TEST (ReconformRun, ACueOverACutIsNotStretchedButMarkedAndNamed)
{
    // Old cut: R1 at 0-12 s, R2 at 12-20 s, R3 at 20-30 s. New cut: R2 at 1-9 s (-11 s), new
    // material at 9-14 s, R3 at 14-24 s (-6 s), R1 at 24-36 s (+24 s).
    ReconformSession s;
    auto& p = s.project();
    const auto oldEdl = s.write ("prima.edl", "001  R1  V  C  01:00:00:00 01:00:12:00 01:00:00:00 01:00:12:00\n"
                                              "002  R2  V  C  02:00:00:00 02:00:08:00 01:00:12:00 01:00:20:00\n"
                                              "003  R3  V  C  03:00:00:00 03:00:10:00 01:00:20:00 01:00:30:00\n");
    const auto newEdl = s.write ("dopo.edl", "001  R2  V  C  02:00:00:00 02:00:08:00 01:00:01:00 01:00:09:00\n"
                                             "002  R9  V  C  09:00:00:00 09:00:05:00 01:00:09:00 01:00:14:00\n"
                                             "003  R3  V  C  03:00:00:00 03:00:10:00 01:00:14:00 01:00:24:00\n"
                                             "004  R1  V  C  01:00:00:00 01:00:12:00 01:00:24:00 01:00:36:00\n");
    // Cue 17 runs from 17:00 into the R3 shot (21:10 at 25 fps); cue 3 stays inside R1.
    test::addSecondsCue (p, 17, 17.0, 21.4, "MARIO");
    test::addSecondsCue (p, 3, 3.0, 5.0, "ANNA");
    // Both cues start as Recorded so that a change to ToRedo shows, and so that the cue inside one
    // shot can be seen to keep its status.
    for (auto& cue : fieldsOf (p).session.adrCues)
        cue.status = CueStatus::Recorded;
    // Forgets any step left by the setup, so that the single step found after the apply is the one
    // made by the run.
    fieldsOf (p).undoStack.clear();
    const auto before = p.session().adrCues;
    // The cues by in point: cue 3, then cue 17.
    const auto& cues = p.session().adrCues;
    ASSERT_EQ (before.size(), 2u);
    // The checks below go by index, so the test stops here if cue 17 is not the second one.
    ASSERT_EQ (before[1].number, 17);
    // Taken from the stored points and not worked out from 21.4 - 17.0, so the rounding of the
    // cue's end to a sample does not matter.
    const auto length17 = before[1].out - before[1].in;

    // The same line must appear in the preview and after the apply, so the user reads it before
    // deciding. A cue across a cut still counts among the two moved ones, and none is reported as
    // outside the new cut.
    const juce::String warning = "ATTENZIONE: cue a cavallo di un taglio, segnati Da rifare (tengono la loro durata e seguono il loro inizio): 17 (MARIO)\n";
    const auto preview = reconform::run (p, oldEdl, newEdl, false, false, false);
    EXPECT_TRUE (preview.contains ("Cue spostati: 2, cue fuori dal nuovo montaggio (segnati Da rifare): 0\n" + warning)) << preview;
    EXPECT_EQ (cues[1].status, CueStatus::Recorded) << "a preview changes nothing";

    const auto applied = reconform::run (p, oldEdl, newEdl, false, false, true);
    EXPECT_TRUE (applied.contains (warning)) << applied;

    // The in point at 17 s lies in R2, which moves by -11 s, giving 6 s. The out point at 21.4 s
    // lies in R3, which moves by -6 s; mapping it on its own would give 15.4 s and stretch the cue
    // from 4.4 s to 9.4 s.
    EXPECT_EQ (cues[1].in, 6 * sec) << "it follows the shot of its in point";
    EXPECT_EQ (cues[1].out - cues[1].in, length17) << "it keeps its length (4.4 s)";
    EXPECT_EQ (cues[1].status, CueStatus::ToRedo);
    // Cue 3 lies wholly inside R1 and moves by +24 s: 3..5 s becomes 27..29 s.
    EXPECT_EQ (cues[0].in, 27 * sec);
    EXPECT_EQ (cues[0].out, 29 * sec);
    EXPECT_EQ (cues[0].status, CueStatus::Recorded);

    ASSERT_EQ (p.undoSteps().size(), 1u);
    p.undo();
    ASSERT_EQ (p.session().adrCues.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ (p.session().adrCues[i].in, before[i].in) << i;
        EXPECT_EQ (p.session().adrCues[i].out, before[i].out) << i;
        EXPECT_EQ (p.session().adrCues[i].status, before[i].status) << i;
    }
}

TEST (ReconformRun, FailuresEndAsReportTextAndChangeNothing)
{
    ReconformSession s;
    s.fill();
    auto& p = s.project();
    const auto missing = s.folder.getChildFile ("manca.edl");
    // Headers only: the file exists and can be read, but there is no event to match.
    const auto empty = s.write ("vuoto.edl", "TITLE: NIENTE\nFCM: NON-DROP FRAME\n");
    const auto foreign = s.write ("estraneo.edl", "001  ZZ  V  C  01:00:00:00 01:00:05:00 01:00:00:00 01:00:05:00\n");
    // One event on channel A. With no video event the parser falls back to all of them and says
    // so, and that warning must come before the message about the missing common material.
    const auto audioOnly = s.write ("audio.edl", "001  ZZ  A  C  01:00:00:00 01:00:05:00 01:00:00:00 01:00:05:00\n");

    // Here the expected text is the whole result, including the line breaks at its start or end.
    struct Case
    {
        const char* name;
        juce::File oldEdl, newEdl;
        juce::String expected;
    };
    const juce::String chooseBoth = "Scegli i due file EDL: quello del vecchio montaggio e quello del nuovo.";
    const juce::String nothingToDo = "\nUno dei due EDL non contiene eventi utilizzabili: niente da fare.";
    const Case cases[] = {
        { "old file missing", missing, s.newEdl, chooseBoth },
        { "new file missing", s.oldEdl, missing, chooseBoth },
        { "a folder instead of a file", s.oldEdl, s.folder, chooseBoth },
        { "no usable event", s.oldEdl, empty, nothingToDo },
        { "no reel in common, the new list's warning first", s.oldEdl, audioOnly,
          "NUOVO EDL: L'EDL non ha eventi video (canale V): uso tutti gli eventi.\n" + noCommonMaterial + "\n" },
        { "no reel in common", s.oldEdl, foreign, noCommonMaterial + "\n" },
    };

    for (const auto& c : cases)
        for (const bool apply : { false, true })
        {
            EXPECT_EQ (reconform::run (p, c.oldEdl, c.newEdl, true, true, apply), c.expected) << c.name;
            EXPECT_EQ (s.clips().size(), 2u) << c.name;
            EXPECT_EQ (s.clips()[0].start, 5 * sec) << c.name;
            EXPECT_TRUE (p.undoSteps().empty()) << c.name;
        }
}

TEST (ReconformRun, MaterialPlacedTwiceFollowsItsFirstPlacement)
{
    ReconformSession s;
    auto& p = s.project();
    // The clip lies over 1..2 s, inside the 5 s of R1 that the new list places twice.
    s.clips().push_back (test::makeClip (1, s.asset, sec, sec, 0));
    const auto twice = s.write ("due.edl", "001  R1  V  C  01:00:00:00 01:00:05:00 01:00:20:00 01:00:25:00\n"
                                           "002  R1  V  C  01:00:00:00 01:00:05:00 01:00:10:00 01:00:15:00\n");

    const auto text = reconform::run (p, s.oldEdl, twice, false, false, true);
    EXPECT_TRUE (text.startsWith (usedTwice + "\n\n")) << text;
    ASSERT_EQ (s.clips().size(), 1u);
    // The event at 10 s wins although its line comes second: 10 s plus the clip's 1 s into the
    // shot gives 11 s. The second place gets no copy, so there is still one clip.
    EXPECT_EQ (s.clips()[0].start, 11 * sec) << "the earlier of the two places in the new cut";
}

TEST (ReconformRun, TheSafetyVersionComesFirstOrNothingIsApplied)
{
    ReconformSession s;
    s.fill();
    auto& p = s.project();
    const auto film = s.folder.getChildFile ("Film.qly");
    juce::String error;
    // The session needs a file of its own here, because the versions folder is derived from it.
    // Saving also leaves the session unmodified, which the refusal below must not change.
    ASSERT_TRUE (p.files().save (film, error)) << error;

    // A file where the versions folder goes: no version, nothing applied.
    const auto blocker = versionsFolder (film);
    // An ordinary file at the folder's path keeps the folder from being created, so saving the
    // version fails without any change of permissions.
    ASSERT_TRUE (blocker.replaceWithText ("non una cartella"));
    const auto refused = s.run (true, true, true);
    EXPECT_TRUE (refused.startsWith ("\nNon sono riuscito a salvare la versione di sicurezza (")) << refused;
    EXPECT_TRUE (refused.endsWith ("): non applico nulla.")) << refused;
    // The text between the parentheses is not fixed here; the result only has to be longer than
    // the same sentence with nothing between them.
    EXPECT_GT (refused.length(), juce::String ("\nNon sono riuscito a salvare la versione di sicurezza (): non applico nulla.").length())
        << "the reason is given";
    EXPECT_EQ (s.clips().size(), 2u);
    EXPECT_EQ (s.clips()[0].start, 5 * sec);
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_FALSE (p.isModified());

    // With the folder free, the version holds the session as it was before the change.
    ASSERT_TRUE (blocker.deleteFile());
    const auto text = s.run (true, true, true);
    const auto versions = listVersions (film);
    ASSERT_EQ (versions.size(), 1u);
    EXPECT_EQ (versions[0].note, "prima del ReConform");
    EXPECT_TRUE (text.startsWith ("Versione di sicurezza salvata: " + versions[0].file.getFileName() + "\n\n3 pezzi in comune")) << text;
    EXPECT_TRUE (text.endsWith (applyEnd));
    EXPECT_EQ (s.clips()[0].start, 13 * sec);

    // The version is read back as JSON and not through the project, to see what is really on disk:
    // the long clip still at 5 s with its full 25 s, while the live session already has its first
    // part at 13 s.
    const auto saved = juce::JSON::parse (versions[0].file);
    const auto savedClips = saved["tracks"][0]["clips"];
    ASSERT_EQ (savedClips.size(), 2);
    EXPECT_EQ ((juce::int64) savedClips[0]["start"], 5 * sec);
    EXPECT_EQ ((juce::int64) savedClips[0]["length"], 25 * sec);

    // The option off, or a preview, keeps no version.
    p.undo();
    s.run (true, false, true);
    s.run (true, true, false);
    EXPECT_EQ (listVersions (film).size(), 1u);
}

TEST (ReconformRun, ListsItCannotFollowWholeAreRefusedWithTheirLinesAndNothingIsApplied)
{
    ReconformSession s;
    s.fill();
    auto& p = s.project();

    const juce::String oldText (oldList), newText (newList);
    const auto withLine = [] (const juce::String& text, const juce::String& after, const juce::String& line) {
        return text.replace (after, after + line);
    };
    // The pair ends just one line of the new list, so a replacement that looks for it adds exactly
    // one line. That line becomes the fifth: title, FCM, blank line, event 001, then the addition.
    const juce::String event1 = "01:00:00:00 01:00:10:00\n";   // ends event 001 of the new list
    // Takes a std::string and writes raw bytes, because a juce::String ends at its first NUL and
    // would lose the rest of the list.
    const auto nulAt = [&s] (const char* name, const std::string& text) {
        const auto file = s.folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (text.data(), text.size()));
        return file;
    };
    const auto newStd = newText.toStdString();
    // The position just behind the line break of event 001. The text is plain ASCII, so the length
    // in characters is also the length in bytes.
    const auto cut = newStd.find (event1.toStdString()) + (size_t) event1.length();

    // Opening a FIFO for reading waits until somebody writes to it, and /dev/zero has no end. Both
    // therefore have to be refused by their kind before a read begins, or the run would hang
    // instead of failing.
    test::TestFifo fifo (s.folder.getChildFile ("fifo.edl"));
    ASSERT_TRUE (fifo.made);
    const auto zero = s.folder.getChildFile ("zero.edl");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    // A valid list grown to one byte past the limit, the smallest size that must be refused. The
    // added bytes are zeros, so the expected message also shows that the size is judged before the
    // content.
    const auto sparse = s.write ("grande.edl", newText);
    std::filesystem::resize_file (sparse.getFullPathName().toStdString(), maxEdlBytes + 1);

    struct Case { const char* name; juce::File oldEdl, newEdl; juce::String refusal; };
    // Each refusal names the list at fault and, for a bad event, its line in that file. The
    // replacement for the cut before the session start includes the line break and "002", because
    // the same two time codes also end the old list's audio event. In the drop-frame case the
    // header alone is changed, and that is enough to put the record time of event 001 outside the
    // session.
    const Case cases[] = {
        { "FIFO", s.oldEdl, fifo.file, "NUOVO EDL: Non e' un file normale: " + fifo.file.getFullPathName() },
        { "link to /dev/zero", zero, s.newEdl, "VECCHIO EDL: Non e' un file normale: " + zero.getFullPathName() },
        { "past the size limit", s.oldEdl, sparse, "NUOVO EDL: Questo file e' troppo grande per essere un EDL (oltre 64 MB)" },
        { "a NUL line after event 001", s.oldEdl, nulAt ("nul.edl", newStd.substr (0, cut) + std::string (1, '\0') + "\n" + newStd.substr (cut)),
          "NUOVO EDL: riga 5: carattere nullo" },
        { "a NUL in a reel name", s.oldEdl,
          nulAt ("bobina.edl", std::string (newStd).insert (newStd.find ("004  R2") + 6, 1, '\0')),
          "NUOVO EDL: riga 7: carattere nullo" },
        { "seven fields", s.oldEdl, s.write ("sette.edl", withLine (newText, event1, "005  R1  V  C  01:00:00:00 01:00:02:00 01:00:31:00\n")),
          "NUOVO EDL: riga 5: evento incompleto" },
        { "record out before record in", s.write ("rovescio.edl", oldText.replace ("01:00:20:00 01:00:30:00", "01:00:30:00 01:00:20:00")), s.newEdl,
          "VECCHIO EDL: riga 7: il record out viene prima del record in." },
        { "hours without bound", s.oldEdl, s.write ("ore.edl", newText.replace ("01:00:21:00 01:00:31:00", "99999999:00:21:00 99999999:00:31:00")),
          "NUOVO EDL: riga 7: timecode oltre le 48 ore." },
        { "a cut before the session start", s.write ("prima.edl", oldText.replace ("01:00:00:00 01:00:10:00\n002", "00:59:00:00 00:59:10:00\n002")),
          s.newEdl, "VECCHIO EDL: riga 4: il record cade fuori dalla sessione" },
        { "drop frame declared in one list only", s.oldEdl, s.write ("df.edl", newText.replace ("FCM: NON-DROP FRAME", "FCM: DROP FRAME")),
          "NUOVO EDL: riga 4: il record cade fuori dalla sessione" },
    };

    for (const auto& c : cases)
    {
        // Apply is on, so nothing but the refusal keeps the session from changing. The text is
        // searched for the refusal and not compared whole, as other lines may stand around it.
        const auto text = reconform::run (p, c.oldEdl, c.newEdl, true, false, true);
        EXPECT_TRUE (text.contains (c.refusal)) << c.name << ": " << text;
        EXPECT_FALSE (text.contains ("FATTO")) << c.name;
        EXPECT_EQ (clipStarts (s.clips()), (std::vector<juce::int64> { 5 * sec, 40 * sec })) << c.name;
        EXPECT_EQ (s.clips()[0].length, 25 * sec) << c.name;
        EXPECT_TRUE (p.undoSteps().empty()) << c.name;
        EXPECT_EQ (p.session().markers.size(), 1u) << c.name;
    }
    // Shows that the run left the FIFO in place and did not replace it with an ordinary file.
    EXPECT_TRUE (fifo.stillAFifo());
}

TEST (ReconformRun, ListsOfManyEventsMatchWhole)
{
    // 100,000 one-second events over 25 reels, and the new cut the same material 10 s later.
    const auto timecode = [] (int seconds) {
        return juce::String::formatted ("%02d:%02d:%02d:00", seconds / 3600, seconds / 60 % 60, seconds % 60);
    };
    constexpr int count = 100000;
    std::string oldText, newText;   // juce::String would measure itself at every append
    // Neighbouring events come from different reels, while each reel's source goes on by one
    // second every 25 events: events 0 and 25 are both R0, at 01:00:00:00 and 01:00:01:00.
    // Comparing each old event with each new one would take 10 billion steps.
    for (int i = 0; i < count; ++i)
    {
        const auto source = timecode (3600 + i / 25) + " " + timecode (3600 + i / 25 + 1);
        const auto head = juce::String (i + 1).paddedLeft ('0', 6) + "  R" + juce::String (i % 25) + "  V  C  " + source + " ";
        oldText += (head + timecode (3600 + i) + " " + timecode (3601 + i) + "\n").toStdString();
        newText += (head + timecode (3610 + i) + " " + timecode (3611 + i) + "\n").toStdString();
    }
    const auto m = match (parseEdl (oldText, fps25), parseEdl (newText, fps25));
    // A single piece, although the reels change every second: what joins pieces is that they touch
    // in the old cut and move by the same amount, here 10 s.
    EXPECT_EQ (describe (m.pieces), "[0.000, 100000.000) -> 10.000");
    EXPECT_TRUE (m.removed.empty());
    // The empty 10 s before the first event of the new cut do not count as new material, since no
    // event covers them.
    EXPECT_TRUE (m.added.empty());
    EXPECT_TRUE (m.warnings.isEmpty()) << m.warnings.joinIntoString ("\n");

    // 10,000 events of one reel and one source, in both cuts: each old one follows the first.
    std::string sameOld, sameNew;
    for (int i = 0; i < 10000; ++i)
    {
        sameOld += ("001  R1  V  C  02:00:00:00 02:00:01:00 " + timecode (3600 + i) + " " + timecode (3601 + i) + "\n").toStdString();
        sameNew += ("001  R1  V  C  02:00:00:00 02:00:01:00 " + timecode (3605 + i) + " " + timecode (3606 + i) + "\n").toStdString();
    }
    const auto same = match (parseEdl (sameOld, fps25), parseEdl (sameNew, fps25));
    // The old places run on while the new one stays at 3605 s, so each event moves by a different
    // amount and no two can join: 10,000 events stay 10,000 pieces.
    ASSERT_EQ (same.pieces.size(), 10000u);
    for (size_t i = 0; i < same.pieces.size(); ++i)
    {
        // ASSERT stops at the first wrong piece; EXPECT could print thousands of failures.
        ASSERT_DOUBLE_EQ (same.pieces[i].oldStart, 3600.0 + (double) i);
        ASSERT_DOUBLE_EQ (same.pieces[i].newStart, 3605.0);
    }
    // The first new event, at 5..6 s, is the one followed. The other 9,999 repeat the same source
    // and count as material without sound, up to 10,005 s. The warning about repeated material
    // comes once, not once per event.
    EXPECT_EQ (describe (same.added), "[6.000, 10005.000)");
    EXPECT_EQ (same.warnings, juce::StringArray (usedTwice));
}

TEST (ReconformRun, AClipOverManyPiecesIsCutAtEachOfThem)
{
    // 1,000 events of one frame, the new cut playing them in reverse order.
    ReconformSession s;
    auto& p = s.project();
    constexpr int count = 1000;
    // 48,000 / 25 = 1,920 samples, a whole number, so the lengths and starts below can be compared
    // exactly.
    constexpr juce::int64 frame = sec / 25;
    const auto timecode = [] (int frames) {
        // 90,000 frames are one hour at 25 fps: frame 0 gives 01:00:00:00, the session's start,
        // and frame 1,000 gives 01:00:40:00.
        frames += 90000;
        return juce::String::formatted ("%02d:%02d:%02d:%02d", frames / 90000, frames / 1500 % 60, frames / 25 % 60, frames % 25);
    };
    juce::String oldText, newText;
    // The source time equals the old record time, so each frame is material of its own and none is
    // placed twice. Frame i moves by 999 - 2 * i frames, a different amount each time, so no
    // pieces join. The new list is also written from its end to its start, so the match cannot
    // count on lines in record order.
    for (int i = 0; i < count; ++i)
    {
        const auto head = "001  R" + juce::String (i % 7) + "  V  C  " + timecode (i) + " " + timecode (i + 1) + " ";
        oldText << head << timecode (i) << " " << timecode (i + 1) << "\n";
        newText << head << timecode (count - 1 - i) << " " << timecode (count - i) << "\n";
    }
    s.clips().push_back (test::makeClip (1, s.asset, 0, count * frame, 0));
    // The clip above took id 1 by hand, so the ids for the other 999 parts must start after it.
    fieldsOf (p).nextClipId = 2;

    const auto text = reconform::run (p, s.write ("a.edl", oldText), s.write ("b.edl", newText), false, false, true);
    EXPECT_TRUE (text.contains ("Clip toccati: 1 (1000 pezzi, 0 eliminati del tutto")) << text;
    ASSERT_EQ (s.clips().size(), (size_t) count);
    for (const auto& c : s.clips())
    {
        ASSERT_EQ (c.length, frame);
        // With the clip starting at 0 on offset 0, a part's offset is also its old position. The
        // frame at offset 0 goes to 999 * 1,920 = 1,918,080 and the last one goes to 0.
        ASSERT_EQ (c.start, (count - 1) * frame - c.offset) << "the frame at " << c.offset << " plays mirrored";
    }
}

// A 60 s film's sound as the guide, and a new cut that drops 10-12 s and so ends at 58 s:
// the guide ends with the cut. The film's sound is the stream's 60 s, so no piece of it
// lies past the old list's end to be kept where it was.
TEST (ReconformRun, TheFilmsGuideEndsWithTheNewCut)
{
    ReconformSession s;
    auto& p = s.project();
    const auto film = s.folder.getChildFile ("film.mp4");
    ASSERT_TRUE (test::makeH264AacFilm (film, 60.0, 48000.0, 2));
    // The import reports its end through a callback, and the guide track is read right after it,
    // so the test has to wait for it. An empty text means that it succeeded.
    ASSERT_EQ (test::runLauncher (p, [&] (auto done) { p.files().setVideo (film, done); }), "");
    ASSERT_EQ (p.session().tracks.front().name, "Audio video");

    const auto oldEdl = s.write ("a.edl", "001  R1  V  C        01:00:00:00 01:01:00:00 01:00:00:00 01:01:00:00\n");
    const auto newEdl = s.write ("b.edl", "001  R1  V  C        01:00:00:00 01:00:10:00 01:00:00:00 01:00:10:00\n"
                                          "002  R1  V  C        01:00:12:00 01:01:00:00 01:00:10:00 01:00:58:00\n");
    // R1 is used twice here, but with source seconds 0..10 and 12..60, which do not overlap, so
    // both parts are followed and only 10..12 s is dropped.
    const auto text = reconform::run (p, oldEdl, newEdl, false, false, true);
    EXPECT_TRUE (text.contains ("Clip toccati: 1 (2 pezzi, 0 eliminati del tutto")) << text;

    const auto& guide = p.session().tracks.front().clips;
    ASSERT_EQ (guide.size(), 2u) << text;
    EXPECT_EQ (guide[0].start, 0);
    EXPECT_EQ (guide[0].length, 10 * sec);
    EXPECT_EQ (guide[1].start, 10 * sec);
    // The second part closes the gap: it starts at 10 s but plays the sound from 12 s on, and its
    // 48 s end at 58 s.
    EXPECT_EQ (guide[1].offset, 12 * sec);
    EXPECT_EQ (guide[1].end(), 58 * sec);
}
