/*
 * Draws the moving and momentary marks of the timeline directly onto the given graphics, keeping
 * no picture between calls. State is read from the view's context at each paint, so a change shows
 * at the next paint without any key to update. The order of the steps is the stacking order: drop
 * frame and border bar at the bottom, then the gesture, the blade guide, the playhead and the
 * reference frame. Only the first two are clipped to the lanes.
 */
#include "ui/timeline/layers/OverlayLayer.h"

#include "ui/timeline/TimelineContext.h"
#include "ui/timeline/gestures/TimelineGesture.h"
#include "ui/timeline/layers/PaintKit.h"

#include "ui/look/Theme.h"

namespace vesk
{

using namespace paintkit;

void OverlayLayer::paint (juce::Graphics& g)
{
    ++count;
    paintOverlay (g);
}

void OverlayLayer::paintOverlay (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto wh = (float) headerWidth;
    const auto right = (float) view.laneRight();
    const auto bottom = (float) (view.viewHeight() - TimelineContext::scrollBarSize);
    const auto lanesArea = view.laneArea();

    {
        juce::Graphics::ScopedSaveState lanesState (g);
        g.reduceClipRegion (lanesArea);

        if (view.fileDragOver)
        {
            g.setColour (c.blue.withAlpha (0.16f));
            g.fillRect (lanesArea);
            g.setColour (c.blue);
            g.drawRect (lanesArea, 2);
        }

        // The border a running gesture names wins over the hovered one; a negative index means
        // there is none.
        const auto border = view.currentGesture() != nullptr && view.currentGesture()->highlight().borderTrack >= 0 ? view.currentGesture()->highlight().borderTrack : view.hoverBorderTrack;
        if (border >= 0)
        {
            g.setColour (c.blue.withAlpha (0.9f));
            // The bar straddles the row's lower edge: with top 100 and height 80 it covers y 178
            // to 180, two pixels in this row and one in the next.
            g.fillRect (juce::Rectangle<int> (headerWidth, view.trackTop (border) + view.trackHeight (border) - 2, lanesArea.getWidth(), 3));
        }
    }

    // The gesture's feedback
    if (view.currentGesture() != nullptr)
        view.currentGesture()->paint (g);

    // Blade guide
    if (view.bladeGuide.visible && view.bladeGuide.height > 0)
    {
        g.setColour (c.accent.withAlpha (0.95f));
        g.fillRect (view.bladeGuide.x, view.bladeGuide.top, 1, view.bladeGuide.height);
        g.setColour (c.accent.withAlpha (0.25f));
        g.fillRect (view.bladeGuide.x - 1, view.bladeGuide.top, 3, view.bladeGuide.height);
    }

    // Playhead
    const auto position = view.lastPlayhead >= 0 ? view.lastPlayhead : view.playhead();
    // A negative stored position falls back to asking for the playhead.
    const auto x = view.sampleToX ((double) position);
    if (x >= wh - 1.0f && x <= right)
    {
        g.setColour (c.playhead.withAlpha (0.22f));
        g.fillRect (juce::Rectangle<float> (x - 2.0f, 0.0f, 5.0f, bottom));
        g.setColour (c.playhead);
        verticalLine (g, x, 0.0f, bottom);
        g.fillRoundedRectangle (x - 6.5f, 0.0f, 13.0f, 11.0f, 2.5f);
        juce::Path head;
        // The triangle starts at y 8, inside the 11 px bar, so the two join without a gap.
        head.addTriangle (x - 6.5f, 8.0f, x + 6.5f, 8.0f, x, 15.0f);
        g.fillPath (head);
    }

    if (view.engine.listening.referenceOnly())
    {
        const auto w = view.viewWidth(), h = view.viewHeight();
        g.setColour (c.yellow.withAlpha (0.9f));
        g.drawRect (juce::Rectangle<int> (0, 0, w, h - TimelineContext::scrollBarSize), 3);
        g.setFont (boldFont (12.0f));
        g.drawText (TRANS ("A/B: RIFERIMENTO"),
                    juce::Rectangle<int> (headerWidth, 48, std::max (0, w - headerWidth - 20), std::max (0, h - 48)),
                    juce::Justification::topRight, true);
    }
}

} // namespace vesk
