/*
 * Draws a fixed list of steps as rows and gives each row a button that reports the step's action
 * number. The constructor makes one button per step in the same order, so index i means the same
 * row in steps, in buttons, in paint() and in resized(). The rows are painted directly while the
 * buttons are child components, so both methods must use the same row arithmetic.
 */
#include "ui/export/WorkflowPanel.h"

#include "ui/look/Theme.h"

namespace vesk::workflow
{

namespace
{
constexpr int rowHeight = 52;
// Only the disc and its tick are placed from top; the title, status and button offsets already
// include it (18 is 14 + 4).
constexpr int top = 14;
} // namespace

Panel::Panel (std::vector<Step> given, std::function<void (int)> action) : steps (std::move (given)), onAction (std::move (action))
{
    for (const auto& step : steps)
    {
        auto button = std::make_unique<juce::TextButton> (step.buttonLabel);
        // The action is copied into the callback, so a click needs neither the loop variable nor
        // an index.
        button->onClick = [this, a = step.action] {
            if (onAction != nullptr)
                onAction (a);
        };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }
}

Panel::~Panel() = default;

void Panel::paint (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    g.fillAll (colours.panel);

    // Text starts at 52 and so ends at width - 168, 8 pixels short of the button at width - 160.
    const int textWidth = getWidth() - 220;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];
        const int y = top + rowHeight * (int) i;

        g.setColour (step.done ? colours.green : colours.border);
        g.fillEllipse (18.0f, (float) (y + 12), 22.0f, 22.0f);
        if (step.done)
        {
            juce::Path tick;
            tick.startNewSubPath (23.0f, (float) (y + 23));
            tick.lineTo (28.0f, (float) (y + 28));
            tick.lineTo (36.0f, (float) (y + 17));
            g.setColour (juce::Colours::black.withAlpha (0.8f));
            g.strokePath (tick, juce::PathStrokeType (2.4f));
        }

        g.setColour (colours.text);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText (step.title, 52, rowHeight * (int) i + 18, textWidth, 22, juce::Justification::centredLeft, true);

        g.setColour (colours.dim);
        g.setFont (juce::Font (12.5f, juce::Font::plain));
        g.drawText (step.status, 52, rowHeight * (int) i + 39, textWidth, 18, juce::Justification::centredLeft, true);
    }
}

void Panel::resized()
{
    // For row 1 the button spans y 75 to 103, centred on 89 like the disc, which spans 78 to 100.
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (getWidth() - 160, rowHeight * (int) i + 23, 142, 28);
}

} // namespace vesk::workflow
