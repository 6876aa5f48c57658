#pragma once

#include "model/Session.h"
#include "video/VideoJobs.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk
{

/** The review video of a session: the mix of a render copy, every guide track muted in
    that copy (so the film's own dialogue never enters it), rendered by the export's render
    pass through the master strip into a temporary WAV named "velmora_mix" in tempFolder
    ("velmora_mix (2)"... when taken), over [start, end) or, when start >= end, from 0 to half
    a second past the last clip; then the film's picture with that mix (video::exportWithMix,
    the film placed at videoOffset seconds of the timeline) or, with a burn-in request,
    video::burnIn. progress gets 0..0.4 for the mix and 0.4..1 for ffmpeg; false cancels.
    The temporary file is removed in every case. True with message "Video esportato in " +
    the output's path; false with the failing step's text. copy is changed (the guide
    tracks muted): pass a copy made for this export. Job thread. */
bool exportVideoWithMix (Session& copy, double sampleRate, const juce::File& video, double videoOffset,
                         const juce::File& output, juce::int64 start, juce::int64 end, const video::BurnIn* burnIn,
                         const std::function<bool (double)>& progress, juce::String& message,
                         const juce::File& tempFolder = juce::File::getSpecialLocation (juce::File::tempDirectory));

} // namespace vesk
