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

namespace
{
/** Follows the first characters of a text as its bytes come in: a byte-order mark, white
    space, then the character the text must open with. */
class Opening
{
public:
    enum class Verdict { undecided, opens, refused };

    explicit Opening (char wantedCharacter) : wanted ((juce::juce_wchar) (unsigned char) wantedCharacter) {}

    /** Looks at the bytes read so far from the file's start (atEnd: all of them). While it
        cannot tell, the white space found is taken out of head, so that only the mark and
        a part of a character are held. */
    Verdict look (juce::MemoryBlock& head, bool atEnd)
    {
        const auto* b = static_cast<const juce::uint8*> (head.getData());
        const auto size = head.getSize();

        if (! encodingKnown)
        {
            if (size < 3 && ! atEnd)
                return Verdict::undecided;   // a mark takes up to three bytes
            encodingKnown = true;
            if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (b) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (b)))
            {
                utf16 = true;
                littleEndian = juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (b);
                from = 2;
            }
            else if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (b))
            {
                from = 3;
            }
        }

        auto at = from;
        for (;;)
        {
            juce::juce_wchar c = 0;
            size_t length = 0;
            if (utf16)
            {
                length = 2;
                if (at + length > size)
                    break;
                c = littleEndian ? (juce::juce_wchar) (b[at] | (b[at + 1] << 8)) : (juce::juce_wchar) ((b[at] << 8) | b[at + 1]);
            }
            else
            {
                if (at >= size)
                    break;
                const auto lead = b[at];
                length = lead < 0x80 ? 1 : lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
                if (length == 0)
                    return Verdict::refused;   // no UTF-8 starts so
                if (at + length > size)
                    break;
                const auto* character = reinterpret_cast<const char*> (b + at);
                if (! juce::CharPointer_UTF8::isValidString (character, (int) length))
                    return Verdict::refused;
                c = *juce::CharPointer_UTF8 (character);
            }

            if (c == wanted)
                return Verdict::opens;
            if (c == 0 || ! juce::CharacterFunctions::isWhitespace (c))
                return Verdict::refused;
            at += length;
        }

        if (at > from)
            head.removeSection (from, at - from);
        return atEnd ? Verdict::refused : Verdict::undecided;
    }

private:
    juce::juce_wchar wanted;
    bool encodingKnown = false, utf16 = false, littleEndian = false;
    size_t from = 0;   // where the characters start in head, after the mark
};

/** readRegularFile(), looking first for the opening when one is given. */
FileRead readRegular (const juce::File& file, juce::int64 maxBytes, Opening* opening, juce::MemoryBlock& data)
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
        juce::MemoryBlock head;   // the start, until the opening is found
        auto verdict = opening != nullptr ? Opening::Verdict::undecided : Opening::Verdict::opens;
        juce::int64 total = 0;
        char buffer[65536];
        while (result == FileRead::ok)
        {
            const auto got = ::read (fd, buffer, sizeof (buffer));
            if (got < 0)
            {
                if (errno == EINTR)
                    continue;
                result = FileRead::failed;
                break;
            }
            total += got;
            if (total > maxBytes)
            {
                result = FileRead::tooLarge;
                break;
            }

            if (verdict == Opening::Verdict::undecided)
            {
                head.append (buffer, (size_t) got);
                verdict = opening->look (head, got == 0);
                if (verdict == Opening::Verdict::refused)
                    result = FileRead::wrongStart;
                else if (verdict == Opening::Verdict::opens)
                    out.write (head.getData(), head.getSize());
            }
            else
            {
                out.write (buffer, (size_t) got);
            }
            if (got == 0)
                break;
        }
    }
    ::close (fd);

    if (result != FileRead::ok)
        data.reset();
    return result;
}

// The bytes themselves where juce::String::createStringFromData would copy them as they
// are: UTF-8 (after a byte-order mark) of more than one byte. Anything else it converts.
void toUtf8 (juce::MemoryBlock& text)
{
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
}
} // namespace

FileRead readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    return readRegular (file, maxBytes, nullptr, data);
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
    if (result == FileRead::ok)
        toUtf8 (text);
    return result;
}

FileRead readRegularUtf8 (const juce::File& file, juce::int64 maxBytes, char opening, juce::MemoryBlock& text)
{
    Opening start (opening);
    const auto result = readRegular (file, maxBytes, &start, text);
    if (result == FileRead::ok)
        toUtf8 (text);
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
