/*
 * Holds the built-in export presets and turns one into the options of an export. The lookups share
 * presetAt, which clamps the index, so an index out of range still yields a preset. The Italian
 * name in the table is both the lasting name and the key for its translation.
 */
#include "export/ExportOptions.h"

namespace vesk
{

namespace
{
constexpr int none = 0, peak = 1, loudness = 2;
} // namespace

// The position in the table is the index callers pass. The custom entry must stay last, because
// exportPresetCount leaves out exactly the last row.
const std::array<ExportPreset, 10> exportPresets { {
    { "Master (WAV 24 bit)", "wav", 24, 0.0, none, 0.0, -1.0, false, false, false },
    { "Broadcast EBU R128 (-23 LUFS)", "wav", 24, 48000.0, loudness, -23.0, -1.0, false, false, false },
    { "Streaming e social (-14 LUFS)", "wav", 24, 0.0, loudness, -14.0, -1.0, false, false, false },
    { "Podcast (-16 LUFS, WAV 16 bit)", "wav", 16, 44100.0, loudness, -16.0, -1.0, true, false, false },
    { "CD (16 bit, 44,1 kHz, picco -0,3 dB)", "wav", 16, 44100.0, peak, -0.3, -1.0, true, false, false },
    { "Stem (un file per traccia)", "wav", 24, 0.0, none, 0.0, -1.0, false, true, false },
    { "Consegna doppiaggio: MIX + stem DIA/ME/FX (-23 LUFS)", "wav", 24, 48000.0, loudness, -23.0, -1.0, false, false, true },
    { "TV USA, ATSC A/85 (-24 LUFS, -2 dBTP)", "wav", 24, 48000.0, loudness, -24.0, -2.0, false, false, false },
    { "Streaming, dialoghi (-27 LUFS, -2 dBTP): verifica le specifiche", "wav", 24, 48000.0, loudness, -27.0, -2.0, false, false, false },
    { "Personalizzato", "wav", 24, 0.0, none, 0.0, -1.0, true, false, false },
} };

int exportPresetCount()
{
    return (int) exportPresets.size() - 1;
}

namespace
{
const ExportPreset& presetAt (int index)
{
    // An index of -1 gives row 0, and 9 or more gives row 8, so the custom entry is never returned
    // from here.
    return exportPresets[(size_t) juce::jlimit (0, exportPresetCount() - 1, index)];
}
} // namespace

juce::String exportPresetName (int index)
{
    return juce::String::fromUTF8 (presetAt (index).name);
}

juce::String exportPresetShownName (int index)
{
    return juce::translate (exportPresetName (index));
}

ExportOptions exportPresetOptions (int index)
{
    const auto& preset = presetAt (index);

    ExportOptions options;
    options.format = preset.format;
    options.depth = preset.depth;
    options.rate = preset.rate;
    // A code other than peak or loudness is taken as no normalisation.
    options.norm = preset.norm == peak || preset.norm == loudness ? preset.norm : none;
    options.value = preset.value;
    options.ceiling = preset.ceiling;
    options.dither = preset.dither;
    options.stems = preset.stems;
    options.delivery = preset.delivery;
    options.excludeGuide = true;
    // Keeps the full name with its bracketed part; the range and mono settings stay at their
    // defaults.
    options.presetName = juce::String::fromUTF8 (preset.name);
    return options;
}

} // namespace vesk
