#pragma once

#include "dsp/Timecode.h"

#include <juce_core/juce_core.h>

#include <limits>

namespace vesk
{

class PositionReader;

/** The per-session settings the session file keeps at its top level, with their defaults.
    The project holds them, and so does what the reader of a session file hands to the
    load completion; both walk the table below to write, read and apply them. */
struct SessionSettings
{
    static constexpr const char* defaultNaming = "{personaggio}_{scena}_{cue}_T{take}";

    int loudnessStandard = 1;
    int tcFormat = defaultTimecodeFormat;
    double tcStart = 0.0;
    bool rulerTimecode = true;
    double adrPreRoll = 3.0;
    double adrPostRoll = 1.0;
    bool recPreRoll = true;
    int adrBeeps = 3;
    bool adrStreamer = true;
    int adrOverlay = 31;
    int adrDialogueSize = 30;
    juce::String adrNaming { defaultNaming };
    juce::int64 exportIn = -1, exportOut = -1;
    juce::String notes;
    bool directorMix = false;
};

/** One row of the settings table: the key, the member, the limits of a number read, and
    how the file holds it. A missing key reads as the member's default above. */
struct SessionSettingField
{
    /** Where the key stands: among the settings after `masterDb`, or after `markers`. */
    enum Place
    {
        beforeMixer,
        afterMarkers
    };

    SessionSettingField (const char* k, int SessionSettings::* m, int lo = std::numeric_limits<int>::min(),
                         int hi = std::numeric_limits<int>::max()) noexcept
        : key (k), number (m), numberMin (lo), numberMax (hi) {}
    /** A time in seconds. */
    SessionSettingField (const char* k, double SessionSettings::* m) noexcept : key (k), real (m) {}
    SessionSettingField (const char* k, bool SessionSettings::* m) noexcept : key (k), flag (m) {}
    SessionSettingField (const char* k, juce::String SessionSettings::* m) noexcept : key (k), text (m) {}
    /** A sample position at the session's rate; a negative one means none. */
    SessionSettingField (const char* k, juce::int64 SessionSettings::* m) noexcept : key (k), position (m) {}

    /** Written only when it differs from its default, after the markers. */
    SessionSettingField afterMarkersWhenSet() const noexcept
    {
        auto f = *this;
        f.place = afterMarkers;
        f.onlyWhenSet = true;
        return f;
    }

    const char* key;
    int SessionSettings::* number = nullptr;
    double SessionSettings::* real = nullptr;
    bool SessionSettings::* flag = nullptr;
    juce::String SessionSettings::* text = nullptr;
    juce::int64 SessionSettings::* position = nullptr;
    int numberMin = 0, numberMax = 0;
    Place place = beforeMixer;
    bool onlyWhenSet = false;
};

/** The settings in the order of the session file. */
inline const SessionSettingField sessionSettingFields[] = {
    { "loudnessStandard", &SessionSettings::loudnessStandard },
    { "tcFormat", &SessionSettings::tcFormat },
    { "tcStart", &SessionSettings::tcStart },
    { "rulerTimecode", &SessionSettings::rulerTimecode },
    { "adrPreRoll", &SessionSettings::adrPreRoll },
    { "adrPostRoll", &SessionSettings::adrPostRoll },
    { "recPreRoll", &SessionSettings::recPreRoll },
    { "adrBeeps", &SessionSettings::adrBeeps },
    { "adrStreamer", &SessionSettings::adrStreamer },
    { "adrOverlay", &SessionSettings::adrOverlay },
    { "adrDialogueSize", &SessionSettings::adrDialogueSize, 12, 120 },
    { "adrNaming", &SessionSettings::adrNaming },
    { "exportIn", &SessionSettings::exportIn },
    { "exportOut", &SessionSettings::exportOut },
    SessionSettingField ("notes", &SessionSettings::notes).afterMarkersWhenSet(),
    SessionSettingField ("directorMix", &SessionSettings::directorMix).afterMarkersWhenSet(),
};

/** Adds the settings of one place to the top-level object, keys in table order. */
void writeSettingFields (juce::DynamicObject& tree, const SessionSettings& settings, SessionSettingField::Place place);

/** Reads every setting of the top level: a missing or unreadable key gives the default,
    numbers are limited where their row says, positions are rescaled and bounded by
    positions (a negative one stays -1), times in seconds are bounded by it. Any value is
    accepted; a non-object gives the defaults. */
void readSettingFields (const juce::var& tree, PositionReader& positions, SessionSettings& settings);

} // namespace vesk
