#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace vesk::video
{

/** Writes the video's first audio stream into `output` as a 32-bit float WAV with ffmpeg
    (time limit 600 s). The file lasts the stream's own duration where the container gives
    one (ffprobe), without the encoder's padding of the last AAC frame. On failure returns false and sets `error` to
    "Non riesco a estrarre l'audio dal video: " and ffmpeg's first line of output.
    Blocks the calling thread (a job thread). */
bool extractAudio (const juce::File& video, const juce::File& output, juce::String& error);

/** One picture every `interval` seconds, the first half an interval in, `height` pixels
    high, made by a single ffmpeg run. Always returns `count` images in time order: a
    picture ffmpeg did not write repeats the one before it (a null image at the start).
    `progress` (may be empty) gets 0..1; the run stops early when `stop` (may be empty)
    answers true, and after 10 minutes. Blocks the calling thread (a job thread). */
std::vector<juce::Image> makeThumbnails (const juce::File& video, double interval, int count, int height,
                                         std::function<void (float)> progress, std::function<bool()> stop);

/** Asked while a job runs: takes the fraction done (negative while it is not known) and
    answers whether to go on. May be empty. Called on the job's thread. */
using JobProgress = std::function<bool (double fraction)>;

/** The times of the picture's cuts, found by ffmpeg's scene score: `cuts` is emptied,
    then gets the seconds of each cut, ascending, each more than 0.5 s after the one
    before. The sensitivity (held to 0..1) sets the scene threshold from 0.55 down to
    0.15. While ffmpeg runs `progress` is asked with -1 at least every 200 ms; when it
    answers false ffmpeg is killed and the result is false with "Analisi annullata.".
    A run that fails gives "Analisi del video non riuscita." and ffmpeg's first message
    line; no ffmpeg gives "Non trovo ffmpeg: serve accanto all'app o nel PATH.". Progress
    1.0 is reported at the end of a run that succeeded. Time limit one hour. Blocks the
    calling thread (a job thread). */
bool detectSceneCuts (const juce::File& video, double sensitivity, JobProgress progress,
                      std::vector<double>& cuts, juce::String& error);

/** ffmpeg's arguments for the scene cuts of a video (exposed for tests). */
juce::StringArray sceneCutArguments (const juce::File& video, double sensitivity);

/** Adds the cut that a line of ffmpeg's showinfo output reports ("pts_time:"), unless it
    lies within 0.5 s after the last cut kept; other lines change nothing (exposed for
    tests). */
void readSceneCutLine (const juce::String& line, std::vector<double>& cuts);

/** A review copy of the video with the mix as its sound (24-bit PCM). The picture is placed
    where it starts on the session timeline (videoStart, seconds) against a mix that starts
    at the range start; an end not above the start means the whole film from session time 0.
    The output lasts the range, or for the whole film until the picture ends; the mix is
    padded with silence or cut to that length. The whole film from its first frame keeps its
    picture stream as it is; a range (or a film that starts before session time 0) is
    encoded again as H.264 at the film's frame rate, its first picture the frame on screen
    at the range start. ffmpeg writes a temporary file beside the output, which replaces
    the output only when complete, so a failed or cancelled export leaves a file already
    there as it was.
    `progress` gets the fraction written, on each of ffmpeg's time lines and at least every
    100 ms while ffprobe or ffmpeg runs (0 while probing); when it answers false the running
    tool is stopped and the result is false with "Esportazione annullata.". Other failures: the probe's error,
    "L'intervallo scelto non contiene video.", "Non trovo ffmpeg: ..." or "Esportazione
    del video non riuscita." with ffmpeg's messages. Blocks the calling thread (a job
    thread). */
bool exportWithMix (const juce::File& video, const juce::File& mix, const juce::File& output, double videoStart,
                    JobProgress progress, juce::String& error, double rangeStart, double rangeEnd);

/** The ffmpeg run of an export with the mix, worked out from the video's duration and
    frame rate (exposed for tests). */
struct ReviewExport
{
    juce::String error;           // set when the range holds no picture
    double length = 0.0;          // seconds the output should last
    juce::StringArray arguments;  // ffmpeg's arguments, writing to `output`
};

ReviewExport planReviewExport (const juce::File& video, double videoDuration, double videoFps, const juce::File& mix,
                               const juce::File& output, double videoStart, double rangeStart, double rangeEnd);

/** Reads one trimmed line of ffmpeg's output during an export of `length` seconds: the
    fraction written for a time line ("out_time_us=", "out_time_ms=", both microseconds),
    else -1; a progress field is skipped, and any other line (an error field too) is
    appended to `messages` with a line break (exposed for tests). */
double readExportLine (const juce::String& line, double length, juce::String& messages);

/** The burn-in request of the video export; burnIn() reads none of it on this platform. */
struct BurnIn
{
};

/** Burning time code into a review video is not available on this platform: returns
    false with "Il burn-in e' disponibile solo su macOS.". */
bool burnIn (const juce::File& video, const juce::File& mix, const juce::File& output, double videoStart,
             const BurnIn& request, JobProgress progress, juce::String& error, double rangeStart, double rangeEnd);

} // namespace vesk::video
