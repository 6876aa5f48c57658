#include "media/Trash.h"

#include "base/ChildFile.h"
#include "media/MediaPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace vesk
{

namespace
{
/** A folder made with mode 0700 when missing (its parents as the system makes them). */
bool privateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    if (! folder.getParentDirectory().createDirectory())
        return false;
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

/** The path as the trash info's "Path" key holds it: every byte of its UTF-8 outside
    letters, digits, "-_.~" and "/" written as %XX. */
juce::String escapedPath (const juce::File& file)
{
    juce::String out;
    const char* hex = "0123456789ABCDEF";
    for (auto* p = file.getFullPathName().toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 128)
            out << (char) c;
        else if (c == '-' || c == '_' || c == '.' || c == '~' || c == '/')
            out << (char) c;
        else
            out << '%' << hex[c >> 4] << hex[c & 15];
    }
    return out;
}

/** Reserves a name in the trash by creating its info file exclusively: the file's own
    name, then " (2)", " (3)", ... before its extension. Returns the open descriptor of
    the info file and sets name, or -1. */
int reserveName (const juce::File& files, const juce::File& info, const juce::File& file, juce::String& name)
{
    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();
    for (int n = 1; n < 10000; ++n)
    {
        name = n == 1 ? file.getFileName() : stem + " (" + juce::String (n) + ")" + extension;
        if (childFile (files, name).exists())
            continue;
        const auto infoFile = childFile (info, name + ".trashinfo");
        const int fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool writeAll (int fd, const juce::String& text)
{
    const char* data = text.toRawUTF8();
    size_t left = std::strlen (data);
    while (left > 0)
    {
        const auto n = ::write (fd, data, left);
        if (n <= 0)
            return false;
        data += n;
        left -= (size_t) n;
    }
    return true;
}
/** A file moved to another disk by copying: a regular file whole, a link as a link to the
    same place; anything else is refused. The source goes only once the copy is whole. */
bool moveAcrossDisks (const juce::File& file, const juce::File& target)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    if (::lstat (path.toRawUTF8(), &info) != 0)
        return false;

    bool copied = false;
    if (S_ISLNK (info.st_mode))
    {
        std::vector<char> link ((size_t) std::max<off_t> (info.st_size, 255) + 2);
        const auto n = ::readlink (path.toRawUTF8(), link.data(), link.size() - 1);
        if (n <= 0 || (size_t) n >= link.size() - 1)
            return false;
        link[(size_t) n] = 0;
        copied = ::symlink (link.data(), target.getFullPathName().toRawUTF8()) == 0;
    }
    else if (S_ISREG (info.st_mode))
    {
        copied = copyMediaFile (file, target);
    }

    if (copied && ::unlink (path.toRawUTF8()) == 0)
        return true;
    if (copied)
        ::unlink (target.getFullPathName().toRawUTF8());
    return false;
}
} // namespace

juce::File userTrashFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto dataHome = juce::File::isAbsolutePath (xdg)
                              ? juce::File (xdg)
                              : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return dataHome.getChildFile ("Trash");
}

bool moveToTrash (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    const auto trash = userTrashFolder();
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");
    if (! privateFolder (trash) || ! privateFolder (files) || ! privateFolder (info))
        return false;

    juce::String name;
    const int fd = reserveName (files, info, file, name);
    if (fd < 0)
        return false;

    const auto infoFile = childFile (info, name + ".trashinfo");
    const auto text = "[Trash Info]\nPath=" + escapedPath (file) + "\nDeletionDate="
                      + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
    const bool written = writeAll (fd, text);
    const bool closed = ::close (fd) == 0;
    const auto target = childFile (files, name);
    if (written && closed)
    {
        if (::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;
        // Another disk: a whole copy in the trash, then the file goes. A link goes as a
        // link (what it names is not read); a FIFO or a device is not copied.
        if (errno == EXDEV && moveAcrossDisks (file, target))
            return true;
    }
    infoFile.deleteFile();
    return false;
}

} // namespace vesk
