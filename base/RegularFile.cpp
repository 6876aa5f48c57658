#include "base/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk
{

bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool fileIdentity (const juce::File& file, FileIdentity& identity)
{
    struct stat info;
    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    identity = { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
    return true;
}

FileRead readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    data.reset();
    if (file == juce::File())
        return FileRead::missing;

    // Opened without waiting (a FIFO's open would block until a writer came), then judged
    // by what was opened, so a path swapped after a check cannot slip through.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::missing : FileRead::failed;

    struct stat info;
    auto result = FileRead::ok;
    if (::fstat (fd, &info) != 0)
        result = FileRead::failed;
    else if (! S_ISREG (info.st_mode))
        result = FileRead::notRegular;
    else if ((juce::int64) info.st_size > maxBytes)
        result = FileRead::tooLarge;   // known without reading up to the limit; a file growing meanwhile is caught below

    {
        juce::MemoryOutputStream out (data, false);
        char buffer[65536];
        while (result == FileRead::ok)
        {
            const auto got = ::read (fd, buffer, sizeof (buffer));
            if (got == 0)
                break;
            if (got < 0)
            {
                if (errno == EINTR)
                    continue;
                result = FileRead::failed;
                break;
            }
            if ((juce::int64) out.getDataSize() + got > maxBytes)
                result = FileRead::tooLarge;
            else
                out.write (buffer, (size_t) got);
        }
    }
    ::close (fd);

    if (result != FileRead::ok)
        data.reset();
    return result;
}

FileRead readRegularText (const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    juce::MemoryBlock data;
    const auto result = readRegularFile (file, maxBytes, data);
    text = result == FileRead::ok ? juce::String::createStringFromData (data.getData(), (int) data.getSize()) : juce::String();
    return result;
}

FileRead readRegularUtf8 (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& text)
{
    const auto result = readRegularFile (file, maxBytes, text);
    if (result != FileRead::ok)
        return result;

    // The bytes themselves where juce::String::createStringFromData would copy them as they
    // are: UTF-8 (after a byte-order mark) of more than one byte. Anything else it converts.
    const auto* data = static_cast<const juce::uint8*> (text.getData());
    const auto size = (int) text.getSize();
    const auto utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
                                     || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));
    const auto mark = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data) ? 3 : 0;
    if (size >= 2 && ! utf16 && juce::CharPointer_UTF8::isValidString ((const char*) data + mark, size - mark))
    {
        if (mark > 0)
            text.removeSection (0, (size_t) mark);
    }
    else
    {
        const auto converted = juce::String::createStringFromData (data, size);
        text.replaceAll (converted.toRawUTF8(), converted.getNumBytesAsUTF8());
    }
    text.append ("", 1);
    return result;
}

bool replaceRegularFile (const juce::File& file, const void* data, size_t size)
{
    if (file == juce::File() || (file.exists() && ! isRegularFile (file)))
        return false;

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (data, size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.getFile().getSize() == (juce::int64) size && temporary.overwriteTargetFileWithTemporary();
}

bool syncToDisk (const juce::File& fileOrFolder)
{
    const auto fd = ::open (fileOrFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto ok = ::fsync (fd) == 0;
    ::close (fd);
    return ok;
}

bool syncFileSystem (const juce::File& fileOrFolder)
{
    const auto fd = ::open (fileOrFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto ok = ::syncfs (fd) == 0;
    ::close (fd);
    return ok;
}

} // namespace vesk
