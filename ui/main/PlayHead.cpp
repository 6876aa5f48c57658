/*
 * Wraps calls on the engine's transport and listening members behind two free functions.
 */
#include "ui/main/PlayHead.h"

#include "engine/AudioEngine.h"

namespace vesk
{

juce::int64 currentPosition (const AudioEngine& engine)
{
    return engine.transport.nextPosition();
}

void endAudition (AudioEngine& engine)
{
    engine.transport.stop();
    engine.listening.audition (0);
}

} // namespace vesk
