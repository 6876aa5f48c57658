// Clip processing (reverse, DC removal, polarity, loudness match) and the join render.

#include "dsp/AudioAnalysis.h"
#include "export/ProjectRenderers.h"

#include "support/Clicks.h"
#include "support/JobRuns.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/PeakMemory.h"
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/resource.h>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;

// Noise that differs with seed and channel, so that a sample out of place shows.
test::Signal noise (int seed, float level = 0.5f)
{
    // The 32-bit product wraps around, so neighbouring samples get unrelated values. seed * 2 + ch
    // gives the two channels of one seed different streams, and seeds 1 and 2 share none (2, 3
    // against 4, 5).
    return [seed, level] (int ch, juce::int64 i)
    {
        // The remainder lies in 0..20000; the cast to int before subtracting 10000 matters, since
        // an unsigned subtraction would wrap. A remainder of 0 becomes -level, 10000 becomes 0 and
        // 20000 becomes +level.
        const auto h = ((juce::uint32) i + 1u) * 2654435761u + (juce::uint32) (seed * 2 + ch) * 40503u;
        return level * (float) ((int) ((h >> 8) % 20001u) - 10000) / 10000.0f;
    };
}

// The same value in both channels at every sample: pure offset, so removing the mean has to leave
// silence.
test::Signal constant (float value)
{
    return [value] (int, juce::int64) { return value; };
}

// A project with two tracks whose renders reach the engine.
struct ClipJobs : ::testing::Test
{
    // Declared before p, which binds to the project it owns; members are initialised in the order
    // of declaration. The link to projectRenderer() is what lets joins and other session renders
    // run here.
    test::PublishingProject fixture { ProjectLinks { nullptr, nullptr, &projectRenderer() } };
    Project& p = *fixture.project;
    juce::File media = test::scratchFolder();
    // Not created here. Tests use its absence to show that an operation wrote no file.
    juce::File out = media.getChildFile ("Elaborati");

    void SetUp() override
    {
        // Tests address these two tracks by index, 0 and 1.
        p.tracks().createTrack();
        p.tracks().createTrack();
    }

    std::shared_ptr<Asset> load (const juce::String& name, const test::Signal& signal, juce::int64 length,
                                 int channels = 1)
    {
        return test::writtenAsset (fixture.formats, media.getChildFile (name + ".wav"), signal, length, channels);
    }

    // Puts the clip straight into the session's fields, which leaves the undo list alone, so the
    // undoSteps() counts in the tests come from the operations under test. Use the returned
    // reference before adding another clip to the same track, as the list may then move its
    // elements.
    Clip& addClip (size_t track, juce::int64 id, std::shared_ptr<Asset> asset, juce::int64 start, juce::int64 length,
                   juce::int64 offset = 0)
    {
        auto& clips = fieldsOf (p).session.tracks[track].clips;
        clips.push_back (test::makeClip (id, std::move (asset), start, length, offset));
        // Keeps the next free id above the ids chosen by hand, so that a clip made by a join
        // cannot share one with them. Adding id 5 and then id 2 leaves it at 6.
        fieldsOf (p).nextClipId = std::max (fieldsOf (p).nextClipId, id + 1);
        return clips.back();
    }

    // The result is dereferenced without a check, so the id must be in the session. Tests look a
    // clip up again after a job instead of relying on an earlier reference.
    Clip& clip (juce::int64 id) { return *writableClip (p, id); }

    // Waits for the job through runLauncher and returns the text given to done: empty on success,
    // otherwise the message for the user. For the loudness kinds value is the target; the other
    // kinds are called with the default 0.
    juce::String process (std::vector<juce::int64> ids, int kind, double value = 0.0)
    {
        return test::runLauncher (p, [&] (auto done) { p.renders().processClips (ids, kind, value, out, done); });
    }

    juce::String join (std::vector<juce::int64> ids)
    {
        return test::runLauncher (p, [&] (auto done) { p.renders().joinClips (ids, out, done); });
    }

    // Also checks the file's sample rate, so a render written at a wrong rate fails even where its
    // samples match.
    juce::AudioBuffer<float> readBack (const juce::String& fileName)
    {
        double fileRate = 0.0;
        auto audio = test::readAudioFile (out.getChildFile (fileName), fileRate);
        EXPECT_EQ (fileRate, rate) << fileName;
        return audio;
    }

    // Captures what the session plays at this moment; a render before an operation and one after
    // it can then be compared sample by sample.
    juce::AudioBuffer<float> render (juce::int64 from, int length) { return test::renderClone (p.session(), from, length); }

    int filesWritten() const { return out.getNumberOfChildFiles (juce::File::findFiles); }
};

// The largest difference between a[aStart + i] and b[bStart + i] on either channel, with
// b read backwards when reversed.
float largestDifference (const juce::AudioBuffer<float>& a, int aStart, const juce::AudioBuffer<float>& b, int bStart,
                         int length, bool reversed = false)
{
    // Both buffers need two channels and length samples from their start positions, as the indices
    // are not checked.
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            // With bStart 10 and length 4, a reversed comparison reads b at 13, 12, 11, 10 while a
            // runs forwards.
            const auto j = reversed ? bStart + length - 1 - i : bStart + i;
            largest = std::max (largest, std::abs (a.getSample (ch, aStart + i) - b.getSample (ch, j)));
        }
    return largest;
}

double loudnessOf (const juce::AudioBuffer<float>& audio)
{
    return measureBufferLoudness (audio, 0, audio.getNumSamples(), rate, false);
}

// A 1 kHz sine scaled so that the meter reads lufs over its first five seconds.
test::Signal sineAt (double lufs)
{
    // Measures a sine of known amplitude 0.1 first, so the level needed can be derived from the
    // meter itself and not from an assumed relation between amplitude and loudness.
    juce::AudioBuffer<float> probe (1, (int) rate * 5);
    for (int i = 0; i < probe.getNumSamples(); ++i)
        probe.setSample (0, i, test::sine (1000.0, rate, 0.1f) (0, i));
    // A difference in dB becomes a factor of 10^(difference / 20). If the probe read -23 and -43
    // were wanted, the -20 dB between them would scale the amplitude from 0.1 to 0.01.
    const auto level = 0.1f * (float) std::pow (10.0, (lufs - loudnessOf (probe)) / 20.0);
    return test::sine (1000.0, rate, level);
}
} // namespace

//==============================================================================
TEST_F (ClipJobs, ReverseWritesTheClipBackwardsAndSwapsItsFades)
{
    // The file is longer than the clip on purpose: the clip covers samples 1000 to 48999 of 96000,
    // so a reversal of the whole file would give another length and other samples.
    const auto asset = load ("take", noise (1), 96000, 2);
    auto& c = addClip (0, 1, asset, 5000, 48000, 1000);
    c.fadeIn = 480;    // 10 ms
    c.fadeOut = 9600;  // 200 ms
    addClip (1, 2, asset, 0, 20000);

    EXPECT_EQ (process ({ 1 }, ProjectClipRenders::processReverse), "");
    EXPECT_EQ (p.undoSteps().size(), 1u);

    const auto reversed = readBack ("take_rev.wav");
    ASSERT_EQ (reversed.getNumChannels(), 2);
    ASSERT_EQ (reversed.getNumSamples(), 48000);
    for (int ch = 0; ch < 2; ++ch)
    {
        // The first sample out is the clip's last, 1000 + 47999 = 48999 in the source. Exact
        // equality also shows that the fades were not rendered into the file; a fade would have
        // altered the samples at both ends.
        EXPECT_EQ (reversed.getSample (ch, 0), asset->buffer.getSample (ch, 1000 + 47999));
        EXPECT_EQ (reversed.getSample (ch, 47999), asset->buffer.getSample (ch, 1000));
        for (int i = 0; i < 48000; ++i)
            ASSERT_EQ (reversed.getSample (ch, i), asset->buffer.getSample (ch, 1000 + 47999 - i)) << ch << " " << i;
    }

    // The clip keeps its id and place on the track but now reads a file that holds just its own
    // audio, hence offset 0.
    const auto& r = clip (1);
    EXPECT_EQ (r.asset->file, out.getChildFile ("take_rev.wav"));
    EXPECT_EQ (r.start, 5000);
    EXPECT_EQ (r.offset, 0);
    EXPECT_EQ (r.length, 48000);
    // The end of the old clip is now its beginning, so the 9600-sample fade-out becomes the
    // fade-in and the 480-sample fade-in becomes the fade-out.
    EXPECT_EQ (r.fadeIn, 9600);
    EXPECT_EQ (r.fadeOut, 480);

    // Another clip of the same file takes the next name.
    EXPECT_EQ (process ({ 2 }, ProjectClipRenders::processReverse), "");
    EXPECT_EQ (clip (2).asset->file.getFileName(), "take_rev2.wav");
    EXPECT_EQ (p.undoSteps().size(), 2u);
}

// With a gain envelope and a sync point the reversed clip sounds as the original played
// backwards: envelope times and the sync point are mirrored inside the clip.
TEST_F (ClipJobs, ReversedClipRendersAsTheOriginalBackwards)
{
    constexpr juce::int64 start = 20000, offset = 3000, length = 40000;
    auto& c = addClip (0, 1, load ("voice", noise (2), 60000), start, length, offset);
    // Envelope times count from the start of the file, not of the clip. The points at 0 and 80000
    // lie outside the clip's 3000 to 43000, yet they set the slope at its edges, so they cannot
    // simply be dropped.
    c.env = { { 0, -12.0f }, { offset + 10000, 0.0f }, { offset + 30000, -20.0f }, { 80000, -6.0f } };
    c.sync = offset + 5000;

    // Has to be taken before the reversal, which replaces the clip's audio.
    const auto before = render (start, (int) length);
    ASSERT_EQ (process ({ 1 }, ProjectClipRenders::processReverse), "");
    const auto after = render (start, (int) length);

    // Compares the new render forwards with the old one backwards. The small tolerance allows for
    // rounding in the envelope gains, which are now computed from mirrored times.
    EXPECT_LE (largestDifference (after, 0, before, 0, (int) length, true), 1e-6f);
    const auto& r = clip (1);
    // A position x inside the clip moves to length - 1 - x: the sync point at 5000 lands on 39999
    // - 5000 = 34999.
    EXPECT_EQ (r.sync, length - 1 - 5000);
    ASSERT_EQ (r.env.size(), 4u);
    // Mirroring turns the order of the points round, so they must be put back into rising time
    // order.
    for (size_t i = 1; i < r.env.size(); ++i)
        EXPECT_LT (r.env[i - 1].time, r.env[i].time);
    // The old third point, 30000 into the clip at -20 dB, is now the second one: 39999 - 30000 =
    // 9999.
    EXPECT_EQ (r.env[1].time, length - 1 - 30000);
    EXPECT_EQ (r.env[1].value, -20.0f);
}

TEST_F (ClipJobs, DcRemovalLeavesEachChannelWithoutItsMean)
{
    addClip (0, 1, load ("hum", constant (0.25f), 48000, 2), 0, 20000, 4000);

    // A trimmed clip: its envelope and sync point keep their place in the audio.
    auto& c = clip (1);
    // Both times are in the file's samples, with the clip starting at 4000: the points stand 0 and
    // 10000 samples into the clip and the sync point 5000.
    c.env = { { 4000, 0.0f }, { 14000, -10.0f } };
    c.sync = 9000;

    EXPECT_EQ (process ({ 1 }, ProjectClipRenders::processRemoveDc), "");
    const auto cleaned = readBack ("hum_dc.wav");
    ASSERT_EQ (cleaned.getNumChannels(), 2);
    ASSERT_EQ (cleaned.getNumSamples(), 20000);
    // A constant minus its own mean is zero apart from rounding. Checking the peak, not the mean,
    // shows that nothing else was added.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LE (cleaned.getMagnitude (ch, 0, 20000), 1e-7f) << ch;

    const auto& r = clip (1);
    // The new file starts at the clip's first sample, so the old offset of 4000 comes off every
    // time kept in file samples: 9000 becomes 5000 and 14000 becomes 10000.
    EXPECT_EQ (r.offset, 0);
    EXPECT_EQ (r.length, 20000);
    EXPECT_EQ (r.sync, 5000);
    ASSERT_EQ (r.env.size(), 2u);
    EXPECT_EQ (r.env[0].time, 0);
    EXPECT_EQ (r.env[1].time, 10000);
}

TEST_F (ClipJobs, PolarityTogglesInPlace)
{
    addClip (0, 1, load ("a", noise (3), 24000), 0, 24000);
    addClip (1, 2, load ("b", noise (4), 24000), 0, 24000);
    const auto original = render (0, 24000);

    EXPECT_EQ (process ({ 1, 2 }, ProjectClipRenders::processPolarity), "");
    // Polarity is a flag on the clip, not a render. Two clips on different tracks still make a
    // single undo step.
    EXPECT_TRUE (clip (1).invert);
    EXPECT_TRUE (clip (2).invert);
    EXPECT_EQ (p.undoSteps().size(), 1u);

    EXPECT_EQ (process ({ 1, 2 }, ProjectClipRenders::processPolarity), "");
    EXPECT_FALSE (clip (1).invert);
    EXPECT_EQ (p.undoSteps().size(), 2u);

    // firstDifference gives -1 when no sample differs, so two toggles restore the sound bit for
    // bit, and the output folder was not even created.
    EXPECT_EQ (test::firstDifference (render (0, 24000), 0, original, 0, 24000), -1);
    EXPECT_FALSE (out.exists());
}

// Each clip gets target - loudness (within +-30 dB) as its gain, and then plays at the
// target.
TEST_F (ClipJobs, LoudnessMatchSetsTheGainThatReachesTheTarget)
{
    struct Case
    {
        double lufs, gain;
        bool reachesTarget;
    };
    // Gains for a target of -23: -23 + 40 = 17 and -23 + 10 = -13. The clip at -60 would need 37,
    // is held at 30 and so ends near -30, short of the target.
    const Case cases[] = { { -40.0, 17.0, true }, { -60.0, 30.0, false }, { -10.0, -13.0, true } };

    std::vector<juce::int64> ids;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto id = (juce::int64) i + 1;
        // Clips start 300000 samples apart and last 240000, so none overlaps the next and each can
        // be rendered alone below.
        addClip (0, id, load ("level" + juce::String (i), sineAt (cases[i].lufs), 5 * 48000), id * 300000, 5 * 48000);
        clip (id).gainDb = 4.0f;   // replaced, not added to
        ids.push_back (id);
    }

    EXPECT_EQ (process (ids, ProjectClipRenders::processLoudness, -23.0), "");
    EXPECT_EQ (p.undoSteps().size(), 1u);
    // Loudness matching sets gainDb and writes no audio.
    EXPECT_FALSE (out.exists());

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = clip (ids[i]);
        EXPECT_NEAR (c.gainDb, cases[i].gain, 0.1) << cases[i].lufs;
        // Measures the clip as the session plays it, which shows that the stored gain is really
        // applied and has the right sign.
        if (cases[i].reachesTarget)
            EXPECT_NEAR (loudnessOf (render (c.start, (int) c.length)), -23.0, 0.1) << cases[i].lufs;
    }
}

// Speech only leaves out the quiet half of a clip even where the whole-clip measurement
// keeps it.
TEST_F (ClipJobs, SpeechOnlyLoudnessIgnoresQuietStretches)
{
    constexpr juce::int64 half = 4 * 48000;
    // A sine's RMS is its peak divided by the square root of 2, so the peak is the wanted RMS of
    // 0.01 times that root.
    const auto loud = test::sine (1000.0, rate, 0.01f * std::sqrt (2.0f));   // -40 dB RMS

    // The loud half alone, as the reference.
    addClip (0, 1, load ("loud", loud, half), 0, half);
    ASSERT_EQ (process ({ 1 }, ProjectClipRenders::processLoudness, -23.0), "");
    // A copy of the value, because the clip list changes further down.
    const auto reference = clip (1).gainDb;

    struct Case
    {
        float quietRmsDb;
        bool wholeClipDiffers;
    };
    // At -60 dB the quiet half drops out of the whole-clip measurement as well. At -48 dB it
    // counts: its power is 0.16 of the loud half's, the mean falls to 0.58, about 2.4 dB lower,
    // and the whole-clip gain rises by as much, past the 1 dB checked below.
    for (const Case c : { Case { -60.0f, false }, Case { -48.0f, true } })
    {
        const auto quiet = test::sine (1000.0, rate, std::pow (10.0f, c.quietRmsDb / 20.0f) * std::sqrt (2.0f));
        const auto halves = [&] (int ch, juce::int64 i) { return i < half ? loud (ch, i) : quiet (ch, i); };
        const auto name = "halves" + juce::String ((int) c.quietRmsDb);
        addClip (0, 2, load (name, halves, 2 * half), 2 * half, 2 * half);
        // Clip 3 plays the same audio as clip 2 at another place, so the two kinds of measurement
        // are compared on equal material.
        addClip (0, 3, clip (2).asset, 6 * half, 2 * half);

        ASSERT_EQ (process ({ 2 }, ProjectClipRenders::processSpeechLoudness, -23.0), "");
        ASSERT_EQ (process ({ 3 }, ProjectClipRenders::processLoudness, -23.0), "");
        EXPECT_NEAR (clip (2).gainDb, reference, 0.1) << c.quietRmsDb;
        EXPECT_EQ (std::abs (clip (3).gainDb - reference) > 1.0f, c.wholeClipDiffers)
            << c.quietRmsDb << ": " << clip (3).gainDb << " against " << reference;

        // Keeps clip 1 and drops the other two, so that the next case can use ids 2 and 3 again.
        auto& clips = fieldsOf (p).session.tracks[0].clips;
        clips.erase (clips.begin() + 1, clips.end());
    }
}

TEST_F (ClipJobs, ProcessingFailuresAndRefusals)
{
    // At -95 the first clip is too quiet to be measured, though it is not digital silence.
    addClip (0, 1, load ("silent", sineAt (-95.0), 48000), 0, 48000);
    addClip (0, 2, load ("speech", sineAt (-30.0), 48000), 100000, 48000);
    const auto silence = "Un clip e' troppo silenzioso per misurarne il loudness.";

    // Alone, the silent clip changes nothing.
    EXPECT_EQ (process ({ 1 }, ProjectClipRenders::processLoudness, -23.0), silence);
    EXPECT_EQ (p.undoSteps().size(), 0u);
    EXPECT_EQ (clip (1).gainDb, 0.0f);

    // Beside a clip that matched: that clip changes, and the failure is still told.
    EXPECT_EQ (process ({ 1, 2 }, ProjectClipRenders::processLoudness, -23.0), silence);
    // Only the clip that matched makes the undo step: a non-empty text does not mean that nothing
    // changed. Its gain is -23 + 30 = 7.
    EXPECT_EQ (p.undoSteps().size(), 1u);
    EXPECT_EQ (clip (1).gainDb, 0.0f);
    EXPECT_NEAR (clip (2).gainDb, 7.0f, 0.1f);

    // Nothing to process: clips on a locked or frozen track, missing files, unknown ids.
    addClip (1, 3, clip (2).asset, 0, 1000);
    fieldsOf (p).session.tracks[1].locked = true;
    auto missing = std::make_shared<Asset>();
    missing->missing = true;
    missing->length = 1000;
    addClip (0, 4, missing, 300000, 1000);
    for (const int kind : { 0, 2, 3 })
    {
        juce::String text;
        // Nothing here runs the message loop, so the refusal has to reach the callback before
        // processClips returns. One call mixes a clip on a locked track, one with a missing file
        // and an unknown id.
        p.renders().processClips ({ 3, 4, 99 }, kind, -23.0, out, [&] (juce::String t) { text = t; });
        EXPECT_EQ (text, "Seleziona almeno un clip (non su una traccia bloccata).") << kind;
    }
    EXPECT_EQ (p.undoSteps().size(), 1u);

    // A clip deleted while it is reversed keeps the file on disk.
    const auto text = test::runLauncher (p, [&] (auto done)
    {
        // The launcher returns while the job is pending, so the deletion comes before the
        // completion, which then finds no clip to change.
        p.renders().processClips ({ 2 }, ProjectClipRenders::processReverse, 0.0, out, done);
        p.clips().deleteClip (2);
    });
    EXPECT_EQ (text, "Elaborazione non riuscita.");
    EXPECT_TRUE (out.getChildFile ("speech_rev.wav").existsAsFile());
}

TEST_F (ClipJobs, ProcessingReportsItsStatus)
{
    std::vector<juce::int64> ids;
    for (int i = 1; i <= 6; ++i)
    {
        // Six clips of a minute each give the job enough work for the polling below to catch its
        // status. Starts 3000000 apart leave a gap after each 2880000-sample clip.
        addClip (0, i, load ("long" + juce::String (i), noise (i, 0.1f), 60 * 48000), i * 3000000, 60 * 48000);
        ids.push_back (i);
    }

    juce::StringArray seen;
    int calls = 0;
    // Launched directly and not through process(), because the status must be read while the job
    // runs.
    p.renders().processClips (ids, ProjectClipRenders::processLoudness, -23.0, out, [&] (juce::String) { ++calls; });
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
    {
        // The loop's condition doubles as the sampler: it notes each new status text until done
        // has been called.
        if (const auto status = p.getJobStatus(); status.isNotEmpty())
            seen.addIfNotAlreadyThere (status);
        return calls > 0;
    }, 60000));
    EXPECT_EQ (seen, juce::StringArray ({ "Elaboro i clip" }));
    // After the end the status is empty and the progress is back at -1, the value for no job.
    EXPECT_EQ (p.getJobStatus(), "");
    EXPECT_EQ (p.getJobProgress(), -1.0f);
}

//==============================================================================
// The joined clip plays what its clips played, gains, polarity, envelopes, fades and
// crossfades included.
TEST_F (ClipJobs, JoinedClipSoundsAsItsClipsDid)
{
    struct Case
    {
        const char* name;
        std::function<void (ClipJobs&, const juce::String&)> build;   // clips 1 and 2 on track 0
    };

    // Clip 1 runs from 10000 to 58000 in each case; the start of clip 2 decides whether they abut
    // (58000), overlap (53200 gives 4800 shared samples, 40000 gives 18000) or leave a gap (60000
    // gives 2000 of silence).
    const Case cases[] = {
        { "abutting", [] (ClipJobs& t, const juce::String& n)
          {
              t.addClip (0, 1, t.load (n + "a", noise (5), 48000), 10000, 48000).fadeIn = 2000;
              t.addClip (0, 2, t.load (n + "b", noise (6), 48000), 58000, 48000).fadeOut = 3000;
          } },
        { "overlap of two files", [] (ClipJobs& t, const juce::String& n)
          {
              t.addClip (0, 1, t.load (n + "a", noise (7), 48000), 10000, 48000);
              t.addClip (0, 2, t.load (n + "b", noise (8), 48000), 53200, 48000);
          } },
        { "contiguous material overlapped", [] (ClipJobs& t, const juce::String& n)
          {
              const auto a = t.load (n + "a", noise (9), 96000);
              t.addClip (0, 1, a, 10000, 48000);
              // The offset of 43200 equals the distance between the two starts, so in the overlap
              // both clips read the same source samples. A crossfade of identical material is a
              // different case from one of unrelated noise.
              t.addClip (0, 2, a, 53200, 48000, 43200);
          } },
        { "gain -6 dB", [] (ClipJobs& t, const juce::String& n)
          {
              t.addClip (0, 1, t.load (n + "a", noise (10), 48000), 10000, 48000).gainDb = -6.0f;
              t.addClip (0, 2, t.load (n + "b", noise (11), 48000), 60000, 20000);
          } },
        { "inverted", [] (ClipJobs& t, const juce::String& n)
          {
              t.addClip (0, 1, t.load (n + "a", noise (12), 48000), 10000, 48000);
              t.addClip (0, 2, t.load (n + "b", noise (13), 48000), 40000, 48000).invert = true;
          } },
        { "falling envelope", [] (ClipJobs& t, const juce::String& n)
          {
              auto& a = t.addClip (0, 1, t.load (n + "a", noise (14), 60000), 10000, 48000, 6000);
              // In file samples these are exactly the clip's two ends, 6000 and 6000 + 48000, so
              // the level falls by 20 dB over its whole length.
              a.env = { { 6000, 0.0f }, { 54000, -20.0f } };
              t.addClip (0, 2, t.load (n + "b", noise (15), 48000), 58000, 48000);
          } },
    };

    int index = 0;
    for (auto& c : cases)
    {
        // Ids 1 and 2 are used again by the next case, while the file names change with index so
        // that no join gets a numbered name.
        fieldsOf (p).session.tracks[0].clips.clear();
        const auto name = "case" + juce::String (++index);
        c.build (*this, name);

        const auto& clips = p.session().tracks[0].clips;
        // Copied before the join, which removes the two clips. The later of the two ends is taken
        // because clips may overlap.
        const auto start = clips[0].start, end = std::max (clips[0].end(), clips[1].end());
        // The 2000 samples of margin on either side show audio that would spill out of the joined
        // clip.
        const auto from = start - 2000;
        const auto length = (int) (end - start) + 4000;
        const auto before = render (from, length);

        ASSERT_EQ (join ({ 1, 2 }), "") << c.name;
        ASSERT_EQ (clips.size(), 1u) << c.name;
        const auto& joined = clips.front();
        EXPECT_EQ (joined.asset->file, out.getChildFile (name + "a_join.wav")) << c.name;
        EXPECT_EQ (joined.start, start) << c.name;
        EXPECT_EQ (joined.length, end - start) << c.name;
        EXPECT_EQ (joined.offset, 0) << c.name;
        // Fades, gain and envelope are already in the rendered samples; left on the joined clip
        // they would be applied a second time.
        EXPECT_EQ (joined.fadeIn + joined.fadeOut, 0) << c.name;
        EXPECT_EQ (joined.gainDb, 0.0f) << c.name;
        EXPECT_TRUE (joined.env.empty()) << c.name;

        const auto after = render (from, length);
        EXPECT_LE (largestDifference (before, 0, after, 0, length), 1e-6f) << c.name;
        // Guards the comparison above, which two silent renders would pass as well.
        EXPECT_GT (before.getMagnitude (0, 0, length), 0.1f) << c.name;
    }
}

TEST_F (ClipJobs, JoinOfMonoAndStereoIsStereo)
{
    const auto mono = load ("mono", noise (16), 24000);
    addClip (0, 1, mono, 0, 24000);
    addClip (0, 2, load ("stereo", noise (17), 24000, 2), 24000, 24000);

    ASSERT_EQ (join ({ 1, 2 }), "");
    const auto audio = readBack ("mono_join.wav");
    ASSERT_EQ (audio.getNumChannels(), 2);
    ASSERT_EQ (audio.getNumSamples(), 48000);
    for (int i = 0; i < 24000; ++i)
    {
        // The mono clip goes unchanged to both sides, with no pan gain applied.
        ASSERT_EQ (audio.getSample (0, i), mono->buffer.getSample (0, i)) << i;
        ASSERT_EQ (audio.getSample (1, i), mono->buffer.getSample (0, i)) << i;
    }
    // Sample 30000 falls in the stereo clip, whose channels carry different noise, so the join did
    // not fold it to mono.
    EXPECT_NE (audio.getSample (0, 30000), audio.getSample (1, 30000));

    // Two mono clips make a mono file.
    addClip (1, 3, mono, 0, 1000);
    addClip (1, 4, mono, 5000, 1000);
    ASSERT_EQ (join ({ 3, 4 }), "");
    // The gap from 1000 to 5000 does not affect the channel count. The name is numbered because
    // the first join already wrote mono_join.wav.
    EXPECT_EQ (readBack ("mono_join2.wav").getNumChannels(), 1);
}

TEST_F (ClipJobs, JoinOverTwoTracksIsOneUndoStep)
{
    const auto a = load ("a", noise (18), 48000);
    addClip (0, 1, a, 0, 10000);
    // On track 0 the joined clips have different cue ids, while both clips of track 1 share cue 7
    // and take 2. The two tracks show what a join does with each.
    addClip (0, 2, a, 10000, 10000, 10000).cueId = 5;
    addClip (0, 3, a, 30000, 10000).muted = true;
    for (const juce::int64 id : { 4, 5 })
    {
        auto& c = addClip (1, id, a, (id - 4) * 20000, 10000);
        c.cueId = 7;
        c.takeNo = 2;
    }
    // Includes the muted clip 3, which is not joined, so the check of the selection below tells
    // replacing the selection from adding to it.
    p.selector().setSelectedClips ({ 1, 3, 5 });

    EXPECT_EQ (p.renders().countJoinableTracks ({ 1, 2, 3, 4, 5 }), 2);
    ASSERT_EQ (join ({ 1, 2, 3, 4, 5 }), "");
    EXPECT_EQ (p.undoSteps().size(), 1u);
    EXPECT_EQ (filesWritten(), 2);

    const auto& first = p.session().tracks[0].clips;
    const auto& second = p.session().tracks[1].clips;
    ASSERT_EQ (first.size(), 2u);
    ASSERT_EQ (second.size(), 1u);
    // The joined clip goes to the end of the list although it starts at 0, before the muted clip:
    // list order is not time order.
    EXPECT_EQ (first[0].id, 3);   // the muted clip, untouched
    EXPECT_TRUE (first[0].muted);
    EXPECT_EQ (first[0].start, 30000);
    // Cues that disagree become 0, no cue; values that agree are carried over.
    EXPECT_EQ (first[1].cueId, 0);
    EXPECT_EQ (second[0].cueId, 7);
    EXPECT_EQ (second[0].takeNo, 2);
    // Clip 5 starts at 20000 and lasts 10000, so the join spans 30000 samples, including the gap
    // of 10000.
    EXPECT_EQ (second[0].length, 30000);
    EXPECT_EQ (p.selection().clips, (std::set<juce::int64> { first[1].id, second[0].id }));

    p.undo();
    // Looks the track up anew on every call, so that it reads the session as the undo left it.
    const auto ids = [this] (size_t track)
    {
        std::vector<juce::int64> found;
        for (auto& c : fieldsOf (p).session.tracks[track].clips)
            found.push_back (c.id);
        return found;
    };
    // One undo brings back the clips of both tracks under their old ids.
    EXPECT_EQ (ids (0), (std::vector<juce::int64> { 1, 2, 3 }));
    EXPECT_EQ (ids (1), (std::vector<juce::int64> { 4, 5 }));
}

TEST_F (ClipJobs, JoinRefusalsAndFailures)
{
    const auto a = load ("a", noise (19), 48000);
    addClip (0, 1, a, 0, 1000);
    addClip (0, 2, a, 5000, 1000).muted = true;
    addClip (1, 3, a, 0, 1000);
    addClip (1, 4, a, 3000, 1000);
    fieldsOf (p).session.tracks[1].locked = true;

    juce::String text;
    // Track 0 has one audible clip and track 1 is locked, so no track offers two clips. The answer
    // has to come during the call, as no message loop runs.
    p.renders().joinClips ({ 1, 2, 3, 4 }, out, [&] (juce::String t) { text = t; });
    EXPECT_EQ (text, "Seleziona almeno due clip sulla stessa traccia (i clip silenziati non si uniscono).");
    EXPECT_EQ (p.renders().countJoinableTracks ({ 1, 2, 3, 4 }), 0);
    EXPECT_EQ (p.getPendingJobs(), 0);
    EXPECT_EQ (p.undoSteps().size(), 0u);

    // Past 2,000,000,000 samples a channel a join is refused before any memory is taken.
    fieldsOf (p).session.tracks[1].locked = false;
    // With clip 3 at 0 the span is 2000000000 + 1000 samples, just past the limit.
    fieldsOf (p).session.tracks[1].clips[1].start = 2000000000;
    EXPECT_EQ (join ({ 3, 4 }), "L'unione e' troppo lunga.");

    // A session replaced while the join runs gets nothing.
    fieldsOf (p).session.tracks[1].clips[1].start = 3000;
    const auto replaced = test::runLauncher (p, [&] (auto done)
    {
        p.renders().joinClips ({ 3, 4 }, out, done);
        // Runs while the join is pending; its completion must not put a clip into the new session.
        p.newSession (true);
    });
    EXPECT_EQ (replaced, "Unione non riuscita.");
    EXPECT_EQ (p.undoSteps().size(), 0u);
}

// A join whose buffer cannot be had (here: a process limited in address space) fails
// with the same text instead of crashing.
TEST_F (ClipJobs, JoinThatCannotBeHeldInMemory)
{
    const auto a = load ("a", noise (20), 48000);
    addClip (0, 1, a, 0, 1000);
    // The span of 1500001000 samples stays under the length limit, so this join gets as far as
    // asking for its buffer.
    addClip (0, 2, a, 1500000000, 1000);   // 6 GB of samples

    rlimit saved {};
    ASSERT_EQ (getrlimit (RLIMIT_AS, &saved), 0);

    // What the process has mapped now, plus room for the job's thread.
    const auto mapped = test::processStatusBytes ("VmSize:");
    ASSERT_GT (mapped, 0);

    rlimit limited = saved;
    limited.rlim_cur = (rlim_t) (mapped + (1LL << 30));
    // The soft limit cannot go above the hard one; setrlimit would fail.
    if (saved.rlim_max != RLIM_INFINITY && limited.rlim_cur > saved.rlim_max)
        GTEST_SKIP() << "the address space is already limited";
    ASSERT_EQ (setrlimit (RLIMIT_AS, &limited), 0);

    const auto text = join ({ 1, 2 });
    // Restored before anything is checked. An assertion that returned earlier would leave the
    // whole test process limited.
    setrlimit (RLIMIT_AS, &saved);

    EXPECT_EQ (text, "L'unione e' troppo lunga.");
    EXPECT_EQ (p.session().tracks[0].clips.size(), 2u);
}
