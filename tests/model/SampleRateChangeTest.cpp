/*
 * Changes the sample rate of a project that holds audio files and checks what becomes of its
 * clips, markers, cues, export range, frozen tracks and undo steps. The call starts a reload and
 * answers later through a callback, so the tests run the message loop before they read the result.
 * Until then the session keeps its old rate and can be edited; afterwards its positions are scaled
 * by the new rate over the old. From 48000 to 44100 that factor is 0.91875, so 4800 becomes 4410.
 */
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace vesk;

namespace
{
struct SampleRateChange : ::testing::Test
{
    // Members are initialised in the order declared, so this must stay ahead of p, which refers to
    // the project it owns.
    test::PublishingProject fixture;
    Project& p = *fixture.project;
    juce::File folder = test::scratchFolder();

    std::shared_ptr<Asset> loadWav (const juce::String& name, juce::int64 samples)
    {
        const auto file = folder.getChildFile (name);
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so cannot be
        // used in a function that returns one.
        EXPECT_TRUE (test::writeAudioFile (file, 48000.0, 1, samples, test::sine (440.0, 48000.0)));
        return test::loadTestAsset (fixture.formats, file);
    }

    /** Asks for the rate and waits for the reload to end; the files that were kept on
        placeholders, or "(no answer)". */
    juce::String changeRate (double rate)
    {
        // Stays empty until the callback runs, which keeps a missing answer apart from an empty
        // text, the answer when no file has anything to report.
        std::optional<juce::String> result;
        p.files().setSampleRate (rate, [&] (juce::String text) { result = text; });
        test::runMessageLoopUntil ([&] { return result.has_value(); }, 60000);
        return result.value_or ("(no answer)");
    }

    // The level of channel 0 over a stretch of samples; length must be above zero and the stretch
    // must lie inside the buffer. Levels can be compared across two rates, where single samples no
    // longer line up.
    static double rms (const juce::AudioBuffer<float>& b, int start, int length)
    {
        double sum = 0.0;
        for (int i = start; i < start + length; ++i)
            sum += (double) b.getSample (0, i) * b.getSample (0, i);
        return std::sqrt (sum / length);
    }
};
} // namespace

TEST_F (SampleRateChange, ConvertsEverySampleCountAndReloadsEachFileOnce)
{
    auto asset = loadWav ("voce.wav", 144000);
    auto copyOfAsset = std::make_shared<Asset> (*asset);   // another asset naming the same file

    // The arguments are id, asset, start, length and offset into the asset, the last being 0 where
    // it is left out.
    auto clip = test::makeClip (1, asset, 48000, 96000, 4800);
    clip.fadeIn = 4800;
    clip.fadeOut = 9600;
    clip.sync = 4800;
    clip.env = { { 4800, -6.0f }, { 96000, 0.0f } };
    fieldsOf (p).session.tracks[0].clips.push_back (clip);
    fieldsOf (p).session.tracks[1].clips.push_back (test::makeClip (2, copyOfAsset, 0, 1000));
    // A clip held only in a stored version of the track, which has to be converted and given the
    // reloaded asset like those being played.
    fieldsOf (p).session.tracks[1].versions.push_back ({ 1, "Prima", { test::makeClip (3, asset, 96000, 48000) } });
    fieldsOf (p).session.tracks[1].volAuto = { { 1, 48000, -3.0f } };
    // Added first although it lies later; the checks below find the marker at 24000 ahead of it in
    // the list.
    p.markers().addCycle (48000, 96000, "ciclo");
    p.markers().addMarker (24000, "punto");
    AdrCue cue;
    cue.in = 48000;
    cue.out = 72000;
    p.cues().addCue (cue);
    // Each of the two calls sets one end of the range and passes the other back as it stands.
    p.selector().setExportRange (48000, p.settings().exportOut);
    p.selector().setExportRange (p.settings().exportIn, 96000);
    // There must be steps to lose, or the empty list checked at the end would prove nothing. The
    // modified flag is cleared next for the same reason.
    ASSERT_FALSE (p.undoSteps().empty());
    fieldsOf (p).modified = false;
    const auto publishedBefore = fixture.published.size();

    EXPECT_EQ (changeRate (44100.0), juce::String());

    EXPECT_EQ (p.getSampleRate(), 44100.0);
    const auto& c = p.session().tracks[0].clips.at (0);
    EXPECT_EQ (c.start, 44100);
    EXPECT_EQ (c.length, 88200);
    EXPECT_EQ (c.offset, 4410);
    EXPECT_EQ (c.fadeIn, 4410);
    EXPECT_EQ (c.fadeOut, 8820);
    EXPECT_EQ (c.sync, 4410);
    EXPECT_EQ (c.env[0].time, 4410);
    EXPECT_EQ (c.env[1].time, 88200);
    // This clip was given no sync point; the -1 that stands for none must still be -1 after the
    // conversion.
    EXPECT_EQ (p.session().tracks[1].clips.at (0).sync, -1);

    // One reload for every clip of the file, versions included, audio at the new rate.
    EXPECT_NE (c.asset, asset);
    // This clip began with its own Asset object for the same file, so sharing the result shows
    // that reloads are matched by file and not by object.
    EXPECT_EQ (p.session().tracks[1].clips[0].asset, c.asset);
    EXPECT_EQ (p.session().tracks[1].versions[0].clips[0].asset, c.asset);
    // 144000 samples times 0.91875 is 132300; the margin allows for rounding at the end of the
    // resampled audio.
    EXPECT_NEAR ((double) c.asset->getLength(), 132300.0, 2.0);
    // Both stretches last one second, 44100 samples at the new rate and 48000 at the old, and so
    // hold 440 whole cycles of the sine. Their levels therefore agree although they start at
    // different moments.
    EXPECT_NEAR (rms (c.asset->buffer, 10000, 44100), rms (asset->buffer, 10000, 48000), 0.01);
    EXPECT_EQ (p.session().tracks[1].versions[0].clips[0].start, 88200);
    EXPECT_EQ (p.session().tracks[1].versions[0].clips[0].length, 44100);

    EXPECT_EQ (p.session().tracks[1].volAuto[0].time, 44100);
    EXPECT_FLOAT_EQ (p.session().tracks[1].volAuto[0].value, -3.0f);
    ASSERT_EQ (p.session().markers.size(), 2u);
    EXPECT_EQ (p.session().markers[0].pos, 22050);
    EXPECT_EQ (p.session().markers[0].end, -1);
    EXPECT_EQ (p.session().markers[1].pos, 44100);
    EXPECT_EQ (p.session().markers[1].end, 88200);
    EXPECT_EQ (p.session().adrCues.at (0).in, 44100);
    EXPECT_EQ (p.session().adrCues.at (0).out, 66150);
    EXPECT_EQ (p.settings().exportIn, 44100);
    EXPECT_EQ (p.settings().exportOut, 88200);

    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_TRUE (p.redoSteps().empty());
    EXPECT_TRUE (p.isModified());
    // The whole conversion is published once, not once per file or per kind of item.
    ASSERT_EQ (fixture.published.size(), publishedBefore + 1);
    EXPECT_EQ (fixture.published.back()->sampleRate, 44100.0);
}

TEST_F (SampleRateChange, BelowHalfAHertzNothingHappens)
{
    auto asset = loadWav ("voce.wav", 4800);
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (1, asset, 48000, 4800));
    p.markers().addMarker (100, "punto");
    fieldsOf (p).modified = false;
    const auto publishedBefore = fixture.published.size();

    int answers = 0;
    // The difference is 0.4 Hz, under the half hertz that counts as a change, so the callback is
    // not called at all.
    p.files().setSampleRate (48000.4, [&] (juce::String) { ++answers; });
    EXPECT_EQ (p.getPendingJobs(), 0) << "no reload";
    // Gives an answer that was posted the chance to arrive before the count is read.
    ASSERT_TRUE (test::runPostedMessageChain());
    EXPECT_EQ (answers, 0);

    EXPECT_EQ (p.getSampleRate(), 48000.0);
    EXPECT_EQ (p.session().tracks[0].clips[0].asset, asset);
    EXPECT_EQ (p.session().tracks[0].clips[0].start, 48000);
    // The one step comes from addMarker; the clip was written straight into the session.
    EXPECT_EQ (p.undoSteps().size(), 1u);
    EXPECT_FALSE (p.isModified());
    EXPECT_EQ (fixture.published.size(), publishedBefore);
}

TEST_F (SampleRateChange, UnreadableAndMissingFilesKeepTheirClipsOnPlaceholders)
{
    auto gone = loadWav ("perso.wav", 48000);
    // A placeholder from the start: no file is ever written for it, so its length can only come
    // from the figure set here.
    auto placeholder = std::make_shared<Asset>();
    placeholder->file = folder.getChildFile ("mai_trovato.wav");
    placeholder->name = "mai_trovato";
    placeholder->missing = true;
    placeholder->channels = 1;
    placeholder->length = 96000;
    auto shortened = loadWav ("corto.wav", 48000);
    auto frozen = loadWav ("freeze.wav", 48000);
    auto frozenGone = loadWav ("freeze_perso.wav", 4800);
    fieldsOf (p).session.tracks[0].frozen = frozen;
    fieldsOf (p).session.tracks[1].frozen = frozenGone;
    // Deleted only after it was loaded, so the asset is sound and it is the reload that fails. The
    // same goes for the clip file deleted below.
    ASSERT_TRUE (frozenGone->file.deleteFile());

    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (1, gone, 1000, 48000));
    fieldsOf (p).session.tracks[1].clips.push_back (test::makeClip (2, placeholder, 0, 96000));
    fieldsOf (p).session.tracks[2].clips.push_back (test::makeClip (3, shortened, 0, 48000));
    // Starts 47000 samples into a file that is about to be cut to 24000.
    fieldsOf (p).session.tracks[3].clips.push_back (test::makeClip (4, shortened, 0, 1000, 47000));
    ASSERT_TRUE (gone->file.deleteFile());
    // The file became shorter on disk since it was read.
    ASSERT_TRUE (test::writeAudioFile (shortened->file, 48000.0, 1, 24000, test::sine (440.0, 48000.0)));

    const auto text = changeRate (44100.0);

    // Only files lost in this reload are named, the clip's before the frozen one. The placeholder
    // that was already missing and the file that became shorter add no line.
    EXPECT_EQ (text, "File non ricaricato alla nuova frequenza (resta segnaposto): " + gone->file.getFullPathName()
                     + "\nFile del Freeze non trovato (la traccia torna in tempo reale): " + frozenGone->file.getFullPathName());

    // A frozen render is read again at the new rate; one that cannot be goes, as on a load.
    ASSERT_NE (p.session().tracks[0].frozen, nullptr);
    EXPECT_NE (p.session().tracks[0].frozen, frozen);
    EXPECT_NEAR ((double) p.session().tracks[0].frozen->getLength(), 44100.0, 2.0);
    EXPECT_EQ (p.session().tracks[1].frozen, nullptr);

    const auto& kept = p.session().tracks[0].clips.at (0);
    EXPECT_TRUE (kept.asset->missing);
    EXPECT_EQ (kept.asset->file, gone->file);
    // With no file to read, the length is the old one scaled: 48000 becomes 44100.
    EXPECT_EQ (kept.asset->getLength(), 44100);
    // 1000 times 0.91875 is 918.75, rounded to the nearest sample.
    EXPECT_EQ (kept.start, 919);
    EXPECT_EQ (kept.length, 44100);

    const auto& stillMissing = p.session().tracks[1].clips.at (0);
    EXPECT_TRUE (stillMissing.asset->missing);
    EXPECT_EQ (stillMissing.asset->getLength(), 88200);
    EXPECT_EQ (stillMissing.asset->channels, 1);
    EXPECT_EQ (stillMissing.length, 88200);

    // Limited to the reloaded file's end; a clip wholly past it has nothing left to play.
    const auto& limited = p.session().tracks[2].clips.at (0);
    // Scaling alone would give 44100, but the 24000 samples left in the file come to about 22050
    // at the new rate. The check uses the asset's own length because resampling may end a sample
    // or two away from that.
    EXPECT_EQ (limited.length, limited.asset->getLength());
    EXPECT_NEAR ((double) limited.length, 22050.0, 2.0);
    // The offset of 47000 becomes about 43182, past the end near 22050, so the clip is removed.
    EXPECT_TRUE (p.session().tracks[3].clips.empty());
}

// The files are read on a job thread: the call returns at once with the session as it was,
// the window keeps working (an edit made meanwhile is converted with the rest) and the job
// shows its status until the converted session is published.
TEST_F (SampleRateChange, TheReloadRunsOnAJobWhileTheSessionStaysEditable)
{
    // Holds on to the old assets, so that the pointers can be compared after the reload.
    std::vector<std::shared_ptr<Asset>> assets;
    for (int i = 0; i < 3; ++i)
    {
        assets.push_back (loadWav ("voce" + juce::String (i) + ".wav", 10 * 48000));
        fieldsOf (p).session.tracks[(size_t) i].clips.push_back (test::makeClip (i + 1, assets.back(), 48000, 96000));
    }

    juce::StringArray statuses;
    int ticks = 0;
    std::optional<juce::String> result;
    p.files().setSampleRate (44100.0, [&] (juce::String text) { result = text; });

    // The message loop has not run since the call, so these checks see the session just as the
    // call left it, with one job for the three files.
    EXPECT_EQ (p.getSampleRate(), 48000.0) << "the call does not wait for the files";
    EXPECT_EQ (p.session().tracks[0].clips[0].asset, assets[0]);
    EXPECT_EQ (p.getPendingJobs(), 1);
    // The position is counted at the old rate, which still holds here. The id is kept because the
    // marker is looked up again after the conversion.
    const int marker = p.markers().addMarker (96000, "durante");

    ASSERT_TRUE (test::runMessageLoopUntil ([&] {
        // The condition is tested repeatedly while the loop runs, so it also serves to count the
        // turns and to collect the status texts seen on the way.
        ++ticks;
        statuses.addIfNotAlreadyThere (p.getJobStatus());
        return result.has_value();
    }, 60000));

    EXPECT_EQ (*result, "");
    EXPECT_GE (ticks, 2) << "the message loop ran while the files were read";
    EXPECT_TRUE (statuses.contains ("Ricarico l'audio alla nuova frequenza"));
    EXPECT_EQ (p.getJobStatus(), "");
    EXPECT_EQ (p.getSampleRate(), 44100.0);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& clip = p.session().tracks[i].clips.at (0);
        EXPECT_NE (clip.asset, assets[i]);
        EXPECT_EQ (clip.start, 44100);
        EXPECT_EQ (clip.length, 88200);
        EXPECT_NEAR ((double) clip.asset->getLength(), 441000.0, 2.0);
    }
    ASSERT_NE (p.markers().findMarker (marker), nullptr);
    EXPECT_EQ (p.markers().findMarker (marker)->pos, 88200) << "the edit made during the reload is converted too";
    EXPECT_EQ (fixture.published.back()->sampleRate, 44100.0);
}

// A second change before the first ends: back to the rate of the session drops the reload;
// a new session opened meanwhile is moved to the rate in turn.
TEST_F (SampleRateChange, ALaterChangeOrANewSessionWinsOverAReloadUnderWay)
{
    auto asset = loadWav ("voce.wav", 48000);
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (1, asset, 48000, 24000));

    int first = 0;
    std::optional<juce::String> back;
    p.files().setSampleRate (44100.0, [&] (juce::String) { ++first; });
    // Made before the message loop has run, so the first request cannot have answered yet. Asking
    // for the rate the session still has cancels that request, and this call does answer, with an
    // empty text.
    p.files().setSampleRate (48000.0, [&] (juce::String text) { back = text; });
    // Waits for the job to go and not for a callback, since the first one is never called.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return p.getPendingJobs() == 0; }, 60000));
    EXPECT_EQ (back.value_or ("(no answer)"), "");
    EXPECT_EQ (first, 0) << "the dropped reload reports nothing";
    EXPECT_EQ (p.getSampleRate(), 48000.0);
    EXPECT_EQ (p.session().tracks[0].clips[0].asset, asset);
    EXPECT_EQ (p.session().tracks[0].clips[0].start, 48000);

    std::optional<juce::String> moved;
    p.files().setSampleRate (44100.0, [&] (juce::String text) { moved = text; });
    // Replaces the session while the reload for the old one is pending. The marker is then placed
    // at the old rate, and the change must still reach its end and answer.
    p.newSession (true);
    p.markers().addMarker (48000, "nuova");
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return moved.has_value(); }, 60000));
    EXPECT_EQ (p.getSampleRate(), 44100.0);
    ASSERT_EQ (p.session().markers.size(), 1u);
    EXPECT_EQ (p.session().markers[0].pos, 44100) << "the new session's positions follow the rate";
}
