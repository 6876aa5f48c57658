#include "model/Retire.h"

#include <juce_events/juce_events.h>

namespace vesk
{

void retire (std::shared_ptr<const void> object)
{
    juce::Timer::callAfterDelay (retireDelayMs, [keep = std::move (object)] {});
}

} // namespace vesk
