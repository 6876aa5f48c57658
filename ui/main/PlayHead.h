#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

class AudioEngine;

/** The audible position: the pending locate when there is one, else the play position. */
juce::int64 currentPosition (const AudioEngine& engine);

/** Ends an audition: stops the transport and clears the auditioned clip. Message thread. */
void endAudition (AudioEngine& engine);

} // namespace vesk
