#pragma once

#include "export/ExportOptions.h"
#include "export/Measure.h"
#include "model/Session.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk
{

/** The export engine's single entry. Renders private copies of the session (at
    sampleRate, its rate) and writes, as options ask:
    - the mix: one file, target, through the master strip, normalised as asked;
    - per-track stems: in the folder target, baseName + "_NN_" + the track name for every
      track with clips, each alone (muted ones too, solos ignored), without the master;
    - the delivery package (before stems): in the folder target, baseName + "_MIX" and one
      stem per role bus that carries tracks ("_DIA", "_ME", "_FX"), every stem with the
      MIX's gain and no limiter, and the HTML report baseName + "_rapporto.html".
    With excludeGuide, guide tracks are silent in every file. The range is the options'
    or the whole session plus half a second. The numbers of the result, its rows and the
    report are those measured on what was written. The session is copied once at the
    start (Session::cloneForRender), so every file renders the settings and plug-in states
    of that moment, with instances of its own: live playback goes on untouched. progress
    gets the fraction done and returns false to cancel ("Esportazione annullata."): the
    files finished before stay, a package then gets no report.
    Failures are in the result (ok false, the Italian message). Job thread. */
ExportResult exportAudio (const Session& session, double sampleRate, const ExportOptions& options,
                          const juce::File& target, const juce::String& baseName,
                          const std::function<bool (double)>& progress);

/** One mix file: renders the session through the master strip into a temporary file,
    measures it, decides the normalisation (decideNormalisation) and converts into target,
    with progress from progressStart over progressSpan. Fills mix (the render's
    measurement and the decisions; loudnessAfterLufs and limiterReductionDb from the
    conversion), written (may be null) with what the file holds and peakBeforeFile (may be
    null) with the largest sample given to the file before its format clipped it. Job
    thread. */
bool doMixdown (const Session& session, double sampleRate, const ExportOptions& options, juce::int64 start,
                juce::int64 length, const juce::File& target, double progressStart, double progressSpan,
                const std::function<bool (double)>& progress, MixInfo& mix, juce::String& error,
                Measure* written = nullptr, float* peakBeforeFile = nullptr);

/** One stem file: renders the session without the master strip into a temporary file and
    converts it into target with the linear gain and no limiter. written and
    peakBeforeFile (may be null) as for doMixdown. Job thread. */
bool doStem (const Session& session, double sampleRate, const ExportOptions& options, juce::int64 start,
             juce::int64 length, double gain, const juce::File& target, double progressStart, double progressSpan,
             const std::function<bool (double)>& progress, Measure* written, juce::String& error,
             float* peakBeforeFile = nullptr);

/** Where the last clip of the session ends, in samples (0 without clips). */
juce::int64 sessionEnd (const Session& session);

/** The export engine's render pass (renderPass) into a stereo 32-bit float WAV file of
    length samples at sampleRate, through the master strip when throughMaster. measure
    (may be null) gets the written samples' peak and the meter's true peak, loudness and
    range. The file is replaced only by a complete render (createExportWriter); false with
    error set when it cannot be written or the pass fails or is cancelled. Job threads:
    never the audio or the message thread. */
bool renderSessionToFile (const Session& session, double sampleRate, juce::int64 start, juce::int64 length,
                          bool throughMaster, const juce::File& file, Measure* measure,
                          const std::function<bool (double)>& progress, juce::String& error);

/** Renders one track alone, from 0 for length samples, into a stereo 32-bit float WAV
    file: its clips (never its frozen render) through its strip and inserts, but at 0 dB,
    centred, unmuted, unsoloed, not inverted, without automation, limiter and sends,
    straight to the output (no bus, no master). A reference track sounds like any other.
    False with "La traccia non c'e' piu'." when no track has trackId, else as
    renderSessionToFile. Job threads. */
bool renderTrackToFile (const Session& session, int trackId, double sampleRate, juce::int64 length,
                        const juce::File& file, const std::function<bool (double)>& progress, juce::String& error);

} // namespace vesk
