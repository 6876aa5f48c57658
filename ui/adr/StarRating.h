#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk
{

/** Five stars for the rating of a take. A click reports the star under the mouse through
    onChange (0 for a second click on the last lit star); the owner sets `rating` once the
    session has changed. Message thread. */
class StarRating : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    std::function<void (int)> onChange;
    int rating = 0;

    void mouseDown (const juce::MouseEvent& e) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;

    /** The rating a click at x reports for a control of the given width. */
    static int ratingForClick (float x, int width, int current);
};

} // namespace vesk
