#pragma once

#include <juce_core/juce_core.h>

#include <utility>

namespace vesk
{

/** True when file is a regular file, following symbolic links. A FIFO, a device, a
    socket or a folder is no file to read: opening a FIFO or a device can block for ever,
    so such paths are never opened or probed and count as missing. Any thread. */
bool isRegularFile (const juce::File& file);

/** What a file is on its disk (device and inode): two paths name one file, through links
    or as hard links, exactly when their identities are equal. */
using FileIdentity = std::pair<juce::uint64, juce::uint64>;

/** The identity of what file names, links followed; false when nothing is there. Any thread. */
bool fileIdentity (const juce::File& file, FileIdentity& identity);

/** What reading a whole file gave. */
enum class FileRead
{
    ok,
    missing,      // nothing at the path
    notRegular,   // a FIFO, a device, a socket or a folder: never opened
    tooLarge,     // more than the limit was there to read
    failed,       // it could not be opened or read
    wrongStart    // its text opens with another character than the one asked for
};

/** Reads the whole of a regular file, refusing anything else without opening it for
    reading (a FIFO is not waited for). At most maxBytes are kept: a file larger than that
    when opened is refused without reading it, and the limit is kept while reading, so a
    file that grows or lies about its size is still bounded. Any thread. */
FileRead readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);

/** The same, as text read the way juce::File::loadFileAsString reads it (UTF-8, or UTF-16
    after its byte-order mark); empty unless ok. maxBytes must fit an int. */
FileRead readRegularText (const juce::File& file, juce::int64 maxBytes, juce::String& text);

/** The same text as readRegularText gives, as its UTF-8 bytes and a zero byte after them
    (not counted in maxBytes), without holding the file and the text at once where the file
    is UTF-8 already. maxBytes must fit an int. */
FileRead readRegularUtf8 (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& text);

/** The same for a text that must open with `opening` (a JSON object's '{') after a
    byte-order mark and white space (what JUCE's parsers skip): the reading stops at the
    first other character, and the file is refused as wrongStart when that is not the
    opening, so that a file which cannot hold such a text (zero bytes, a picture, an array)
    is never read whole, whatever its size. The white space before the opening is not
    kept: a file of white space is not held either. */
FileRead readRegularUtf8 (const juce::File& file, juce::int64 maxBytes, char opening, juce::MemoryBlock& text);

/** Replaces file with the bytes, or makes it. They go to a hidden temporary file beside
    it that takes its name only once all of them are on the disk (its size read back: a
    full disk can cut a buffered write short without a word), so a failed write leaves
    any old file as it was and no partial one. Something other than a regular file in its
    place (a folder, a FIFO, a device) is refused, never deleted or opened. Any thread. */
bool replaceRegularFile (const juce::File& file, const void* data, size_t size);

/** Waits until a file's data, or a folder's entries, are on the disk (fsync). False when
    it cannot be opened or the disk reports a failure. Any thread. */
bool syncToDisk (const juce::File& fileOrFolder);

/** Waits until everything written to the file system that holds fileOrFolder is on the
    disk (syncfs): one wait for many files just written, where a wait for each would take
    a journal commit apiece. False when it cannot be opened or the disk reports a failure
    (also one in writing back since it was opened). Any thread. */
bool syncFileSystem (const juce::File& fileOrFolder);

} // namespace vesk
