#pragma once

#include "base/JobLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

/** The user manual's two commands: the manual in the interface language or in the other
    one. At most one manual window exists; closing it hides it, the same language shows it
    again, the other language replaces it. Where no window can be made the page opens in
    the default browser. What can take long (reading the archive, unpacking the copy,
    loading the web view's libraries, waiting for the browser) runs on a job; the window
    follows when it is done. Message thread. */
class ManualCommands : private juce::Timer
{
public:
    /** warn shows a refusal to the user. */
    explicit ManualCommands (std::function<void (const juce::String&)> warn);
    ~ManualCommands();

    /** The manual in the language the interface shows (interfaceLanguage(), "en" or "it";
        a switch waiting for the next start does not count), or in the other one. A window
        already made shows at once; otherwise the window (or the browser, or the warning)
        follows once the job has prepared the page. While a job runs, the last language
        asked is the one that opens. */
    void open (bool otherLanguage);

    /** A job is preparing a page. */
    bool isPreparing() const noexcept { return preparing; }

    /** Deletes the manual windows, giving a page that still loads up to 10 s to finish
        (the message loop runs meanwhile). */
    void closeWindows();

    /** The manual window, null while none was made. */
    juce::DocumentWindow* window() const noexcept { return manualWindow.get(); }
    /** The language code of the window, or of the last try to make one. */
    const juce::String& language() const noexcept { return manualLanguage; }

private:
    /** Deletes a window once its page has loaded (see ManualView). */
    void retire (std::unique_ptr<juce::DocumentWindow> window);
    /** Deletes the retired windows whose page is no longer loading. */
    void timerCallback() override;
    /** Shows the window of code, or has a job prepare it. */
    void show (const juce::String& code);
    /** Prepares the page of code on a job: the window's page, or the browser opened on it. */
    void prepare (const juce::String& code);
    /** The job's outcome for code: page for a window, else whether a browser opened it. */
    void prepared (const juce::String& code, const juce::File& page, bool opened, const juce::String& error);

    std::function<void (const juce::String&)> warn;
    std::unique_ptr<juce::DocumentWindow> manualWindow;
    juce::String manualLanguage;
    std::vector<std::unique_ptr<juce::DocumentWindow>> replaced;   // hidden while their page still loads
    bool preparing = false;
    juce::String wanted;   // the language asked last
    JobLauncher jobs { [] { return JobStamp {}; } };   // last: it goes first, dropping what is still to come

    JUCE_DECLARE_WEAK_REFERENCEABLE (ManualCommands)
    JUCE_DECLARE_NON_COPYABLE (ManualCommands)
};

} // namespace vesk
