#pragma once

#include "model/Session.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk
{

/** The export engine's render pass: plays a render copy of the session (cloneForRender)
    offline from start, in blocks of 2048 samples (their tracks on every core, see
    OfflineRenderer), without the master strip, into a
    stereo 32-bit float WAV file of length samples at sampleRate. The inserts of the copy
    are kept for this thread for the whole pass (ProcessorLease); the latency of the copy
    is rendered too and dropped, so the file's first sample is the one at start.
    progress (may be empty) gets the fraction done after every block and while waiting
    for a plug-in that another thread runs; false stops with "Esportazione annullata.".
    The file is replaced only by a complete render (createExportWriter); false with error
    set when it cannot be written. Job threads: never the audio or the message thread. */
bool renderSessionToFile (const Session& session, double sampleRate, juce::int64 start, juce::int64 length,
                          const juce::File& file, const std::function<bool (double)>& progress, juce::String& error);

/** Renders one track alone, from 0 for length samples, into a stereo 32-bit float WAV
    file: its clips (never its frozen render) through its strip and inserts, but at 0 dB,
    centred, unmuted, unsoloed, not inverted, without automation, limiter and sends,
    straight to the output (no bus, no master). A reference track sounds like any other.
    False with "La traccia non c'e' piu'." when no track has trackId, else as
    renderSessionToFile. Job threads. */
bool renderTrackToFile (const Session& session, int trackId, double sampleRate, juce::int64 length,
                        const juce::File& file, const std::function<bool (double)>& progress, juce::String& error);

} // namespace vesk
