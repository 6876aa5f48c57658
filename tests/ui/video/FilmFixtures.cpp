/*
 * Encodes short test films with ffmpeg and checks a player's picture against frames that ffmpeg
 * decodes itself. film() turns a recipe into a file in a folder shared by test processes, copies
 * it into this process's test home, probes the copy and remembers the result for the rest of the
 * run. After loadFilm(), seekStill() takes one picture from referenceFrames() and waits until the
 * player shows that frame, pixel for pixel, and no ffmpeg child still holds the film open. The
 * open counts and the search for readers rest on Linux's inotify and /proc.
 */
#include "FilmFixtures.h"

#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace vesk::test
{

namespace
{
struct Recipe
{
    const char* name;
    const char* extension;
    // The rate and size are handed on to Film unchecked, so they must agree with what the lavfi
    // sources and the encoding produce.
    double fps;
    int width, height;
    juce::StringArray inputs;    // lavfi sources
    juce::StringArray encoding;  // codec arguments
    juce::StringArray remux;     // when set, a second pass copies the streams with these arguments
    juce::StringArray remuxInputs {};  // more inputs of that pass ("%plain" is the first pass's file)
};

Recipe recipeFor (FilmKind kind)
{
    switch (kind)
    {
        case FilmKind::hd25:
            // At most 50 frames lie between key frames, 2 s at this rate, so a seek may have to
            // decode many frames before the one it wants.
            return { "hd25", ".mp4", 25.0, 1920, 1080,
                     { "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=6" },
                     { "-c:v", "libx264", "-preset", "veryfast", "-g", "50", "-pix_fmt", "yuv420p" }, {} };
        case FilmKind::sd2997:
            return { "sd2997", ".mp4", 30000.0 / 1001.0, 320, 240,
                     { "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30000/1001:duration=5" },
                     { "-c:v", "libx264", "-preset", "veryfast", "-g", "50", "-pix_fmt", "yuv420p" }, {} };
        // Each mjpeg frame is coded on its own, so a seek can start at any of them. The sound
        // lasts 1 s longer than the picture.
        case FilmKind::intra23976:
            return { "intra23976", ".mkv", 24000.0 / 1001.0, 256, 144,
                     { "-f", "lavfi", "-i", "testsrc=size=256x144:rate=24000/1001:duration=3",
                       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4" },
                     { "-c:v", "mjpeg", "-q:v", "5", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le" }, {} };
        case FilmKind::rotated25:
            // The size is the one after the quarter turn: the source is 320 by 180, the picture
            // shown 180 by 320.
            return { "rotated25", ".mov", 25.0, 180, 320,
                     { "-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=3",
                       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4" },
                     { "-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac" },
                     { "-metadata:s:v:0", "rotate=90" } };
        case FilmKind::late25:
        case FilmKind::late25mkv:
        {
            // Both kinds share one recipe and differ only in name and container. The offset moves
            // the whole film, so its time stamps start 1.5 s late.
            const bool mp4 = kind == FilmKind::late25;
            return { mp4 ? "late25" : "late25mkv", mp4 ? ".mp4" : ".mkv", 25.0, 320, 180,
                     { "-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=3" },
                     { "-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-pix_fmt", "yuv420p" },
                     { "-output_ts_offset", "1.5" } };
        }
        case FilmKind::aacFirstMkv:
            return { "aacFirstMkv", ".mkv", 25.0, 160, 90,
                     { "-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=10",
                       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10" },
                     { "-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac" }, {} };
        // The sound lasts 10.3 s to reach the end of a 10 s picture that starts 0.3 s late.
        case FilmKind::soundFirst:
            // The picture of the first pass again, 0.3 s later, with the sound of the first.
            return { "soundFirst", ".mp4", 25.0, 160, 90,
                     { "-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=10",
                       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10.3" },
                     { "-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac" },
                     { "-map", "1:v", "-map", "0:a" }, { "-itsoffset", "0.3", "-i", "%plain" } };
    }
    return {};
}

// Reports a failed run as a test failure with the whole command line and its output, so callers
// only need to give up.
bool ffmpeg (const juce::StringArray& args)
{
    // -nostdin keeps ffmpeg from reading the test's input, and -y overwrites a leftover file
    // instead of asking.
    juce::StringArray command { "ffmpeg", "-nostdin", "-v", "error", "-y" };
    command.addArray (args);
    juce::String output;
    if (runProgram (command, &output))
        return true;
    ADD_FAILURE() << "ffmpeg failed: " << command.joinIntoString (" ") << "\n" << output;
    return false;
}

// Written under a name of this process, then renamed: test processes run side by side.
bool makeFilm (const Recipe& recipe, const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    // It lies in the target's folder so that the rename stays within one file system, and it ends
    // in the recipe's extension because ffmpeg picks the container by that.
    const auto part = folder.getChildFile (juce::String (recipe.name) + ".part" + juce::String (getpid()) + recipe.extension);

    juce::StringArray args (recipe.inputs);
    args.addArray (recipe.encoding);

    if (! recipe.remux.isEmpty())
    {
        // Encoding drops a rotation and starts the time stamps at 0; a copy of the streams
        // writes them.
        const auto plain = folder.getChildFile (juce::String (recipe.name) + ".plain" + juce::String (getpid()) + ".mp4");
        args.add (plain.getFullPathName());
        juce::StringArray copy { "-i", plain.getFullPathName() };
        // For soundFirst this gives "-i plain -itsoffset 0.3 -i plain": the offset applies only to
        // the input after it, so the picture mapped from input 1 is late and the sound from input
        // 0 is not.
        for (const auto& input : recipe.remuxInputs)
            copy.add (input == "%plain" ? plain.getFullPathName() : input);
        copy.addArray ({ "-c", "copy" });
        copy.addArray (recipe.remux);
        copy.add (part.getFullPathName());
        // The copy runs only if the encoding worked; the first pass's file is deleted either way.
        const bool ok = ffmpeg (args) && ffmpeg (copy);
        plain.deleteFile();
        if (! ok)
            return false;
    }
    else
    {
        args.add (part.getFullPathName());
        if (! ffmpeg (args))
            return false;
    }
    // One rename over whatever is there: File::moveFileTo deletes the target first, and a
    // process that makes the same film beside this one would find no film in between.
    std::error_code error;
    std::filesystem::rename (part.getFullPathName().toStdString(), target.getFullPathName().toStdString(), error);
    return ! error;
}

juce::int64 countPictureFrames (const juce::File& file)
{
    // Counts packets, which needs no decoding; in these films a packet holds one frame. A failed
    // probe gives 0, which film() reports.
    juce::String output;
    if (! runProgram ({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                        "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", file.getFullPathName() },
                      &output))
        return 0;
    return output.trim().getLargeIntValue();
}

// The picture stream's first time stamp less the film's.
double pictureLead (const juce::File& file)
{
    // A film that starts late as a whole gives 0, since both stamps move together; a picture 0.3 s
    // behind its sound gives about 0.3. A failed probe gives 0 too.
    juce::String picture, film;
    if (! runProgram ({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=start_time",
                        "-of", "csv=p=0", file.getFullPathName() }, &picture)
        || ! runProgram ({ "ffprobe", "-v", "error", "-show_entries", "format=start_time", "-of", "csv=p=0",
                           file.getFullPathName() }, &film))
        return 0.0;
    return picture.trim().getDoubleValue() - film.trim().getDoubleValue();
}
} // namespace

const Film& film (FilmKind kind)
{
    // Failures are stored as well, as a Film without a file, so a kind that could not be made is
    // not tried again in this process. Entries of a std::map stay where they are, so the
    // references returned outlast later insertions.
    static std::map<FilmKind, Film> films;
    if (auto found = films.find (kind); found != films.end())
        return found->second;

    const auto recipe = recipeFor (kind);
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory().getChildFile ("player-films");
    folder.createDirectory();

    const auto shared = folder.getChildFile (juce::String (recipe.name) + recipe.extension);
    Film made { recipe.name, {}, recipe.fps, recipe.width, recipe.height, 0 };

    // A film already in the folder is used as it is: an edited recipe takes effect only once the
    // old file is deleted or the recipe's name changes.
    if (! shared.existsAsFile() && ! makeFilm (recipe, shared))
        return films[kind] = made;

    // This process's own copy: the opens of a file are counted, and other test processes
    // play the shared one at the same time.
    const auto own = testHome().getChildFile ("films").getChildFile (shared.getFileName());
    own.getParentDirectory().createDirectory();
    if (! shared.copyFileTo (own))
    {
        ADD_FAILURE() << "cannot copy " << shared.getFullPathName();
        return films[kind] = made;
    }

    made.file = own;
    made.frames = countPictureFrames (made.file);
    made.pictureStart = pictureLead (made.file);
    EXPECT_GT (made.frames, 0) << recipe.name;
    return films[kind] = made;
}

std::map<juce::int64, juce::Image> referenceFrames (const Film& film, std::vector<juce::int64> frames,
                                                   juce::Point<int> size)
{
    // ffmpeg writes the chosen frames once each and in film order, so the list must be sorted and
    // free of duplicates for the i-th picture to belong to frames[i].
    std::sort (frames.begin(), frames.end());
    frames.erase (std::unique (frames.begin(), frames.end()), frames.end());

    juce::StringArray picks;
    // Frames 3 and 7 give eq(n\,3)+eq(n\,7), which is nonzero for either of them. The backslash is
    // needed because a bare comma would end the select filter.
    for (auto n : frames)
        picks.add ("eq(n\\," + juce::String (n) + ")");

    const auto raw = scratchFolder().getChildFile ("reference.bgra");
    // Passthrough stops ffmpeg from repeating frames to fill the gaps that select leaves. The
    // scaler flag affects the pixel values, and pictureDifference() allows no tolerance, so
    // another scaler gives other references.
    const bool ok = ffmpeg ({ "-i", film.file.getFullPathName(), "-an", "-sn",
                              "-vf", "select=" + picks.joinIntoString ("+") + ",scale=" + juce::String (size.x) + ":"
                                         + juce::String (size.y) + ":flags=fast_bilinear",
                              "-fps_mode", "passthrough", "-pix_fmt", "bgra", "-f", "rawvideo", raw.getFullPathName() });

    std::map<juce::int64, juce::Image> result;
    juce::MemoryBlock bytes;
    if (! ok || ! raw.loadFileAsData (bytes))
        return result;

    // Four bytes a pixel in bgra: 320 by 180 takes 230400 bytes.
    const auto frameBytes = (size_t) size.x * (size_t) size.y * 4;
    EXPECT_EQ (bytes.getSize(), frameBytes * frames.size()) << film.name << ": one picture for each frame asked for";

    // Output that is too short yields only its whole pictures, so the map may lack frames that
    // were asked for.
    for (size_t i = 0; i < frames.size() && (i + 1) * frameBytes <= bytes.getSize(); ++i)
        result[frames[i]] = FfmpegFramePlayer::imageFromBgra (static_cast<const char*> (bytes.getData()) + i * frameBytes,
                                                               size.x, size.y);
    return result;
}

// An empty string means that the pictures are equal; otherwise it says what differs, ready for a
// test's message.
juce::String pictureDifference (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid())
        return "no picture";
    if (a.getBounds() != b.getBounds())
        return "sizes " + a.getBounds().toString() + " and " + b.getBounds().toString();

    // Both are brought to four bytes a pixel, which the row comparison below counts on.
    const auto first = a.convertedToFormat (juce::Image::ARGB);
    const auto second = b.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData p (first, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData q (second, juce::Image::BitmapData::readOnly);

    int differing = 0;
    juce::String where;
    for (int y = 0; y < first.getHeight(); ++y)
    {
        // Equal rows are passed over in one comparison, and only the others are read pixel by
        // pixel.
        if (std::memcmp (p.getLinePointer (y), q.getLinePointer (y), (size_t) first.getWidth() * 4) == 0)
            continue;

        // The count goes up for each differing pixel, but only the first one leaves its place and
        // colours.
        for (int x = 0; x < first.getWidth(); ++x)
            if (p.getPixelColour (x, y) != q.getPixelColour (x, y) && differing++ == 0)
                where = juce::String (x) + "," + juce::String (y) + ": " + p.getPixelColour (x, y).toDisplayString (true)
                        + " vs " + q.getPixelColour (x, y).toDisplayString (true);
    }

    return differing == 0 ? juce::String() : juce::String (differing) + " pixels differ, first at " + where;
}

juce::Image painted (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), false, 1.0f);
}

// Returns an empty string once the still is right, or else the last reason why it was not when the
// time ran out.
juce::String seekStill (FfmpegFramePlayer& player, const Film& film, double seconds, juce::int64 expectedFrame,
                        const juce::Image& reference, int timeoutMs)
{
    const auto expectedPts = film.frameStart (expectedFrame);
    juce::String difference;
    // Each call overwrites the reason. The cheap checks come first, so the component is painted
    // only when the right frame is up and no decoder is left.
    const auto settled = [&]
    {
        if (std::abs (player.shownPts - expectedPts) >= 1.0e-9)
            difference = "the frame shown is " + juce::String (player.shownPts * film.fps, 3);
        else if (! filmReaders (film.file).empty())
            difference = "ffmpeg still decodes";
        else
            difference = pictureDifference (painted (player), reference);
        return difference.isEmpty();
    };

    // A decode that starts late (the frame asked for was already on screen) ends too.
    player.seek (seconds);
    // Being settled once is not enough, as a late decode can still replace the picture. The second
    // wait judges again and has the full timeout to itself, so a call may take twice timeoutMs and
    // 60 ms more.
    if (runMessageLoopUntil (settled, timeoutMs))
    {
        runMessageLoopFor (60);   // a late decode's first frame, if one started
        runMessageLoopUntil (settled, timeoutMs);
    }
    return difference;
}

std::vector<int> filmReaders (const juce::File& film)
{
    std::vector<int> readers;
    // The links in /proc hold resolved paths, so a film path that leads through a symbolic link
    // would not match.
    const std::filesystem::path path (film.getFullPathName().toStdString());
    for (const auto pid : childProcesses ("ffmpeg"))
    {
        // A process may end between the listing and this walk; with an error code the walk is then
        // empty instead of throwing.
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator ("/proc/" + std::to_string (pid) + "/fd", error))
        {
            std::error_code unreadable;
            if (std::filesystem::read_symlink (fd.path(), unreadable) == path)
            {
                readers.push_back (pid);
                // One match is enough: a process with the film open twice is listed once.
                break;
            }
        }
    }
    return readers;
}

juce::Result loadFilm (FfmpegFramePlayer& player, const juce::File& file, int timeoutMs)
{
    // Shared with the callback, so that an answer arriving after the timeout still has somewhere
    // to write. The optional tells no answer yet from a failed load.
    auto outcome = std::make_shared<std::optional<juce::Result>>();
    player.loadAsync (juce::URL (file), [outcome] (const juce::URL&, juce::Result r) { *outcome = r; });
    if (! runMessageLoopUntil ([outcome] { return outcome->has_value(); }, timeoutMs))
        return juce::Result::fail ("no answer from the load");
    return **outcome;
}

//==============================================================================
OpenCounter::OpenCounter (const juce::File& file)
{
    // Without IN_NONBLOCK the last read in count() would wait for another open; IN_CLOEXEC keeps
    // the descriptor out of the programs the tests start.
    fd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    // Only opens after this point are seen, so the counter must exist before the step it measures.
    if (fd < 0 || inotify_add_watch (fd, file.getFullPathName().toRawUTF8(), IN_OPEN) < 0)
        ADD_FAILURE() << "cannot watch " << file.getFullPathName();
}

OpenCounter::~OpenCounter()
{
    if (fd >= 0)
        ::close (fd);
}

// The total carries over from call to call, so the opens of a single step are the difference
// between two counts.
int OpenCounter::count()
{
    // The bytes are read as inotify_event structures, so the buffer needs their alignment.
    alignas (inotify_event) char buffer[4096];
    for (;;)
    {
        // An empty queue makes read return -1, which ends the loop; a descriptor that was never
        // opened takes the same way out.
        const auto n = fd >= 0 ? ::read (fd, buffer, sizeof (buffer)) : -1;
        if (n <= 0)
            break;
        for (auto* p = buffer; p < buffer + n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (p);
            if ((event->mask & IN_OPEN) != 0)
                ++total;
            // Events vary in length: a name of len bytes, possibly none, follows the fixed part.
            p += sizeof (inotify_event) + event->len;
        }
    }
    return total;
}

} // namespace vesk::test
