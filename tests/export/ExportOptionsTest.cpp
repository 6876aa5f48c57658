// The export's records and the preset table's accessors.

#include "export/ExportOptions.h"

#include <gtest/gtest.h>

using namespace vesk;

// An index outside the presets goes to the nearest end: -3 and -1 give row 0, while 42 and 9 give
// row 8. The table does have a row 9, but the count stops at nine, so that row is reached here
// only by indexing the table directly.
TEST (ExportPresets, IndicesOutsideThePresetsAreClampedAndTheCustomRowIsNeverOne)
{
    EXPECT_EQ (exportPresetCount(), 9);
    EXPECT_EQ (exportPresetOptions (-3).presetName, "Master (WAV 24 bit)");
    EXPECT_EQ (exportPresetOptions (42).presetName, "Streaming, dialoghi (-27 LUFS, -2 dBTP): verifica le specifiche");
    EXPECT_EQ (exportPresetName (9), "Streaming, dialoghi (-27 LUFS, -2 dBTP): verifica le specifiche");
    EXPECT_EQ (exportPresetName (-1), "Master (WAV 24 bit)");
    EXPECT_EQ (juce::String (exportPresets[9].name), "Personalizzato");

    // A matching name alone would not show that the figures come from the same row, so those of
    // row 8 are checked too.
    const auto last = exportPresetOptions (42);
    EXPECT_EQ (last.norm, 2);
    EXPECT_EQ (last.value, -27.0);
    EXPECT_EQ (last.ceiling, -2.0);
}

TEST (ExportPresets, TheDeliveryPresetTakesItsRowAndKeepsTheDefaultsElsewhere)
{
    // Dither is off here against a default of true, so the row must override it, while format,
    // depth and range stay as a new ExportOptions has them.
    const auto o = exportPresetOptions (6);
    EXPECT_EQ (o.presetName, "Consegna doppiaggio: MIX + stem DIA/ME/FX (-23 LUFS)");
    EXPECT_TRUE (o.delivery);
    EXPECT_FALSE (o.stems);
    EXPECT_EQ (o.rate, 48000.0);
    EXPECT_EQ (o.norm, 2);
    EXPECT_EQ (o.value, -23.0);
    EXPECT_EQ (o.ceiling, -1.0);
    EXPECT_TRUE (o.excludeGuide);
    EXPECT_FALSE (o.mono);
    EXPECT_FALSE (o.dither);
    EXPECT_EQ (o.format, "wav");
    EXPECT_EQ (o.depth, 24);
    EXPECT_FALSE (o.useRange);
}

TEST (ExportPresets, ThePeakPresetKeepsPeakNormalisationAndDither)
{
    const auto o = exportPresetOptions (4);
    EXPECT_EQ (o.presetName, "CD (16 bit, 44,1 kHz, picco -0,3 dB)");
    // With norm 1 the value is a peak level in dB; with norm 2, as in the rows above, the same
    // field holds LUFS.
    EXPECT_EQ (o.norm, 1);
    EXPECT_EQ (o.value, -0.3);
    EXPECT_EQ (o.depth, 16);
    EXPECT_EQ (o.rate, 44100.0);
    EXPECT_TRUE (o.dither);
}

TEST (ExportOptions, DefaultsAreA24BitWavOfTheWholeSessionWithTheGuideLeftOut)
{
    const ExportOptions o;
    EXPECT_EQ (o.format, "wav");
    EXPECT_EQ (o.depth, 24);
    EXPECT_EQ (o.rate, 0.0);
    EXPECT_FALSE (o.useRange);
    EXPECT_EQ (o.norm, 0);
    EXPECT_TRUE (o.dither);
    EXPECT_TRUE (o.excludeGuide);
    EXPECT_FALSE (o.mono);
    EXPECT_FALSE (o.stems);
    EXPECT_FALSE (o.delivery);
    EXPECT_TRUE (o.presetName.isEmpty());

    // A result starts as failed with its levels at their floors, so one that was never filled in
    // cannot pass for an export at 0 dB.
    const ExportResult r;
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.peakDb, -120.0);
    EXPECT_EQ (r.truePeakDb, -120.0);
    EXPECT_EQ (r.loudnessLufs, -100.0);
    EXPECT_TRUE (r.files.isEmpty());
    EXPECT_TRUE (r.rows.empty());
}
