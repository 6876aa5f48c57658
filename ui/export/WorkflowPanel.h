#pragma once

#include "export/Workflow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk::workflow
{

/** The dubbing checklist: one 52-pixel row a stage with a disc (green and ticked when
    done), its title and status, and a button that hands the stage's action to onAction.
    A snapshot: it shows the steps it was given. Message thread. */
class Panel : public juce::Component
{
public:
    Panel (std::vector<Step> steps, std::function<void (int)> onAction);
    ~Panel() override;

    const std::vector<Step>& getSteps() const noexcept { return steps; }
    juce::TextButton& buttonOf (int index) { return *buttons[(size_t) index]; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::vector<Step> steps;
    std::function<void (int)> onAction;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};

} // namespace vesk::workflow
