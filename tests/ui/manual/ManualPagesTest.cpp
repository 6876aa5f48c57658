// The user manual's archives as built into the program, the answers of its page map, and
// its unpacked per-user copy opened in the default browser (a stand-in xdg-open on a PATH
// of the test's own, which records its argument).

#include "support/ChildProcesses.h"
#include "support/MediaFiles.h"
#include "ui/manual/ManualPages.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;
using namespace vesk::manual;

namespace
{
// The length is passed because the bytes carry no terminating zero.
juce::String textOf (const std::vector<std::byte>& bytes)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes.data()), (int) bytes.size());
}

// The literal's terminating zero is left out, so the result compares equal to a file's plain
// content.
std::vector<std::byte> bytesOf (const char* text)
{
    const auto* first = reinterpret_cast<const std::byte*> (text);
    return { first, first + std::strlen (text) };
}

/** One entry of a ZIP's central directory, read from the bytes as they are stored. */
struct StoredEntry
{
    juce::String name;
    int method;
    uint32_t compressedSize, size;
};

// Finds the end record from the back of the archive, takes the directory's offset and entry count
// from it, and reads one entry after another. Without an end record the list is empty.
std::vector<StoredEntry> centralDirectory (const Archive& archive)
{
    const auto* bytes = static_cast<const uint8_t*> (archive.data);
    // Values are put together byte by byte, low byte first as ZIP stores them, so neither
    // alignment nor the machine's byte order matters.
    auto u16 = [bytes] (size_t at) { return (uint32_t) (bytes[at] | (bytes[at + 1] << 8)); };
    auto u32 = [&] (size_t at) { return u16 (at) | (u16 (at + 2) << 16); };

    std::vector<StoredEntry> entries;
    // The end record takes at least 22 bytes, so this is the last place it can start. Stepping
    // back from here passes over an archive comment, if there is one.
    size_t end = archive.size >= 22 ? archive.size - 22 : 0;
    while (end > 0 && u32 (end) != 0x06054b50)
        --end;
    // The loop also stops at offset 0 without a match, hence the second look.
    if (u32 (end) != 0x06054b50)
        return entries;
    size_t at = u32 (end + 16);
    // Stops early at an entry whose fixed 46 bytes don't fit or whose signature is wrong, so a
    // damaged directory gives a shorter list, which the comparison with JUCE's count would show.
    for (uint32_t i = 0; i < u16 (end + 10) && at + 46 <= archive.size && u32 (at) == 0x02014b50; ++i)
    {
        const auto nameLength = u16 (at + 28);
        entries.push_back ({ juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + at + 46), (int) nameLength),
                             (int) u16 (at + 10), u32 (at + 20), u32 (at + 24) });
        // Name, extra field and comment follow the fixed part, each with its own length. For
        // "index.html" with neither of the others the next entry is 56 bytes on.
        at += 46 + nameLength + u16 (at + 30) + u16 (at + 32);
    }
    return entries;
}

/** The values of an attribute in every tag of a page. */
juce::StringArray attributeValues (const juce::String& page, const juce::String& attribute)
{
    juce::StringArray values;
    // The leading space keeps "id" from matching inside a longer name such as "data-id". Only
    // values in double quotes are found.
    const auto key = " " + attribute + "=\"";
    for (int at = page.indexOf (key); at >= 0; at = page.indexOf (at + 1, key))
        values.add (page.substring (at + key.length()).upToFirstOccurrenceOf ("\"", false, false));
    return values;
}

/** A stand-in xdg-open that records its one argument and ends with the code. */
juce::File standInOpener (int exitCode)
{
    // The folder is returned rather than the script, since it is what goes on the PATH.
    const auto folder = test::scratchFolder();
    const auto script = folder.getChildFile ("xdg-open");
    // The script appends, so each opening leaves a line of its own. The plain line feed matters:
    // with a carriage return the first line would name an interpreter that does not exist.
    script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + folder.getChildFile ("opened.log").getFullPathName()
                                + "'\nexit " + juce::String (exitCode) + "\n",
                            false, false, "\n");
    // Without this the script would not be run from the PATH.
    script.setExecutePermission (true);
    return folder;
}

mode_t modeOf (const juce::File& file)
{
    // lstat describes a link itself, not its target. A path that can't be read gives 0, which
    // matches no expected mode.
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode : 0;
}
} // namespace

// Paths are looked up in the built-in Italian pages and in a small map made here, then the
// language fallback and the content types are checked.
TEST (ManualPages, RequestsFindTheirEntryAndType)
{
    const auto italian = readPages ("it");
    // A map of the test's own, to have a key with a space in it.
    PageMap spaced;
    spaced["/media/a b.jpg"] = bytesOf ("jpeg");
    spaced["/index.html"] = bytesOf ("<html></html>");

    // The cases refer to the maps without copying them, so both have to outlive the table. A null
    // key means that nothing is to be served.
    struct Case { const char* path; const PageMap& pages; const char* key; const char* mime; };
    // Query and fragment are dropped before the lookup, and both %20 and + stand for a space. An
    // empty path or "/" means the index page, but "/media/" has no such fallback.
    const Case cases[] = {
        { "", *italian, "/index.html", "text/html" },
        { "/", *italian, "/index.html", "text/html" },
        { "/?x#y", *italian, "/index.html", "text/html" },
        { "/index.html#sessioni", *italian, "/index.html", "text/html" },
        { "/media/logo.png", *italian, "/media/logo.png", "image/png" },
        { "/media/a%20b.jpg", spaced, "/media/a b.jpg", "image/jpeg" },
        { "/media/a+b.jpg", spaced, "/media/a b.jpg", "image/jpeg" },
        { "/missing", *italian, nullptr, nullptr },
        { "/media/", *italian, nullptr, nullptr },
    };
    for (const auto& c : cases)
    {
        const auto served = serveResource (c.pages, c.path);
        if (c.key == nullptr)
        {
            EXPECT_FALSE (served.has_value()) << c.path;
            continue;
        }
        ASSERT_TRUE (served.has_value()) << c.path;
        EXPECT_EQ (served->mimeType, c.mime) << c.path;
        // The bytes are compared with the map's own entry, so a right type with the wrong content
        // still fails.
        EXPECT_TRUE (served->data == c.pages.at (c.key)) << c.path << ": the bytes of " << c.key;
    }
    EXPECT_TRUE (textOf (serveResource (*italian, "/")->data).contains ("lang=\"it\""));
    const auto english = readPages ("en"), other = readPages ("fr");
    EXPECT_TRUE (textOf (serveResource (*english, "/")->data).contains ("lang=\"en\""));
    EXPECT_TRUE (textOf (serveResource (*other, "/")->data).contains ("lang=\"it\"")) << "any other code: Italian";

    // The case of the extension does not matter, and a dot in a folder's name, as in
    // "/media.d/file", is not taken for one.
    const std::pair<const char*, const char*> types[] = {
        { "X.JPG", "image/jpeg" }, { "a.jpeg", "image/jpeg" }, { "p.HTM", "text/html" }, { "s.css", "text/css" },
        { "m.js", "text/javascript" }, { "i.svg", "image/svg+xml" }, { "d.json", "application/json" },
        { "a.bin", "application/octet-stream" }, { "noextension", "application/octet-stream" },
        { "/media.d/file", "application/octet-stream" },
    };
    for (const auto& [path, mime] : types)
        EXPECT_EQ (mimeTypeFor (path), mime) << path;
}

// The raw directory shows how the entries are stored, and the page's links and pictures are then
// held against the names found there, in both directions.
TEST (ManualPages, BothArchivesHoldOneSelfContainedPageAndItsPictures)
{
    for (const juce::String code : { "it", "en" })
    {
        SCOPED_TRACE (code);
        const auto archive = archiveFor (code);
        const auto entries = centralDirectory (archive);
        ASSERT_FALSE (entries.empty());
        EXPECT_EQ (entries.front().name, "index.html");

        std::set<juce::String> names;
        int jpegs = 0, pngs = 0;
        for (const auto& e : entries)
        {
            // Method 0 is ZIP's plain storage, so the two sizes have to agree as well.
            EXPECT_EQ (e.method, 0) << e.name << ": stored";
            EXPECT_EQ (e.compressedSize, e.size) << e.name;
            EXPECT_FALSE (e.name.endsWithChar ('/')) << e.name << ": a directory entry";
            EXPECT_TRUE (e.name == "index.html" || e.name.startsWith ("media/")) << e.name;
            names.insert (e.name);
            jpegs += e.name.endsWithIgnoreCase (".jpg") ? 1 : 0;
            pngs += e.name.endsWithIgnoreCase (".png") ? 1 : 0;
        }
        EXPECT_EQ (pngs, 1) << "the logo";
        EXPECT_GT (jpegs, 0);

        // JUCE's reader sees the same entries, and the page as it is stored.
        juce::ZipFile zip (new juce::MemoryInputStream (archive.data, archive.size, false), true);
        // The same count from JUCE's reader shows that the walk above did not stop early.
        ASSERT_EQ (zip.getNumEntries(), (int) entries.size());
        const auto pages = readPages (code);
        const auto page = textOf (pages->at ("/index.html"));
        EXPECT_TRUE (page.contains ("<html lang=\"" + code + "\">"));
        EXPECT_TRUE (page.contains ("<style>"));
        EXPECT_FALSE (page.containsIgnoreCase ("<script"));
        EXPECT_FALSE (page.containsIgnoreCase ("javascript:"));

        const auto ids = attributeValues (page, "id");
        int contents = 0;
        for (const auto& link : attributeValues (page, "href"))
        {
            // A link is either an anchor, whose id must be on the page once the "#" is taken off,
            // or the name of an entry. An outside address is neither and fails.
            if (link.startsWithChar ('#'))
            {
                EXPECT_TRUE (ids.contains (link.substring (1))) << link << ": an anchor of the page";
                ++contents;
            }
            else
            {
                EXPECT_TRUE (names.count (link) == 1) << link;
            }
        }
        // The anchors found are counted, so a page without a working set of inner links can't pass
        // simply by having nothing to check.
        EXPECT_GE (contents, 10) << "a table of contents";
        std::set<juce::String> used;
        for (const auto& source : attributeValues (page, "src"))
        {
            EXPECT_TRUE (source.startsWith ("media/") && names.count (source) == 1) << source << ": a picture in media/";
            // A set, because a picture shown twice must count once.
            used.insert (source);
        }
        // The one added is index.html itself. With three pictures the archive has four names, and
        // the sums agree only if all three are used.
        EXPECT_EQ (used.size() + 1, names.size()) << "every picture of the archive is used by its page";
    }
}

TEST (ManualPages, TheBrowserGetsThePagesOfAPrivateCopyUnpackedOnce)
{
    const auto folder = manualFolder ("it");
    EXPECT_EQ (folder.getFileName(), "QuilloryManual-x-it") << "no application object: version x";
    EXPECT_EQ (manualFolder ("de").getFileName(), "QuilloryManual-x-it");
    EXPECT_EQ (manualFolder ("en").getFileName(), "QuilloryManual-x-en");
    EXPECT_NE (folder.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory)) << "not the shared folder";
    EXPECT_TRUE (folder.isAChildOf (juce::File ("~"))) << "the user's own";
    // A copy left by an earlier run would be opened as it is, and the first request would unpack
    // nothing.
    folder.deleteRecursively();

    const auto opener = standInOpener (0);
    const auto record = opener.getChildFile ("opened.log");
    const auto page = folder.getChildFile ("index.html");
    {
        const test::PathOf path (opener);
        juce::String error;
        ASSERT_TRUE (extractManual ("it", error)) << error;
        EXPECT_EQ (error, "");
    }
    // The log is read without waiting, so the opener must have ended by the time extractManual
    // returns. Comparing the whole text also shows a single opening.
    EXPECT_EQ (record.loadFileAsString(), juce::URL (page).toString (false) + "\n") << "the page's file URL, as one argument";
    // Masking leaves out the bits for the file's type; what remains is access for the owner alone.
    EXPECT_EQ (modeOf (folder) & 0777, 0700u);
    EXPECT_EQ (page.loadFileAsString(), textOf (readPages ("it")->at ("/index.html")));
    const auto pages = readPages ("it");
    for (const auto& [key, bytes] : *pages)
    {
        juce::MemoryBlock written;
        // The map's keys start with "/", which is taken off to get a path inside the folder.
        EXPECT_TRUE (folder.getChildFile (key.substring (1)).loadFileAsData (written)) << key;
        EXPECT_TRUE (written.getSize() == bytes.size() && std::memcmp (written.getData(), bytes.data(), bytes.size()) == 0) << key;
    }

    // A second request opens the same copy without unpacking it again.
    page.replaceWithText ("<html lang=\"it\">kept</html>");
    {
        const test::PathOf path (opener);
        juce::String error;
        EXPECT_TRUE (extractManual ("it", error)) << error;
    }
    // The changed text would be gone if the second request had written the files again.
    EXPECT_EQ (page.loadFileAsString(), "<html lang=\"it\">kept</html>");
    // One line for each of the two requests: the copy is reused, but the browser is still called.
    EXPECT_EQ (juce::StringArray::fromLines (record.loadFileAsString().trimEnd()).size(), 2);

    // A browser that cannot be started, or none at all: the text, and false.
    for (const auto& bin : { standInOpener (3), test::scratchFolder() })
    {
        // The first folder holds an opener that runs and ends with 3, the second holds none. The
        // unpacked copy is still in place, so only the opening can fail.
        const test::PathOf path (bin);
        juce::String error;
        EXPECT_FALSE (extractManual ("it", error)) << bin.getFullPathName();
        EXPECT_EQ (error, "Manuale non disponibile.");
    }
    folder.deleteRecursively();
}

// Each case puts something at the folder's place that must not be used as it is, then asks for the
// page and checks that a private folder with the real page has replaced it. No browser is
// involved.
TEST (ManualPages, AFolderOthersCouldChangeIsMadeAnew)
{
    const auto folder = manualFolder ("en");
    const auto outside = test::scratchFolder().getChildFile ("planted");

    struct Case
    {
        const char* name;
        std::function<bool()> plant;   // false: cannot be set up here
    };
    // In the folder cases the page is already there, so a check for its presence alone would
    // accept the planted text.
    const Case cases[] = {
        { "open to others", [&] {
              folder.createDirectory();
              folder.getChildFile ("index.html").replaceWithText ("planted");
              return ::chmod (folder.getFullPathName().toRawUTF8(), 0777) == 0;
          } },
        { "readable by the group", [&] {
              folder.createDirectory();
              folder.getChildFile ("index.html").replaceWithText ("planted");
              // Others have no access here and the group can't write, yet the folder must still be
              // refused: nothing but 0700 will do.
              return ::chmod (folder.getFullPathName().toRawUTF8(), 0750) == 0;
          } },
        { "a link to another folder", [&] {
              outside.createDirectory();
              outside.getChildFile ("index.html").replaceWithText ("planted");
              ::chmod (outside.getFullPathName().toRawUTF8(), 0700);
              // The link needs an existing folder to stand in, and the cleanup before the case
              // only clears the link's own place.
              folder.getParentDirectory().createDirectory();
              // The target belongs to this user and has mode 0700, so the link is the only thing
              // wrong with it.
              return outside.createSymbolicLink (folder, true);
          } },
        { "a file", [&] { return folder.replaceWithText ("planted"); } },
        { "another user's", [&] {
              folder.createDirectory();
              folder.getChildFile ("index.html").replaceWithText ("planted");
              ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
              // Giving a folder away takes root, so any other user stops at the first condition
              // and the case is left out. The mode is 0700, which leaves the owner as the only
              // difference.
              return ::getuid() == 0 && ::chown (folder.getFullPathName().toRawUTF8(), 65534, 65534) == 0;
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears what the case before left, so that each one starts with nothing at that path.
        folder.deleteRecursively();
        folder.deleteFile();
        if (! c.plant())
        {
            std::cout << c.name << ": cannot be set up for this user, left out" << std::endl;
            continue;
        }
        juce::String error;
        const auto page = unpackedPage ("en", nullptr, error);
        // An assertion, since an empty result would make the checks that follow meaningless; the
        // error text tells why.
        ASSERT_EQ (page, folder.getChildFile ("index.html")) << error;
        EXPECT_TRUE (page.loadFileAsString().contains ("lang=\"en\"")) << "unpacked anew";
        struct stat info {};
        // lstat again, so a link still in place would show as a link and fail the directory check.
        ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISDIR (info.st_mode));
        EXPECT_EQ (info.st_mode & 0777, 0700u);
        EXPECT_EQ (info.st_uid, ::getuid());
        // The target exists from the link case on, so the later cases check it again. Deleting or
        // unpacking through the link would have changed its page.
        if (outside.exists())
            EXPECT_EQ (outside.getChildFile ("index.html").loadFileAsString(), "planted") << "the link's target is left alone";
    }
    folder.deleteRecursively();
}
