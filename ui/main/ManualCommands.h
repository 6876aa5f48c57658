#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

/** The user manual's two commands: the manual in the interface language or in the other
    one. At most one manual window exists; closing it hides it, the same language shows it
    again, the other language replaces it. Where no window can be made the page opens in
    the default browser. Message thread. */
class ManualCommands : private juce::Timer
{
public:
    /** warn shows a refusal to the user. */
    explicit ManualCommands (std::function<void (const juce::String&)> warn);
    ~ManualCommands();

    /** The manual in the interface language ("en" when that is "en", else "it"), or in the
        other one. */
    void open (bool otherLanguage);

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

    std::function<void (const juce::String&)> warn;
    std::unique_ptr<juce::DocumentWindow> manualWindow;
    juce::String manualLanguage;
    std::vector<std::unique_ptr<juce::DocumentWindow>> replaced;   // hidden while their page still loads

    JUCE_DECLARE_NON_COPYABLE (ManualCommands)
};

} // namespace vesk
