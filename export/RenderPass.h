#pragma once

#include "export/ExportWriter.h"
#include "model/Session.h"

#include <functional>

namespace Loudness
{
class Meter;
}

namespace vesk
{

/** The one offline render loop of every mix written to a file (the export's passes, the
    mix-down, the freeze's one-track render): plays a render copy of the session
    (cloneForRender) from start in blocks of 2048 samples, their tracks on `threads`
    threads (0: one per core; see OfflineRenderer, which gives the same samples whatever
    the count), through the master strip (inserts, fader, limiter) when throughMaster, and
    writes length samples into writer. The copy runs instances of the inserts of its own
    (RenderGraph::offline); one that cannot be made fails the pass with its name. The
    latency of the copy (and of the master strip) is rendered too and dropped, so the
    first sample written is the one at start.

    peak gets the largest absolute sample written (both channels); meter (may be null,
    prepared for the rate) is fed what is written. progress (may be empty) gets the
    fraction done after every block and while the message thread makes plug-in
    instances; false stops with "Esportazione annullata.". A write the file refuses ends
    the pass early: the writer's finish() then names the file. The writer is not
    finished here. Job threads: never the audio or the message thread. */
bool renderPass (const Session& session, double sampleRate, juce::int64 start, juce::int64 length, bool throughMaster,
                 ExportWriter& writer, float& peak, Loudness::Meter* meter,
                 const std::function<bool (double)>& progress, juce::String& error, int threads = 0);

} // namespace vesk
