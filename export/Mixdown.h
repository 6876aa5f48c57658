#pragma once

#include "model/Session.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk
{

/** Renders a range of a session, or the whole session, to a stereo 24-bit audio file in
    the format of the destination's extension, faster than real time: the export's render
    pass (renderPass) through the master strip, with fresh state, compensation on and
    every latency trimmed so that the file starts exactly at the range start; no mono, no
    dim.

    With rangeStart < rangeEnd it renders [max(rangeStart, 0), rangeEnd); otherwise from 0
    to half a second past the last clip end. sampleRate must be the session's rate.
    progress (may be empty) gets the fraction done after every block; false cancels.
    The tracks of each block are rendered on `threads` threads (0: one per core), which
    gives the same file whatever the count.

    The file is written beside the destination under a temporary name and moved over it
    only when complete, so a failed or cancelled mix-down leaves any earlier file alone.
    The render runs instances of the inserts of its own; one that cannot be made again
    fails it with its name.
    True when written; message gets the report ("Esportato in ...\nPicco: ... dBFS") or
    the error. Job thread: never the audio or the message thread. */
bool renderMixdown (const Session& session, double sampleRate, const juce::File& destination,
                    const std::function<bool (double)>& progress, juce::String& message, juce::int64 rangeStart,
                    juce::int64 rangeEnd, int threads = 0);

} // namespace vesk
