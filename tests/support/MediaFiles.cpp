/*
 * Makes media files for tests and inspects the results. Audio is written directly through JUCE
 * from a Signal function, while the videos and the duration query go through runProgram() to
 * ffmpeg and ffprobe. The writers and video makers report a failure to the running test and also
 * return false, whereas runProgram() and audioStreamSamples() only return it, leaving the verdict
 * to the caller.
 */
#include "support/MediaFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace vesk::test
{

Signal sine (double frequency, double rate, float level)
{
    // Captures by value, so the returned Signal can outlive this call.
    return [=] (int, juce::int64 i)
    {
        return level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / rate);
    };
}

bool writeAudioFile (const juce::File& file, double rate, int channels, juce::int64 samples, const Signal& signal,
                     int bits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
    {
        ADD_FAILURE() << "no writer for " << file.getFileName();
        return false;
    }

    // A FileOutputStream on an existing file starts at its end, so old content would stay in front
    // of the new.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
    {
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
        return false;
    }

    const bool isOgg = file.hasFileExtension ("ogg");
    // The last argument is an index into the format's quality options, used for Ogg only.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) channels,
                                                                             isOgg ? 16 : bits, {}, isOgg ? 8 : 0));
    if (writer == nullptr)
    {
        ADD_FAILURE() << "the writer refused " << file.getFileName();
        return false;
    }
    stream.release();   // owned by the writer now

    constexpr int block = 65536;
    juce::AudioBuffer<float> buffer (channels, block);

    // Goes block by block to bound the memory: 100000 samples are written as 65536 and then 34464.
    // The signal gets the absolute index pos + i, so it runs on across block borders.
    for (juce::int64 pos = 0; pos < samples; pos += block)
    {
        const auto num = (int) juce::jmin ((juce::int64) block, samples - pos);
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            for (int i = 0; i < num; ++i)
                data[i] = signal (ch, pos + i);
        }
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, num))
        {
            ADD_FAILURE() << "write failed for " << file.getFileName();
            return false;
        }
    }
    return true;
}

bool runProgram (const juce::StringArray& args, juce::String* output)
{
    juce::ChildProcess process;
    if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;

    // Reads to the end of the output before waiting for the exit, as a child with a full pipe
    // would block and not finish.
    const auto text = process.readAllProcessOutput();
    if (output != nullptr)
        *output = text;

    if (! process.waitForProcessToFinish (120000))
    {
        process.kill();
        return false;
    }
    return process.getExitCode() == 0;
}

bool makeTestVideo (const juce::File& file, double seconds, int audioChannels)
{
    const auto duration = juce::String (seconds, 3);
    juce::StringArray args { "ffmpeg", "-nostdin", "-v", "error", "-y",
                             "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=" + duration };
    // Without this second input the file gets no audio stream at all.
    if (audioChannels > 0)
        args.addArray ({ "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + duration,
                         "-ac", juce::String (audioChannels), "-c:a", "aac" });
    args.addArray ({ "-c:v", "mpeg4", "-pix_fmt", "yuv420p", file.getFullPathName() });

    juce::String output;
    const bool ok = runProgram (args, &output);
    if (! ok)
        ADD_FAILURE() << "ffmpeg could not make " << file.getFileName() << ": " << output;
    return ok;
}

bool makeH264AacFilm (const juce::File& file, double seconds, double audioRate, int audioChannels)
{
    const auto duration = juce::String (seconds, 3);
    juce::String output;
    // The rate is rounded to a whole number for the sine source, so 44100.0 is passed as 44100.
    const bool ok = runProgram ({ "ffmpeg", "-nostdin", "-v", "error", "-y",
                                  "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=" + duration,
                                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=" + juce::String (juce::roundToInt (audioRate)) + ":duration=" + duration,
                                  "-ac", juce::String (audioChannels), "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                  file.getFullPathName() },
                                &output);
    if (! ok)
        ADD_FAILURE() << "ffmpeg could not make " << file.getFileName() << ": " << output;
    return ok;
}

juce::int64 audioStreamSamples (const juce::File& file, double rate)
{
    juce::String output;
    if (! runProgram ({ "ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=duration", "-of",
                        "default=noprint_wrappers=1:nokey=1", file.getFullPathName() },
                      &output))
        return -1;
    const auto text = output.trim();
    // Turns away answers that are not a plain number, such as N/A, which would otherwise be read
    // as a length of 0.
    if (text.isEmpty() || ! text.containsOnly ("0123456789."))
        return -1;
    // Rounded rather than cut, since the printed duration has limited decimals: 2.005333 s at
    // 48000 Hz is 96255.98, which gives 96256.
    return (juce::int64) std::llround (text.getDoubleValue() * rate);
}

bool makeColourVideo (const juce::File& file, const juce::StringArray& colours)
{
    juce::StringArray args { "ffmpeg", "-nostdin", "-v", "error", "-y" };
    juce::String inputs;
    for (int i = 0; i < colours.size(); ++i)
    {
        args.addArray ({ "-f", "lavfi", "-i", "color=c=" + colours[i] + ":s=320x240:r=25:d=2" });
        // Collects the input labels for concat: two colours give [0:v][1:v]concat=n=2:v=1:a=0.
        inputs << "[" << i << ":v]";
    }
    args.addArray ({ "-filter_complex", inputs + "concat=n=" + juce::String (colours.size()) + ":v=1:a=0",
                     "-c:v", "libx264", "-pix_fmt", "yuv420p", "-r", "25", file.getFullPathName() });

    juce::String output;
    const bool ok = runProgram (args, &output);
    if (! ok)
        ADD_FAILURE() << "ffmpeg could not make " << file.getFileName() << ": " << output;
    return ok;
}

juce::File scratchFolder()
{
    // Picks a name not yet taken, so cases in one process do not share files.
    auto folder = testHome().getChildFile ("media").getNonexistentChildFile ("case", "", false);
    folder.createDirectory();
    return folder;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    // The directory search promises no order; the sort is case-sensitive.
    names.sort (false);
    return names;
}

juce::File usePrivateTempFolder()
{
    auto folder = testHome().getChildFile ("tmp").getNonexistentChildFile ("t", "", false);
    folder.createDirectory();
    // Changes the environment of the whole process, replacing an earlier TMPDIR; programs started
    // afterwards inherit it.
    setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    return folder;
}

} // namespace vesk::test
