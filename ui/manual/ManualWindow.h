#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace vesk::manual
{

/** The manual's web view (JUCE's WebKitGTK browser, run in a child process). It keeps the
    address it was sent to and the last page that finished loading. Message thread.

    JUCE 7.0.5's view must not be deleted while its page loads: its reader thread waits for
    the message thread to take each report of the child, and the view's destructor waits for
    that thread, so the two would wait for each other. isSettled() says when it may go. */
class ManualView : public juce::WebBrowserComponent
{
public:
    ManualView();

    void show (const juce::String& url);
    juce::String shownUrl() const { return shown; }
    juce::String loadedUrl() const { return loaded; }
    /** From show() until the page it was sent to has loaded, or a load failed. */
    bool isLoading() const noexcept { return loading; }
    /** Not loading, and no report of the child for a moment: none waits to be taken. */
    bool isSettled() const noexcept;

    bool pageAboutToLoad (const juce::String& url) override;
    void pageFinishedLoading (const juce::String& url) override;
    bool pageLoadHadNetworkError (const juce::String& errorInfo) override;
    void newWindowAttemptingToLoad (const juce::String& url) override;

private:
    void heard() noexcept { lastReport = juce::Time::getMillisecondCounter(); }

    juce::String shown, loaded;
    bool loading = false;
    juce::uint32 lastReport = 0;
};

/** True when the window's content is not a manual view that has yet to settle. */
bool mayDeleteWindow (juce::DocumentWindow& window);

/** True when the web view can be made here: GTK 3 and WebKitGTK 4.0 load. */
bool webViewAvailable();

/** The page a manual window of the language shows: "index.html" of its unpacked copy
    (manualFolder), taken again from the archive when needed. A missing file when no window
    can be made: the archive has no page, the web view cannot be made here, or the copy
    cannot be unpacked. Reads the language's archive at most once. It can take seconds the
    first time (the archive, the files, the web view's libraries), so it runs on a job's
    thread; one call at a time. */
juce::File pageForWindow (const juce::String& code);

/** The visible manual window of a language ("Quillory - User manual" for "en", "Quillory -
    Manuale utente" for any other code), showing the file:// URL of page (from
    pageForWindow). Its close button hides it. Message thread. */
std::unique_ptr<juce::DocumentWindow> createWindow (const juce::String& code, const juce::File& page);

} // namespace vesk::manual
