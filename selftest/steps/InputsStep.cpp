// The steps that check a track's input choice (the device channels it maps to, its name on
// the track button), recording two tracks from chosen inputs, input monitoring through the
// track strip, and the live waveform kept while recording. Engines are driven through
// their device callback only; none is opened on a device.

#include "selftest/SelfTest.h"
#include "selftest/steps/StepHelpers.h"

#include "engine/InputChoice.h"
#include "model/TrackLive.h"

#include <cmath>

using namespace vesk;
using namespace vesk::steps;

namespace
{
constexpr double testSampleRate = 48000.0;
constexpr int block = 480;

juce::String pairText (std::pair<int, int> channels)
{
    return juce::String (channels.first) + "/" + juce::String (channels.second);
}

/** Calls the engine's callback count times with inputs holding the given constants and two
    outputs; returns the last sample of the first output. */
float drive (AudioEngine& engine, const std::vector<float>& levels, int count)
{
    std::vector<std::vector<float>> in;
    for (auto level : levels)
        in.emplace_back ((size_t) block, level);
    std::vector<const float*> inPointers;
    for (auto& channel : in)
        inPointers.push_back (channel.data());

    juce::AudioBuffer<float> out (2, block);
    for (int i = 0; i < count; ++i)
        engine.audioDeviceIOCallbackWithContext (inPointers.data(), (int) inPointers.size(), out.getArrayOfWritePointers(), 2,
                                                 block, {});
    return out.getSample (0, block - 1);
}

} // namespace

void SelfTest::stepInputs()
{
    // Old choices 0, 1, 2; mono input 6 on an eight-channel device; the pair IN 3+4; the
    // default (mono input 4); a mono input the four-channel device lacks.
    const bool mapped = pairText (resolveInputChoice (0, 0, 2)) == "0/-1" && pairText (resolveInputChoice (1, 0, 2)) == "1/-1"
                        && pairText (resolveInputChoice (2, 0, 2)) == "0/1" && pairText (resolveInputChoice (15, 0, 8)) == "5/-1"
                        && pairText (resolveInputChoice (52, 0, 4)) == "2/3" && pairText (resolveInputChoice (-1, 13, 4)) == "3/-1"
                        && pairText (resolveInputChoice (17, 0, 4)) == "0/-1";
    expect (mapped, "ingressi: IN 1 / IN 2 / IN 1+2 delle sessioni vecchie, canali oltre il 2, predefinito, canale che manca");
    expect (inputLabel (52, 0) == "IN 3+4" && inputLabel (-1, 14) == "IN 5", "ingressi: nomi sul pulsante");

    // Two tracks recorded from chosen inputs: IN 3, and the default pair IN 3+4.
    {
        Project p (formatManager, testSampleRate);
        p.tracks().addTrack();
        AudioEngine recorder (1);
        recorder.recording.setBits (16);
        recorder.setDefaultInput (52);
        AudioEngine::TestSeam::setActiveInputs (recorder, 4);
        recorder.setSession (std::make_shared<Session> (p.session()));
        recorder.transport.locate (0);

        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        const std::vector<AudioEngine::RecordTarget> targets {
            { p.session().tracks[0].id, temp.getChildFile ("selftest_in3.wav"), 12 },
            { p.session().tracks[1].id, temp.getChildFile ("selftest_in34.wav"), -1 },
        };
        expect (recorder.startRecording (targets).isEmpty(), "ingressi: registrazione su due tracce");

        recorder.transport.play();
        drive (recorder, { 0.1f, 0.2f, 0.3f, 0.4f }, 100);
        recorder.transport.stop();
        const auto takes = recorder.stopRecording();

        // The middle sample of each take's file (-1 when it cannot be read), its channels and bits.
        struct Read { float middle = -1.0f; int channels = 0; int bits = 0; };
        const auto read = [this, &takes] (size_t index)
        {
            Read r;
            if (index >= takes.size())
                return r;
            std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (takes[index].file));
            if (reader == nullptr || reader->lengthInSamples <= 0)
                return r;
            juce::AudioBuffer<float> b ((int) reader->numChannels, 1);
            reader->read (&b, 0, 1, reader->lengthInSamples / 2, true, true);
            r.middle = b.getSample (0, 0);
            r.channels = (int) reader->numChannels;
            r.bits = (int) reader->bitsPerSample;
            return r;
        };
        const auto in3 = read (0);
        const auto in34 = read (1);
        expect (in3.channels == 1 && near (in3.middle, 0.3, 0.01),
                "ingressi: la traccia su IN 3 registra il terzo microfono (" + juce::String (in3.middle, 3) + ")");
        expect (in34.channels == 1 && near (in34.middle, 0.3, 0.01),
                "ingressi: anche una coppia stereo (IN 3+4) si registra sempre in mono (canale sinistro)");
        expect (in3.bits == 16 && in34.bits == 16, "registrazione: profondita' scelta nelle Impostazioni (16 bit)");
        for (auto& take : takes)
            take.file.deleteFile();
        recorder.shutdown();
    }

    // Monitoring: the input heard through the strip's fader and polarity, stopped or playing.
    {
        Project p (formatManager, testSampleRate);
        auto& strip = *p.session().tracks[0].live;
        strip.inputMode.store (10);
        strip.limiter.store (false);
        strip.eq.enabled.store (false);
        strip.comp.on.store (false);
        strip.volumeDb.store (-6.0f);
        strip.invert.store (true);
        p.session().master->limiter.store (false);

        AudioEngine listener (1);
        AudioEngine::TestSeam::setActiveInputs (listener, 1);
        listener.setSession (std::make_shared<Session> (p.session()));
        listener.setArmed (strip, true);
        listener.setMonitored (strip, true);

        const auto stopped = drive (listener, { 0.4f }, 20);
        listener.transport.locate (0);
        listener.transport.play();
        const auto playing = drive (listener, { 0.4f }, 20);
        listener.transport.stop();
        drive (listener, { 0.4f }, 20);
        listener.setMonitored (strip, false);
        const auto off = drive (listener, { 0.4f }, 20);
        listener.shutdown();

        expect (near (stopped, -0.2, 0.01) && near (playing, -0.2, 0.01) && off == 0.0f,
                "ascolto: l'ingresso passa per fader e plug-in della traccia (fermo " + juce::String (stopped, 3) + ", in riproduzione "
                    + juce::String (playing, 3) + ", spento " + juce::String (off, 3) + ")");
    }
}

void SelfTest::stepLivePeaks()
{
    AudioEngine::LivePeaks peaks (0, testSampleRate);
    peaks.mins.assign (8, 0);
    peaks.maxs.assign (8, 0);

    std::vector<float> a (1000), b (1000);
    for (size_t i = 0; i < a.size(); ++i)
    {
        a[i] = std::sin (0.05f * (float) i) * 0.5f;
        b[i] = a[i] * 0.25f;
    }
    peaks.push (a.data(), b.data(), 300);
    peaks.push (a.data() + 300, b.data() + 300, 700);

    const auto written = peaks.count.load();
    expect (written == 3 && near (peaks.maxs[0] / 32767.0, 0.5, 0.01) && near (peaks.mins[1] / 32767.0, -0.5, 0.01),
            "registrazione: picchi in tempo reale per blocchi di 256 campioni (" + juce::String (written) + ")");

    const std::vector<float> level (4096, 0.1f);
    peaks.push (level.data(), level.data(), (int) level.size());
    expect (peaks.count.load() == 8, "registrazione: oltre la capacita' i picchi si fermano senza scrivere fuori");
}
