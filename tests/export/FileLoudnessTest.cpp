// The file measurement the self-test reads its exports with, against libebur128 and
// ffmpeg's ebur128 filter on the same exports.

#include "export/ExportEngine.h"
#include "export/FileLoudness.h"

#include "model/SessionTemplate.h"
#include "ReferenceMeter.h"
#include "support/ClipMaker.h"
#include "support/JobRuns.h"
#include "support/MediaFiles.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr double rate = 48000.0;
const double twoPi = juce::MathConstants<double>::twoPi;

// Both channels carry the same samples, and each tone starts at phase zero, so tones of one
// frequency placed at the same position add up peak on peak. The overview is built last, once the
// buffer is filled.
std::shared_ptr<Asset> toneAsset (int length, double frequency, float amplitude)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "tono";
    asset->buffer.setSize (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            asset->buffer.setSample (ch, i, amplitude * (float) std::sin (twoPi * frequency * i / rate));
    asset->buildOverview();
    return asset;
}

// The result is filled through a reference and read as soon as runOnJobThread returns, which
// relies on that call waiting for the job. The progress callback always answers true, so the
// export is never cancelled. "prova" becomes the prefix of the delivery files.
ExportResult exportOnJobThread (const Session& session, const ExportOptions& options, const juce::File& target)
{
    ExportResult result;
    runOnJobThread ([&] { result = exportAudio (session, rate, options, target, "prova", [] (double) { return true; }); });
    return result;
}

// The starting values are the floors, so a peak that the measurement leaves alone reads as -120.
struct Reading
{
    float lufs = -100.0f;
    float peak = -120.0f;
};

Reading measure (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    Reading r;
    r.lufs = measureFileLoudness (formats, file, &r.peak);
    return r;
}

// The libebur128 sample peak is linear and is converted to dB here, so a silent file would give
// minus infinity and does not suit this check. The assertion leaves only this helper; the calling
// test goes on.
void expectAgreesWithLibebur128 (const juce::File& file)
{
    const auto ours = measure (file);
    const auto reference = measureWithLibebur128 (file);
    ASSERT_TRUE (reference.valid) << file.getFileName();
    EXPECT_NEAR (ours.lufs, reference.loudnessLufs, 0.2) << file.getFileName();
    EXPECT_NEAR (ours.peak, 20.0 * std::log10 (reference.samplePeak), 0.01) << file.getFileName();
}
} // namespace

// The self-test's exports of an 8 s tone at -30 dBFS: normalised to -23 LUFS and pushed
// against a -1 dB ceiling; the measurement agrees with libebur128 on both.
TEST (FileLoudness, NormalisedAndLimitedExportsAgreeWithIndependentMeters)
{
    PublishingProject fixture;
    Project& p = *fixture.project;
    // 10^-1.5 is about 0.0316, which is -30 dB, and 384000 samples last 8 s at this rate.
    fieldsOf (p).session.tracks[0].clips.push_back (makeClip (7000, toneAsset (384000, 997.0, (float) std::pow (10.0, -1.5)), 0, 384000));
    // With the master limiter off, the level of the file comes from the export's own normalisation
    // and ceiling.
    fieldsOf (p).session.master->limiter = false;
    const auto folder = scratchFolder();

    ExportOptions loud;
    loud.norm = 2;
    // A stereo sine at -30 dBFS reads about -30 LUFS, so some 7 dB of gain is needed and the peaks
    // stay far below full scale.
    loud.value = -23.0;
    const auto lufsFile = folder.getChildFile ("lufs.wav");
    ASSERT_TRUE (exportOnJobThread (p.session(), loud, lufsFile).ok);
    EXPECT_NEAR (measureWithLibebur128 (lufsFile).loudnessLufs, -23.0, 0.3);
    expectAgreesWithLibebur128 (lufsFile);

    ExportOptions limit;
    limit.norm = 2;
    // Reaching -0.5 LUFS would put the sine's peaks near -0.5 dB, above the -1 dB ceiling, so here
    // the ceiling has to act.
    limit.value = -0.5;
    limit.ceiling = -1.0;
    const auto limitFile = folder.getChildFile ("limit.wav");
    ASSERT_TRUE (exportOnJobThread (p.session(), limit, limitFile).ok);
    EXPECT_LE (measureWithLibebur128 (limitFile).truePeakDb, -0.9);
    const auto ffmpegPeak = truePeakWithFfmpeg (limitFile);
    ASSERT_FALSE (std::isnan (ffmpegPeak));
    EXPECT_LE (ffmpegPeak, -0.9);
    expectAgreesWithLibebur128 (limitFile);
    // The sample peak cannot exceed the true peak, so it is held to a tighter margin.
    EXPECT_LE (measure (limitFile).peak, -0.95f);
}

// The delivery package's MIX of the dubbing template with tones at five levels.
TEST (FileLoudness, DeliveryMixAgreesWithLibebur128)
{
    PublishingProject fixture;
    Project& p = *fixture.project;
    applySessionTemplate (p, sessionTemplates()[0]);
    p.tracks().addTrack();
    ASSERT_EQ (p.session().tracks.size(), 5u);
    const float amplitudes[] { 0.5f, 0.2f, 0.05f, 0.1f, 0.03f };
    for (size_t i = 0; i < 5; ++i)
    {
        auto& track = fieldsOf (p).session.tracks[i];
        // Equaliser, compressor, limiter and fader are made neutral, so each tone reaches the mix
        // at its own amplitude and the sum can be predicted.
        track.live->eq.enabled = false;
        track.live->comp.on = false;
        track.live->limiter = false;
        track.live->volumeDb = 0.0f;
        track.clips.push_back (makeClip (9000 + (int) i, toneAsset (96000, 1000.0, amplitudes[i]), 0, 96000));
    }
    fieldsOf (p).session.master->limiter = false;

    ExportOptions options;
    options.delivery = true;
    // For a delivery the target is a folder, and the export names the files inside it.
    const auto folder = scratchFolder().getChildFile ("consegna");
    ASSERT_TRUE (exportOnJobThread (p.session(), options, folder).ok);
    const auto mix = folder.getChildFile ("prova_MIX.wav");
    expectAgreesWithLibebur128 (mix);
    // The tones are in phase, so their amplitudes add: 0.2 + 0.05 + 0.1 + 0.03 = 0.38, about -8.4
    // dB. The first track's 0.5 is left out of the MIX; with it the sum would be 0.88.
    EXPECT_NEAR (measure (mix).peak, 20.0 * std::log10 (0.38), 0.05);
}

// A mono file is measured as that channel on both sides: as its stereo twin; a silent file
// floors the peak; a file no reader opens gives -100 and leaves the peak as it was.
TEST (FileLoudness, MonoSilentAndUnreadableFiles)
{
    const auto folder = scratchFolder();
    const auto write = [&folder] (const juce::String& name, int channels, float amplitude)
    {
        const auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> audio (channels, 96000);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, amplitude * (float) std::sin (twoPi * 1000.0 * i / rate));
        juce::WavAudioFormat wav;
        // A successful createWriterFor takes over the stream. The writer is destroyed as the
        // lambda returns, which completes the file before the caller measures it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                              (unsigned int) channels, 32, {}, 0));
        EXPECT_NE (writer, nullptr);
        // The lambda returns a value, so a gtest ASSERT cannot be used in it, and the null case
        // needs its own test.
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    };

    const auto mono = measure (write ("mono.wav", 1, 0.1f));
    const auto stereo = measure (write ("stereo.wav", 2, 0.1f));
    // Two failed readings of -100 would agree with each other, so the mono figure must first prove
    // to be a real one.
    EXPECT_GT (mono.lufs, -40.0f);
    EXPECT_NEAR (mono.lufs, stereo.lufs, 0.01);
    EXPECT_NEAR (mono.peak, -20.0f, 0.01);

    const auto silent = measure (write ("silent.wav", 2, 0.0f));
    EXPECT_EQ (silent.peak, -120.0f);

    const auto text = folder.getChildFile ("non_audio.wav");
    text.replaceWithText ("not audio");
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // 7 is neither the floor nor the starting value of a Reading, so finding it unchanged shows
    // that neither call wrote to the peak.
    float peak = 7.0f;
    EXPECT_EQ (measureFileLoudness (formats, text, &peak), -100.0f);
    EXPECT_EQ (measureFileLoudness (formats, folder.getChildFile ("missing.wav"), &peak), -100.0f);
    EXPECT_EQ (peak, 7.0f);
}
