#include "ui/manual/ManualPages.h"

#include "media/AssetCache.h"
#include "video/ToolProcess.h"
#include "video/VideoTools.h"

#include <juce_events/juce_events.h>

#include <sys/stat.h>
#include <unistd.h>

// The two archives, compiled in as they are (written by scripts/make-manual.py at build time).
extern "C" const char vesk_manual_it_zip[], vesk_manual_it_zip_end[];
extern "C" const char vesk_manual_en_zip[], vesk_manual_en_zip_end[];

namespace vesk::manual
{

namespace
{
/** How long xdg-open may run before it counts as having brought up a browser that stays
    in the foreground. */
constexpr int browserStartMs = 4000;

/** A real directory of this user that nobody else may enter or change. */
bool isPrivateFolder (const juce::File& folder)
{
    struct stat info {};
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
        && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

/** Removes whatever stands at the folder's path and makes an empty folder with mode 0700. */
bool makePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    struct stat info {};
    if (::lstat (path.toRawUTF8(), &info) == 0)
    {
        // A link is removed itself, never followed.
        if (S_ISDIR (info.st_mode) ? ! folder.deleteRecursively (false) : ::unlink (path.toRawUTF8()) != 0)
            return false;
    }
    if (! folder.getParentDirectory().createDirectory())
        return false;
    return ::mkdir (path.toRawUTF8(), 0700) == 0 && ::chmod (path.toRawUTF8(), 0700) == 0 && isPrivateFolder (folder);
}

/** Writes every page under the folder, "index.html" last, so that a copy cut short has no
    page and is made again. */
bool writePages (const PageMap& pages, const juce::File& folder)
{
    std::vector<PageMap::const_iterator> order;
    for (auto it = pages.begin(); it != pages.end(); ++it)
        if (it->first != "/index.html")
            order.push_back (it);
    if (const auto index = pages.find ("/index.html"); index != pages.end())
        order.push_back (index);

    for (const auto& it : order)
    {
        const auto target = folder.getChildFile (it->first.substring (1));
        if (! target.isAChildOf (folder))
            continue;
        if (! target.getParentDirectory().createDirectory()
            || ! target.replaceWithData (it->second.data(), it->second.size()))
            return false;
    }
    return true;
}
} // namespace

juce::String manualLanguage (const juce::String& code)
{
    return code == "en" ? "en" : "it";
}

Archive archiveFor (const juce::String& code)
{
    if (manualLanguage (code) == "en")
        return { vesk_manual_en_zip, (size_t) (vesk_manual_en_zip_end - vesk_manual_en_zip) };
    return { vesk_manual_it_zip, (size_t) (vesk_manual_it_zip_end - vesk_manual_it_zip) };
}

std::shared_ptr<const PageMap> readPages (const juce::String& code)
{
    auto pages = std::make_shared<PageMap>();
    const auto archive = archiveFor (code);
    juce::ZipFile zip (new juce::MemoryInputStream (archive.data, archive.size, false), true);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr || entry->filename.endsWithChar ('/'))
            continue;
        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
        if (stream == nullptr)
            continue;
        juce::MemoryBlock bytes;
        stream->readIntoMemoryBlock (bytes);
        const auto* first = static_cast<const std::byte*> (bytes.getData());
        (*pages)["/" + entry->filename] = std::vector<std::byte> (first, first + bytes.getSize());
    }
    return pages;
}

std::optional<Resource> serveResource (const PageMap& pages, const juce::String& path)
{
    auto key = path.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    if (key.isEmpty() || key == "/")
        key = "/index.html";
    key = juce::URL::removeEscapeChars (key);

    const auto found = pages.find (key);
    if (found == pages.end())
        return std::nullopt;
    return Resource { found->second, mimeTypeFor (key) };
}

juce::String mimeTypeFor (const juce::String& path)
{
    if (! path.containsChar ('.'))
        return "application/octet-stream";
    const auto extension = path.fromLastOccurrenceOf (".", false, false).toLowerCase();
    if (extension == "html" || extension == "htm") return "text/html";
    if (extension == "css") return "text/css";
    if (extension == "js") return "text/javascript";
    if (extension == "png") return "image/png";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "svg") return "image/svg+xml";
    if (extension == "json") return "application/json";
    return "application/octet-stream";
}

juce::File manualFolder (const juce::String& code)
{
    auto* app = juce::JUCEApplicationBase::getInstance();
    const juce::String version = app != nullptr ? app->getApplicationVersion() : juce::String ("x");
    // Beside the audio cache, in Quillory's own folder of the user's cache.
    return userAssetCacheFolder().getParentDirectory().getChildFile ("QuilloryManual-" + version + "-" + manualLanguage (code));
}

juce::File unpackedPage (const juce::String& code, const PageMap* pages, juce::String& error)
{
    const auto folder = manualFolder (code);
    const auto page = folder.getChildFile ("index.html");
    if (isPrivateFolder (folder) && page.existsAsFile())
        return page;

    std::shared_ptr<const PageMap> read;
    if (pages == nullptr)
    {
        read = readPages (code);
        pages = read.get();
    }
    if (! makePrivateFolder (folder) || ! writePages (*pages, folder) || ! page.existsAsFile())
    {
        error = notAvailableText();
        return {};
    }
    return page;
}

juce::String notAvailableText()
{
    return TRANS ("Manuale non disponibile.");
}

bool extractManual (const juce::String& code, juce::String& error, std::shared_ptr<video::ToolProcess>* stillRunning)
{
    const auto page = unpackedPage (code, nullptr, error);
    if (! page.existsAsFile())
        return false;

    const auto opener = video::resolveExecutable ("xdg-open");
    auto child = std::make_shared<video::ToolProcess>();
    if (opener.isEmpty() || ! child->start ({ opener, juce::URL (page).toString (false) }, false, false))
    {
        error = notAvailableText();
        return false;
    }
    if (child->waitForExit (browserStartMs))
    {
        if (child->getExitCode() == 0)
            return true;
        error = notAvailableText();
        return false;
    }

    // Still running: the browser it started stays in the foreground. The caller waits for
    // its end; with no caller to, it is left to run.
    if (stillRunning != nullptr)
        *stillRunning = child;
    else
        child->disown();
    return true;
}

} // namespace vesk::manual
