#include "video/VideoTools.h"

#include "base/BoundedJson.h"

#include <cmath>
#include <map>
#include <mutex>

#include <unistd.h>

namespace vesk::video
{

namespace
{
bool isExecutableFile (const juce::File& f)
{
    return f.existsAsFile() && ::access (f.getFullPathName().toRawUTF8(), X_OK) == 0;
}

// Hours, minutes and seconds as Matroska writes a stream's length ("00:00:03.003000000").
double readClockText (const juce::String& text)
{
    const auto fields = juce::StringArray::fromTokens (text, ":", {});
    if (fields.size() != 3)
        return 0.0;
    return fields[0].getIntValue() * 3600.0 + fields[1].getIntValue() * 60.0 + fields[2].getDoubleValue();
}

// The picture stream's own length: its duration, else Matroska's length tag. ffmpeg's
// Matroska muxer writes there the time at which the stream ends, so a stream whose time
// stamps start late is counted from its own start; the track statistics of mkvmerge, which
// name themselves in "_STATISTICS_TAGS", write the length itself. 0 when the stream gives
// neither: the container's length is not the picture's, it covers the sound and the time
// before the first frame too.
double pictureLength (const juce::var& stream)
{
    const auto length = stream.getProperty ("duration", "0").toString().getDoubleValue();
    if (length > 0.0)
        return length;

    const auto tags = stream.getProperty ("tags", {});
    const auto tagged = readClockText (tags.getProperty ("DURATION", {}).toString());
    if (tagged <= 0.0)
        return 0.0;
    if (juce::StringArray::fromTokens (tags.getProperty ("_STATISTICS_TAGS", {}).toString(), " ", {}).contains ("DURATION"))
        return tagged;

    const auto start = stream.getProperty ("start_time", "0").toString().getDoubleValue();
    return std::isfinite (start) && start > 0.0 && start < tagged ? tagged - start : tagged;
}

// The frames of a picture stream from the stream's own figures: its frame count, else its
// own length.
juce::int64 countFrames (const juce::var& stream, double fps)
{
    const auto counted = stream.getProperty ("nb_frames", "0").toString().getLargeIntValue();
    if (counted > 0)
        return counted;

    const auto length = pictureLength (stream);
    return length > 0.0 ? (juce::int64) std::llround (length * fps) : 0;
}

std::mutex& toolCacheLock()
{
    static std::mutex lock;
    return lock;
}

std::map<juce::String, juce::String>& toolCache()
{
    static std::map<juce::String, juce::String> cache;
    return cache;
}
} // namespace

//==============================================================================
bool isVideoFile (const juce::File& file)
{
    static const juce::StringArray extensions { ".mov", ".mp4", ".m4v", ".qt", ".mkv", ".avi", ".mxf" };
    return extensions.contains (file.getFileExtension().toLowerCase());
}

juce::String resolveExecutable (const juce::String& path)
{
    if (path.containsChar ('/'))
        return isExecutableFile (juce::File (path)) ? path : juce::String();

    const auto dirs = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}),
                                                     ":", {});
    for (auto& dir : dirs)
    {
        if (! juce::File::isAbsolutePath (dir))
            continue;

        const auto candidate = juce::File (dir).getChildFile (path);
        if (isExecutableFile (candidate))
            return candidate.getFullPathName();
    }
    return {};
}

juce::Array<juce::File> toolFolders()
{
    const auto exeFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    return { exeFolder,
             exeFolder.getChildFile ("ffmpeg"),
             exeFolder.getChildFile ("bin"),
             exeFolder.getParentDirectory().getChildFile ("Resources"),
             juce::File ("/opt/homebrew/bin"),
             juce::File ("/usr/local/bin"),
             juce::File ("/usr/bin") };
}

juce::String findToolIn (const juce::String& fileName, const juce::Array<juce::File>& folders)
{
    for (auto& folder : folders)
    {
        const auto candidate = folder.getChildFile (fileName);
        if (candidate.existsAsFile())
            return candidate.getFullPathName();
    }
    return fileName;
}

juce::String findTool (const juce::String& name)
{
    // The lock covers the file-system checks too, so one lookup per name ever runs.
    const std::lock_guard<std::mutex> lock (toolCacheLock());
    auto& cache = toolCache();

    const auto known = cache.find (name);
    if (known != cache.end())
        return known->second;

    // Linux executables carry no ".exe".
    const auto path = findToolIn (name, toolFolders());
    cache[name] = path;
    return path;
}

bool startTool (ToolProcess& process, const juce::String& name, const juce::StringArray& args,
                bool captureStdOut, bool captureStdErr)
{
    const auto exe = resolveExecutable (findTool (name));
    if (exe.isEmpty())
        return false;

    juce::StringArray command;
    command.add (exe);

    // The child shares the terminal the program was started from; an ffmpeg that reads it
    // for its key commands stops when the program runs in the background.
    if (name == "ffmpeg")
        command.add ("-nostdin");

    command.addArray (args);
    return process.start (command, captureStdOut, captureStdErr);
}

int runTool (const juce::String& name, juce::StringArray args, juce::String& output, bool includeStdErr,
             int timeoutMs)
{
    bool stopped = false;
    return runTool (name, std::move (args), output, includeStdErr, timeoutMs, {}, stopped);
}

int runTool (const juce::String& name, juce::StringArray args, juce::String& output, bool includeStdErr,
             int timeoutMs, const std::function<bool()>& keepGoing, bool& stopped)
{
    stopped = false;
    ToolProcess process;
    if (! startTool (process, name, args, true, includeStdErr))
        return toolNotStarted;

    // The limit covers the whole run: a tool that hangs with its output open is killed too.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    juce::MemoryOutputStream bytes;
    char buffer[8192];
    bool closed = false, ended = false;

    while (! ended)
    {
        if (keepGoing && ! keepGoing())
        {
            stopped = true;
            break;
        }

        const auto wait = (int) juce::jlimit (0.0, 100.0, deadline - juce::Time::getMillisecondCounterHiRes());
        if (closed)
        {
            ended = process.waitForExit (wait);
        }
        else
        {
            const auto n = process.readSome (buffer, (int) sizeof (buffer), wait);
            if (n > 0)
                bytes.write (buffer, (size_t) n);
            closed = n < 0;
            if (closed)
                continue;   // the tool has ended, or is about to: look once more even at the limit
        }

        if (wait == 0)
            break;
    }

    output = bytes.toString();
    if (! ended)
    {
        process.kill();
        return stopped ? -1 : toolTimedOut;
    }
    return process.getExitCode();
}

//==============================================================================
bool burnInAvailable() { return false; }

bool canReadAudioNatively (const juce::File&) { return false; }

bool canExtractAudio() { return true; }

//==============================================================================
double parseRational (const juce::String& text)
{
    if (! text.containsChar ('/'))
        return text.getDoubleValue();

    const auto denominator = text.fromFirstOccurrenceOf ("/", false, false).getDoubleValue();
    if (denominator > 0.0)
        return text.upToFirstOccurrenceOf ("/", false, false).getDoubleValue() / denominator;
    return 0.0;
}

VideoInfo readProbeOutput (int exitCode, const juce::String& output, const juce::File& file)
{
    VideoInfo info;

    if (exitCode == toolNotStarted)
    {
        info.error = TRANS ("Non trovo ffprobe: serve ffmpeg accanto all'app o nel PATH.");
        return info;
    }
    if (exitCode == toolTimedOut)
    {
        info.error = TRANS ("ffprobe non ha risposto in tempo: impossibile leggere ") + file.getFileName() + ".";
        return info;
    }

    // The fields read below; tags are as many as a film's maker wrote.
    static const KeptJsonKeys fields { "streams", "format", "codec_type", "disposition", "attached_pic", "width",
                                       "height", "avg_frame_rate", "r_frame_rate", "duration", "start_time",
                                       "nb_frames", "tags", "DURATION", "_STATISTICS_TAGS", "side_data_list",
                                       "rotation" };
    const auto json = parseBoundedJson (output, fields);
    const auto* streams = json.getProperty ("streams", {}).getArray();

    if (exitCode != 0 || streams == nullptr)
    {
        info.error = TRANS ("Impossibile leggere ") + file.getFileName() + ".";
        return info;
    }

    const auto formatDuration = json.getProperty ("format", {}).getProperty ("duration", "0").toString().getDoubleValue();
    const auto start = json.getProperty ("format", {}).getProperty ("start_time", "0").toString().getDoubleValue();
    info.startTime = std::isfinite (start) ? start : 0.0;

    for (auto& stream : *streams)
    {
        const auto type = stream.getProperty ("codec_type", {}).toString();

        if (type == "audio")
            info.hasAudio = true;

        if (type != "video" || info.valid)
            continue;

        if ((int) stream.getProperty ("disposition", {}).getProperty ("attached_pic", 0) == 1)
            continue;   // a cover picture, not the film

        info.width = (int) stream.getProperty ("width", 0);
        info.height = (int) stream.getProperty ("height", 0);

        auto rate = parseRational (stream.getProperty ("avg_frame_rate", "0").toString());
        if (rate < 1.0)
            rate = parseRational (stream.getProperty ("r_frame_rate", "0").toString());

        info.fpsKnown = rate > 1.0;
        info.fps = info.fpsKnown ? rate : 25.0;

        // The film lasts from its first time stamp to the end of its picture: a picture that
        // starts after the sound adds the time before its first frame, a container that
        // counts from 0 or holds more sound adds nothing. The container's length stands in
        // only for a stream that gives no length of its own.
        const auto streamLength = pictureLength (stream);
        const auto streamStart = stream.getProperty ("start_time", "0").toString().getDoubleValue();
        const auto lead = std::isfinite (streamStart) && streamStart > info.startTime ? streamStart - info.startTime : 0.0;
        info.duration = streamLength > 0.0 ? lead + streamLength : formatDuration;
        info.pictureStart = lead;
        info.frameCount = countFrames (stream, info.fps);

        if (const auto* sideData = stream.getProperty ("side_data_list", {}).getArray())
            for (auto& entry : *sideData)
            {
                const auto rotation = std::abs ((int) entry.getProperty ("rotation", 0));
                if (rotation == 90 || rotation == 270)
                    std::swap (info.width, info.height);
            }

        info.valid = info.width > 0 && info.height > 0 && info.duration > 0.0;
    }

    if (! info.valid)
        info.error = TRANS ("Nessuna traccia video valida in ") + file.getFileName();

    return info;
}

std::optional<VideoInfo> probe (const juce::File& file, const std::function<bool()>& keepGoing, int timeoutMs)
{
    juce::String output;
    bool stopped = false;
    const auto exitCode = runTool ("ffprobe",
                                   { "-v", "error", "-print_format", "json", "-show_streams", "-show_format",
                                     file.getFullPathName() },
                                   output, false, timeoutMs, keepGoing, stopped);
    if (stopped)
        return std::nullopt;
    return readProbeOutput (exitCode, output, file);
}

VideoInfo probe (const juce::File& file)
{
    return *probe (file, {});
}

} // namespace vesk::video
