/*
 * Stops the transport, then sets the auditioned clip to 0, meaning none.
 */
#include "ui/main/Audition.h"

#include "engine/AudioEngine.h"

namespace vesk
{

void endAudition (AudioEngine& engine)
{
    engine.transport.stop();
    engine.listening.audition (0);
}

} // namespace vesk
