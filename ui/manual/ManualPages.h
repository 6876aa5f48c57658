#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::video
{
class ToolProcess;
}

namespace vesk::manual
{

/** The entries of one manual archive: "/" + the stored path -> the entry's bytes. */
using PageMap = std::map<juce::String, std::vector<std::byte>>;

/** What a request gets: the bytes and their MIME type. */
struct Resource
{
    std::vector<std::byte> data;
    juce::String mimeType;
};

/** "en" for "en", "it" for any other code: the languages the manual is written in. */
juce::String manualLanguage (const juce::String& code);

/** The bytes of a built-in archive, in the program's memory. */
struct Archive
{
    const void* data;
    size_t size;
};

/** The built-in archive of a language (English for "en", Italian for any other code). */
Archive archiveFor (const juce::String& code);

/** Reads every entry of the language's archive into a page map; entries ending in "/" and
    entries that cannot be opened are left out, a later entry of the same path wins. */
std::shared_ptr<const PageMap> readPages (const juce::String& code);

/** The answer to a request: the text before the first "?" and then before the first "#",
    "/index.html" for "" and "/", URL escapes decoded ("+" is a space); nothing when the
    path is not in the map. */
std::optional<Resource> serveResource (const PageMap& pages, const juce::String& path);

/** The MIME type by the lower-cased text after the last ".": html and htm, css, js, png,
    jpg and jpeg, svg, json; "application/octet-stream" for anything else. */
juce::String mimeTypeFor (const juce::String& path);

/** The per-user folder of a language's unpacked copy: "QuilloryManual-" + the program's
    version ("x" without an application object) + "-en" or "-it", in Quillory's folder of
    the user's cache ($XDG_CACHE_HOME, else ~/.cache). Creates nothing. */
juce::File manualFolder (const juce::String& code);

/** The page "index.html" of the language's unpacked copy. A copy is taken again only when
    its folder is a real directory of this user, closed to others (mode 0700), holding the
    page; anything else of that name is removed and the folder made anew with mode 0700
    from the pages given (or, when null, the language's archive). Returns a missing file
    and sets error to "Manuale non disponibile." when no page can be unpacked. Any thread,
    one call at a time. */
juce::File unpackedPage (const juce::String& code, const PageMap* pages, juce::String& error);

/** Opens the language's unpacked page in the default browser: xdg-open, run without a
    shell with the page's file:// URL as its one argument. True when it ended well, or
    still runs after a few seconds (it then brought up the browser in the foreground);
    false, with error "Manuale non disponibile.", when the page could not be unpacked or
    xdg-open is missing or failed. It waits for xdg-open, so it runs on a job's thread.
    xdg-open still running is handed to stillRunning, whose owner waits for its end
    (video::waitForOpener); with none, it is left to run. */
bool extractManual (const juce::String& code, juce::String& error,
                    std::shared_ptr<video::ToolProcess>* stillRunning = nullptr);

/** The text shown when the manual cannot be opened, in the installed language. */
juce::String notAvailableText();

} // namespace vesk::manual
