/*
 * Maps icon numbers to names that go through TRANS on each call, so they follow the current
 * translation.
 */
#include "ui/shell/TrackIcons.h"

namespace vesk
{

juce::String trackIconName (int icon)
{
    switch (icon)
    {
        case 1: return TRANS ("Voice-over");
        case 2: return TRANS ("Musica");
        case 3: return TRANS ("Effetti");
        case 4: return TRANS ("Cuffie");
        default: return {};
    }
}

} // namespace vesk
