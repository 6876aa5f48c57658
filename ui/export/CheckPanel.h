#pragma once

#include "export/SessionCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vesk::check
{

/** The findings of a session check as a list (a coloured dot by severity, then the
    sentence) under a one-line summary coloured by the worst finding. "Vai a" (or a double
    click) hands the selected finding to onGoTo; "Ricollega i media...", shown only when
    there is an error, calls onRelink. The list is the snapshot it was given. Message
    thread. */
class Panel : public juce::Component,
              public juce::ListBoxModel
{
public:
    Panel (std::vector<Issue> issues, std::function<void (const Issue&)> onGoTo, std::function<void()> onRelink);
    ~Panel() override;

    /** "Tutto a posto." without errors and warnings, else "1 errore, 2 avvisi" and so on. */
    static juce::String summaryText (const std::vector<Issue>& issues);
    /** accent with an error, yellow with a warning, else green. */
    static juce::Colour summaryColour (const std::vector<Issue>& issues);

    /** The selected finding to onGoTo; nothing without a valid selected row. */
    void goToSelected();

    const std::vector<Issue>& getIssues() const noexcept { return issues; }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    /** The whole text of a finding too long for its row, which shows it cut. */
    juce::String getTooltipForRow (int row) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label summary;
    juce::ListBox list;
    juce::TextButton goToButton, relinkButton;

private:
    std::vector<Issue> issues;
    std::function<void (const Issue&)> onGoTo;
    std::function<void()> onRelink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};

} // namespace vesk::check
