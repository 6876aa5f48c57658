#pragma once

// Films for the frame player's tests, ffmpeg's own frames to compare with, and ways to
// watch the ffmpeg processes the player starts.

#include "support/ChildProcesses.h"
#include "ui/video/FfmpegFramePlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>
#include <vector>

namespace vesk::test
{

struct Film
{
    const char* name;
    juce::File file;
    double fps = 25.0;
    int width = 0, height = 0;   // as displayed
    juce::int64 frames = 0;      // picture frames, as ffprobe counts the stream's packets
    double pictureStart = 0.0;   // from the film's first time stamp to the picture's, as ffprobe gives them

    juce::Point<int> output() const { return FfmpegFramePlayer::outputSize (width, height); }
    juce::int64 lastFrame() const { return frames - 1; }
    double frameStart (juce::int64 n) const { return pictureStart + (double) n / fps; }
};

enum class FilmKind
{
    hd25,        // 1920 x 1080, 25 fps, H.264 with B-frames, GOP 50, 6 s (.mp4)
    sd2997,      // 320 x 240, 30000/1001 fps, H.264, GOP 50, 5 s (.mp4)
    intra23976,  // 256 x 144, 24000/1001 fps, Motion JPEG (every frame a key frame), 3 s,
                 // with 1 s more sound than picture (.mkv)
    rotated25,   // 320 x 180 turned by 90 degrees (shown 180 x 320), 25 fps, H.264, GOP 25,
                 // 3 s, with 1 s more sound than picture (.mov)
    late25,      // 320 x 180, 25 fps, H.264, GOP 25, 3 s, time stamps starting at 1.5 s (.mp4)
    late25mkv,   // late25 in Matroska, which states no frame count (.mkv)
    aacFirstMkv, // 160 x 90, 25 fps, H.264, GOP 25, 10 s, with AAC sound, which ffmpeg's Matroska
                 // muxer starts about 21 ms before the picture (.mkv)
    soundFirst   // 160 x 90, 25 fps, H.264, GOP 25, 10 s, the picture 0.3 s after the sound (.mp4)
};

/** A film made by ffmpeg. Each is made once per build tree, in a folder beside the test
    binary, and reused by later test processes, each of which plays its own copy. Fails the
    test and returns an empty file when ffmpeg cannot make it. */
const Film& film (FilmKind kind);

/** ffmpeg's frames n of a film, picked with select=eq(n\,N), scaled to `size` with the
    fast bilinear scaler and written as raw BGRA: one ffmpeg run for the whole list. */
std::map<juce::int64, juce::Image> referenceFrames (const Film& film, std::vector<juce::int64> frames,
                                                   juce::Point<int> size);

/** Empty when the two pictures have the same size and pixels, else where they differ. */
juce::String pictureDifference (const juce::Image& a, const juce::Image& b);

/** What the component paints, at its own size. */
juce::Image painted (juce::Component& component);

/** Seeks a paused player to `seconds` and runs the message loop until the frame
    `expectedFrame` is on screen (its time stamp and the reference's pixels) and no ffmpeg
    decodes the film; then again after a pause, so that a decode that started late has
    shown what it brings. Empty when it is that frame, else what is wrong. */
juce::String seekStill (FfmpegFramePlayer& player, const Film& film, double seconds, juce::int64 expectedFrame,
                        const juce::Image& reference, int timeoutMs = 60000);

/** Loads a film into the player on the message loop; the callback's result. */
juce::Result loadFilm (FfmpegFramePlayer& player, const juce::File& file, int timeoutMs = 60000);

/** This process's ffmpeg children that have the film open: the decodes running, not the
    ffmpegs started ahead of need that wait, loaded, to be told where to go. */
std::vector<int> filmReaders (const juce::File& film);

/** Counts the times any process opens a file (inotify): each ffmpeg run that reads a film
    opens it once. */
class OpenCounter
{
public:
    explicit OpenCounter (const juce::File& file);
    ~OpenCounter();

    /** Opens seen since the counter was made. */
    int count();

private:
    int fd = -1;
    int total = 0;
};

} // namespace vesk::test
