/*
 * Runs the renders that work on one clip (stretch, range edit and warp) and checks the file they
 * write, the clip that then plays it, the undo steps and the message for the user. Each operation
 * is launched with a done callback, works in a job and changes the session on completion, if its
 * clip is still there. The tests therefore either wait for the end and read the file back, or
 * change the session between launch and completion. Failing paths compare the whole session as
 * text before and after, and a disk or file size that runs out must leave no partial file behind.
 */
#include "dsp/Warp.h"

#include "support/FileSizeLimit.h"
#include "support/JobRuns.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/SmallDisk.h"
#include "support/Spectrum.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;
// Two seconds at the rate above. All files that load() writes have this length, so the expected
// numbers in the tests derive from it.
constexpr juce::int64 clipLength = 96000;

// A project with clip 1 on track 0: all of "take.wav" (96,000 samples) at 10,000.
struct ClipRenders : ::testing::Test
{
    // Comes before p, which refers into it. It also records what was published, which the refusal
    // tests count to show that nothing was.
    test::PublishingProject fixture;
    Project& p = *fixture.project;
    juce::File media = test::scratchFolder();
    juce::File out = media.getChildFile ("Elaborati");

    void SetUp() override { addClip (1, "take", test::sine (440.0, rate, 0.25f)); }

    std::shared_ptr<Asset> load (const juce::String& name, const test::Signal& signal, int channels = 1)
    {
        return test::writtenAsset (fixture.formats, media.getChildFile (name + ".wav"), signal, clipLength, channels);
    }

    // Clip 1 starts at 10000 and clip 2 at 210000; with 96000 samples each they do not overlap.
    // The next id is set to id + 1 without looking at the old value, so clips must be added in
    // rising order of id.
    Clip& addClip (juce::int64 id, const juce::String& name, const test::Signal& signal, int channels = 1)
    {
        auto& clips = fieldsOf (p).session.tracks[0].clips;
        clips.push_back (test::makeClip (id, load (name, signal, channels), 10000 + 200000 * (id - 1), clipLength));
        fieldsOf (p).nextClipId = id + 1;
        return clips.back();
    }

    Clip& clip (juce::int64 id = 1) { return *writableClip (p, id); }

    // Runs a launcher to its end; returns the one text its done callback got.
    juce::String run (const std::function<void (std::function<void (juce::String)>)>& launch)
    {
        return test::runLauncher (p, launch);
    }

    // A file the renders wrote, read back with JUCE's reader.
    juce::AudioBuffer<float> readBack (const juce::String& fileName)
    {
        const auto file = out.getChildFile (fileName);
        std::unique_ptr<juce::AudioFormatReader> reader (fixture.formats.createReaderFor (file));
        // An unreadable file is reported here and gives an empty buffer; callers that assert the
        // sample count then stop before reading samples.
        if (reader == nullptr)
        {
            ADD_FAILURE() << "cannot read " << file.getFullPathName();
            return {};
        }
        // Renders are 32-bit float, which lets the tests below compare untouched samples for exact
        // equality.
        EXPECT_TRUE (reader->usesFloatingPointData) << fileName;
        EXPECT_EQ (reader->bitsPerSample, 32u) << fileName;
        EXPECT_EQ (reader->sampleRate, rate) << fileName;

        juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        return b;
    }

    // The session as it would be saved, in one string, so that a comparison covers fields that a
    // test does not name.
    juce::String sessionText() const { return juce::JSON::toString (p.files().toVar(), true); }
};

juce::int64 envTime (const Clip& c, size_t i) { return c.env[i].time; }
} // namespace

TEST_F (ClipRenders, StretchKeepingPitchRescalesTheClip)
{
    auto& c = clip();
    // These times are in samples of a clip at offset 0. A ratio of 1.5 must scale all of them:
    // 48000 to 72000, 100 to 150, 300 to 450.
    c.sync = 48000;
    c.fadeIn = 100;
    c.fadeOut = 300;
    c.env = { { 0, -6.0f }, { 24000, 0.0f }, { 96000, -3.0f } };

    // The last argument is the new start; -1 keeps the old one.
    EXPECT_EQ (run ([&] (auto done) { p.renders().stretchClip (1, 1.5, true, out, done, -1); }), "");
    EXPECT_EQ (p.undoSteps().size(), 1u);

    // The name carries the ratio as a percentage, 1.5 giving x150.
    const auto audio = readBack ("take_x150.wav");
    ASSERT_EQ (audio.getNumSamples(), 144000);
    // Measures 4800 to 139200 of the 144000 samples, leaving out 4800 at each end where a stretch
    // may be unsteady. The length grew by half, yet the tone is still at 440 Hz.
    EXPECT_NEAR (test::peakFrequency (audio.getReadPointer (0, 4800), 134400, rate), 440.0, 0.5);

    const auto& s = clip();
    EXPECT_EQ (s.asset->file, out.getChildFile ("take_x150.wav"));
    EXPECT_EQ (s.length, 144000);
    EXPECT_EQ (s.offset, 0);
    EXPECT_EQ (s.start, 10000);
    EXPECT_EQ (s.sync, 72000);
    EXPECT_EQ (s.fadeIn, 150);
    EXPECT_EQ (s.fadeOut, 450);
    ASSERT_EQ (s.env.size(), 3u);
    EXPECT_EQ (envTime (s, 0), 0);
    EXPECT_EQ (s.env[0].value, -6.0f);
    // Envelope times scale with the audio, 24000 * 1.5 = 36000, while the values in dB stay as
    // they were.
    EXPECT_EQ (envTime (s, 1), 36000);
    EXPECT_EQ (envTime (s, 2), 144000);
    EXPECT_EQ (s.env[2].value, -3.0f);

    // Another clip of the same file takes the next name; newStart moves it.
    addClip (2, "take", test::sine (440.0, rate, 0.25f));
    EXPECT_EQ (run ([&] (auto done) { p.renders().stretchClip (2, 1.5, true, out, done, 777); }), "");
    // The underscore keeps the number apart from the ratio; x1502 would read as another ratio.
    EXPECT_EQ (clip (2).asset->file.getFileName(), "take_x150_2.wav");
    EXPECT_EQ (clip (2).start, 777);
    EXPECT_EQ (p.undoSteps().size(), 2u);
}

TEST_F (ClipRenders, TapeStretchChangesPitchAndRatioIsLimited)
{
    EXPECT_EQ (run ([&] (auto done) { p.renders().stretchClip (1, 2.0, false, out, done, -1); }), "");
    const auto slow = readBack ("take_x200.wav");
    ASSERT_EQ (slow.getNumSamples(), 192000);
    // Without pitch keeping, twice the length means half the frequency: 440 becomes 220 Hz.
    EXPECT_NEAR (test::peakFrequency (slow.getReadPointer (0, 1000), 190000, rate), 220.0, 1.0);

    addClip (2, "voice", test::sine (440.0, rate, 0.25f));
    // A ratio of 10 is held at 4, and both the file name and the clip's length follow the ratio
    // used, not the one asked for.
    EXPECT_EQ (run ([&] (auto done) { p.renders().stretchClip (2, 10.0, true, out, done, -1); }), "");
    EXPECT_EQ (clip (2).asset->file.getFileName(), "voice_x400.wav");
    EXPECT_EQ (clip (2).length, 4 * clipLength);
}

TEST_F (ClipRenders, RangeOperationsChangeOnlyTheRange)
{
    struct Case
    {
        const char* name;
        test::Signal signal;
        ProjectClipRenders::RangeOp op;
        double value;
        // Counted from the start of the clip, not of its file, with to excluded.
        juce::int64 from, to;
        std::function<float (juce::int64 j)> factor;   // expected gain of range sample j
    };

    const auto withPeak = [] (float base, float peak)
    {
        // The peak is at file sample 21500, which is 20500 in a clip with offset 1000, inside the
        // range from 20000 to 21000. A range taken in file samples without the offset would miss
        // it.
        return [=] (int, juce::int64 i) { return i == 21500 ? peak : base * (float) std::sin ((double) i * 0.05); };
    };
    // Stays between 0.2 and 0.4, so no sample is near zero and a wrong gain shows at each one.
    const auto flat = [] (int, juce::int64 i) { return 0.3f + 0.1f * (float) std::sin ((double) i * 0.01); };

    // The fade in multiplies by 0, 0.25, 0.5, 0.75 and full level comes with the first sample
    // after the range. Normalising 0.1 to -1 dBFS takes 0.8912509 / 0.1 = 8.912509; from 0.0005 it
    // would take about 1782 and is held at 100.
    const Case cases[] = {
        { "fade in over 4", flat, ProjectClipRenders::RangeOp::FadeIn, 0.0, 30000, 30004, [] (auto j) { return (float) j / 4.0f; } },
        { "fade out over 4", flat, ProjectClipRenders::RangeOp::FadeOut, 0.0, 30000, 30004, [] (auto j) { return 1.0f - (float) j / 4.0f; } },
        { "normalise 0.1 to -1 dBFS", withPeak (0.05f, 0.1f), ProjectClipRenders::RangeOp::Normalize, -1.0, 20000, 21000,
          [] (auto) { return 8.912509f; } },
        { "normalise 0.0005 stops at x100", withPeak (0.0002f, 0.0005f), ProjectClipRenders::RangeOp::Normalize, -1.0, 20000, 21000,
          [] (auto) { return 100.0f; } },
        { "gain -6 dB", flat, ProjectClipRenders::RangeOp::Gain, -6.0, 100, 5000, [] (auto) { return 0.5011872f; } },
        { "gain -100 dB silences", flat, ProjectClipRenders::RangeOp::Gain, -100.0, 100, 5000, [] (auto) { return 0.0f; } },
        { "silence", flat, ProjectClipRenders::RangeOp::Silence, 0.0, 100, 5000, [] (auto) { return 0.0f; } },
        { "invert", flat, ProjectClipRenders::RangeOp::Invert, 0.0, 100, 5000, [] (auto) { return -1.0f; } },
    };

    int id = 10;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto name = "range" + juce::String (id);
        auto& added = addClip (id, name, c.signal, 2);
        // Trims 1000 samples from either end, so the result must be the clip's 94000 samples and
        // not the whole file.
        added.offset = 1000;
        added.length = clipLength - 2000;
        added.sync = 5000;
        added.env = { { 1000, -3.0f }, { 50000, 0.0f } };
        // Keeps the original audio alive for the comparison once the clip has moved to its new
        // file.
        const auto source = added.asset;

        ASSERT_EQ (run ([&] (auto done) { p.renders().processRange (id, c.from, c.to, c.op, c.value, out, done); }), "");

        const auto result = readBack (name + "_ed.wav");
        ASSERT_EQ (result.getNumSamples(), clipLength - 2000);
        ASSERT_EQ (result.getNumChannels(), 2);
        for (int ch = 0; ch < 2; ++ch)
            for (juce::int64 i = 0; i < result.getNumSamples(); ++i)
            {
                const auto original = source->buffer.getSample (ch, (int) (1000 + i));
                // Outside the range equality is exact: the edit must copy these samples, not
                // recompute them.
                if (i < c.from || i >= c.to)
                    ASSERT_EQ (result.getSample (ch, (int) i), original) << "outside the range, sample " << i;
                else
                    ASSERT_NEAR (result.getSample (ch, (int) i), original * c.factor (i - c.from), 1e-5f * std::abs (original) + 1e-9f)
                        << "sample " << i;
            }

        const auto& r = clip (id);
        EXPECT_EQ (r.offset, 0);
        EXPECT_EQ (r.length, clipLength - 2000);
        // The new file begins at the clip's first sample, so times lose the old offset of 1000:
        // the sync point goes from 5000 to 4000 and the second envelope point from 50000 to 49000.
        EXPECT_EQ (r.sync, 4000);
        ASSERT_EQ (r.env.size(), 2u);
        EXPECT_EQ (envTime (r, 0), 0);
        EXPECT_EQ (envTime (r, 1), 49000);
        ++id;
    }

    EXPECT_EQ (p.undoSteps().size(), std::size (cases));
}

TEST_F (ClipRenders, ReverseAndDcRemovalOfARange)
{
    // Rises for 1000 samples and starts again, so within the ranges used here no two samples are
    // alike and a misplaced one shows. Its mean is about 0.3, well away from zero.
    const auto ramp = [] (int, juce::int64 i) { return 0.25f + (float) (i % 1000) * 0.0001f; };
    addClip (2, "ramp", ramp);

    ASSERT_EQ (run ([&] (auto done) { p.renders().processRange (2, 100, 200, ProjectClipRenders::RangeOp::Reverse, 0.0, out, done); }), "");
    const auto reversed = readBack ("ramp_ed.wav");
    for (int j = 0; j < 100; ++j)
        EXPECT_EQ (reversed.getSample (0, 100 + j), ramp (0, 199 - j)) << j;

    // Works on the clip already edited, which is why the file is ramp_ed2. The reversed stretch
    // lies inside this range and does not alter its mean.
    ASSERT_EQ (run ([&] (auto done) { p.renders().processRange (2, 0, 1000, ProjectClipRenders::RangeOp::RemoveDc, 0.0, out, done); }), "");
    const auto centred = readBack ("ramp_ed2.wav");
    double sum = 0.0;
    for (int j = 0; j < 1000; ++j)
        sum += centred.getSample (0, j);
    EXPECT_NEAR (sum / 1000.0, 0.0, 1e-6);
    // The first sample past the range keeps its offset, so the mean was removed from the range
    // alone.
    EXPECT_EQ (centred.getSample (0, 1000), ramp (0, 1000));
}

TEST_F (ClipRenders, RangeEditsAreNumberedNotStacked)
{
    // Edits of an edited clip: one "_ed" and the next number.
    for (const auto* expected : { "take_ed.wav", "take_ed2.wav", "take_ed3.wav", "take_ed4.wav" })
    {
        // Each pass edits the file the previous one made, so the source name already ends in "_ed"
        // from the second pass on.
        ASSERT_EQ (run ([&] (auto done) { p.renders().processRange (1, 0, 100, ProjectClipRenders::RangeOp::Invert, 0.0, out, done); }), "");
        EXPECT_EQ (clip().asset->file.getFileName(), expected);
    }

    struct Case
    {
        const char* source;     // the clip's file, without ".wav"
        const char* existing;   // a file already in the output folder, or ""
        const char* expected;
    };
    const Case cases[] = {
        { "take", "", "take_ed5.wav" },                  // the original again: the next free name
        { "coro_ed7", "", "coro_ed8.wav" },              // a file named like an edit goes on from its number
        { "voce_ed", "voce_ed2.wav", "voce_ed3.wav" },   // a taken number is skipped
        { "scena3", "", "scena3_ed.wav" },               // a name ending in a digit is not an edit
        { "red", "", "red_ed.wav" },                     // "ed" without the underscore is not the suffix
        { "scena_edit", "", "scena_edit_ed.wav" },
        { "_ed", "", "_ed_ed.wav" },                     // the suffix alone is a name
    };
    juce::int64 id = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        if (juce::String (c.existing).isNotEmpty())
            ASSERT_TRUE (out.getChildFile (c.existing).replaceWithText ("taken"));
        // Writes the source file anew under the case's name. For "take" the four edits made above
        // are still in the folder, which is why 5 is the next free number.
        addClip (id, c.source, test::sine (440.0, rate, 0.25f));
        ASSERT_EQ (run ([&] (auto done) { p.renders().processRange (id, 0, 100, ProjectClipRenders::RangeOp::Invert, 0.0, out, done); }), "");
        EXPECT_EQ (clip (id).asset->file.getFileName(), c.expected);
        EXPECT_EQ (readBack (c.expected).getNumSamples(), clipLength);
        // The text placed beforehand must still be there; the file is no audio, so a render over
        // it could not go unnoticed.
        if (juce::String (c.existing).isNotEmpty())
            EXPECT_EQ (out.getChildFile (c.existing).loadFileAsString(), "taken") << "never overwritten";
        ++id;
    }
}

TEST_F (ClipRenders, WarpMovesSyncAndEnvelopeThroughTheMap)
{
    auto& c = clip();
    c.sync = 24000;
    c.fadeIn = 500;
    // Longer than the clip itself, to show that the fade is cut to the new length and not just
    // carried over.
    c.fadeOut = 200000;
    c.env = { { 0, -6.0f }, { 24000, -3.0f }, { 72000, 0.0f } };

    // 0.5 s moves to 0.6 s: everything after it moves by 4,800.
    EXPECT_EQ (run ([&] (auto done) { p.renders().warpClip (1, { { 24000, 28800 } }, out, done, -1); }), "");
    const auto audio = readBack ("take_warp.wav");
    ASSERT_EQ (audio.getNumSamples(), clipLength + 4800);

    const auto& w = clip();
    EXPECT_EQ (w.length, clipLength + 4800);
    EXPECT_EQ (w.sync, 28800);
    // The fade-in keeps its length in samples; unlike in a stretch, it is not scaled.
    EXPECT_EQ (w.fadeIn, 500);
    EXPECT_EQ (w.fadeOut, clipLength + 4800);
    // The points move as the audio does: 24000 to 28800 and 72000 to 76800. A fourth appears at
    // the clip's new end with the last value, 0 dB.
    ASSERT_EQ (w.env.size(), 4u);
    EXPECT_EQ (envTime (w, 0), 0);
    EXPECT_EQ (envTime (w, 1), 28800);
    EXPECT_EQ (envTime (w, 2), 76800);
    EXPECT_EQ (envTime (w, 3), clipLength + 4800);
    EXPECT_EQ (w.env[3].value, 0.0f);
    EXPECT_EQ (p.undoSteps().size(), 1u);
}

TEST_F (ClipRenders, RefusalsAndFailuresChangeNothing)
{
    struct Case
    {
        const char* name;
        // Null when the case needs no setup; the loop tests it before the call.
        std::function<void (ClipRenders&)> prepare;
        std::function<void (Project&, std::function<void (juce::String)>)> launch;
        juce::String expected;
    };

    // The output folder is an empty File, since these launches are refused before they have
    // anything to write.
    const auto stretch = [] (Project& pr, auto done) { pr.renders().stretchClip (1, 1.5, true, {}, done, -1); };

    // At 48 kHz 60 ms are 2880 samples, so the anchors at 2000 and at 94000 (past 96000 - 2880 =
    // 93120) are both left out and none remains to move.
    const Case cases[] = {
        { "range of one sample", nullptr,
          [] (Project& pr, auto done) { pr.renders().processRange (1, 1000, 1001, ProjectClipRenders::RangeOp::Gain, 3.0, {}, done); },
          "Seleziona prima una porzione di audio." },
        { "range past the clip's end", nullptr,
          [] (Project& pr, auto done) { pr.renders().processRange (1, 200000, 300000, ProjectClipRenders::RangeOp::Gain, 3.0, {}, done); },
          "Seleziona prima una porzione di audio." },
        { "anchors within 60 ms of the ends", nullptr,
          [] (Project& pr, auto done) { pr.renders().warpClip (1, { { 2000, 9000 }, { 94000, 90000 } }, {}, done, -1); },
          "Nessun punto di ancoraggio spostato." },
        { "locked track", [] (ClipRenders& f) { fieldsOf (f.p).session.tracks[0].locked = true; }, stretch,
          "La traccia e' bloccata: sbloccala per modificare i suoi clip." },
        { "frozen track", [] (ClipRenders& f) { fieldsOf (f.p).session.tracks[0].frozen = test::makeAsset ("f", 10); }, stretch,
          "La traccia e' bloccata: sbloccala per modificare i suoi clip." },
        { "missing file", [] (ClipRenders& f) { f.clip().asset->missing = true; }, stretch,
          "Il file di questo clip non e' stato trovato: ricollegalo con File > Ricollega i media." },
        { "unknown clip", nullptr, [] (Project& pr, auto done) { pr.renders().stretchClip (99, 1.5, true, {}, done, -1); },
          "Clip non valido." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.prepare)
            c.prepare (*this);
        // Taken after prepare, whose own change to the session is not part of the comparison.
        const auto before = sessionText();
        const auto published = fixture.published.size();

        int calls = 0;
        juce::String text;
        c.launch (p, [&] (juce::String t) { ++calls; text = t; });
        // The message loop does not run between launch and this check, so the callback must have
        // been called from inside the launch.
        EXPECT_EQ (calls, 1) << "refused at once";
        EXPECT_EQ (text, c.expected);
        EXPECT_EQ (p.getPendingJobs(), 0) << "no job started";
        EXPECT_TRUE (p.undoSteps().empty());
        EXPECT_EQ (fixture.published.size(), published);
        EXPECT_EQ (sessionText(), before);

        // Undoes what prepare may have set, so that the next case meets its own obstacle and not
        // this one's.
        fieldsOf (p).session.tracks[0].locked = false;
        fieldsOf (p).session.tracks[0].frozen = nullptr;
        clip().asset->missing = false;
    }
}

TEST_F (ClipRenders, JobFailuresAndVanishedClipsPlaceNothing)
{
    // Normalising silence fails in the job and writes no file.
    addClip (2, "quiet", [] (int, juce::int64) { return 0.0f; });
    auto before = sessionText();
    // Silence has no peak that a gain could raise. This shows once the job has read the audio, so
    // the error comes from the job and not from a refusal at launch.
    EXPECT_EQ (run ([&] (auto done) { p.renders().processRange (2, 0, 5000, ProjectClipRenders::RangeOp::Normalize, -1.0, out, done); }),
               "La selezione e' silenzio: non c'e' nulla da normalizzare.");
    EXPECT_FALSE (out.getChildFile ("quiet_ed.wav").exists());
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (sessionText(), before);

    // The clip deleted while its stretch runs: only the deletion is in the session.
    int calls = 0;
    juce::String text;
    // Launched without run(), which would wait for the end; the deletion has to come before the
    // completion.
    p.renders().stretchClip (1, 1.5, true, out, [&] (juce::String t) { ++calls; text = t; }, -1);
    p.clips().deleteClip (1);
    // Taken again after the deletion, so what is compared is the effect of the completion alone.
    before = sessionText();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 30000));
    EXPECT_EQ (text, "Il clip non c'e' piu'.");
    // The step is the deletion; the render that came too late adds none.
    EXPECT_EQ (p.undoSteps().size(), 1u);
    EXPECT_EQ (sessionText(), before);
    EXPECT_TRUE (out.getChildFile ("take_x150.wav").existsAsFile()) << "the render stays on disk";

    // The session moved to another rate meanwhile: the file holds the old rate's samples.
    // The rate change's reload ends before the render starts, so its completion is queued
    // first and the render's finds the new rate.
    calls = 0;
    p.files().setSampleRate (44100.0);
    // Sleeps without running the message loop, so the finished reload's completion stays queued
    // and is handled before that of the stretch launched next.
    while (p.getRunningJobs() > 0)
        juce::Thread::sleep (5);
    p.renders().stretchClip (2, 1.5, true, out, [&] (juce::String t) { ++calls; text = t; }, -1);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 30000));
    EXPECT_EQ (text, "La frequenza di campionamento e' cambiata durante l'elaborazione.");
    // The clip still plays its old file: a render made from samples of the old rate would have the
    // wrong length and pitch at the new one.
    EXPECT_EQ (p.findClip (2)->asset->name, "quiet");
    EXPECT_TRUE (p.undoSteps().empty());

    // Another session opened meanwhile: its clip 2 is not the one rendered.
    calls = 0;
    p.renders().stretchClip (2, 2.0, false, out, [&] (juce::String t) { ++calls; text = t; }, -1);
    p.newSession (true);
    // Gives the new session a clip with the very id the job was started for. An id match alone
    // must not be enough to receive the render.
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (2, test::makeAsset ("other", 1000), 0, 1000));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 30000));
    EXPECT_EQ (text, "Il clip non c'e' piu'.");
    EXPECT_EQ (p.findClip (2)->asset->name, "other");
    EXPECT_TRUE (p.undoSteps().empty());
}

// A render the disk cannot hold fails with its file's name and leaves nothing beside the
// clip, so the next attempt takes the same name.
TEST_F (ClipRenders, AFullDiskLeavesNoPartialRenderBehind)
{
    using Launch = std::function<void (Project&, const juce::File&, std::function<void (juce::String)>)>;
    // Covers the whole clip, so the file needs 96000 samples of 4 bytes, 384000 bytes; the stretch
    // by 1.5 needs 576000. The room given in the cases is less than that.
    const Launch rangeEdit = [] (Project& pr, const juce::File& folder, auto done) {
        pr.renders().processRange (1, 0, clipLength, ProjectClipRenders::RangeOp::Invert, 0.0, folder, done);
    };
    const Launch stretch = [] (Project& pr, const juce::File& folder, auto done) { pr.renders().stretchClip (1, 1.5, true, folder, done, -1); };

    // room is the number of bytes left free on the small disk; -1 stands for the case that uses a
    // limit on file size instead.
    struct Case { const char* name; juce::int64 room; Launch launch; const char* file; };
    const Case cases[] = {
        { "range edit, no room", 0, rangeEdit, "take_ed.wav" },
        { "range edit, room for a part", 100000, rangeEdit, "take_ed.wav" },
        { "stretch, room for a part", 300000, stretch, "take_x150.wav" },
        { "range edit, files limited", -1, rangeEdit, "take_ed.wav" },
    };

    test::SmallDisk disk (media.getChildFile ("disco"), "2m");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool onDisk = c.room >= 0;
        // Mounting may be forbidden to the process. The disk cases are then passed over one by
        // one, and the last case still runs.
        if (onDisk && ! disk.mounted)
        {
            std::printf ("[  SKIPPED ] %s: this process may not mount a tmpfs\n", c.name);
            continue;
        }
        const auto folder = (onDisk ? disk.folder : media).getChildFile ("Elaborati");
        ASSERT_TRUE (folder.createDirectory());
        const auto filler = disk.folder.getChildFile ("riempitivo");
        // Removes what the previous case left, so that the disk is filled afresh to this case's
        // room.
        filler.deleteFile();
        if (onDisk)
            ASSERT_TRUE (disk.fillLeaving (c.room));
        const auto before = sessionText();

        // The second attempt must fail under the same file name; a partial file left by the first
        // would have pushed it on to the next number.
        for (int attempt = 1; attempt <= 2; ++attempt)
        {
            juce::String text;
            {
                // Lives in its own block, so the limit ends with the job and does not hold for the
                // checks and the successful render below.
                const test::FileSizeLimit limit (onDisk ? RLIM_INFINITY : 100000);
                ASSERT_TRUE (limit.active);
                text = run ([&] (auto done) { c.launch (p, folder, done); });
            }
            EXPECT_EQ (text, "Impossibile scrivere " + folder.getChildFile (c.file).getFullPathName()) << "attempt " << attempt;
            // Counts folders as well as files, so a temporary file under some other name would be
            // found too.
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "attempt " << attempt;
        }
        EXPECT_TRUE (p.undoSteps().empty());
        EXPECT_EQ (sessionText(), before);

        // With room again the render takes the name the failed ones would have had.
        filler.deleteFile();
        EXPECT_EQ (run ([&] (auto done) { c.launch (p, folder, done); }), "");
        EXPECT_TRUE (folder.getChildFile (c.file).existsAsFile());
        // Puts the clip back on take.wav and empties the undo list, which the next case expects;
        // otherwise its render would start from an edited file and get another name.
        p.undo();
        // Frees both the name and the space on the small disk for the next case.
        folder.deleteRecursively();
    }
}
