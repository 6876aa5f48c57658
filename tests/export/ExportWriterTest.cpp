// The export file writers, read back with JUCE's readers.

#include "export/ExportWriter.h"
#include "support/Clicks.h"
#include "support/FileSizeLimit.h"
#include "support/MediaFiles.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Half a second of a 1 kHz sine at 0.5 on the left and -0.25 on the right.
juce::AudioBuffer<float> testTone (double rate)
{
    // The length follows the rate: 24000 samples at 48 kHz, 22050 at 44.1 kHz.
    juce::AudioBuffer<float> b (2, (int) (rate / 2));
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        // The phase comes from the sample index in double precision, so no error builds up along
        // the buffer. The two channels differ in level and sign, which makes swapped or merged
        // channels show up in the comparisons.
        const auto s = (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate);
        b.setSample (0, i, 0.5f * s);
        b.setSample (1, i, -0.25f * s);
    }
    return b;
}

// Stops at the first step that fails, so finish runs only after both writes went through. Only
// finish is handed the error text: after a failed write the caller gets false, perhaps with no
// message.
bool writeWhole (ExportWriter& writer, const juce::AudioBuffer<float>& audio, juce::String& error)
{
    // In two pieces, the second from an offset, as the conversion pass writes.
    const int half = audio.getNumSamples() / 2;
    // The second piece takes whatever the halving left over, so an odd sample count is still
    // written whole.
    return writer.write (audio, 0, half) && writer.write (audio, half, audio.getNumSamples() - half)
           && writer.finish (error);
}
} // namespace

TEST (ExportWriter, EachFormatAndDepthReadsBackAsWritten)
{
    struct Case
    {
        const char* key;
        const char* name;
        int bits;
        // The depth the reader reports. It differs from the requested bits in one row, FLAC at 32,
        // which is stored at 24.
        int storedBits;
        bool floatingPoint;
        const char* formatName;
    };
    // Keys come in upper and lower case because the case must not matter. WAV at 32 bits is the
    // one row stored as floating point.
    const Case cases[] = {
        { "wav", "a.wav", 16, 16, false, "WAV file" },
        { "WAV", "b.wav", 24, 24, false, "WAV file" },
        { "wav", "c.wav", 32, 32, true, "WAV file" },
        { "aiff", "d.aiff", 16, 16, false, "AIFF file" },
        { "aiff", "e.aiff", 24, 24, false, "AIFF file" },
        { "AIFF", "e32.aiff", 32, 32, false, "AIFF file" },   // integers, finer than the floats written
        { "flac", "f.flac", 16, 16, false, "FLAC file" },
        { "FLAC", "g.flac", 24, 24, false, "FLAC file" },
        { "flac", "h.flac", 32, 24, false, "FLAC file" },
        { "ogg", "i.wav", 24, 24, false, "WAV file" },   // an unknown key writes WAV
    };

    const auto folder = scratchFolder();
    const auto tone = testTone (48000.0);
    for (const auto& c : cases)
    {
        const auto where = std::string (c.key) + " " + std::to_string (c.bits);
        const auto file = folder.getChildFile (c.name);
        juce::String error;
        auto writer = createExportWriter (c.key, file, 48000.0, c.bits, error, 2);
        ASSERT_NE (writer, nullptr) << where << ": " << error;
        ASSERT_TRUE (writeWhole (*writer, tone, error)) << where << ": " << error;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // JUCE picks the reader by file extension before it looks at the content, so the row with
        // the unknown key needs a .wav name to be opened as WAV.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr) << where;
        EXPECT_EQ (reader->getFormatName(), c.formatName) << where;
        EXPECT_EQ ((int) reader->bitsPerSample, c.storedBits) << where;
        EXPECT_EQ (reader->usesFloatingPointData, c.floatingPoint) << where;
        EXPECT_EQ (reader->sampleRate, 48000.0) << where;
        ASSERT_EQ (reader->lengthInSamples, tone.getNumSamples()) << where;

        double rate = 0.0;
        const auto back = readAudioFile (file, rate);
        // The allowed error is one step of the stored depth: 1/32768 at 16 bits, 1/8388608 at 24.
        // Floating point must come back exactly. 32-bit integers have their own figure, about the
        // rounding of a float near 1, since 1 << 31 would not fit an int.
        const float step = c.floatingPoint ? 0.0f : c.storedBits == 32 ? 6e-8f : 1.0f / (float) (1 << (c.storedBits - 1));
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < tone.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (back.getSample (ch, i) - tone.getSample (ch, i)));
        EXPECT_LE (worst, step) << where;
    }
}

TEST (ExportWriter, AMonoWriterTakesTheFirstChannel)
{
    const auto file = scratchFolder().getChildFile ("mono.wav");
    juce::String error;
    // The writer has one channel but is fed the stereo tone. 32-bit float is used so that the
    // samples can be compared for equality: a mix of both sides would peak at 0.125 instead of the
    // left channel's 0.5.
    auto writer = createExportWriter ("wav", file, 44100.0, 32, error, 1);
    ASSERT_NE (writer, nullptr) << error;
    const auto tone = testTone (44100.0);
    ASSERT_TRUE (writeWhole (*writer, tone, error)) << error;

    double rate = 0.0;
    const auto back = readAudioFile (file, rate);
    ASSERT_EQ (back.getNumChannels(), 1);
    ASSERT_EQ (back.getNumSamples(), tone.getNumSamples());
    for (int i = 0; i < tone.getNumSamples(); ++i)
        ASSERT_EQ (back.getSample (0, i), tone.getSample (0, i)) << i;
}

TEST (ExportWriter, RefusalsSayWhyAndLeaveAnEarlierFileAndNoTemporaryFile)
{
    const auto folder = scratchFolder();
    const auto blocker = folder.getChildFile ("blocker");
    // A plain file sitting where a parent folder is needed makes creating that folder fail on any
    // account, without relying on permissions.
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));
    const auto earlier = folder.getChildFile ("earlier.wav");
    // The bad depths all aim at this file, so a writer that opened or emptied its target before
    // checking the depth would destroy the text.
    ASSERT_TRUE (earlier.replaceWithText ("the user's earlier export"));

    struct Case
    {
        const char* name;
        const char* key;
        juce::File file;
        int bits;
        juce::String expected;
    };
    const auto underBlocker = blocker.getChildFile ("sub").getChildFile ("out.wav");
    const Case cases[] = {
        { "folder blocked by a file", "wav", underBlocker, 24, "Impossibile creare " + underBlocker.getFullPathName() },
        { "12 bits", "wav", earlier, 12, "Formato o profondita' di bit non supportati." },
        { "AIFF at 20 bits", "aiff", earlier, 20, "Formato o profondita' di bit non supportati." },
        { "FLAC at 8 bits", "flac", earlier, 8, "Formato o profondita' di bit non supportati." },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_EQ (createExportWriter (c.key, c.file, 48000.0, c.bits, error, 2), nullptr) << c.name;
        // The error string is new for each case, so a message cannot be left over from the case
        // before.
        EXPECT_EQ (error, c.expected) << c.name;
    }

    EXPECT_EQ (earlier.loadFileAsString(), "the user's earlier export");
    // The whole folder listing is compared, so a temporary file left behind under whatever name
    // would appear as an extra entry.
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "blocker", "earlier.wav" }));
}

TEST (ExportWriter, OnlyAFinishedFileReplacesTheTarget)
{
    const auto folder = scratchFolder();
    const auto target = folder.getChildFile ("mix.wav");
    ASSERT_TRUE (target.replaceWithText ("the user's earlier export"));
    const auto tone = testTone (48000.0);

    // Dropped half-way, as a failure or a cancel drops it.
    {
        juce::String error;
        auto writer = createExportWriter ("wav", target, 48000.0, 24, error, 2);
        ASSERT_NE (writer, nullptr) << error;
        // Only 1000 of the 24000 samples go in, and finish is never called. The target keeps its
        // old content while the writer is open and also after the scope destroys it.
        ASSERT_TRUE (writer->write (tone, 0, 1000));
        EXPECT_EQ (target.loadFileAsString(), "the user's earlier export");
    }
    EXPECT_EQ (target.loadFileAsString(), "the user's earlier export");
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "mix.wav" }));

    juce::String error;
    auto writer = createExportWriter ("wav", target, 48000.0, 24, error, 2);
    ASSERT_NE (writer, nullptr) << error;
    ASSERT_TRUE (writeWhole (*writer, tone, error)) << error;
    // Destroying a writer that was never finished discards its output, so the finished one is
    // destroyed before the checks to show that its file stays.
    writer.reset();

    double rate = 0.0;
    EXPECT_EQ (readAudioFile (target, rate).getNumSamples(), tone.getNumSamples());
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "mix.wav" }));
}

TEST (ExportWriter, AMissingFolderIsCreated)
{
    // Neither the folder nor the file exists yet; the scratch folder is the only parent in place.
    const auto target = scratchFolder().getChildFile ("Film_consegna").getChildFile ("Film_MIX.wav");
    juce::String error;
    auto writer = createExportWriter ("wav", target, 48000.0, 24, error, 2);
    ASSERT_NE (writer, nullptr) << error;
    ASSERT_TRUE (writeWhole (*writer, testTone (48000.0), error)) << error;
    EXPECT_TRUE (target.existsAsFile());
}

TEST (ExportWriter, AFileThatCannotBeWrittenWholeNeverReplacesTheTarget)
{
    // A second of 24-bit stereo is 288044 bytes: a limit of 100000 fails a write, one just
    // under the whole file fails the last flush as the file closes.
    const auto tone = testTone (48000.0);
    // The tone lasts half a second, so it is laid down twice to fill the 48000 samples.
    juce::AudioBuffer<float> second (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
    {
        second.copyFrom (ch, 0, tone, ch, 0, 24000);
        second.copyFrom (ch, 24000, tone, ch, 0, 24000);
    }

    // The size is 48000 frames of 2 channels at 3 bytes, plus 44 bytes of header. The second limit
    // is 4 bytes short of that, so nearly everything is written before the failure.
    for (rlim_t limit : { (rlim_t) 100000, (rlim_t) 288040 })
    {
        const auto folder = scratchFolder();
        const auto target = folder.getChildFile ("mix.wav");
        ASSERT_TRUE (target.replaceWithText ("the user's earlier export"));

        juce::String error;
        bool written = false;
        {
            auto writer = createExportWriter ("wav", target, 48000.0, 24, error, 2);
            ASSERT_NE (writer, nullptr) << error;
            // The limit starts once the writer exists. Being declared later, it is also lifted
            // before the writer is destroyed, so the clean-up runs without it.
            const FileSizeLimit small (limit);
            ASSERT_TRUE (small.active);
            // A failed write makes the writer unusable; finishing it then says so.
            const bool writesOk = writer->write (second, 0, 24000) && writer->write (second, 24000, 24000);
            // At 100000 the first half, 144000 bytes, is already too much and the writes report
            // it. At 288040 both writes succeed, and only finish can tell that the file is
            // incomplete.
            EXPECT_EQ (writesOk, limit > 100000) << limit;
            // finish is called even after a failed write, because it is the call that supplies the
            // message checked below.
            written = writer->finish (error);
        }
        EXPECT_FALSE (written) << limit;
        EXPECT_EQ (error, "Impossibile scrivere " + target.getFullPathName()) << limit;
        EXPECT_EQ (target.loadFileAsString(), "the user's earlier export") << limit;
        EXPECT_EQ (namesIn (folder), juce::StringArray ({ "mix.wav" })) << limit;
    }
}
