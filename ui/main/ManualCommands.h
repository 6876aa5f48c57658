#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesk
{

/** The user manual's two commands: the manual in the interface language or in the other
    one. At most one manual window exists; closing it hides it, the same language shows it
    again, the other language replaces it. Where no window can be made the page opens in
    the default browser. Message thread. */
class ManualCommands
{
public:
    /** warn shows a refusal to the user. */
    explicit ManualCommands (std::function<void (const juce::String&)> warn);
    ~ManualCommands();

    /** The manual in the interface language ("en" when that is "en", else "it"), or in the
        other one. */
    void open (bool otherLanguage);

    /** The manual window, null while none was made. */
    juce::DocumentWindow* window() const noexcept { return manualWindow.get(); }
    /** The language code of the window, or of the last try to make one. */
    const juce::String& language() const noexcept { return manualLanguage; }

private:
    std::function<void (const juce::String&)> warn;
    std::unique_ptr<juce::DocumentWindow> manualWindow;
    juce::String manualLanguage;

    JUCE_DECLARE_NON_COPYABLE (ManualCommands)
};

} // namespace vesk
