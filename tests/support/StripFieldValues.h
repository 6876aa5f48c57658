#pragma once

#include "model/TrackLive.h"

#include <juce_core/juce_core.h>

namespace vesk::test
{

/** The lists of the strip table (model/StripFields.h), whose settings a test fills and
    compares. */
enum class StripList
{
    file,       // the track object of the session file
    preset,     // track presets
    snapshot,   // mixer snapshots
    copy,       // copyStripSettings
    all         // every setting of the table
};

/** The settings of a list, or those of the table outside it. */
struct StripSelection
{
    StripSelection (StripList l, bool outsideList = false) : list (l), outside (outsideList) {}

    StripList list;
    bool outside;
};

inline StripSelection outside (StripList list)
{
    return { list, true };
}

/** Sets every setting of the list, as the table gives them, to a value made from the seed:
    within the setting's limits, and for an odd seed away from the value a missing key
    reads as. Different seeds give different numbers; a switch alternates with the seed. */
void setStripFields (TrackLive& strip, StripSelection selection, int seed);

/** The settings of the list that do not hold what setStripFields gave them for the seed,
    each as name=value found, joined by ", "; empty when all do. */
juce::String differingStripFields (const TrackLive& strip, StripSelection selection, int seed);

/** The settings of the selection whose values differ between two strips, as above. */
juce::String differingStripFields (const TrackLive& strip, StripSelection selection, const TrackLive& reference);

} // namespace vesk::test
