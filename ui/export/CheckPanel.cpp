/*
 * Shows the issues of a session check in a list and lets the user act on them. The constructor
 * takes its own copy of the issues, which then stays fixed, so row numbers and vector indexes
 * agree for the life of the panel. The panel is also the model of its own list box, which calls
 * back here for row count, painting, tooltips and double clicks. Summary text, summary colour and
 * the relink button all follow from counts by severity, where 2 is an error and 1 a warning.
 */
#include "ui/export/CheckPanel.h"
#include "base/Plural.h"

#include "ui/look/Theme.h"

#include <algorithm>

namespace vesk::check
{

namespace
{
int countOf (const std::vector<Issue>& issues, int severity)
{
    return (int) std::count_if (issues.begin(), issues.end(), [severity] (const Issue& i) { return i.severity == severity; });
}
} // namespace

Panel::Panel (std::vector<Issue> found, std::function<void (const Issue&)> goTo, std::function<void()> relink)
    : issues (std::move (found)), onGoTo (std::move (goTo)), onRelink (std::move (relink))
{
    const auto& colours = theme::colourTable;
    // Reads the member issues: the parameter found has already been moved from at this point.
    summary.setText (summaryText (issues), juce::dontSendNotification);
    summary.setFont (juce::Font (14.0f, juce::Font::bold));
    summary.setColour (juce::Label::textColourId, summaryColour (issues));
    addAndMakeVisible (summary);

    list.setModel (this);
    list.setRowHeight (30);
    list.setColour (juce::ListBox::backgroundColourId, colours.bg);
    list.setColour (juce::ListBox::outlineColourId, colours.border);
    list.setOutlineThickness (1);
    addAndMakeVisible (list);

    goToButton.setButtonText (TRANS ("Vai a"));
    goToButton.onClick = [this] { goToSelected(); };
    addAndMakeVisible (goToButton);

    relinkButton.setButtonText (TRANS ("Ricollega i media..."));
    relinkButton.onClick = [this] {
        if (onRelink != nullptr)
            onRelink();
    };
    // Added without being shown, so that the line below alone decides whether the button appears.
    addChildComponent (relinkButton);
    relinkButton.setVisible (countOf (issues, 2) > 0);
}

Panel::~Panel()
{
    // The list is a member and outlives this destructor's body, so it must let go of its model,
    // this panel, first.
    list.setModel (nullptr);
}

juce::String Panel::summaryText (const std::vector<Issue>& issues)
{
    const int errors = countOf (issues, 2), warnings = countOf (issues, 1);
    // Other severities are left out of the sentence: a list holding only issues of severity 0
    // still reads as all in order.
    if (errors == 0 && warnings == 0)
        return TRANS ("Tutto a posto.");
    return counted (errors, TRANS (" errore, "), TRANS (" errori, ")) + counted (warnings, TRANS (" avviso"), TRANS (" avvisi"));
}

juce::Colour Panel::summaryColour (const std::vector<Issue>& issues)
{
    const auto& colours = theme::colourTable;
    if (countOf (issues, 2) > 0)
        return colours.accent;
    return countOf (issues, 1) > 0 ? colours.yellow : colours.green;
}

void Panel::goToSelected()
{
    // -1 when no row is selected, which the range check below turns into doing nothing.
    const int row = list.getSelectedRow();
    if (row < 0 || row >= (int) issues.size() || onGoTo == nullptr)
        return;
    onGoTo (issues[(size_t) row]);
}

int Panel::getNumRows()
{
    return (int) issues.size();
}

namespace
{
// Shared by the painting and the tooltip, which must agree on the room the text has. The dot spans
// x 10 to 20, so the text starts 10 pixels after it.
constexpr int textLeft = 30, textRightGap = 10;

juce::Font rowFont()
{
    return juce::Font (13.0f, juce::Font::plain);
}
} // namespace

void Panel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A ListBox may also ask to paint rows past the last one, to fill the space under a short
    // list.
    if (row < 0 || row >= (int) issues.size())
        return;

    const auto& colours = theme::colourTable;
    const auto& issue = issues[(size_t) row];
    if (selected)
        g.fillAll (colours.blue.withAlpha (0.3f));

    g.setColour (issue.severity >= 2 ? colours.accent : issue.severity == 1 ? colours.yellow : colours.dim);
    g.fillEllipse (10.0f, (float) (height / 2 - 5), 10.0f, 10.0f);

    g.setColour (colours.text);
    g.setFont (rowFont());
    g.drawText (issue.text, textLeft, 0, width - textLeft - textRightGap, height, juce::Justification::centredLeft, true);
}

juce::String Panel::getTooltipForRow (int row)
{
    if (row < 0 || row >= (int) issues.size())
        return {};
    const auto& text = issues[(size_t) row].text;
    // The same width as in paintListBoxItem: a row of 400 pixels leaves 400 - 30 - 10 = 360 for
    // the text.
    const auto room = list.getVisibleRowWidth() - textLeft - textRightGap;
    return rowFont().getStringWidthFloat (text) > (float) room ? text : juce::String();
}

void Panel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (row >= 0 && row < (int) issues.size() && onGoTo != nullptr)
        onGoTo (issues[(size_t) row]);
}

void Panel::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.panel);
}

void Panel::resized()
{
    auto area = getLocalBounds().reduced (14);
    summary.setBounds (area.removeFromTop (juce::jmin (26, area.getHeight())));
    area.removeFromTop (juce::jmin (6, area.getHeight()));
    // The buttons and their gap come off the bottom before the list takes what remains. A panel
    // 300 high has 272 inside the margins; less 26, 6, 32 and 8, the list gets 200.
    auto buttons = area.removeFromBottom (juce::jmin (32, area.getHeight()));
    area.removeFromBottom (juce::jmin (8, area.getHeight()));
    list.setBounds (area);

    goToButton.setBounds (buttons.removeFromRight (juce::jmin (90, buttons.getWidth())));
    buttons.removeFromRight (juce::jmin (8, buttons.getWidth()));
    relinkButton.setBounds (buttons.removeFromRight (juce::jmin (170, buttons.getWidth())));
}

} // namespace vesk::check
