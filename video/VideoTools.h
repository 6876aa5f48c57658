#pragma once

#include "video/ToolProcess.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace vesk::video
{

/** What ffprobe found in a file. `error` is set whenever `valid` is false. */
struct VideoInfo
{
    bool valid = false;
    double duration = 0.0;      // seconds from startTime to the end of the picture (the container's
                                // length when the picture stream gives none)
    double fps = 25.0;
    bool fpsKnown = false;      // the rate came from the file
    int width = 0;              // as displayed, after rotation
    int height = 0;
    bool hasAudio = false;
    juce::String error;
    juce::int64 frameCount = 0; // frames of the picture stream as the stream counts them; 0 when unknown
    double startTime = 0.0;     // the container's first time stamp in seconds (where ffmpeg's -ss counts from)
    double pictureStart = 0.0;  // seconds from startTime to the picture's first frame (sound that starts
                                // before the picture)
};

/** True for the video extensions (.mov .mp4 .m4v .qt .mkv .avi .mxf, any case).
    Looks at the name only. */
bool isVideoFile (const juce::File& file);

/** Full path of the executable "ffmpeg" or "ffprobe", looked up once per process in
    toolFolders() order; the bare name (searched on the PATH when started) when no
    folder has it. The first answer is kept for the life of the process. Any thread. */
juce::String findTool (const juce::String& name);

/** The folders findTool() searches, in order: the program's folder, its "ffmpeg" and
    "bin" sub-folders, "Resources" beside the program's folder, then /opt/homebrew/bin,
    /usr/local/bin and /usr/bin. */
juce::Array<juce::File> toolFolders();

/** The lookup itself, without the cache: the first folder holding `fileName` as a file
    gives its full path, else `fileName` itself. */
juce::String findToolIn (const juce::String& fileName, const juce::Array<juce::File>& folders);

/** The program to start for `path`: a path with a '/' when it names an executable file,
    a bare name through the PATH (absolute entries only); empty when there is nothing to
    run. Any thread. */
juce::String resolveExecutable (const juce::String& path);

/** What runTool() returns for a tool that cannot be started, and for one still running at
    its time limit. */
inline constexpr int toolNotStarted = -1;
inline constexpr int toolTimedOut = -2;

/** Runs a tool (found with findTool) with an argument list, never through a shell.
    Collects standard output, and standard error too when asked, into `output` until the
    tool closes it and waits for it to end, all within timeoutMs. Returns the exit code
    (128 + the signal for a tool killed by a signal), toolNotStarted when the tool cannot
    be started (`output` is then left as it was), or toolTimedOut when it is still running
    after the limit (it is then killed). Blocks the calling thread. */
int runTool (const juce::String& name, juce::StringArray args, juce::String& output,
             bool includeStdErr, int timeoutMs);

/** runTool() that also asks `keepGoing` (may be empty) at least every 100 ms while the tool
    runs: when it answers false, the tool is killed, `stopped` is set and the result is -1. */
int runTool (const juce::String& name, juce::StringArray args, juce::String& output,
             bool includeStdErr, int timeoutMs, const std::function<bool()>& keepGoing, bool& stopped);

/** Starts a tool found with findTool() as a child process, capturing the streams asked
    for (the others go to /dev/null). ffmpeg is told not to read its standard input.
    False when it cannot be started. */
bool startTool (ToolProcess& process, const juce::String& name, const juce::StringArray& args,
                bool captureStdOut, bool captureStdErr);

/** How long a probe waits for ffprobe's answer. */
inline constexpr int probeTimeoutMs = 120000;

/** Asks ffprobe what a file contains (time limit probeTimeoutMs). Blocks the calling thread. */
VideoInfo probe (const juce::File& file);

/** probe() that asks `keepGoing` (may be empty) at least every 100 ms while ffprobe runs:
    when it answers false, ffprobe is killed and there is no answer. */
std::optional<VideoInfo> probe (const juce::File& file, const std::function<bool()>& keepGoing,
                                int timeoutMs = probeTimeoutMs);

/** Turns ffprobe's exit code (as runTool() gives it) and JSON output for `file` into a
    VideoInfo; the part of probe() that reads the answer. Only the fields the probe uses
    are parsed: a film may carry any number of tags. */
VideoInfo readProbeOutput (int exitCode, const juce::String& output, const juce::File& file);

/** Burning time code into a review video is not available on this platform. */
bool burnInAvailable();

/** The sound of a video is never read without ffmpeg here: it is always extracted. */
bool canReadAudioNatively (const juce::File& video);

/** ffmpeg extracts a video's sound (see extractAudio). */
bool canExtractAudio();

/** A rate written as "num/den" or as a plain number; a fraction whose denominator is not
    above 0 gives 0. */
double parseRational (const juce::String& text);

} // namespace vesk::video
