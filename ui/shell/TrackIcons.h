#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesk
{

/** The translated name of a track icon: 1 "Voice-over", 2 "Musica", 3 "Effetti",
    4 "Cuffie"; empty for any other number (0 = no icon). Track pictures in the session
    file are model/TrackPicture.h's. */
juce::String trackIconName (int icon);

} // namespace vesk
