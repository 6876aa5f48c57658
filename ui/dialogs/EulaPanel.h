#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk::license
{

/** The content of the terms-of-use and notices dialogs: the text, read-only, above a row
    of buttons at the right. With mustAccept only "Accetto" (answer true) and "Non
    accetto" (false) are shown, otherwise only "Chiudi" (true). The panel calls the
    answer at every click and never closes itself. */
class EulaPanel : public juce::Component
{
public:
    /** An empty text shows the terms in the current interface language. */
    EulaPanel (bool mustAccept, std::function<void (bool)> onAnswer, const juce::String& text);
    ~EulaPanel() override;

    void resized() override;

    juce::TextEditor textView;
    juce::TextButton acceptButton, declineButton, closeButton;
    const bool mustAccept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EulaPanel)
};

} // namespace vesk::license
