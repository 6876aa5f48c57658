// Rate conversion of a finished recording in place, with the real WAV reader and writer.

#include "media/ConvertRecordingRate.h"
#include "support/Clicks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::test;

namespace
{
juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> b;
    rate = 0.0;
    if (reader == nullptr)
        return b;
    rate = reader->sampleRate;
    b.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, (int) reader->lengthInSamples, 0, true, true);
    return b;
}

juce::File toneTake (const juce::File& folder, const juce::String& name, double rate, int samples)
{
    const auto file = folder.getChildFile (name);
    EXPECT_TRUE (writeAudioFile (file, rate, 1, samples, sine (1000.0, rate, 0.5f), 24));
    return file;
}
} // namespace

TEST (ConvertRecordingRate, A441TakeBecomes48kHzInPlaceWithItsToneInTime)
{
    const int n = 44100 + 777;
    const auto file = toneTake (scratchFolder(), "take_441.wav", 44100.0, n);

    ASSERT_TRUE (convertRecordingRate (file, 48000.0, 24));
    EXPECT_FALSE (file.getSiblingFile ("take_441_conv.wav").exists());

    double rate = 0.0;
    const auto audio = readWav (file, rate);
    EXPECT_EQ (rate, 48000.0);
    ASSERT_EQ (audio.getNumChannels(), 1);
    ASSERT_EQ (audio.getNumSamples(), (int) std::llround (n * 48000.0 / 44100.0));

    // Away from the ends the result is the same 1 kHz tone at 48 kHz, not changed in pitch
    // and not shifted by the interpolator's delay beyond its rounding to whole output
    // samples (0.16 of a sample here; a whole sample off would be 0.065).
    float worst = 0.0f;
    for (int i = 2000; i < audio.getNumSamples() - 2000; ++i)
    {
        const float expected = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0);
        worst = std::max (worst, std::abs (audio.getSample (0, i) - expected));
    }
    EXPECT_LT (worst, 0.02f);
}

TEST (ConvertRecordingRate, ClicksStayOnWholeSeconds)
{
    // Clicks at whole seconds, the first at the very start, are the loudest samples at
    // whole seconds of the new rate: the interpolator's delay is taken out.
    const struct { double from, to; } cases[] = { { 44100.0, 48000.0 }, { 48000.0, 44100.0 }, { 96000.0, 48000.0 } };
    for (auto& c : cases)
    {
        const auto name = juce::String (c.from) + " to " + juce::String (c.to);
        const auto file = scratchFolder().getChildFile ("clicks.wav");
        ASSERT_TRUE (writeAudioFile (file, c.from, 1, (juce::int64) (3 * c.from), clicksAtWholeSeconds (c.from), 24));
        ASSERT_TRUE (convertRecordingRate (file, c.to, 24)) << name;

        double rate = 0.0;
        const auto audio = readWav (file, rate);
        ASSERT_EQ (rate, c.to) << name;
        EXPECT_EQ (audio.getNumSamples(), (int) (3 * c.to)) << name;
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ (loudestSample (audio, 0, s * c.to, c.to), (int) (s * c.to)) << name << ", second " << s;
    }
}

TEST (ConvertRecordingRate, NothingToDoAndFailuresLeaveTheRecordingWhole)
{
    const auto folder = scratchFolder();
    const auto same = toneTake (folder, "take_48.wav", 48000.0, 4800);
    juce::MemoryBlock before;
    ASSERT_TRUE (same.loadFileAsData (before));

    // Equal rates, a rate within 0.5 Hz and no target rate leave the file as it is.
    for (const double target : { 48000.0, 48000.4, 0.0, -1.0 })
    {
        EXPECT_TRUE (convertRecordingRate (same, target, 24)) << target;
        juce::MemoryBlock after;
        ASSERT_TRUE (same.loadFileAsData (after));
        EXPECT_TRUE (after == before) << target;
    }

    // The final move fails: the recording is untouched and no converted file is left.
    const auto take = toneTake (folder, "take_move.wav", 44100.0, 4410);
    juce::MemoryBlock original;
    ASSERT_TRUE (take.loadFileAsData (original));
    bool asked = false;
    EXPECT_FALSE (convertRecordingRate (take, 48000.0, 24, [&] (const juce::File& from, const juce::File& to)
    {
        asked = true;
        EXPECT_EQ (to, take);
        EXPECT_TRUE (from.existsAsFile()) << "the converted file is complete before the move";
        return false;
    }));
    EXPECT_TRUE (asked);
    juce::MemoryBlock kept;
    ASSERT_TRUE (take.loadFileAsData (kept));
    EXPECT_TRUE (kept == original);
    EXPECT_FALSE (take.getSiblingFile ("take_move_conv.wav").exists());

    // Not a WAV file at all.
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    EXPECT_FALSE (convertRecordingRate (text, 48000.0, 24));
    EXPECT_EQ (text.loadFileAsString(), "not audio");
    EXPECT_FALSE (convertRecordingRate (folder.getChildFile ("missing.wav"), 48000.0, 24));
}
