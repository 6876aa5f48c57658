// Texts that put a number before a noun, as the program writes them for 0, 1 and 2 in
// Italian and in English: the singular for exactly one, the plural otherwise.

#include "export/ExportEngine.h"
#include "export/ExportTargets.h"
#include "export/Reconform.h"
#include "export/SessionCheck.h"
#include "export/Workflow.h"
#include "model/Project.h"
#include "processing/GuideAlignment.h"
#include "support/AdrPanelParts.h"
#include "support/ClipMaker.h"
#include "support/JobRuns.h"
#include "support/MediaFiles.h"
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/adr/AdrPanel.h"
#include "ui/dialogs/Language.h"
#include "ui/export/CheckPanel.h"
#include "ui/main/AdrActions.h"
#include "ui/main/RelinkActions.h"
#include "ui/media/PoolComponent.h"
#include "ui/processing/SeparationOptionsPanel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;

namespace
{
/** A session with `count` cues, each with two takes that are not rejected. */
juce::String undecidedCuesRow (int count)
{
    test::PublishingProject f;
    auto& p = *f.project;
    const auto asset = test::wavAsset (f.formats, "voce", 48000, 4);
    const int track = p.tracks().addTrack();
    // Three cues are made whatever the count, and `count` decides how many of them get a second
    // take: for 1, cue 1 has two takes while cues 2 and 3 have one. The row has to count only the
    // first kind.
    for (int n = 1; n <= 3; ++n)
    {
        AdrCue cue;
        cue.number = n;
        cue.character = "Anna";
        cue.status = CueStatus::Approved;
        cue.in = n * 48000;
        cue.out = cue.in + 24000;
        const int id = p.cues().addCue (cue);
        for (int take = 1; take <= (n <= count ? 2 : 1); ++take)
        {
            // Ids come from the project's own counter, so no two clips share one. Both takes of a
            // cue start at the cue's in point, and cueId with takeNo is what tells them apart.
            auto clip = test::makeClip (fieldsOf (p).nextClipId++, asset, cue.in, 4800);
            clip.cueId = id;
            clip.takeNo = take;
            writableTrack (p, track)->clips.push_back (clip);
        }
    }
    // The check may list other issues of this session too. "take" appears in the Italian and in
    // the English wording, so one search finds the row in both languages.
    for (const auto& issue : check::run (p))
        if (issue.text.contains ("take"))
            return issue.text;
    // For count 0 no cue is undecided. The table expects this marker, so a row that turned up
    // anyway would fail the test.
    return "<no row>";
}

// Joins two statuses of the workflow of a session whose `count` cues have no clips, so one text
// shows both the imported and the recorded number. For 2 it gives "2 cues imported | 0 of 2 cues
// recorded".
juce::String workflowCues (int count)
{
    test::PublishingProject f;
    auto& p = *f.project;
    for (int n = 1; n <= count; ++n)
    {
        AdrCue cue;
        cue.number = n;
        cue.in = n * 48000;
        cue.out = cue.in + 24000;
        p.cues().addCue (cue);
    }
    const auto steps = workflow::build (p, false, false);
    // The steps are picked by position, so a step inserted before them in workflow::build changes
    // what is read here.
    return steps[1].status + " | " + steps[3].status;
}

// Fills a match and its statistics by hand, without conforming anything, so that every number in
// the report is `count`. Three rows of the table use it, each looking at a different part of the
// same report.
juce::String reconformReport (int count)
{
    reconform::Match m;
    for (int n = 0; n < count; ++n)
    {
        // Each round takes its own stretch of ten: for n = 1 the piece runs from 10 to 15, the
        // removed zone from 15 to 16 and the added one from 16 to 17, so the ranges of different
        // rounds never meet.
        m.pieces.push_back ({ 10.0 * n, 10.0 * n + 5.0, 10.0 * n });
        m.removed.push_back ({ 10.0 * n + 5.0, 10.0 * n + 6.0 });
        m.added.push_back ({ 10.0 * n + 6.0, 10.0 * n + 7.0 });
    }
    ProjectTimeEdits::ReconformStats r;
    r.clipPieces = r.clipsRemoved = count;
    return reconform::report (m, r);
}

/** `count` errors and 2 - count warnings. */
juce::String checkSummary (int count)
{
    std::vector<check::Issue> issues;
    for (int n = 0; n < 2; ++n)
    {
        // Severity 2 counts as an error and 1 as a warning. There are two issues in all, so count
        // 0 gives 0 errors and 2 warnings, count 1 gives one of each, and count 2 swaps the first
        // case. Both nouns are thus seen in singular and plural.
        issues.push_back ({});
        issues.back().severity = n < count ? 2 : 1;
    }
    return check::Panel::summaryText (issues);
}

/** The message of a delivery package of a session with a track on each of `count` role
    buses and one on the master: the MIX and `count` stems. */
juce::String deliveryMessage (int count)
{
    Session s;
    // The bound is inclusive because bus 0 is the master: count 2 puts tracks on buses 0, 1 and 2,
    // which makes the MIX and two stems, three files. Count 0 still leaves one track to export.
    for (int bus = 0; bus <= count; ++bus)
        test::addTrack (s, test::levelAsset (4800, 0.1f)).live->outBus = bus;
    ExportOptions options;
    options.delivery = true;
    ExportResult result;
    // The lambda writes a local by reference and the message is read straight afterwards, so
    // runOnJobThread must not return before the export has ended.
    test::runOnJobThread ([&] { result = exportAudio (s, 48000.0, options, test::scratchFolder(), "x", {}); });
    return result.message;
}

/** The media pool's summary of a session of `count` files. */
juce::String poolSummary (int count)
{
    test::PublishingProject f;
    auto& p = *f.project;
    const int track = p.tracks().addTrack();
    for (int n = 0; n < count; ++n)
    {
        auto asset = std::make_shared<Asset>();
        asset->file = juce::File ("/gone").getChildFile ("voce" + juce::String (n) + ".wav");
        // No such file is on disk, so the flag and the length are set by hand. Each asset lasts
        // 48000 * 30 samples, half a minute at 48 kHz, which is where the table's 0.5 minutes for
        // one file and 1.0 for two come from.
        asset->missing = true;
        asset->length = 48000 * 30;
        const auto id = fieldsOf (p).nextClipId++;
        // The clips are laid end to end, each on an asset of its own, so the number of files
        // equals the number of clips.
        writableTrack (p, track)->clips.push_back (test::makeClip (id, asset, n * asset->length, asset->length));
    }
    // The clips were written directly into the track, so they are committed before the pool is
    // built on the project.
    p.commit();
    PoolComponent pool (p, [] { return juce::File(); }, [] {}, [] (juce::String) {});
    // No message loop runs in between, so the summary has to be complete once the constructor
    // returns.
    return pool.summary.getText();
}

/** The ZEV window's count of a session of `count` cues, all shown, in quotes (so that
    "1 / 1 cue" is not found in "1 / 1 cues"). */
juce::String cueCount (int count)
{
    test::PublishingProject f;
    auto& p = *f.project;
    for (int n = 1; n <= count; ++n)
    {
        AdrCue cue;
        cue.number = n;
        cue.in = n * 48000;
        cue.out = cue.in + 24000;
        p.cues().addCue (cue);
    }
    AdrPanel panel (p, {});
    // The table only tests containment. With a quote at each end the match covers the whole label
    // instead of a part of it.
    return "\"" + test::AdrPanelParts (panel).countLabel.getText() + "\"";
}

// One row of the table. The count passed to `text` is also the index into both arrays, so entry 1
// is the singular.
struct Case
{
    const char* name;
    // A function rather than a finished string, because the text has to be produced after the
    // language has been installed. It takes the helpers above as well as lambdas.
    std::function<juce::String (int)> text;
    const char* italian[3];   // what the text holds for 0, 1 and 2
    const char* english[3];
};
} // namespace

TEST (CountTexts, SingularForOnePluralOtherwiseInBothLanguages)
{
    // The expected texts are fragments, cut so that they include the noun and whatever else
    // changes with the number. In Italian "file", "cue", "take" and "clip" look the same in the
    // plural, so there the participle or adjective carries the difference, as in "1 file
    // ricollegato." and "2 file ricollegati.". Where a fragment begins with a bracket or a line
    // break, that pins the start of the number, so a 1 cannot match the end of 11.
    const Case cases[] = {
        { "undecided cues", undecidedCuesRow,
          { "<no row>", "1 cue ha piu' di un take: scegli", "2 cue hanno piu' di un take: scegli" },
          { "<no row>", "1 cue has more than one take: choose", "2 cues have more than one take: choose" } },
        { "workflow", workflowCues,
          { "nessun cue | serve il copione", "1 cue importato | 0 di 1 cue registrato", "2 cue importati | 0 di 2 cue registrati" },
          { "no cues | needs the script", "1 cue imported | 0 of 1 cue recorded", "2 cues imported | 0 of 2 cues recorded" } },
        { "reconform zones", reconformReport,
          { "Materiale tolto: 0 zone, ", "Materiale tolto: 1 zona, ", "Materiale tolto: 2 zone, " },
          { "0 zones, ", "1 zone, ", "2 zones, " } },
        { "reconform pieces", reconformReport,
          { "0 pezzi in comune (", "1 pezzo in comune (", "2 pezzi in comune (" },
          { "0 pieces in common (", "1 piece in common (", "2 pieces in common (" } },
        { "reconform clips", reconformReport,
          { "(0 pezzi, 0 eliminati del tutto, ", "(1 pezzo, 1 eliminato del tutto, ", "(2 pezzi, 2 eliminati del tutto, " },
          { "(0 pieces, 0 removed entirely, ", "(1 piece, 1 removed entirely, ", "(2 pieces, 2 removed entirely, " } },
        { "check summary", checkSummary,
          { "0 errori, 2 avvisi", "1 errore, 1 avviso", "2 errori, 0 avvisi" },
          { "0 errors, 2 warnings", "1 error, 1 warning", "2 errors, 0 warnings" } },
        { "batch export", [] (int n) {
             // The names are only there to make up the number of files.
             juce::StringArray created;
             for (int i = 0; i < n; ++i)
                 created.add ("mix_" + juce::String (i) + ".wav");
             return batchSummary (created, {});
         },
          { "0 file creati.", "1 file creato.", "2 file creati." },
          { "0 files created.", "1 file created.", "2 files created." } },
        { "relink", [] (int n) { relink::Result r; r.relinked = n; return RelinkActions::report (r); },
          { "0 file ricollegati.", "1 file ricollegato.", "2 file ricollegati." },
          { "0 files relinked.", "1 file relinked.", "2 files relinked." } },
        { "delivery package", deliveryMessage,
          { "\n1 file (MIX) e rapporto.\n", "\n2 file (MIX + 1 stem) e rapporto.\n", "\n3 file (MIX + 2 stem) e rapporto.\n" },
          { "\n1 file (MIX) and report.\n", "\n2 files (MIX + 1 stem) and report.\n", "\n3 files (MIX + 2 stems) and report.\n" } },
        { "media pool", poolSummary,
          { "0 file, 0.0 minuti in tutto, 0 mancanti", "1 file, 0.5 minuti in tutto, 1 mancante", "2 file, 1.0 minuti in tutto, 2 mancanti" },
          { "0 files, 0.0 minutes in all, 0 missing", "1 file, 0.5 minutes in all, 1 missing", "2 files, 1.0 minutes in all, 2 missing" } },
        { "ZEV window", cueCount,
          { "\"0 / 0 cue\"", "\"1 / 1 cue\"", "\"2 / 2 cue\"" },
          { "\"0 / 0 cues\"", "\"1 / 1 cue\"", "\"2 / 2 cues\"" } },
        { "take import", [] (int n) { return AdrActions::takeImportReport (n, n, n); },
          { "0 take importate su 0 cue. Le take", "1 take importata su 1 cue. Le take", "2 take importate su 2 cue. Le take" },
          { "0 takes imported onto 0 cues. The takes", "1 take imported onto 1 cue. The takes", "2 takes imported onto 2 cues. The takes" } },
        { "take import's copies", [] (int n) { return AdrActions::takeImportReport (2, 2, n); },
          { "attive.", "attive.\n1 file uguale in un'altra cartella e' stato ignorato.", "attive.\n2 file uguali in altre cartelle sono stati ignorati." },
          { "active ones.", "active ones.\n1 identical file in another folder was ignored.", "active ones.\n2 identical files in other folders were ignored." } },
        { "phrases, all placed", [] (int n) { return phraseAlignNote (n, n); },
          { "0 frasi su 0 agganciate alla guida", "1 frase su 1 agganciata alla guida", "2 frasi su 2 agganciate alla guida" },
          { "0 phrases of 0 snapped to the guide", "1 phrase of 1 snapped to the guide", "2 phrases of 2 snapped to the guide" } },
        { "phrases, some placed", [] (int n) { return phraseAlignNote (n, 3); },
          { "0 frasi su 3 agganciate alla guida", "1 frase su 3 agganciata alla guida", "2 frasi su 3 agganciate alla guida" },
          { "0 phrases of 3 snapped to the guide", "1 phrase of 3 snapped to the guide", "2 phrases of 3 snapped to the guide" } },
        { "separation", [] (int n) { return stems::OptionsPanel::infoText (n, 90.0); },
          { "0 clip, 1.5 minuti", "1 clip, 1.5 minuti", "2 clip, 1.5 minuti" },
          { "0 clips, 1.5 minutes", "1 clip, 1.5 minutes", "2 clips, 1.5 minutes" } },
    };

    for (const char* language : { "it", "en" })
    {
        installTranslations (language);
        for (const auto& c : cases)
            for (int n = 0; n <= 2; ++n)
            {
                // `language` is a plain char pointer, so it is wrapped in a String to compare the
                // characters and not the addresses.
                const juce::String expected = juce::String (language) == "it" ? c.italian[n] : c.english[n];
                const auto text = c.text (n);
                // An expectation and not an assertion: one wrong text does not stop the other
                // rows, and the language is still put back at the end.
                EXPECT_TRUE (text.contains (expected)) << c.name << ", " << language << ", " << n << ": " << text;
            }
    }
    // The loop ends with English installed. This goes back to the language getLanguage() reports,
    // so that later tests in the same process do not get English texts by surprise.
    installTranslations (getLanguage());
}
