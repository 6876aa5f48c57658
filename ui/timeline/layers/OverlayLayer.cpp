#include "ui/timeline/layers/OverlayLayer.h"

#include "ui/timeline/TimelineView.h"

namespace vesk
{

void OverlayLayer::paint (juce::Graphics& g)
{
    ++count;
    view.paintOverlay (g);
}

} // namespace vesk
