/*
 * Builds a read-only text over a row of buttons and reports each click through one shared
 * callback. The constructor picks the text, wires all three buttons and adds only those the mode
 * uses; resized places the same ones by the same mustAccept flag, so the two branches must stay in
 * step. The constructor calls setSize last because it runs resized.
 */
#include "ui/dialogs/EulaPanel.h"

#include "ui/dialogs/Language.h"
#include "ui/dialogs/TermsOfUse.h"

#include <memory>

namespace vesk::license
{

EulaPanel::EulaPanel (bool mustAcceptTerms, std::function<void (bool)> onAnswer, const juce::String& text)
    : acceptButton (TRANS ("Accetto")),
      declineButton (TRANS ("Non accetto")),
      closeButton (TRANS ("Chiudi")),
      mustAccept (mustAcceptTerms)
{
    textView.setMultiLine (true, true);
    textView.setReadOnly (true);
    textView.setFont (juce::Font (13.0f));
    textView.setText (text.isNotEmpty() ? text : termsOfUseText (getLanguage()), false);
    textView.setCaretPosition (0);
    addAndMakeVisible (textView);

    // One holder for the three buttons, so the answer outlives whichever button calls it.
    auto answer = std::make_shared<std::function<void (bool)>> (std::move (onAnswer));
    const auto give = [answer] (bool value) {
        // A null callback is allowed: the click then does nothing.
        if (*answer != nullptr)
            (*answer) (value);
    };
    acceptButton.onClick = [give] { give (true); };
    declineButton.onClick = [give] { give (false); };
    closeButton.onClick = [give] { give (true); };

    if (mustAccept)
    {
        addAndMakeVisible (acceptButton);
        addAndMakeVisible (declineButton);
    }
    else
    {
        addAndMakeVisible (closeButton);
    }

    setSize (640, 520);
}

EulaPanel::~EulaPanel() = default;

void EulaPanel::resized()
{
    // Rectangle's removals never go below zero, so a narrow panel shrinks the buttons.
    auto area = getLocalBounds().reduced (16);
    // Cut from the bottom up: at 640 x 520 the inset area is 608 x 488, the row takes 32 and the
    // gap 10, which leaves 446 for the text.
    auto row = area.removeFromBottom (32);
    area.removeFromBottom (10);
    textView.setBounds (area);

    if (mustAccept)
    {
        acceptButton.setBounds (row.removeFromRight (130));
        row.removeFromRight (8);
        declineButton.setBounds (row.removeFromRight (130));
    }
    else
    {
        closeButton.setBounds (row.removeFromRight (110));
    }
}

} // namespace vesk::license
