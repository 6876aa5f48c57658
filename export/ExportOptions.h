#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace vesk
{

/** The settings of one audio export, copied whole from the dialog or a preset to the
    export job and the engine. */
struct ExportOptions
{
    juce::String format { "wav" };  // "wav", "aiff", "flac" or "mp3"
    int depth = 24;                 // bits per sample: 16, 24 or 32 (MP3 ignores it)
    double rate = 0.0;              // output rate in Hz; 0 keeps the session's
    bool useRange = false;          // export only [rangeStart, rangeEnd)
    juce::int64 rangeStart = 0;
    juce::int64 rangeEnd = 0;       // exclusive, in samples
    int norm = 0;                   // normalisation: 0 none, 1 peak, 2 loudness
    double value = -1.0;            // target: dBFS (peak) or LUFS (loudness)
    double ceiling = -1.0;          // true-peak ceiling in dBTP, with loudness normalisation
    bool dither = true;             // dither when the output is 16-bit
    bool mono = false;              // one channel, the average of left and right
    bool stems = false;             // one file per track instead of the mix
    bool excludeGuide = true;       // leave guide tracks out of every file
    bool delivery = false;          // MIX, role stems and report
    juce::String presetName;        // the preset the options came from, for the report
};

/** One file of a delivery package as the report lists it. */
struct ExportReportRow
{
    juce::String file;              // full path
    double peakDb = -120.0;         // sample peak after gain, dBFS
    double truePeakDb = -120.0;     // true peak after gain, dBTP
    double loudnessLufs = -100.0;   // integrated loudness after gain; -100 = no reading
    double lraLu = 0.0;             // loudness range, LU
    double signalPeakDb = -120.0;   // peak of the signal given to the file: above 0 dBFS it
                                    // clipped (an integer file holds at most full scale)
};

/** What an export did: the text for the user and the numbers of the mix or MIX. */
struct ExportResult
{
    bool ok = false;
    juce::String message;               // the summary, or the error
    juce::StringArray files;            // audio files written, in order of writing
    double peakDb = -120.0;
    double truePeakDb = -120.0;
    double loudnessLufs = -100.0;
    double lraLu = 0.0;
    double gainDb = 0.0;                // normalisation gain applied
    double limiterReductionDb = 0.0;    // largest reduction of the true-peak limiter
    std::vector<ExportReportRow> rows;  // delivery package only
    juce::String reportFile;            // delivery package only
};

/** One row of the built-in preset table. */
struct ExportPreset
{
    const char* name;
    const char* format;
    int depth;
    double rate;        // 0 = the session's
    int norm;           // as ExportOptions::norm
    double value;
    double ceiling;
    bool dither;
    bool stems;
    bool delivery;
};

/** The nine presets, then the custom entry the export dialog shows last. */
extern const std::array<ExportPreset, 10> exportPresets;

/** The number of presets (the custom entry is not one): 9. */
int exportPresetCount();

/** The name of preset index, the index clamped to the presets: the name settings, reports
    and batch files keep, in Italian whatever the interface language. */
juce::String exportPresetName (int index);

/** The name of preset index as the interface shows it: exportPresetName in the interface
    language. */
juce::String exportPresetShownName (int index);

/** Default options with the values of preset index (clamped to the presets), the guide
    excluded and the preset's name. */
ExportOptions exportPresetOptions (int index);

} // namespace vesk
