#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace vesk::manual
{

/** The manual's web view (JUCE's WebKitGTK browser, run in a child process). It keeps the
    address it was sent to and the last page that finished loading. Message thread. */
class ManualView : public juce::WebBrowserComponent
{
public:
    ManualView();

    void show (const juce::String& url);
    juce::String shownUrl() const { return shown; }
    juce::String loadedUrl() const { return loaded; }

    void pageFinishedLoading (const juce::String& url) override;

private:
    juce::String shown, loaded;
};

/** True when the web view can be made here: GTK 3 and WebKitGTK 4.0 load. */
bool webViewAvailable();

/** The visible manual window of a language ("Quillory - User manual" for "en", "Quillory -
    Manuale utente" for any other code), showing the file:// page of its unpacked copy
    (manualFolder). Its close button hides it. Null when the web view cannot be made or
    the archive has no page. Reads the language's archive once. Message thread. */
std::unique_ptr<juce::DocumentWindow> createWindow (const juce::String& code);

} // namespace vesk::manual
