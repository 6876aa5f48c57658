// Attaching, moving, removing and relinking the picture, and swapping the audio behind clips.

#include "model/RelinkResult.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// Gives each test a new project and a scratch folder for its films. p refers into fixture, so
// fixture has to stay declared before it.
struct ProjectVideo : ::testing::Test
{
    test::PublishingProject fixture;
    Project& p = *fixture.project;
    juce::File folder = test::scratchFolder();

    // Runs an attach or relink to its end; fails the test unless done is called once.
    juce::String wait (const std::function<void (std::function<void (juce::String)>)>& start,
                       const std::function<void()>& whileRunning = {})
    {
        int calls = 0;
        juce::String text;
        // The callback writes to locals of this method, so it must not be called once wait has
        // returned; the loop below therefore also waits for the pending jobs to reach 0.
        start ([&] (juce::String t) { ++calls; text = t; });
        // Runs after the request and before the loop is pumped, which lets a test change the
        // project between an attach and its result.
        if (whileRunning)
            whileRunning();
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 120000));
        test::runPostedMessageChain();   // a second report would come after the first
        EXPECT_EQ (calls, 1);
        return text;
    }

    juce::String attach (const juce::File& film, const std::function<void()>& whileRunning = {})
    {
        // Returns the text handed to done, which the tests compare with the message they expect.
        return wait ([&] (auto done) { p.files().setVideo (film, done); }, whileRunning);
    }

    juce::File film (const juce::String& name, double seconds, int audioChannels)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::makeTestVideo (file, seconds, audioChannels));
        return file;
    }
};

// Finds the strongest frequency of channel 0 by a Fourier transform of 32768 samples beginning at
// from; the buffer must hold that many after it. At 48000 Hz a bin is about 1.46 Hz wide, so a 440
// Hz tone lands on bin 300, or 439.5 Hz, well inside the tolerance of 2 Hz used by the caller.
double peakFrequency (const juce::AudioBuffer<float>& audio, int from, double rate)
{
    constexpr int order = 15, size = 1 << order;
    juce::dsp::FFT fft (order);
    // JUCE's frequency-only transform works in place and needs room for twice the transform size,
    // though only the first half is input.
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = audio.getSample (0, from + i);
    fft.performFrequencyOnlyForwardTransform (data.data());
    // Bin 0 is the constant part of the signal, not a tone, so the search begins at 1.
    int best = 1;
    for (int i = 1; i < size / 2; ++i)
        if (data[(size_t) i] > data[(size_t) best])
            best = i;
    return best * rate / size;
}
} // namespace

TEST_F (ProjectVideo, AttachWithSoundMakesTheGuideTrack)
{
    const auto movie = film ("scena 12.mp4", 100.0, 2);
    // Starts from a row other than the expected 2, so that the check below shows the attach really
    // changed it.
    test::setSetting (p, &SessionSettings::tcFormat, 3);
    const auto tracksBefore = p.session().tracks.size();
    const auto firstId = fieldsOf (p).session.tracks.front().id;

    EXPECT_EQ (attach (movie), "");

    // Must be an ASSERT: the next line dereferences the pointer, and an EXPECT would carry on and
    // crash.
    ASSERT_NE (p.session().video, nullptr);
    const auto& v = *p.session().video;
    EXPECT_EQ (v.file, movie);
    EXPECT_NEAR (v.duration, 100.0, 0.1);
    EXPECT_EQ (v.fps, 25.0);
    EXPECT_EQ (v.thumbnailInterval, 1.0);
    // One picture a second over 100 seconds.
    ASSERT_EQ (v.thumbnails.size(), 100u);
    EXPECT_EQ (v.thumbnails.front().getHeight(), 56);
    EXPECT_EQ (v.thumbnails.back().getHeight(), 56);
    EXPECT_EQ (p.settings().tcFormat, 2) << "a 25 fps film sets the 25 fps row";

    // The empty first track of the new session became the guide track.
    ASSERT_EQ (p.session().tracks.size(), tracksBefore);
    // guide and clip refer into the session's vectors; use them only up to the undo below, which
    // may replace what they point to.
    const auto& guide = fieldsOf (p).session.tracks.front();
    EXPECT_EQ (guide.id, firstId);
    EXPECT_EQ (p.selection().currentTrack, firstId);
    EXPECT_EQ (guide.name, "Audio video");
    EXPECT_EQ (guide.live->trackType.load(), 4);
    EXPECT_EQ (guide.live->outBus.load(), 4) << "on the guide's group bus";
    EXPECT_FLOAT_EQ (guide.live->volumeDb.load(), -6.0f);
    EXPECT_EQ (guide.colour, juce::Colour (0xff6fbf73));
    ASSERT_EQ (guide.clips.size(), 1u);
    const auto& clip = guide.clips.front();
    EXPECT_EQ (clip.start, 0);
    EXPECT_EQ (clip.offset, 0);
    // The tolerance is 25 ms, or 1200 samples out of 4800000.
    EXPECT_NEAR ((double) clip.length, 100.0 * 48000.0, 0.025 * 48000.0);
    EXPECT_EQ (clip.fadeIn + clip.fadeOut, 0);
    EXPECT_NEAR (peakFrequency (clip.asset->buffer, 48000, 48000.0), 440.0, 2.0);
    ASSERT_FALSE (fixture.published.empty());
    // Compares pointers: the published session shares the project's video object instead of
    // holding one of its own.
    EXPECT_EQ (fixture.published.back()->video, p.session().video);

    // One undo step takes it all back but the time-code row, a project setting.
    p.undo();
    EXPECT_EQ (p.session().video, nullptr);
    EXPECT_TRUE (fieldsOf (p).session.tracks.front().clips.empty());
    EXPECT_EQ (p.settings().tcFormat, 2);
    // Puts the guide clip back, so that the next attach finds a first track that is not empty.
    p.redo();

    // With clips on the first track a new first track is made; the old guide stays.
    EXPECT_EQ (attach (film ("short.mov", 2.0, 1)), "");
    ASSERT_EQ (p.session().tracks.size(), tracksBefore + 1);
    EXPECT_EQ (fieldsOf (p).session.tracks.front().name, "Audio video");
    EXPECT_EQ (fieldsOf (p).session.tracks.front().live->outBus.load(), 4);
    EXPECT_NE (fieldsOf (p).session.tracks.front().id, firstId);
    EXPECT_EQ (p.session().tracks[1].id, firstId);
    EXPECT_EQ (p.selection().currentTrack, fieldsOf (p).session.tracks.front().id);
    EXPECT_EQ (p.session().video->file.getFileName(), "short.mov");

    // Without sound: the picture only, no track touched, and no message.
    const auto tracks = p.session().tracks.size();
    EXPECT_EQ (attach (film ("muto.mp4", 2.0, 0)), "");
    EXPECT_EQ (p.session().video->file.getFileName(), "muto.mp4");
    EXPECT_EQ (p.session().tracks.size(), tracks);
    // This is the guide made for short.mov: attaching a silent film replaces the picture but
    // leaves the earlier film's sound where it is.
    EXPECT_EQ (fieldsOf (p).session.tracks.front().clips.size(), 1u);
}

// An AAC stream's last frame is filled up with the encoder's padding (512 samples past a
// 60 s stream at 48 kHz): the guide clip lasts the stream's own duration, at the session's
// rate, and ends on the film's sound.
TEST_F (ProjectVideo, TheGuideClipLastsTheFilmsSound)
{
    // The second film has another rate than the session, so its sound must be resampled: 60 s is
    // 2880000 samples in both cases.
    const struct { const char* name; double audioRate; int channels; } cases[] = {
        { "48k.mp4", 48000.0, 2 },
        { "44k1.mp4", 44100.0, 1 },
    };
    for (const auto& c : cases)
    {
        const auto movie = folder.getChildFile (c.name);
        ASSERT_TRUE (test::makeH264AacFilm (movie, 60.0, c.audioRate, c.channels));
        // Checks the film itself first, so that a wrong length further down points to the attach
        // and not to the test file.
        ASSERT_EQ (test::audioStreamSamples (movie, 48000.0), 60 * 48000) << c.name;

        EXPECT_EQ (attach (movie), "") << c.name;
        // In the second round the first track already has a clip, so the attach puts a new one in
        // front; front() is the latest guide each time.
        const auto& guide = fieldsOf (p).session.tracks.front();
        ASSERT_EQ (guide.name, "Audio video") << c.name;
        ASSERT_EQ (guide.clips.size(), 1u) << c.name;
        const auto& clip = guide.clips.front();
        // Exact on purpose: with 512 samples of padding left in, the length would be 2880512.
        EXPECT_EQ (clip.length, 60 * 48000) << c.name;
        EXPECT_EQ (clip.asset->getLength(), 60 * 48000) << c.name;
        // Measures the last 4800 samples, a tenth of a second, so a clip of the right length that
        // ends in silence fails too.
        EXPECT_GT (clip.asset->buffer.getRMSLevel (0, 60 * 48000 - 4800, 4800), 0.05f) << c.name << ": the sine to the end";
    }
}

TEST_F (ProjectVideo, RefusalsChangeNothing)
{
    const auto notAFilm = folder.getChildFile ("x.mp4");
    ASSERT_TRUE (notAFilm.replaceWithText ("not a film"));
    const auto undoDepth = p.undoSteps().size();

    EXPECT_EQ (attach (notAFilm), "Impossibile leggere x.mp4.");
    EXPECT_EQ (p.session().video, nullptr);

    // The device moved to another rate while the attach ran.
    EXPECT_EQ (attach (film ("rate.mp4", 1.0, 1), [&] { fieldsOf (p).sampleRate = 44100.0; }),
               "La frequenza di campionamento e' cambiata.");
    // The rate was changed after the request, so the refusal has to come when the result is
    // applied, before the picture, a track or the undo list is touched.
    EXPECT_EQ (p.session().video, nullptr);
    EXPECT_EQ (p.undoSteps().size(), undoDepth);
    for (auto& track : fieldsOf (p).session.tracks)
        EXPECT_TRUE (track.clips.empty());
}

TEST_F (ProjectVideo, OffsetRemoveAndRelink)
{
    ASSERT_EQ (attach (film ("a.mp4", 2.0, 0)), "");
    // Keeps the object itself, so the test can read its offset directly and later see that undo
    // brings back this very one.
    const auto video = p.session().video;

    fieldsOf (p).modified = false;
    // Offsets are held between -30 and 30: 45 becomes 30, and further down -31 becomes -30.
    p.files().setVideoOffset (45.0);
    EXPECT_EQ (video->offset.load(), 30.0);
    EXPECT_TRUE (p.isModified());
    const auto edits = fieldsOf (p).editCount;
    fieldsOf (p).modified = false;
    // The offset is already 30, so this must not count as an edit: neither the modified flag nor
    // editCount may move.
    p.files().setVideoOffset (30.0);
    EXPECT_FALSE (p.isModified());
    EXPECT_EQ (fieldsOf (p).editCount, edits);
    p.files().setVideoOffset (-31.0);
    EXPECT_EQ (video->offset.load(), -30.0);

    // Removing is one undo step.
    const auto depth = p.undoSteps().size();
    p.files().removeVideo();
    EXPECT_EQ (p.session().video, nullptr);
    EXPECT_EQ (p.undoSteps().size(), depth + 1);
    p.files().removeVideo();
    EXPECT_EQ (p.undoSteps().size(), depth + 1) << "nothing to remove: no step";
    p.undo();
    EXPECT_EQ (p.session().video, video);
    // Leaves the project without a video, as it would be after loading a session whose film is
    // missing.
    p.files().removeVideo();

    // A video missing at load is relinked at its stored offset.
    fieldsOf (p).missingVideoPath = "/gone/film.mp4";
    fieldsOf (p).missingVideoOffset = 2.5;
    const auto other = film ("b.mov", 3.0, 1);
    EXPECT_EQ (wait ([&] (auto done) { p.files().relinkVideo (other, done); }), "");
    ASSERT_NE (p.session().video, nullptr);
    EXPECT_EQ (p.session().video->file, other);
    EXPECT_EQ (p.session().video->offset.load(), 2.5);
    EXPECT_EQ (p.session().video->thumbnails.size(), 3u);
    EXPECT_TRUE (p.files().getMissingVideoPath().isEmpty());

    const auto bad = folder.getChildFile ("bad.mov");
    ASSERT_TRUE (bad.replaceWithText ("no"));
    EXPECT_EQ (wait ([&] (auto done) { p.files().relinkVideo (bad, done); }), "Impossibile leggere bad.mov.");
    // A relink that fails keeps the picture that was there.
    EXPECT_EQ (p.session().video->file, other);
}

TEST_F (ProjectVideo, NewAudioBehindClips)
{
    auto& track = fieldsOf (p).session.tracks.front();
    // The arguments after the asset are start, length and offset: the clip starts at 1000, lasts
    // 100000 and reads its file from sample 48000.
    auto clip = test::makeClip (fieldsOf (p).nextClipId++, test::makeAsset ("old", 200000), 1000, 100000, 48000);
    clip.env = { { 50000, -3.0f }, { 60000, 0.0f } };
    clip.sync = 70000;
    track.clips.push_back (clip);
    const auto id = clip.id;

    p.files().setClipAsset (id, test::makeAsset ("rendered", 80000));
    auto* c = p.findClip (id);
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->asset->name, "rendered");
    EXPECT_EQ (c->offset, 0);
    // Envelope and sync times count from the start of the file, not of the clip. The new file
    // begins where the clip began, so the offset drops from 48000 to 0 and each time moves back by
    // 48000: 50000 to 2000, 60000 to 12000, sync 70000 to 22000. The length is the smaller of
    // 100000 and 80000.
    EXPECT_EQ (c->length, 80000) << "no longer than the new file";
    EXPECT_EQ (c->env[1].time, 12000);
    EXPECT_EQ (c->env[0].time, 2000);
    EXPECT_EQ (c->sync, 22000);

    const auto depth = p.undoSteps().size();
    // A null asset and an unknown clip id are both turned down before a step is pushed.
    p.files().setClipAsset (id, nullptr);
    p.files().setClipAsset (999999, test::makeAsset ("x", 10));
    EXPECT_EQ (p.undoSteps().size(), depth) << "refused: no step";

    // The relink's replacements: offsets and lengths kept inside the new files.
    auto missing = test::makeAsset ("lost", 100000);
    auto& t = fieldsOf (p).session.tracks.front();
    t.clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, missing, 0, 40000, 50000));
    t.clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, missing, 50000, 20000, 10000));
    // Ids, not pointers, are kept: the vector may move its clips. Index 0 is still the clip from
    // the first half of the test.
    const auto first = t.clips[1].id, second = t.clips[2].id;

    relink::Result result;
    // Replacements are keyed by the old asset's address, so missing has to stay alive until
    // replaceAssets has run.
    result.replacements[missing.get()] = test::makeAsset ("found", 30000);
    p.files().replaceAssets (result);
    EXPECT_EQ (p.findClip (first)->asset->name, "found");
    // The new file has 30000 samples. The first clip's offset of 50000 is cut to 30000, which
    // leaves a length of 0; the second reads 20000 from 10000, which just fits and stays as it
    // was.
    EXPECT_EQ (p.findClip (first)->offset, 30000);
    EXPECT_EQ (p.findClip (first)->length, 0);
    EXPECT_EQ (p.findClip (second)->offset, 10000);
    EXPECT_EQ (p.findClip (second)->length, 20000);
    EXPECT_EQ (p.findClip (id)->asset->name, "rendered") << "other clips keep theirs";
    // Two clips changed, yet the whole relink is one step.
    EXPECT_EQ (p.undoSteps().size(), depth + 1);

    p.files().replaceAssets (relink::Result());
    EXPECT_EQ (p.undoSteps().size(), depth + 1);
}
