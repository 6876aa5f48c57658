#pragma once

namespace vesk
{

class AudioEngine;

/** Ends an audition: stops the transport and clears the auditioned clip. Message thread. */
void endAudition (AudioEngine& engine);

} // namespace vesk
