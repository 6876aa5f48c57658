#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** The sample frames a FLAC or Ogg Vorbis file really holds, counted from its audio
    rather than taken from its headers: a FLAC's STREAMINFO and an Ogg's last granule
    position may claim any length, which the file's bytes do not bound, and JUCE's readers
    give silence up to the claim.

    FLAC: the block sizes of the frames found (frame headers checked, no sample decoded).
    Ogg Vorbis: the samples the audio packets of each Vorbis stream decode to, from their
    block sizes (as the granule positions count them, before the end's trim, so at most one
    block more than the stream's own count). -1 when the file cannot be opened or is not of
    that kind. Reads the whole file; any thread. */
juce::int64 countFlacFrames (const juce::File& file);
juce::int64 countVorbisFrames (const juce::File& file);

} // namespace vesk
