// The conversion pass from a rendered 32-bit float WAV to the deliverable, read back
// sample by sample; loudness and true peak of what it wrote checked with libebur128.

#include "export/ConvertToTarget.h"
#include "export/Normalisation.h"
#include "ReferenceMeter.h"
#include "support/Clicks.h"
#include "support/MediaFiles.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Writes synthetic signals as 32-bit float stereo WAVs, passes them through convertToTarget and
// compares the file it leaves with values computed from the same signal. Each test builds its
// input with render, runs the pass through convert, which gathers success, message, limiter
// reduction and measurements in a Run, and reads the result with readBack, an outside program or a
// second meter. Scratch and private temp folders are listed afterwards where leftovers matter.
juce::File render (const juce::File& folder, double rate, juce::int64 samples, const Signal& signal)
{
    const auto file = folder.getNonexistentChildFile ("render", ".wav");
    writeAudioFile (file, rate, 2, samples, signal, 32);
    return file;
}

struct Run
{
    bool ok = false;
    juce::String error;
    Measure measured;
    // Starts at a value no test accepts, so an expected reduction of 0.0 also proves that the pass
    // filled it in.
    double reduction = -1.0;
};

// The gain and ceiling are linear factors, not decibels; tests that think in decibels go through
// exportGain first. With the defaults the signal passes at unity, unlimited and without a progress
// function.
Run convert (const juce::File& rendered, double rate, const ExportOptions& options, const juce::File& target,
             double gain = 1.0, bool limiter = false, double ceiling = 1.0,
             const std::function<bool (double)>& progress = {})
{
    Run r;
    r.ok = convertToTarget (rendered, rate, options, gain, limiter, ceiling, target, 0.0, 1.0, progress, r.error,
                            &r.reduction, &r.measured);
    return r;
}

// A rate of 0 asks for no conversion: the 96 kHz render below comes back from a WAV export at 96
// kHz. Fields not set here keep the defaults of ExportOptions, so tests that depend on dither or
// mono set them themselves.
ExportOptions optionsFor (const juce::String& format, int depth, double rate = 0.0)
{
    ExportOptions o;
    o.format = format;
    o.depth = depth;
    o.rate = rate;
    return o;
}

// An empty read is reported but does not stop the caller, so tests that go on to index samples
// check the length themselves.
juce::AudioBuffer<float> readBack (const juce::File& file, double& rate)
{
    auto audio = readAudioFile (file, rate);
    EXPECT_GT (audio.getNumSamples(), 0) << file.getFullPathName();
    return audio;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Buffers of different shape give a difference far above every tolerance used here, and the
    // loop never reads past the shorter one.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 1.0e9f;
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

// Both sides carry the same sine at their own level; a negative level flips the polarity. The
// values are captured by copy, so the returned signal can outlive this call.
Signal sideSine (float left, float right, double frequency, double rate)
{
    return [=] (int ch, juce::int64 i)
    {
        const auto s = (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / rate);
        return (ch == 0 ? left : right) * s;
    };
}
} // namespace

TEST (ConvertToTarget, RateConversionWritesTheExactLengthWithEveryImpulseInPlace)
{
    struct Case { double from, to; };
    const Case cases[] = { { 48000.0, 44100.0 }, { 44100.0, 96000.0 }, { 96000.0, 48000.0 }, { 48000.0, 48000.0 } };

    for (const auto& c : cases)
    {
        const auto where = std::to_string ((int) c.from) + " -> " + std::to_string ((int) c.to);
        // The odd 1234 samples make the length a fraction after conversion: 145234 samples at
        // 48000 Hz become 133433.74 at 44100 Hz, which must be written as 133434.
        const auto n = (juce::int64) (3 * c.from) + 1234;
        // A tenth of a second plus 7 samples, so that the impulses drift against the output's
        // sample grid instead of meeting it at the same phase each time.
        const auto period = (juce::int64) (c.from / 10) + 7;
        // The first impulse is at sample 1000, since every period here is longer than that. The
        // right side has the opposite sign.
        const Signal impulses = [period] (int ch, juce::int64 i) { return i % period == 1000 % period ? (ch == 0 ? 0.5f : -0.5f) : 0.0f; };

        const auto folder = scratchFolder();
        const auto target = folder.getChildFile ("out.wav");
        const auto r = convert (render (folder, c.from, n, impulses), c.from, optionsFor ("wav", 32, c.to), target);
        ASSERT_TRUE (r.ok) << where << ": " << r.error;

        double rate = 0.0;
        const auto out = readBack (target, rate);
        EXPECT_EQ (rate, c.to) << where;
        ASSERT_EQ (out.getNumSamples(), c.from == c.to ? n : std::llround ((double) n * c.to / c.from)) << where;

        int impulsesSeen = 0;
        // Walks the same positions as the signal above, leaving out an impulse closer than half a
        // period to the end.
        for (juce::int64 p = 1000 % period; p < n - period / 2; p += period)
        {
            const double expected = (double) p * c.to / c.from;
            // Ends the walk when less than 60 ms of output follows the impulse, so the search
            // around it is not cut off by the end of the file.
            if (expected + 0.06 * c.to >= out.getNumSamples())
                break;
            // An impulse may fall between two output samples, so one sample of error is allowed:
            // input sample 1000 at 48000 Hz belongs at 918.75 at 44100 Hz.
            EXPECT_NEAR (loudestSample (out, 0, expected, c.to), expected, 1.0) << where << " impulse at " << p;
            EXPECT_NEAR (loudestSample (out, 1, expected, c.to), expected, 1.0) << where << " impulse at " << p;
            ++impulsesSeen;
        }
        // The loop can end early, and without this count it could pass having checked nothing.
        // Each case has 30 impulses to visit.
        EXPECT_GE (impulsesSeen, 25) << where;
    }
}

TEST (ConvertToTarget, AnMp3IsAtMost48kHzWhileAWavKeepsTheSessionRate)
{
    // With a temp folder of its own, the listing further down shows only what this test's
    // conversions left behind.
    const auto temp = usePrivateTempFolder();
    const auto folder = scratchFolder();
    const auto rendered = render (folder, 96000.0, 96000 * 2, sideSine (0.3f, 0.3f, 440.0, 96000.0));

    const auto mp3 = folder.getChildFile ("mix.mp3");
    auto r = convert (rendered, 96000.0, optionsFor ("mp3", 24), mp3);
    ASSERT_TRUE (r.ok) << r.error;

    juce::String output;
    // ffprobe reads the codec and rate from the finished file, so the check does not depend on the
    // program's own reader.
    ASSERT_TRUE (runProgram ({ "ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,duration",
                               "-of", "default=noprint_wrappers=1", mp3.getFullPathName() },
                             &output));
    EXPECT_TRUE (output.contains ("codec_name=mp3")) << output;
    EXPECT_TRUE (output.contains ("sample_rate=48000")) << output;
    EXPECT_EQ (namesIn (temp), juce::StringArray()) << "the 16-bit WAV given to the encoder is gone";

    const auto wav = folder.getChildFile ("mix.wav");
    // The name begins with MP3 but is not that format, so neither the encoder nor its 48 kHz limit
    // may apply: the two seconds must come back as 192000 samples at 96000 Hz.
    r = convert (rendered, 96000.0, optionsFor ("MP3 is not this", 24), wav);
    ASSERT_TRUE (r.ok) << r.error;
    double rate = 0.0;
    EXPECT_EQ (readBack (wav, rate).getNumSamples(), 96000 * 2);
    EXPECT_EQ (rate, 96000.0);
}

TEST (ConvertToTarget, OnlySixteenBitOutputsAreDitheredAndTheSameWayEveryTime)
{
    const auto folder = scratchFolder();
    const auto rendered = render (folder, 48000.0, 24000, sideSine (0.3f, -0.2f, 997.0, 48000.0));

    // Only depth and dither vary between calls, so any difference between two files comes from
    // those. The measurement is returned too, for the peak comparison at the end.
    const auto write = [&] (const juce::String& name, int depth, bool dither)
    {
        auto options = optionsFor ("wav", depth);
        options.dither = dither;
        const auto file = folder.getChildFile (name);
        const auto r = convert (rendered, 48000.0, options, file);
        EXPECT_TRUE (r.ok) << name << ": " << r.error;
        return std::make_pair (file, r.measured);
    };

    double rate = 0.0;
    const auto input = readBack (rendered, rate);
    // At these depths the dither option must change nothing: both settings have to give identical
    // samples.
    for (int depth : { 24, 32 })
    {
        const auto with = write ("with" + juce::String (depth) + ".wav", depth, true).first;
        const auto without = write ("without" + juce::String (depth) + ".wav", depth, false).first;
        EXPECT_EQ (largestDifference (readBack (with, rate), readBack (without, rate)), 0.0f) << depth;
        // Float output must equal the input exactly; 24-bit output may be off by one step,
        // 1/8388608 of full scale.
        EXPECT_LE (largestDifference (readBack (with, rate), input), depth == 32 ? 0.0f : 1.0f / 8388608.0f) << depth;
    }

    const auto [first, firstMeasure] = write ("dither1.wav", 16, true);
    const auto second = write ("dither2.wav", 16, true).first;
    const auto plain = write ("plain.wav", 16, false).first;
    juce::MemoryBlock a, b;
    ASSERT_TRUE (first.loadFileAsData (a));
    ASSERT_TRUE (second.loadFileAsData (b));
    // The whole files are compared byte by byte, so the dither noise has to start from the same
    // state in every run.
    EXPECT_TRUE (a == b) << "two dithered runs differ";

    // Undithered: the input to the nearest step below; dithered: about one step of noise.
    const auto plainAudio = readBack (plain, rate);
    const auto ditheredAudio = readBack (first, rate);
    EXPECT_LE (largestDifference (plainAudio, input), 1.0f / 32768.0f);
    const auto ditherDifference = largestDifference (ditheredAudio, plainAudio);
    // Samples of both files are whole multiples of 1/32768, which float holds exactly, so the
    // largest difference can be tested for equality: one step, neither none nor two.
    EXPECT_EQ (ditherDifference, 1.0f / 32768.0f);

    // What the pass reports is the peak of the 16-bit samples in the file.
    float filePeak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        filePeak = std::max (filePeak, ditheredAudio.getMagnitude (ch, 0, ditheredAudio.getNumSamples()));
    // Exact equality holds only if the peak is taken after dither and rounding; the peak of the
    // float signal before them would generally differ.
    EXPECT_EQ (firstMeasure.samplePeak, filePeak);
}

TEST (ConvertToTarget, MonoIsTheAverageOfBothSides)
{
    struct Case { const char* name; float left, right; int depth; float expectedLevel; };
    // The expected level is (left + right) / 2: 0.5 and -0.5 cancel to 0, while 0.5 and 0.1 give
    // 0.3.
    const Case cases[] = {
        { "opposite sides, 16 bit", 0.5f, -0.5f, 16, 0.0f },
        { "opposite sides, 24 bit", 0.5f, -0.5f, 24, 0.0f },
        { "unequal sides, float", 0.5f, 0.1f, 32, 0.3f },
    };
    const auto folder = scratchFolder();
    for (const auto& c : cases)
    {
        const auto signal = sideSine (c.left, c.right, 440.0, 48000.0);
        auto options = optionsFor ("wav", c.depth);
        options.mono = true;
        // Dither would put noise of about 1/32768 into the cancelled 16-bit case, well above the
        // 1.0e-6 allowed below.
        options.dither = false;
        const auto target = folder.getNonexistentChildFile ("mono", ".wav");
        const auto r = convert (render (folder, 48000.0, 48000, signal), 48000.0, options, target);
        ASSERT_TRUE (r.ok) << c.name << ": " << r.error;

        double rate = 0.0;
        const auto out = readBack (target, rate);
        ASSERT_EQ (out.getNumChannels(), 1) << c.name;
        float worst = 0.0f;
        for (int i = 0; i < out.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (out.getSample (0, i) - c.expectedLevel / c.left * signal (0, i)));
        EXPECT_LE (worst, 1.0e-6f) << c.name;
    }
}

TEST (ConvertToTarget, GainAndAnIdleLimiterKeepEverySampleInTime)
{
    // A limiter that never reduces delays and then realigns: the output is the input times
    // the gain, sample for sample.
    const auto folder = scratchFolder();
    const auto signal = sideSine (0.4f, -0.3f, 1234.5, 48000.0);
    const auto rendered = render (folder, 48000.0, 30000, signal);

    struct Case { const char* name; double gain; bool limiter; };
    // The limiter case stays idle because the input peaks at 0.4, far below the 0.9 ceiling passed
    // to convert.
    const Case cases[] = { { "half", 0.5, false }, { "unity through the limiter", 1.0, true }, { "silence", exportGain (-100.0), false } };
    for (const auto& c : cases)
    {
        const auto target = folder.getNonexistentChildFile ("gain", ".wav");
        const auto r = convert (rendered, 48000.0, optionsFor ("wav", 32), target, c.gain, c.limiter, 0.9);
        ASSERT_TRUE (r.ok) << c.name << ": " << r.error;
        EXPECT_EQ (r.reduction, 0.0) << c.name;

        double rate = 0.0;
        const auto out = readBack (target, rate);
        // The limiter's delay may neither lengthen the file nor cost it its last samples.
        ASSERT_EQ (out.getNumSamples(), 30000) << c.name;
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (out.getSample (ch, i) - (float) c.gain * signal (ch, i)));
        EXPECT_LE (worst, 1.0e-6f) << c.name;
    }
}

TEST (ConvertToTarget, WhatTheLimiterLetsThroughIsMeasuredAsWrittenAndHeldUnderTheCeiling)
{
    // A square wave rings after the band limit of a rate conversion and between samples;
    // the limiter works on the converted signal and holds its true peak, so one pass
    // (the progress never goes back) keeps the file under the ceiling for the program's
    // meter, and for libebur128 within the 0.3 dB the two meters may differ by on a signal
    // this rich in the top octave (speech: NormalisationTest).
    const auto folder = scratchFolder();
    // The sign flips every 24 samples, which is a 1 kHz square wave at 48000 Hz.
    const Signal square = [] (int, juce::int64 i) { return (i / 24) % 2 == 0 ? 0.9f : -0.9f; };
    const auto rendered = render (folder, 48000.0, 48000 * 4, square);
    const double ceilingDb = -1.0;

    struct Case { double rate; int depth; };
    for (const auto& c : { Case { 44100.0, 24 }, Case { 48000.0, 16 }, Case { 96000.0, 32 } })
    {
        const auto where = std::to_string ((int) c.rate) + " Hz, " + std::to_string (c.depth) + " bits";
        const auto target = folder.getNonexistentChildFile ("limited", ".wav");
        double last = 0.0;
        bool backwards = false;
        // Returning true lets the pass go on. A second pass over the file would start again from a
        // lower share and set backwards.
        const auto progress = [&] (double share)
        {
            backwards = backwards || share < last;
            last = share;
            return true;
        };
        // A gain of 2.0 lifts 0.9 to 1.8, about 5.1 dB over full scale, so the -1 dB ceiling needs
        // roughly 6 dB of reduction, hence the check for more than 5.
        const auto r = convert (rendered, 48000.0, optionsFor ("wav", c.depth, c.rate), target, 2.0, true,
                                exportGain (ceilingDb), progress);
        ASSERT_TRUE (r.ok) << where << ": " << r.error;
        EXPECT_GT (r.reduction, 5.0) << where;
        EXPECT_FALSE (backwards) << where << ": converted twice";

        // Measures the finished file independently; r.measured holds what the pass computed while
        // writing it.
        const auto reference = measureWithLibebur128 (target);
        ASSERT_TRUE (reference.valid);
        EXPECT_LE (exportDb (r.measured.truePeak), ceilingDb) << where;
        // Together with the line above, this keeps the true peak between -1.5 and -1.0 dB, so a
        // limiter that simply turns everything far down fails.
        EXPECT_GT (exportDb (r.measured.truePeak), ceilingDb - 0.5) << where << ": held, not crushed";
        EXPECT_LE (reference.truePeakDb, ceilingDb + 0.3) << where;
        EXPECT_NEAR (r.measured.loudnessLufs, reference.loudnessLufs, 0.1) << where;
        EXPECT_NEAR (r.measured.samplePeak, reference.samplePeak, 1.0e-6) << where;
    }
}

TEST (ConvertToTarget, ACancelLeavesNoPartialFileAndKeepsAnEarlierOne)
{
    struct Case
    {
        const char* name;
        const char* format;
        bool earlier;
        int cancelAtCall;   // 0: cancel once the whole file is written, as the encoder starts
    };
    const Case cases[] = {
        { "wav, second block", "wav", true, 2 },
        { "wav, new file", "wav", false, 2 },
        { "mp3, second block", "mp3", true, 2 },
        { "mp3, as the encoder starts", "mp3", true, 0 },
    };

    const auto temp = usePrivateTempFolder();
    // The input lives in a folder of its own, so each case's target folder can be listed without
    // it.
    const auto renders = scratchFolder();
    const auto rendered = render (renders, 48000.0, 48000 * 3, sideSine (0.3f, 0.3f, 440.0, 48000.0));

    for (const auto& c : cases)
    {
        const auto folder = scratchFolder();
        const auto target = folder.getChildFile (juce::String ("mix.") + c.format);
        if (c.earlier)
            ASSERT_TRUE (target.replaceWithText ("the user's earlier export"));

        int calls = 0, atEnd = 0;
        const auto progress = [&] (double f)
        {
            ++calls;
            atEnd += f >= 1.0 ? 1 : 0;
            // With cancelAtCall at 2 the first call returns true and the second false. With 0 the
            // first report of 1.0 is accepted and the second refused, which places the cancel
            // after the audio is written.
            return c.cancelAtCall > 0 ? calls < c.cancelAtCall : atEnd < 2;
        };
        const auto r = convert (rendered, 48000.0, optionsFor (c.format, 16), target, 1.0, false, 1.0, progress);
        EXPECT_FALSE (r.ok) << c.name;
        EXPECT_EQ (r.error, "Esportazione annullata.") << c.name;
        // Once refused, the pass must not call progress again. For the case with 0 the number of
        // calls is not fixed, so the count is compared with itself.
        EXPECT_EQ (calls, c.cancelAtCall > 0 ? c.cancelAtCall : calls) << c.name;

        if (c.earlier)
            EXPECT_EQ (target.loadFileAsString(), "the user's earlier export") << c.name;
        // The folder may hold the earlier export and nothing else, or nothing at all when there
        // was none; a partial file under another name would show here.
        EXPECT_EQ (namesIn (folder), c.earlier ? juce::StringArray { target.getFileName() } : juce::StringArray()) << c.name;
        EXPECT_EQ (namesIn (temp), juce::StringArray()) << c.name;
    }
}

TEST (ConvertToTarget, FailuresSayWhy)
{
    const auto folder = scratchFolder();
    const auto garbage = folder.getChildFile ("render.wav");
    ASSERT_TRUE (garbage.replaceWithText ("not audio"));
    auto r = convert (garbage, 48000.0, ExportOptions(), folder.getChildFile ("a.wav"));
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.error, "File temporaneo non leggibile.");
    // A missing render gives the same message as an unreadable one.
    r = convert (folder.getChildFile ("missing.wav"), 48000.0, ExportOptions(), folder.getChildFile ("a.wav"));
    EXPECT_EQ (r.error, "File temporaneo non leggibile.");

    const auto rendered = render (folder, 48000.0, 4800, sideSine (0.3f, 0.3f, 440.0, 48000.0));
    // The render is valid here, so the refusal comes from the 12-bit depth, and it must leave no
    // target file.
    r = convert (rendered, 48000.0, optionsFor ("flac", 12), folder.getChildFile ("a.flac"));
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.error, "Formato o profondita' di bit non supportati.");
    EXPECT_FALSE (folder.getChildFile ("a.flac").exists());
}
