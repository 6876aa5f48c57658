// The steps that record through an engine's device callback without a device: where a
// recording starts, what the file holds, the live waveform, the conversion to another
// rate, the take placed with latency compensation and the default take fades, the punch
// range, the countdown beep and the free pre-roll. And the probe that loads a session
// named in the environment and says how long it took.

#include "selftest/SelfTest.h"
#include "selftest/steps/StepHelpers.h"

#include "media/ConvertRecordingRate.h"
#include "ui/look/QuilloryLookAndFeel.h"
#include "ui/timeline/TimelineView.h"

#include <cmath>
#include <limits>

using namespace vesk;
using namespace vesk::steps;

namespace
{
// Every check in these steps follows from these figures: a block of 480 samples is 10 ms at 48
// kHz, so 200 driven blocks are 96000 samples or two seconds. Change one and the literal counts in
// the expectations below must change too.
constexpr double testSampleRate = 48000.0;
constexpr int block = 480;
constexpr juce::int64 recordFrom = 144000;
constexpr int compensation = 480;

/** Drives count callbacks of two inputs and two outputs; input k of sample s is
    input (k, s) with s counted from the first callback. Returns the sum of the absolute
    output samples of channel 1 for each callback. */
std::vector<double> driveTwoInputs (AudioEngine& engine, int count, const std::function<float (int, juce::int64)>& input)
{
    std::vector<float> left ((size_t) block), right ((size_t) block);
    const float* in[] { left.data(), right.data() };
    juce::AudioBuffer<float> out (2, block);
    std::vector<double> energy;
    // The counter runs on across callbacks instead of restarting per block, so a sine computed
    // from it has no phase jump at block edges.
    juce::int64 sample = 0;
    for (int c = 0; c < count; ++c)
    {
        for (int i = 0; i < block; ++i, ++sample)
        {
            left[(size_t) i] = input (0, sample);
            right[(size_t) i] = input (1, sample);
        }
        // The engine is called exactly as a device would call it, on this thread, so when the loop
        // ends all count blocks have been through the callback.
        engine.audioDeviceIOCallbackWithContext (in, 2, out.getArrayOfWritePointers(), 2, block, {});
        double e = 0.0;
        for (int i = 0; i < block; ++i)
            e += std::abs (out.getSample (0, i));
        energy.push_back (e);
    }
    return energy;
}

// Adds the half-open range from..to, with to cut to the size of the vector; a range that starts
// past the end gives 0 rather than reading outside it.
double sum (const std::vector<double>& values, size_t from, size_t to)
{
    double total = 0.0;
    for (auto i = from; i < to && i < values.size(); ++i)
        total += values[i];
    return total;
}

/** A fresh engine on a shared copy of the session, with two active inputs. */
std::unique_ptr<AudioEngine> recordingEngine (const Session& session)
{
    auto engine = std::make_unique<AudioEngine> (1);
    // No device is opened here that could report its inputs, so the count is set by hand, matching
    // the two channels driveTwoInputs passes.
    AudioEngine::TestSeam::setActiveInputs (*engine, 2);
    engine->setSession (std::make_shared<Session> (session));
    return engine;
}
} // namespace

// Reports figures only: it uses info and not expect, so a slow or failed load is printed without
// failing the self-test. With the variable unset it goes straight on to the next step.
void SelfTest::stepLoadProbe (std::function<void()> next)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("ADR_TEST_SESSION", {});
    if (path.isEmpty())
    {
        next();
        return;
    }

    // Held in a member because loading finishes in a callback, after this method has returned; a
    // local project would be gone by then.
    probeProject = std::make_shared<Project> (formatManager, testSampleRate);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // The closure keeps only a weak pointer to the project, so it does not prolong the project's
    // life, and a copy of the alive flag, which can still be read if this object has gone.
    probeProject->files().loadSession (juce::File (path), [this, flag = alive, weak = std::weak_ptr<Project> (probeProject), started,
                                                   next = std::move (next)] (juce::String error)
    {
        if (! flag->load())
            return;
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        info ("apertura sessione: " + juce::String (seconds, 1) + " s");

        // The counts stay at zero if the project no longer exists when the callback runs.
        int tracks = 0, clips = 0, cues = 0;
        bool video = false;
        if (auto p = weak.lock())
        {
            tracks = (int) p->session().tracks.size();
            for (auto& t : p->session().tracks)
                clips += (int) t.clips.size();
            cues = (int) p->session().adrCues.size();
            video = p->session().video != nullptr;
        }
        info ("sessione: " + juce::String (tracks) + " tracce, " + juce::String (clips) + " clip, " + juce::String (cues)
              + " cue, video " + (video ? "si" : "no") + ", errori: [" + error.replace ("\n", " | ") + "]");
        next();
    });
}

// Records two seconds through a hand-driven engine, checks the take in memory and on disk, then
// hands it to the project and checks the clip in the callback. The last track must start without
// clips, since the final check wants exactly one there.
void SelfTest::stepRecording (std::function<void()> next)
{
    auto& tracks = project->session().tracks;
    const int trackId = tracks.empty() ? -1 : tracks.back().id;

    auto engine = recordingEngine (project->session());
    const auto file = tempFile ("selftest_rec.wav");
    // The playhead is placed before recording starts, because the take is expected to begin at
    // 144000 and not at zero.
    engine->transport.locate (recordFrom);
    const auto error = engine->startRecording ({ { trackId, file, 2 } });
    expect (error.isEmpty(), "startRecording " + error);

    // A 1 kHz sine on both inputs, the second at half the level of the first.
    engine->transport.play();
    // Radians per sample: 2 pi * 1000 / 48000 = 0.1309. A period is 48 samples, so a sample falls
    // exactly on the crest and the peak really reaches 0.5.
    constexpr double step = 0.1308996938995747;
    driveTwoInputs (*engine, 200, [] (int channel, juce::int64 s)
                    { return (channel == 0 ? 0.5f : 0.25f) * (float) std::sin ((double) s * step); });

    const auto firstSample = engine->recording.firstSample();
    expect (firstSample == recordFrom, "inizio registrazione sulla testina: " + juce::String (firstSample));
    // A reference into the engine, valid only until engine.reset() below. The expected 375 entries
    // are 96000 / 256, one per 256 samples.
    const auto& peaks = engine->livePeaks;
    expect (peaks.size() == 1 && peaks[0]->count.load() == 375 && peaks[0]->firstSample.load() == recordFrom,
            "registrazione: la forma d'onda si forma durante la registrazione");

    // Called while the recording is still open, so the view is drawn from an engine in that state.
    // No callback is driven meanwhile, so the sample count does not move.
    recordingPictures (*engine);

    engine->transport.stop();
    const auto takes = engine->stopRecording();
    const bool oneTake = takes.size() == 1;
    const auto written = oneTake ? takes[0].samplesWritten : 0;
    expect (oneTake && written == 96000 && takes[0].firstSample == recordFrom, "take registrato: " + juce::String (written) + " campioni");
    // Without exactly one take the requested file is used instead, so the checks below can fail
    // with a message rather than index an empty list.
    const auto recorded = oneTake ? takes[0].file : file;

    float peak = 0.0f;
    bool mono24 = false;
    if (std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (recorded)); reader != nullptr)
    {
        juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        peak = b.getMagnitude (0, 0, b.getNumSamples());
        mono24 = reader->numChannels == 1 && reader->bitsPerSample == 24;
    }
    // The level tells the inputs apart: the first alone peaks at 0.5, the second alone at 0.25,
    // their average at 0.375 and their sum at 0.75. Only the first falls within the tolerance.
    expect (mono24 && std::abs (peak - 0.5f) <= 0.01f, "WAV registrato mono 24 bit, picco " + juce::String (peak, 3));

    const auto converted = recorded.getSiblingFile ("selftest_rec44.wav");
    // The conversion rewrites the file it is given, so it works on a copy; the take itself must
    // stay at 48 kHz with 96000 samples for the clip check further down.
    const bool copied = recorded.copyFileTo (converted);
    expect (copied && convertRecordingRate (converted, 44100.0, 24), "registrazione: conversione a 44,1 kHz riuscita");

    float convertedPeak = 0.0f;
    juce::int64 convertedLength = 0;
    double convertedRate = 0.0;
    if (std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (converted)); reader != nullptr)
    {
        convertedLength = reader->lengthInSamples;
        convertedRate = reader->sampleRate;
        // The peak is measured without the first and last 1000 samples, so effects at the file's
        // edges cannot sway it. A file of 2000 samples or fewer gives 0, and the cleared
        // one-sample buffer then yields a zero peak that fails the check.
        const auto inner = (int) juce::jmax ((juce::int64) 0, convertedLength - 2000);
        juce::AudioBuffer<float> b ((int) reader->numChannels, juce::jmax (1, inner));
        b.clear();
        if (inner > 0)
            reader->read (&b, 0, inner, 1000, true, true);
        convertedPeak = b.getMagnitude (0, 0, b.getNumSamples());
    }
    converted.deleteFile();
    // 96000 * 44100 / 48000 = 88200 samples; three either way are allowed for rounding.
    expect (std::abs (convertedRate - 44100.0) <= 0.5 && std::llabs (convertedLength - 88200) <= 3 && std::abs (convertedPeak - 0.5f) <= 0.02f,
            "registrazione: file a 44,1 kHz, " + juce::String (convertedLength) + " campioni, picco " + juce::String (convertedPeak, 3));
    // The takes were returned by value and outlive the engine, but peaks refers to its data and
    // must not be used from here on.
    engine.reset();

    std::vector<ProjectCues::RecItem> items;
    for (auto& take : takes)
        items.push_back ({ take.trackId, take.file, take.firstSample, compensation, 0, {} });

    // Set before the takes are added, because the new clip is expected to carry them: 250 ms * 48
    // = 12000 samples and 600 ms * 48 = 28800.
    project->selector().setTakeFades (250, 600);
    hold();
    project->cues().addRecordings (std::move (items), [this, flag = alive, trackId, next = std::move (next)] (juce::StringArray errors)
    {
        if (! flag->load())
            return;
        // The track is looked up again by id, since this runs in a callback and the earlier
        // reference to the track list is local to the method.
        const Track* track = nullptr;
        for (auto& t : project->session().tracks)
            if (t.id == trackId)
                track = &t;

        const bool one = track != nullptr && track->clips.size() == 1;
        const auto start = track != nullptr && ! track->clips.empty() ? track->clips.front().start : -1;
        // The clip moves earlier by the compensation, 144000 - 480 = 143520, while its length
        // stays 96000. The test of one comes first so that the clip is not read when track is null
        // or empty.
        expect (errors.isEmpty() && one && start == recordFrom - compensation && track->clips.front().length == 96000,
                "clip registrato posizionato con compensazione della latenza (start " + juce::String (start) + ")");
        expect (one && track->clips.front().fadeIn == 12000 && track->clips.front().fadeOut == 28800,
                "take registrata: fade-in 250 ms e fade-out 600 ms dalle Impostazioni");

        // Put back to zero so that takes added by later steps do not inherit these fades.
        project->selector().setTakeFades (0, 0);
        // The take stays in the session, which the video step saves: it goes at the finish.
        removeAtFinish.add (tempFile ("selftest_rec.wav"));
        next();
        release();
    });
}

// Each environment variable holds the path of a picture to write, and with neither set nothing is
// touched. The engine is the one still recording in stepRecording.
void SelfTest::recordingPictures (AudioEngine& engine)
{
    const auto icons = juce::SystemStats::getEnvironmentVariable ("ADR_SNAPSHOT_ICON", {});
    const auto armed = juce::SystemStats::getEnvironmentVariable ("ADR_SNAPSHOT_REC", {});
    if (icons.isEmpty() && armed.isEmpty())
        return;

    auto& tracks = project->session().tracks;
    // Declared outside the inner block so that it outlives the view: the view goes first, then the
    // default is cleared, and only then is this object destroyed.
    theme::QuilloryLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    {
        TimelineView view (*project, engine);
        if (icons.isNotEmpty())
        {
            // Four different heights in one picture; together they are 480, which fits the view's
            // 560. With fewer than four tracks only the first heights are used.
            const int heights[] { 60, 100, 130, 190 };
            std::vector<int> ids;
            for (size_t i = 0; i < tracks.size() && i < 4; ++i)
            {
                tracks[i].live->view.height.store (heights[i]);
                ids.push_back (tracks[i].id);
            }
            project->tracks().setTracksIcon (ids, 1, {});
            view.setSize (700, 560);
            writePicture (view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f), icons);
        }
        if (armed.isNotEmpty() && ! tracks.empty())
        {
            auto& strip = *tracks.back().live;
            engine.setArmed (strip, true);
            view.setSize (1400, 500);
            writePicture (view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f), armed);
            // Disarmed again at once, because the caller goes on testing with this same engine.
            engine.setArmed (strip, false);
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// Everything here runs synchronously, so a local project is enough. Each case has its own engine,
// so the punch range and beep of the first do not reach the second.
void SelfTest::stepPunch (std::function<void()> next)
{
    Project p (formatManager, testSampleRate);
    const int trackId = p.session().tracks.front().id;
    const auto constant = [] (int, juce::int64) { return 0.5f; };

    {
        auto engine = recordingEngine (p.session());
        // The range 24000 to 72000 is 48000 samples, or 100 of the 200 driven blocks.
        engine->recording.setPunch (24000, 72000);
        const juce::int64 beep = 9600;
        engine->cue.setBeeps (&beep, 1);
        engine->transport.locate (0);
        expect (engine->startRecording ({ { trackId, tempFile ("selftest_punch.wav"), 0 } }).isEmpty(), "punch: start della registrazione");

        engine->transport.play();
        const auto energy = driveTwoInputs (*engine, 200, constant);
        engine->transport.stop();
        const auto takes = engine->stopRecording();

        // The beep at 9600 starts in block 9600 / 480 = 20. Blocks 0 to 19 and 40 to 199 must be
        // silent, 20 to 29 must carry the tone, and 30 to 39 are left unchecked for its tail. As
        // the input is a constant 0.5 throughout, the silence also shows that it is not passed to
        // the output.
        const auto before = sum (energy, 0, 20), during = sum (energy, 20, 30), after = sum (energy, 40, 200);
        expect (during > 1000.0 && before < 1.0e-6 && after < 1.0e-6,
                "bip: il tono compare solo nell'intervallo previsto (energia " + juce::String (juce::roundToInt (during)) + ")");

        const bool one = takes.size() == 1;
        expect (one && takes[0].firstSample == 24000 && takes[0].samplesWritten == 48000,
                "punch: registrati solo i 100 blocchi tra ingresso e uscita (" + juce::String (one ? takes[0].samplesWritten : 0)
                    + " campioni, inizio " + juce::String (one ? takes[0].firstSample : -1) + ")");
    }

    {
        auto engine = recordingEngine (p.session());
        engine->transport.locate (0);
        expect (engine->startRecording ({ { trackId, tempFile ("selftest_preroll.wav"), 0 } }).isEmpty(), "preroll libero: start");
        // The largest possible end means no punch-out, so only the stop ends the take: 96000 -
        // 24000 = 72000 samples. The range is set after startRecording but before play, hence
        // before the first callback.
        engine->recording.setPunch (24000, std::numeric_limits<juce::int64>::max());
        engine->transport.play();
        driveTwoInputs (*engine, 200, constant);
        engine->transport.stop();
        const auto takes = engine->stopRecording();

        const bool one = takes.size() == 1;
        expect (one && takes[0].firstSample == 24000 && takes[0].samplesWritten == 72000,
                "preroll libero: si registra dalla posizione della testina fino allo stop, non dal preroll ("
                    + juce::String (one ? takes[0].samplesWritten : 0) + " campioni)");
    }

    // Deleted only after the blocks above have closed, when both engines that wrote these files
    // are gone.
    tempFile ("selftest_punch.wav").deleteFile();
    tempFile ("selftest_preroll.wav").deleteFile();
    next();
}
