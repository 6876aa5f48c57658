/*
 * Makes small films in scratch folders, runs video::extractAudio and video::makeThumbnails on
 * them, and checks what comes back. The sound is checked by opening the written WAV with JUCE's
 * own reader, or by the error text when the film has no sound. The thumbnail tests first switch to
 * a private temporary folder, so that anything left behind by the work can be counted at the end.
 */
#include "support/MediaFiles.h"
#include "video/VideoJobs.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// Counts files and folders directly inside the folder, without going deeper; hidden entries are
// not counted.
int countChildren (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);
}

// Sums the differences in brightness over the area both images share. Equal pictures give 0, and
// so does an empty image, whose width and height are 0.
double pixelDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            sum += std::abs (a.getPixelAt (x, y).getBrightness() - b.getPixelAt (x, y).getBrightness());
    return sum;
}
} // namespace

TEST (VideoJobs, ExtractAudioWritesTheFirstStreamAsFloatWav)
{
    const auto folder = test::scratchFolder();
    const auto film = folder.getChildFile ("film.mp4");
    ASSERT_TRUE (test::makeTestVideo (film, 3.0, 2));

    const auto wav = folder.getChildFile ("out.wav");
    // The target exists already with other content, which must be replaced: bytes left in front of
    // the WAV header would make the file unreadable.
    ASSERT_TRUE (wav.replaceWithText ("stale content"));

    juce::String error;
    ASSERT_TRUE (video::extractAudio (film, wav, error)) << error;
    EXPECT_TRUE (error.isEmpty());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    // 3 s at 48000 Hz are 144000 samples; 2048 samples either way are about 43 ms.
    EXPECT_NEAR ((double) reader->lengthInSamples, 3.0 * 48000.0, 2048.0);

    // The sound is really there: a 440 Hz sine from ffmpeg's sine source.
    juce::AudioBuffer<float> middle (2, 4800);
    // Reads 0.1 s starting one second in, away from the edges of the film; that is 44 whole cycles
    // of the sine.
    reader->read (&middle, 0, 4800, 48000, true, true);
    EXPECT_GT (middle.getRMSLevel (0, 0, 4800), 0.05f);
}

// The last argument of makeTestVideo is the number of sound channels, so 0 makes a film without a
// sound stream. The error must stay on a single line: the fixed prefix, then ffmpeg's message.
TEST (VideoJobs, ExtractAudioOfASilentFilmFails)
{
    const auto folder = test::scratchFolder();
    const auto film = folder.getChildFile ("mute.mp4");
    ASSERT_TRUE (test::makeTestVideo (film, 1.0, 0));

    const auto wav = folder.getChildFile ("out.wav");
    juce::String error;
    EXPECT_FALSE (video::extractAudio (film, wav, error));

    const juce::String prefix = "Non riesco a estrarre l'audio dal video: ";
    EXPECT_TRUE (error.startsWith (prefix)) << error;
    EXPECT_GT (error.length(), prefix.length()) << "ffmpeg's first line follows the prefix";
    EXPECT_FALSE (error.containsChar ('\n')) << error;
}

TEST (VideoJobs, ThumbnailsOnePerIntervalWithGapsFilled)
{
    const auto temp = test::usePrivateTempFolder();
    const auto film = test::scratchFolder().getChildFile ("film.mp4");
    ASSERT_TRUE (test::makeTestVideo (film, 3.0, 0));

    std::vector<float> reported;
    // A 3 s film gives pictures at 0.5, 1.5 and 2.5 s; the fourth and fifth repeat the third.
    const auto images = video::makeThumbnails (film, 1.0, 5, 56, [&] (float f) { reported.push_back (f); }, {});

    ASSERT_EQ (images.size(), 5u);
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (images[i].isValid()) << i;
        EXPECT_EQ (images[i].getHeight(), 56) << i;
        EXPECT_EQ (images[i].getWidth() % 2, 0) << i;
        // In whole numbers 56 * 320 / 240 is 74, and the tolerance of 2 leaves room for rounding
        // to an even width.
        EXPECT_NEAR (images[i].getWidth(), 56 * 320 / 240, 2) << i;
    }
    EXPECT_GT (pixelDifference (images[0], images[2]), 0.0) << "testsrc moves between pictures";
    // == on juce::Image compares the shared pixel data, not the pixels: the repeats must refer to
    // the third picture itself, and an equal copy would fail here.
    EXPECT_TRUE (images[3] == images[2]);
    EXPECT_TRUE (images[4] == images[2]);

    ASSERT_FALSE (reported.empty());
    EXPECT_EQ (reported.back(), 1.0f);
    for (auto f : reported)
        EXPECT_TRUE (f >= 0.0f && f <= 1.0f) << f;

    EXPECT_EQ (countChildren (temp), 0) << "the working folder is removed";
}

// The last callback cancels by answering true, here from the first question on. The vector keeps
// its full length even so, which lets a caller index it by interval; whether the pictures in it
// are valid is not asked.
TEST (VideoJobs, CancelledThumbnailsStillGiveTheCount)
{
    const auto temp = test::usePrivateTempFolder();
    const auto film = test::scratchFolder().getChildFile ("film.mp4");
    ASSERT_TRUE (test::makeTestVideo (film, 2.0, 0));

    const auto images = video::makeThumbnails (film, 0.5, 4, 56, {}, [] { return true; });
    EXPECT_EQ (images.size(), 4u);
    EXPECT_EQ (countChildren (temp), 0);
}
