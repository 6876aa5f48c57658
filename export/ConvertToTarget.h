#pragma once

#include "export/ExportOptions.h"
#include "export/Measure.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk
{

/** The conversion pass of an export: reads the rendered stereo 32-bit float WAV (at
    sessionRate) and writes the deliverable in the options' format: gain (linear),
    conversion to the options' rate (MP3 at most 48 kHz) through libsoxr, every sample
    keeping its time, the limiter when asked, holding the true peak of the converted
    signal under +/- ceiling (linear), mono fold-down, triangular dither on 16-bit outputs
    (the same sequence every time), and the writer, or for MP3 a 16-bit WAV in the
    temporary folder encoded at 320 kbps.

    What it writes is measured at the output rate (for MP3 the 16-bit data given to the
    encoder): sample peak, true peak, loudness and range go to `written` (may be null);
    the largest sample given to the file before its format clipped it (an integer file
    holds at most full scale) goes to peakBeforeFile (may be null).
    The file is converted once; only when the limiter ran and that true peak is still
    above the ceiling is it converted again with the ceiling lowered by the excess, at
    most twice.

    progress (may be empty) gets progressStart + progressSpan x the share written after
    every block, and is asked while the encoder runs; false cancels ("Esportazione
    annullata."). The target is replaced only by a complete file: after a failure or a
    cancel a file already there is unchanged, and no temporary file is left. The largest
    limiter reduction in dB goes to limiterReductionDb (may be null; 0 without limiter).
    False with the error of the reader ("File temporaneo non leggibile."), the writer or
    the encoder. Job thread. */
bool convertToTarget (const juce::File& rendered, double sessionRate, const ExportOptions& options, double gain,
                      bool limiter, double ceiling, const juce::File& target, double progressStart,
                      double progressSpan, const std::function<bool (double)>& progress, juce::String& error,
                      double* limiterReductionDb, Measure* written = nullptr, float* peakBeforeFile = nullptr);

} // namespace vesk
