// The review video with the session's mix: a session of a dialogue tone and a guide tone
// under a testsrc film made by ffmpeg, the output decoded by ffmpeg and measured by its
// samples, the temporary mix looked for in a TMPDIR of the test's own.

#include "export/VideoExport.h"
#include "model/TrackRole.h"

#include "support/JobRuns.h"
#include "support/MediaFiles.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace
{
// A whole number of samples a second, so 440 Hz and 1 kHz both fit a one-second window in whole
// cycles.
constexpr double rate = 48000.0;

// A mono sine of amplitude 0.25 held in the asset's buffer, with no file behind it. Three seconds
// make 144000 samples.
std::shared_ptr<Asset> toneAsset (double frequency, double seconds)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "tone";
    const int n = (int) (seconds * rate);
    asset->buffer.setSize (1, n);
    for (int i = 0; i < n; ++i)
        asset->buffer.setSample (0, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return asset;
}

/** The amplitude of one frequency in a whole second of samples (an exact bin: no leakage). */
double amplitudeAt (const juce::AudioBuffer<float>& audio, int from, double frequency)
{
    // Correlating with both cosine and sine makes the result independent of the tone's phase. For
    // amplitude 0.25 the root of the two squared sums is 0.25 x 24000 = 6000, and 2 x 6000 / 48000
    // gives 0.25 back. The caller must leave 48000 samples after from; channel 0 alone is read.
    double re = 0.0, im = 0.0;
    for (int i = 0; i < (int) rate; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * i / rate;
        re += audio.getSample (0, from + i) * std::cos (phase);
        im += audio.getSample (0, from + i) * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / rate;
}

// Asks ffprobe for one entry of one stream, printed as a bare value without key or section, so two
// results can be compared as strings. A failing ffprobe is recorded as a test failure and the
// function still returns.
juce::String probe (const juce::File& file, const juce::String& stream, const juce::String& entry)
{
    juce::String output;
    EXPECT_TRUE (runProgram ({ "ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", entry, "-of",
                               "default=noprint_wrappers=1:nokey=1", file.getFullPathName() },
                             &output));
    return output.trim();
}

/** TMPDIR pointed at a folder of the test's own while it lives. */
struct TemporaryFolder
{
    // The members are initialised before this body runs, so previous already holds the old value
    // when TMPDIR is overwritten. The variable belongs to the whole process and affects every
    // thread in it.
    TemporaryFolder() { setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1); }
    ~TemporaryFolder()
    {
        // A variable that was not set is removed again instead of being left behind as an empty
        // one.
        if (previous.isEmpty())
            unsetenv ("TMPDIR");
        else
            setenv ("TMPDIR", previous.toRawUTF8(), 1);
    }
    juce::StringArray names() const { return namesIn (folder); }
    /** The temporary mixes claimed, without the render's own working file beside them. */
    juce::StringArray mixes() const
    {
        juce::StringArray claimed;
        for (const auto& name : names())
            if (! name.contains ("_temp"))
                claimed.add (name);
        return claimed;
    }
    // Declared before folder, so the old value is read and the scratch folder made while TMPDIR is
    // still untouched.
    const juce::String previous = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    const juce::File folder = scratchFolder();
};

/** A 3 s film and a session of two 3 s tones: dialogue at 440 Hz, the guide at 1 kHz (unmuted). */
struct Film
{
    Film()
    {
        made = makeTestVideo (film, 3.0, 2);
        // Order matters: the dialogue becomes track 0 and the guide track 1, and a test below
        // looks the guide up by that index.
        addTrack (session, toneAsset (440.0, 3.0));
        auto& guide = addTrack (session, toneAsset (1000.0, 3.0));
        // Only the role is changed. The guide stays unmuted, so its absence from the output must
        // come from the export itself.
        guide.live->trackType.store (roleGuide);
    }

    // Exports to the same output file at each call. The locals are captured by reference, which
    // works because the result is read after the job has finished. An end of -1 stands for the
    // whole session.
    bool run (juce::int64 start, juce::int64 end, const video::BurnIn* burnIn, juce::String& message,
              const std::function<bool (double)>& progress = {})
    {
        // The export gets a copy made for rendering, which keeps the fixture's own session
        // available for checks afterwards.
        Session copy;
        session.cloneForRender (copy);
        bool ok = false;
        runOnJobThread ([&] { ok = exportVideoWithMix (copy, rate, film, 0.0, out, start, end, burnIn, progress, message); });
        return ok;
    }

    // film and out are built from folder, so it has to be declared before them.
    const juce::File folder = scratchFolder();
    const juce::File film = folder.getChildFile ("film.mp4");
    const juce::File out = folder.getChildFile ("review.mov");
    Session session;
    bool made = false;
};
} // namespace

TEST (VideoExport, TheMixWithoutTheGuideUnderTheCopiedPicture)
{
    Film f;
    ASSERT_TRUE (f.made);
    // Created after the film, whose own scratch folder therefore does not appear in this one's
    // listing.
    const TemporaryFolder temp;
    // Takes the first name in advance, which forces the export on to "velmora_mix (2).wav" and
    // gives the clean-up a foreign file it must not touch.
    ASSERT_TRUE (temp.folder.getChildFile ("velmora_mix.wav").replaceWithText ("someone else's"));

    juce::StringArray seenDuringTheMix;
    juce::String message;
    ASSERT_TRUE (f.run (0, -1, nullptr, message, [&] (double fraction) {
        // The mix has the first 0.4 of the progress bar. The listing is taken inside it, once,
        // because the temporary file no longer exists when the export returns.
        if (fraction > 0.0 && fraction <= 0.4 && seenDuringTheMix.isEmpty())
            seenDuringTheMix = temp.mixes();
        return true;
    })) << message;
    EXPECT_EQ (message, "Video esportato in " + f.out.getFullPathName());

    // The numbered name is listed first because a space sorts before a full stop.
    EXPECT_EQ (seenDuringTheMix.joinIntoString ("|"), "velmora_mix (2).wav|velmora_mix.wav");
    EXPECT_EQ (temp.names(), juce::StringArray ("velmora_mix.wav")) << "only its own temporary file removed";
    EXPECT_EQ (temp.folder.getChildFile ("velmora_mix.wav").loadFileAsString(), "someone else's");

    EXPECT_EQ (probe (f.out, "v:0", "stream=codec_name"), probe (f.film, "v:0", "stream=codec_name")) << "picture copied";
    EXPECT_EQ (probe (f.out, "a:0", "stream=codec_name"), "pcm_s24le");

    // The soundtrack is decoded to a float WAV because the JUCE basic formats can read that, and
    // the measurement needs plain samples.
    const auto decoded = f.folder.getChildFile ("decoded.wav");
    ASSERT_TRUE (runProgram ({ "ffmpeg", "-v", "error", "-y", "-i", f.out.getFullPathName(), "-map", "0:a:0", "-c:a",
                               "pcm_f32le", decoded.getFullPathName() }));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (decoded));
    ASSERT_NE (reader, nullptr);
    // Half a second less than the film's three allows for a shorter end. It also guarantees the
    // 24000 + 48000 = 72000 samples that the measurement below reads.
    ASSERT_GE (reader->lengthInSamples, (juce::int64) (2.5 * rate)) << "the whole session";
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // Measured from 0.5 s to 1.5 s, away from both ends of the tones.
    const double dialogue = amplitudeAt (audio, 24000, 440.0), guide = amplitudeAt (audio, 24000, 1000.0);
    EXPECT_GT (dialogue, 0.05);
    EXPECT_LT (guide, dialogue * 0.001) << "the guide 60 dB below the dialogue";

    EXPECT_FALSE (f.session.tracks[1].live->mute.load()) << "the session's guide is still unmuted";
}

TEST (VideoExport, FailuresLeaveNoTemporaryFile)
{
    Film f;
    ASSERT_TRUE (f.made);
    const video::BurnIn burnIn;

    // The burnIn flag decides between a default BurnIn and a null pointer; cancel makes the
    // progress callback refuse once the fraction passes 0.1.
    struct Case { const char* name; juce::int64 start, end; bool burnIn; bool cancel; const char* message; };
    // The first message says burn-in exists on macOS alone, so that case expects to run on another
    // platform. The second range starts at sample 192000, well after a film of 144000.
    const Case cases[] = {
        { "burn-in", 0, -1, true, false, "Il burn-in e' disponibile solo su macOS." },
        { "range after the picture", (juce::int64) (4 * rate), (juce::int64) (5 * rate), false, false,
          "L'intervallo scelto non contiene video." },
        { "cancel during the mix", 0, -1, false, true, "Esportazione annullata." },
    };
    for (const auto& c : cases)
    {
        // A new folder for each case, so a name found at the end can only come from that case.
        const TemporaryFolder temp;
        double highest = 0.0;
        juce::String message;
        EXPECT_FALSE (f.run (c.start, c.end, c.burnIn ? &burnIn : nullptr, message, [&] (double fraction) {
            // Noted before the answer, so the refused fraction is included in the maximum.
            highest = std::max (highest, fraction);
            return ! (c.cancel && fraction > 0.1);
        })) << c.name;
        EXPECT_EQ (message, c.message) << c.name;
        EXPECT_TRUE (temp.names().isEmpty()) << c.name << ": " << temp.names().joinIntoString (", ");
        if (c.cancel)
            EXPECT_LE (highest, 0.4) << "the mix's share of the bar";
        // No half-made video may remain. Since the cases share this path, one left behind would
        // also spoil the check of the next case.
        EXPECT_FALSE (f.out.exists()) << c.name;
    }
}

// Two exports at once each take a temporary file of their own: the second runs whole
// while the first waits inside its mix.
TEST (VideoExport, TwoAtOnceUseTwoTemporaryFiles)
{
    Film f;
    ASSERT_TRUE (f.made);
    const TemporaryFolder temp;
    // Each export clones its own session, as the two run at the same time and must not share one.
    const auto exportTo = [&] (const juce::File& out, juce::String& message, const std::function<bool (double)>& progress) {
        Session copy;
        f.session.cloneForRender (copy);
        return exportVideoWithMix (copy, rate, f.film, 0.0, out, 0, -1, nullptr, progress, message);
    };

    juce::String first, second;
    bool firstOk = false, secondOk = false;
    juce::StringArray seenBySecond;
    runOnJobThread ([&] {
        // The overlap is forced instead of left to timing. The first export's progress callback
        // starts the second and joins it, so the first stands still with its mix file claimed
        // until the second is complete. Once seenBySecond is filled, later callbacks start nothing
        // more. The join also makes the second's results safe to read from this thread.
        firstOk = exportTo (f.folder.getChildFile ("a.mov"), first, [&] (double fraction) {
            if (fraction > 0.0 && fraction < 0.4 && seenBySecond.isEmpty())
                std::thread ([&] {
                    secondOk = exportTo (f.folder.getChildFile ("b.mov"), second, [&] (double g) {
                        if (g > 0.0 && g < 0.4 && seenBySecond.isEmpty())
                            seenBySecond = temp.mixes();
                        return true;
                    });
                }).join();
            return true;
        });
    });
    EXPECT_TRUE (firstOk) << first;
    EXPECT_TRUE (secondOk) << second;
    // Both names were present at one moment: the first export holds the plain name and the second
    // had to take "(2)".
    EXPECT_EQ (seenBySecond.joinIntoString ("|"), "velmora_mix (2).wav|velmora_mix.wav");
    EXPECT_TRUE (temp.names().isEmpty());
    EXPECT_TRUE (f.folder.getChildFile ("a.mov").existsAsFile() && f.folder.getChildFile ("b.mov").existsAsFile());
}
