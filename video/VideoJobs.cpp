#include "video/VideoJobs.h"

#include "video/PrivateTempFolder.h"
#include "video/VideoTools.h"

#include <cmath>

namespace vesk::video
{

namespace
{
juce::String noFfmpeg()
{
    return TRANS ("Non trovo ffmpeg: serve accanto all'app o nel PATH.");
}

enum class ReadEnd
{
    closed,     // the child closed its output
    stopped,    // keepGoing or onLine answered false
    timedOut
};

/** Reads a running child's output line by line, in chunks of at most 2047 bytes, keeping
    an unfinished line for the next chunk: each complete line, trimmed, goes to onLine
    (false stops the reading); the last one goes too when the output ends unfinished.
    keepGoing (may be empty) is asked before each read, at least every 100 ms. A
    timeoutMs below 0 means no time limit. */
ReadEnd readLines (ToolProcess& process, int timeoutMs, const std::function<bool()>& keepGoing,
                   const std::function<bool (const juce::String&)>& onLine)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    std::string pending;
    char chunk[2047];

    for (;;)
    {
        if (keepGoing && ! keepGoing())
            return ReadEnd::stopped;

        auto wait = 100;
        if (timeoutMs >= 0)
        {
            const auto left = deadline - juce::Time::getMillisecondCounterHiRes();
            if (left <= 0)
                return ReadEnd::timedOut;
            wait = (int) juce::jmin (100.0, left);
        }

        const auto n = process.readSome (chunk, (int) sizeof (chunk), wait);
        if (n < 0)
        {
            if (! pending.empty() && ! onLine (juce::String::fromUTF8 (pending.data(), (int) pending.size()).trim()))
                return ReadEnd::stopped;
            return ReadEnd::closed;
        }

        pending.append (chunk, (size_t) n);
        size_t start = 0;
        for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n', start))
        {
            const auto line = juce::String::fromUTF8 (pending.data() + start, (int) (end - start)).trim();
            start = end + 1;
            if (! onLine (line))
                return ReadEnd::stopped;
        }
        pending.erase (0, start);
    }
}

/** The first audio stream's own duration in seconds as ffprobe reads it from the container
    (an MP4's edit list), or 0 when the container gives none (Matroska) or ffprobe fails. */
double audioStreamDuration (const juce::File& file)
{
    juce::String output;
    if (runTool ("ffprobe",
                 { "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=duration", "-of",
                   "default=noprint_wrappers=1:nokey=1", file.getFullPathName() },
                 output, false, 120000)
        != 0)
        return 0.0;

    const auto text = output.trim();
    const auto seconds = text.getDoubleValue();
    return text.isNotEmpty() && text.containsOnly ("0123456789.") && std::isfinite (seconds) ? seconds : 0.0;
}
} // namespace

bool extractAudio (const juce::File& video, const juce::File& output, juce::String& error)
{
    if (output.exists())
        output.deleteFile();

    // The last AAC frame is filled up with the encoder's padding, which the decoder hands
    // over as sound: the stream's own duration cuts it off, to the sample.
    juce::StringArray args { "-v", "error", "-y", "-i", video.getFullPathName(), "-vn", "-map", "0:a:0", "-c:a", "pcm_f32le" };
    if (const auto seconds = audioStreamDuration (video); seconds > 0.0)
        args.addArray ({ "-t", juce::String (seconds, 6) });
    args.add (output.getFullPathName());

    juce::String messages;
    const auto exitCode = runTool ("ffmpeg", args, messages, true, 600000);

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

//==============================================================================
juce::StringArray sceneCutArguments (const juce::File& video, double sensitivity)
{
    const auto threshold = 0.55 - 0.4 * juce::jlimit (0.0, 1.0, sensitivity);
    return { "-hide_banner", "-nostats", "-i", video.getFullPathName(),
             "-vf", "select='gt(scene," + juce::String (threshold, 3) + ")',showinfo",
             "-an", "-f", "null", "-" };
}

void readSceneCutLine (const juce::String& line, std::vector<double>& cuts)
{
    if (! line.contains ("pts_time:"))
        return;

    const auto time = line.fromFirstOccurrenceOf ("pts_time:", false, false).upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
    if (cuts.empty() || time > cuts.back() + 0.5)
        cuts.push_back (time);
}

bool detectSceneCuts (const juce::File& video, double sensitivity, JobProgress progress,
                      std::vector<double>& cuts, juce::String& error)
{
    cuts.clear();

    ToolProcess process;
    if (! startTool (process, "ffmpeg", sceneCutArguments (video, sensitivity), true, true))
    {
        error = noFfmpeg();
        return false;
    }

    // The first line that is not a cut says why a run failed.
    juce::String firstMessage;
    const auto end = readLines (
        process, 3600000, [&] { return progress == nullptr || progress (-1.0); },
        [&] (const juce::String& line) {
            if (line.contains ("pts_time:"))
                readSceneCutLine (line, cuts);
            else if (firstMessage.isEmpty())
                firstMessage = line;
            return true;
        });

    if (end == ReadEnd::stopped)
    {
        process.kill();
        cuts.clear();
        error = TRANS ("Analisi annullata.");
        return false;
    }

    if (end != ReadEnd::closed || ! process.waitForExit (10000) || process.getExitCode() != 0)
    {
        process.kill();
        cuts.clear();
        error = TRANS ("Analisi del video non riuscita.") + (firstMessage.isNotEmpty() ? "\n" + firstMessage : juce::String());
        return false;
    }

    if (progress)
        progress (1.0);
    return true;
}

//==============================================================================
ReviewExport planReviewExport (const juce::File& video, double videoDuration, double videoFps, const juce::File& mix,
                               const juce::File& output, double videoStart, double rangeStart, double rangeEnd)
{
    ReviewExport plan;
    const bool ranged = rangeStart < rangeEnd;
    const auto from = ranged ? rangeStart : 0.0;
    const auto delay = juce::jmax (0.0, videoStart - from);
    const auto trim = juce::jmax (0.0, from - videoStart);

    if (trim >= videoDuration)
    {
        plan.error = TRANS ("L'intervallo scelto non contiene video.");
        return plan;
    }
    plan.length = ranged ? rangeEnd - rangeStart : delay + videoDuration - trim;

    // The whole film from its first frame is copied packet by packet. Anything that starts
    // inside the film is encoded again: a copy could only start at a keyframe.
    const bool copy = ! ranged && trim <= 0.0;
    const auto seconds = [] (double s) { return juce::String (s, 6); };

    // The trim and the delay act on the picture's input: the mix starts at the range start.
    auto& a = plan.arguments;
    a.addArray ({ "-v", "error", "-y", "-nostats", "-progress", "pipe:1" });
    if (trim > 0.0)   // every frame from the keyframe before, so the filter below finds the one on screen
        a.addArray ({ "-noaccurate_seek", "-ss", seconds (trim) });
    if (delay > 0.0)
        a.addArray ({ "-itsoffset", seconds (delay) });
    a.addArray ({ "-i", video.getFullPathName(), "-i", mix.getFullPathName(), "-map", "0:v:0", "-map", "1:a:0" });

    if (copy)
    {
        a.addArray ({ "-c:v", "copy" });
    }
    else
    {
        // One output frame a source frame period from where the picture starts (the range
        // start, or later when the film starts later): each shows the frame on screen at
        // that moment, the in point's frame first; none at or after the range's end.
        const auto rate = videoFps > 1.0 ? videoFps : 25.0;
        a.addArray ({ "-vf", "fps=fps=" + seconds (rate) + ":start_time=" + seconds (delay) + ":round=up"
                                 + ",trim=end=" + seconds (plan.length) + ",crop=trunc(iw/2)*2:trunc(ih/2)*2",
                      "-fps_mode", "passthrough", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                      "-pix_fmt", "yuv420p" });
    }

    // The mix padded with silence and cut to the output's length.
    a.addArray ({ "-af", "apad", "-c:a", "pcm_s24le", "-t", seconds (plan.length), output.getFullPathName() });
    return plan;
}

double readExportLine (const juce::String& line, double length, juce::String& messages)
{
    if (line.startsWith ("out_time_us=") || line.startsWith ("out_time_ms="))
    {
        const auto seconds = line.fromFirstOccurrenceOf ("=", false, false).getDoubleValue() / 1000000.0;
        return juce::jlimit (0.0, 1.0, seconds / juce::jmax (length, 0.1));
    }

    if (! line.containsChar ('=') || line.startsWithIgnoreCase ("error"))
        messages << line << "\n";
    return -1.0;
}

bool exportWithMix (const juce::File& video, const juce::File& mix, const juce::File& output, double videoStart,
                    JobProgress progress, juce::String& error, double rangeStart, double rangeEnd)
{
    // The cancel is asked while ffprobe and ffmpeg run, not only when ffmpeg reports: a film
    // on a drive that delivers nothing keeps both waiting without a line.
    double written = 0.0;
    const auto keepGoing = [&] { return progress == nullptr || progress (written); };
    const auto cancelled = [&] {
        error = TRANS ("Esportazione annullata.");
        return false;
    };

    const auto info = probe (video, keepGoing);
    if (! info.has_value())
        return cancelled();
    if (! info->valid)
    {
        error = info->error;
        return false;
    }

    // ffmpeg writes beside the output (same folder, same extension, so the same container)
    // and the output is replaced only by a finished file.
    juce::TemporaryFile temporary (output);
    const auto plan = planReviewExport (video, info->duration, info->fps, mix, temporary.getFile(), videoStart, rangeStart, rangeEnd);
    if (plan.error.isNotEmpty())
    {
        error = plan.error;
        return false;
    }

    ToolProcess process;
    if (! startTool (process, "ffmpeg", plan.arguments, true, true))
    {
        error = noFfmpeg();
        return false;
    }

    juce::String messages;
    const auto end = readLines (process, -1, keepGoing, [&] (const juce::String& line) {
        const auto fraction = readExportLine (line, plan.length, messages);
        if (fraction < 0.0)
            return true;
        written = fraction;
        return keepGoing();
    });

    if (end == ReadEnd::stopped)
    {
        process.kill();
        return cancelled();
    }

    const bool finished = process.waitForExit (10000) && process.getExitCode() == 0 && temporary.getFile().existsAsFile();
    process.kill();
    if (finished && ! temporary.overwriteTargetFileWithTemporary())
        messages << TRANS ("Impossibile scrivere ") << output.getFullPathName() << "\n";
    else if (finished)
        return true;

    error = TRANS ("Esportazione del video non riuscita.");
    if (messages.trim().isNotEmpty())
        error << "\n" << messages.trim();
    return false;
}

bool burnIn (const juce::File&, const juce::File&, const juce::File&, double, const BurnIn&, JobProgress,
             juce::String& error, double, double)
{
    error = TRANS ("Il burn-in e' disponibile solo su macOS.");
    return false;
}

} // namespace vesk::video
