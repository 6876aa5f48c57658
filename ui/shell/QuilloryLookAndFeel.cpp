/*
 * Copies the application's colour table into the colour ids that JUCE's standard widgets look up.
 * The constructor registers the object in a static pointer and applies the colours at once; the
 * destructor withdraws the registration. The ids hold copies, so applyColourScheme has to run
 * again after the table changes.
 */
#include "ui/shell/QuilloryLookAndFeel.h"

#include "ui/shell/Theme.h"

namespace vesk::theme
{

QuilloryLookAndFeel* QuilloryLookAndFeel::instance = nullptr;

QuilloryLookAndFeel::QuilloryLookAndFeel()
{
    // The newest object takes over the pointer, even if another is still alive.
    instance = this;
    // The LookAndFeel_V4 constructor has already set its own defaults, so these colours replace
    // them.
    applyColourScheme();
}

QuilloryLookAndFeel::~QuilloryLookAndFeel()
{
    // An older object destroyed after a newer one has registered must not clear the newer one's
    // pointer.
    if (instance == this)
        instance = nullptr;
}

void QuilloryLookAndFeel::applyColourScheme()
{
    const auto& c = colourTable;
    // An id left out of this list keeps the colour JUCE gave it and will not follow the table.
    // Text on a pressed-in button is fixed to white, whatever the table holds.
    const std::pair<int, juce::Colour> ids[] = {
        { juce::ResizableWindow::backgroundColourId,          c.bg },
        { juce::TextButton::buttonColourId,                   c.panelHi },
        { juce::TextButton::buttonOnColourId,                 c.blue },
        { juce::TextButton::textColourOffId,                  c.text },
        { juce::TextButton::textColourOnId,                   juce::Colours::white },
        { juce::Label::textColourId,                          c.text },
        { juce::PopupMenu::backgroundColourId,                c.popupBg },
        { juce::PopupMenu::highlightedBackgroundColourId,     c.blue },
        { juce::PopupMenu::textColourId,                      c.text },
        { juce::AlertWindow::backgroundColourId,              c.popupBg },
        { juce::AlertWindow::textColourId,                    c.text },
        { juce::AlertWindow::outlineColourId,                 c.border },
        { juce::TextEditor::backgroundColourId,               c.bg },
        { juce::TextEditor::textColourId,                     c.text },
        { juce::TextEditor::outlineColourId,                  c.border },
        { juce::TextEditor::focusedOutlineColourId,           c.blue },
        { juce::ScrollBar::thumbColourId,                     c.scrollThumb },
        { juce::TooltipWindow::backgroundColourId,            c.tooltipBg },
        { juce::ComboBox::backgroundColourId,                 c.bgDeep },
        { juce::ComboBox::textColourId,                       c.text },
        { juce::ComboBox::outlineColourId,                    c.border },
        { juce::ComboBox::arrowColourId,                      c.dim },
        { juce::ComboBox::buttonColourId,                     c.panelHi },
        { juce::ToggleButton::textColourId,                   c.text },
        { juce::ToggleButton::tickColourId,                   c.text },
        { juce::ListBox::textColourId,                        c.text },
        { juce::Slider::textBoxTextColourId,                  c.text },
        { juce::Slider::textBoxOutlineColourId,               c.border },
        { juce::TooltipWindow::textColourId,                  c.text },
        { juce::TooltipWindow::outlineColourId,               c.border },
    };

    // Setting an id that already has a colour overwrites it, so repeated calls are fine.
    for (const auto& [id, colour] : ids)
        setColour (id, colour);
}

} // namespace vesk::theme
