// The export and batch jobs behind their progress windows on the test display: targets,
// real exports into test folders, a cancel during the MP3 stage, a batch summary.

#include "ui/export/BatchExport.h"
#include "ui/export/ExportJob.h"

#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Sessions and exports share this rate, so a length in samples is the rate times the seconds
// wanted.
constexpr double rate = 48000.0;

Session sessionOf (juce::int64 samples)
{
    Session session;
    session.sampleRate = rate;
    addTrack (session, makeAsset ("tone", samples, 2));
    return session;
}

// Matches the start only, so a temporary file is found whatever follows the prefix in its name.
bool holdsFileStarting (const juce::File& folder, const juce::String& prefix)
{
    for (const auto& name : namesIn (folder))
        if (name.startsWith (prefix))
            return true;
    return false;
}
} // namespace

TEST (ExportTargets, NamesFollowTheSessionAndTheKindOfExport)
{
    EXPECT_EQ (exportBaseName (juce::File ("/d/Film.qly")), "Film");
    // A session never saved has no file to take a name from and gets "Mixdown".
    EXPECT_EQ (exportBaseName (juce::File()), "Mixdown");

    const juce::File d ("/d");
    ExportOptions mix, stems, delivery, mp3;
    stems.stems = true;
    delivery.delivery = true;
    mp3.format = "mp3";
    // Delivery and stems become a folder inside the one given, named after the session with a
    // suffix.
    EXPECT_EQ (exportTarget (delivery, "Film", d), d.getChildFile ("Film_consegna"));
    EXPECT_EQ (exportTarget (stems, "Film", d), d.getChildFile ("Film_stems"));
    // For a single file the format decides the extension: a wrong one is replaced, and a missing
    // one is added, as in the next line.
    EXPECT_EQ (exportTarget (mix, "Film", d.getChildFile ("Finale.mp3")), d.getChildFile ("Finale.wav"));
    EXPECT_EQ (exportTarget (mp3, "Film", d.getChildFile ("Finale")), d.getChildFile ("Finale.mp3"));

    struct Case
    {
        // Counts from 0, whereas the dialog's preset box counts from 1: the CD preset is 4 here
        // and 5 there.
        int index;
        const char* target;
        const char* presetName;
        bool folder;
    };
    // Single files start with the session's name, while folders carry the preset's name alone.
    // Commas, colons and slashes are dropped from the path but stay in presetName, so "DIA/ME/FX"
    // becomes "DIAMEFX".
    const std::vector<Case> cases {
        { 1, "Film_Broadcast EBU R128.wav", "Broadcast EBU R128", false },
        { 4, "Film_CD.wav", "CD", false },
        { 5, "Stem", "Stem", true },
        { 6, "Consegna doppiaggio MIX + stem DIAMEFX", "Consegna doppiaggio: MIX + stem DIA/ME/FX", true },
        { 8, "Film_Streaming dialoghi.wav", "Streaming, dialoghi", false },
    };
    const juce::File f ("/f");
    const auto items = batchExportItems ({ 1, 4, 5, 6, 8 }, f, "Film");
    // Stops the test on a wrong count, since the loop indexes items by the size of cases.
    ASSERT_EQ (items.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ (items[i].target, f.getChildFile (cases[i].target)) << cases[i].index;
        EXPECT_EQ (items[i].options.presetName, cases[i].presetName) << cases[i].index;
        EXPECT_EQ (items[i].options.stems || items[i].options.delivery, cases[i].folder) << cases[i].index;
    }
    EXPECT_EQ (batchExportItems ({ 0 }, f, "Mixdown")[0].target, f.getChildFile ("Mixdown_Master.wav"));
}

// Cancel while the MP3 is being made: the engine stops the encoder, the worker returns by
// itself with the cancel's message, and no file is left, neither the MP3 nor a temporary.
TEST (ExportJob, CancelDuringAnMp3ExportLeavesNoFile)
{
    // Set before the job starts, so that the temporary files seen and counted below are this job's
    // own.
    const auto temp = usePrivateTempFolder();
    ExportOptions options;
    options.format = "mp3";
    const auto folder = scratchFolder();
    const auto target = folder.getChildFile ("Finale.mp3");

    std::optional<ExportResult> done;
    // 240 seconds, or 11,520,000 samples, to give the MP3 stage enough work to be caught before it
    // ends.
    auto job = makeExportJob ({ sessionOf ((juce::int64) (rate * 240)), rate, options, target, "Finale" },
                              [&] (ExportResult r) { done = std::move (r); });
    job->launch();
    // Also ends when the export finishes early, so the next line can report that at once instead
    // of running into the timeout.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return done.has_value() || holdsFileStarting (temp, "velmora_mp3"); }, 60000));
    ASSERT_FALSE (done.has_value()) << "the export ended before the MP3 stage was seen";
    job->pressCancel();
    // The press takes effect through the message loop, so the test waits until the job has
    // registered it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return job->cancelPressed(); }, 30000));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return done.has_value(); }, 60000));
    // By the time the result is handed over, the worker thread must already have ended.
    EXPECT_FALSE (job->isThreadRunning());
    EXPECT_FALSE (done->ok);
    EXPECT_EQ (done->message, "Esportazione annullata.");
    EXPECT_TRUE (namesIn (folder).isEmpty()) << namesIn (folder).joinIntoString (" ");
    // The job is destroyed first, then the temporary folder is given time to empty, as the removal
    // need not be immediate.
    job.reset();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return namesIn (temp).isEmpty(); }, 30000)) << namesIn (temp).joinIntoString (" ");
}

// Presets run one after the other into one folder; one that fails is listed and the others
// complete; only audio files count.
TEST (BatchExportJob, FailedPresetIsListedAndTheOthersComplete)
{
    const auto folder = scratchFolder();
    // A plain file now occupies the path where preset 5 wants its folder, which makes that preset
    // fail.
    ASSERT_TRUE (folder.getChildFile ("Stem").replaceWithText ("in the way"));

    // The failing preset sits in the middle: 6 can complete only if the batch goes on after the
    // error.
    auto items = batchExportItems ({ 0, 5, 6 }, folder, "Film");
    std::optional<std::pair<juce::StringArray, juce::StringArray>> done;
    auto job = makeBatchExportJob ({ sessionOf ((juce::int64) rate), rate, std::move (items), "Film" },
                                   [&] (juce::StringArray created, juce::StringArray errors) { done.emplace (created, errors); });
    job->launch();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return done.has_value(); }, 120000));
    const auto& [created, errors] = *done;

    const auto package = folder.getChildFile ("Consegna doppiaggio MIX + stem DIAMEFX");
    // The expected list is built from what is on disk: the master and the WAV files of the
    // package. The package's HTML file is there too but must not be counted as created.
    juce::StringArray audioOnDisk;
    audioOnDisk.add (folder.getChildFile ("Film_Master.wav").getFullPathName());
    for (const auto& f : package.findChildFiles (juce::File::findFiles, false, "*.wav"))
        audioOnDisk.add (f.getFullPathName());
    EXPECT_TRUE (folder.getChildFile ("Film_Master.wav").existsAsFile());
    EXPECT_EQ (package.findChildFiles (juce::File::findFiles, false, "*.html").size(), 1);
    // Both lists are sorted, because a folder search promises no order that matches the order of
    // creation.
    auto sortedCreated = created;
    sortedCreated.sort (false);
    audioOnDisk.sort (false);
    EXPECT_EQ (sortedCreated, audioOnDisk);

    ASSERT_EQ (errors.size(), 1) << errors.joinIntoString ("\n");
    // An error starts with the name of its preset, so the user can tell which one failed.
    EXPECT_TRUE (errors[0].startsWith ("Stem: Impossibile creare " + folder.getChildFile ("Stem").getFullPathName()))
        << errors[0];
    // With one error the summary is the count of files, a line break and that error's text.
    EXPECT_EQ (batchSummary (created, errors), juce::String (created.size()) + " file creati.\n" + errors[0]);
}
