// WAV files whose header sizes were never written back, as a crash leaves a recording.

#include "media/UnfinishedWav.h"
#include "support/MediaFiles.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// A finished 24-bit mono WAV of n samples of value (i % 100) / 128.
juce::File finishedWav (const juce::File& folder, const juce::String& name, int n)
{
    const auto file = folder.getChildFile (name);
    EXPECT_TRUE (test::writeAudioFile (file, 48000.0, 1, n, [] (int, juce::int64 i) { return (float) (i % 100) / 128.0f; }, 24));
    return file;
}

// Rewrites the RIFF and data sizes as a writer that stopped after `samples` would have left them.
void setHeaderSizes (const juce::File& file, juce::uint32 samples)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    auto* bytes = static_cast<char*> (data.getData());
    int dataAt = -1;
    for (int i = 12; i + 4 <= (int) data.getSize(); ++i)
        if (std::memcmp (bytes + i, "data", 4) == 0) { dataAt = i; break; }
    ASSERT_GT (dataAt, 0);
    const auto dataSize = juce::ByteOrder::swapIfBigEndian (samples * 3);
    const auto riffSize = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (dataAt + 8 - 8) + samples * 3);
    std::memcpy (bytes + dataAt + 4, &dataSize, 4);
    std::memcpy (bytes + 4, &riffSize, 4);
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}
} // namespace

TEST (UnfinishedWav, ReadsEveryWholeFrameOnDiskOnlyWhenTheHeaderStopsShort)
{
    const auto folder = test::scratchFolder();

    // A finished file goes to the normal readers.
    EXPECT_EQ (openUnfinishedWav (finishedWav (folder, "finished.wav", 1000)), nullptr);

    // Sizes never written (0) and sizes of an earlier flush: every frame is read back.
    for (const juce::uint32 stated : { 0u, 400u })
    {
        const auto file = finishedWav (folder, "cut" + juce::String (stated) + ".wav", 1000);
        setHeaderSizes (file, stated);
        auto reader = openUnfinishedWav (file);
        ASSERT_NE (reader, nullptr) << stated;
        ASSERT_EQ (reader->lengthInSamples, 1000) << stated;
        juce::AudioBuffer<float> b (1, 1000);
        ASSERT_TRUE (reader->read (&b, 0, 1000, 0, true, false));
        for (int i = 0; i < 1000; ++i)
            ASSERT_NEAR (b.getSample (0, i), (float) (i % 100) / 128.0f, 1e-6f) << stated << " sample " << i;
    }

    // Half a frame at the end (the crash cut a sample) is left out.
    {
        const auto file = finishedWav (folder, "partial.wav", 1000);
        setHeaderSizes (file, 0);
        juce::FileOutputStream more (file);
        ASSERT_TRUE (more.openedOk());
        more.writeShort (0x1234);
        more.flush();
    }
    auto partial = openUnfinishedWav (folder.getChildFile ("partial.wav"));
    ASSERT_NE (partial, nullptr);
    EXPECT_EQ (partial->lengthInSamples, 1000);

    // Not a WAV file, or no file at all.
    const auto text = folder.getChildFile ("text.wav");
    ASSERT_TRUE (text.replaceWithText (juce::String::repeatedString ("not audio ", 20)));
    EXPECT_EQ (openUnfinishedWav (text), nullptr);
    EXPECT_EQ (openUnfinishedWav (folder.getChildFile ("missing.wav")), nullptr);
}
