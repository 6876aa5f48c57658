#pragma once

#include "model/CompressorSettings.h"
#include "model/TrackEq.h"

#include <juce_core/juce_core.h>

namespace vesk
{

/** The compressor and EQ objects that session files and track presets share.

    Writers give the keys in file order. Readers take an object that is present: missing
    keys get their defaults and every value is limited to its control's range; the EQ's
    `bands` counts only as an array, its first four elements go to the bands of their
    positions and bands without an element keep their settings. */
juce::var compressorToVar (const CompressorSettings& comp);
juce::var eqToVar (const TrackEq& eq);

void readCompressor (const juce::var& object, CompressorSettings& comp);
void readEq (const juce::var& object, TrackEq& eq);

} // namespace vesk
