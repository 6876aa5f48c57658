/*
 * Makes names fit for the disk and copies media files through POSIX descriptors. replaceWithCopy
 * sends copyMediaFile to a temporary file, copyMediaFile opens and checks both ends, and copyBytes
 * moves the data in pieces that writeWhole finishes. A failure comes back up as false, and
 * copyMediaFile removes the target once it has opened it.
 */
#include "media/MediaPaths.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk
{

juce::String legalFileName (const juce::String& name)
{
    // Trimmed after the illegal characters are gone, since removing them can bring a dot to the
    // front: ":.a" becomes "a".
    const auto legal = juce::File::createLegalFileName (name).trimCharactersAtStart (".");
    return legal.isNotEmpty() ? legal : juce::String ("_");
}

namespace
{
bool writeWhole (int fd, const char* data, size_t size)
{
    // write may take fewer bytes than asked, so the rest is offered again.
    while (size > 0)
    {
        const auto n = ::write (fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= (size_t) n;
    }
    return true;
}

// Reads exactly size bytes of a regular file into target's descriptor: a file that shrank
// while copied, or any read or write that fails, makes the copy fail.
bool copyBytes (int in, int out, juce::int64 size, const std::function<bool()>& keepGoing)
{
    constexpr size_t pieceBytes = 1 << 20;
    std::vector<char> piece (pieceBytes);
    for (juce::int64 done = 0; done < size;)
    {
        if (keepGoing != nullptr && ! keepGoing())
            return false;
        // Stops at the size asked for even if the file is growing: with full reads, 2500000 bytes
        // go as 1048576, 1048576 and 402848.
        const auto want = (size_t) std::min<juce::int64> ((juce::int64) pieceBytes, size - done);
        const auto n = ::read (in, piece.data(), want);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 means the file ended before size was reached.
        if (n <= 0 || ! writeWhole (out, piece.data(), (size_t) n))
            return false;
        done += n;
    }
    return true;
}
} // namespace

bool copyMediaFile (const juce::File& source, const juce::File& target, const std::function<bool()>& keepGoing)
{
    // Opened without waiting (a FIFO's open would block until a writer came), then judged
    // by what was opened.
    const int in = ::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;

    struct stat info {};
    if (::fstat (in, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (in);
        return false;
    }

    const auto path = target.getFullPathName();
    const int out = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
    {
        ::close (in);
        return false;
    }

    const auto size = (juce::int64) info.st_size;
    bool ok = copyBytes (in, out, size, keepGoing);
    struct stat written {};
    ok = ok && ::fstat (out, &written) == 0 && (juce::int64) written.st_size == size;
    // close stands first so that it runs even after a failed copy.
    ok = (::close (out) == 0) && ok;
    ::close (in);

    if (! ok)
        ::unlink (path.toRawUTF8());
    return ok;
}

bool replaceWithCopy (const juce::File& source, const juce::File& target, const std::function<bool()>& keepGoing)
{
    // Its destructor deletes the temporary file if the copy failed.
    juce::TemporaryFile beside (target, juce::TemporaryFile::useHiddenFile);
    return copyMediaFile (source, beside.getFile(), keepGoing) && beside.overwriteTargetFileWithTemporary();
}

} // namespace vesk
