#include "video/VideoJobs.h"

#include "video/PrivateTempFolder.h"
#include "video/VideoTools.h"

namespace vesk::video
{

bool extractAudio (const juce::File& video, const juce::File& output, juce::String& error)
{
    if (output.exists())
        output.deleteFile();

    juce::String messages;
    const auto exitCode = runTool ("ffmpeg",
                                   { "-v", "error", "-y", "-i", video.getFullPathName(), "-vn", "-map", "0:a:0",
                                     "-c:a", "pcm_f32le", output.getFullPathName() },
                                   messages, true, 600000);

    if (exitCode != 0 || ! output.existsAsFile())
    {
        error = TRANS ("Non riesco a estrarre l'audio dal video: ")
              + messages.trim().upToFirstOccurrenceOf ("\n", false, false).trim();
        return false;
    }
    return true;
}

std::vector<juce::Image> makeThumbnails (const juce::File& video, double interval, int count, int height,
                                         std::function<void (float)> progress, std::function<bool()> stop)
{
    std::vector<juce::Image> images;

    const PrivateTempFolder work ("adr_thumbs_");
    if (! work.exists())
        return images;

    const auto folder = work.getFolder();
    const juce::StringArray args { "-v", "error", "-y",
                                   "-ss", juce::String (interval * 0.5, 3),
                                   "-i", video.getFullPathName(),
                                   "-vf", "fps=1/" + juce::String (interval, 4) + ",scale=-2:" + juce::String (height),
                                   "-frames:v", juce::String (count),
                                   "-q:v", "5",
                                   folder.getChildFile ("t_%05d.jpg").getFullPathName() };

    // ffmpeg's messages go to /dev/null: nobody reads them here, and an unread pipe that
    // fills up would stall ffmpeg until the time limit.
    ToolProcess process;
    if (startTool (process, "ffmpeg", args, false, false))
    {
        const auto started = juce::Time::getMillisecondCounter();

        while (process.isRunning())
        {
            if (juce::Time::getMillisecondCounter() - started >= 600000u || (stop && stop()))
                break;

            if (progress)
            {
                const auto written = folder.getNumberOfChildFiles (juce::File::findFiles, "t_*.jpg");
                progress (juce::jmin (1.0f, (float) written / (float) juce::jmax (1, count)));
            }
            juce::Thread::sleep (150);
        }

        process.kill();
    }

    if (progress)
        progress (1.0f);

    images.reserve ((size_t) juce::jmax (0, count));
    for (int k = 1; k <= count; ++k)
    {
        auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile ("t_" + juce::String (k).paddedLeft ('0', 5) + ".jpg"));
        if (! image.isValid() && ! images.empty())
            image = images.back();
        images.push_back (image);
    }
    return images;
}

} // namespace vesk::video
