#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <limits>

namespace vesk
{

/** Name of the per-user folder and of the settings file (with ".settings"). */
inline constexpr const char* settingsAppName = "VelmoraQuillory";

/** The per-user settings store: one juce::PropertiesFile, XML, created on the first call
    and alive until the process ends (its destruction saves pending changes). The file is
    "VelmoraQuillory.settings" in the folder "VelmoraQuillory" of the user's application
    data folder (~/.config on Linux).

    Writers set a value and then call saveIfNeeded() on the store; a failed save is not
    reported. Callers never delete the store. Message thread (the first call from any
    thread creates exactly one store). */
juce::PropertiesFile* getSettings();

/** The keys of the settings store, each with its type and the default every reader uses,
    and the functions that read and write them. Readers clamp where a key has limits, so a
    hand-edited file cannot hand a value out of range to the program. Message thread. */
namespace settings
{
    /** A text key; XML and JSON texts are text keys too. `onlyWith` names a key that
        must be stored for this one to be read; until then it reads its default. */
    struct TextKey   { const char* name; const char* fallback; const char* onlyWith = nullptr; };
    inline constexpr int noMinimum = std::numeric_limits<int>::min();
    inline constexpr int noMaximum = std::numeric_limits<int>::max();

    struct IntKey    { const char* name; int fallback; int minimum = noMinimum; int maximum = noMaximum;
                       const char* onlyWith = nullptr; };
    struct DoubleKey { const char* name; double fallback; };
    struct BoolKey   { const char* name; bool fallback; const char* onlyWith = nullptr; };

    // Application shell and main window.
    inline constexpr TextKey language      { "language", "it" };          // "it" or "en"; ADR_LANG wins on reading
    inline constexpr TextKey theme         { "theme", "dark" };           // id of the current theme
    inline constexpr TextKey themeCustom   { "theme.custom", "" };        // JSON text: the palette of the theme "custom"
    inline constexpr TextKey eulaAccepted  { "eula.accepted", "" };       // "1" once the terms were accepted
    inline constexpr TextKey keymap        { "keymap", "" };              // XML text: keys that differ from the defaults
    inline constexpr TextKey recent        { "recent", "" };              // recent session files, one a line, newest first
    inline constexpr BoolKey returnToStart { "returnToStart", true };
    inline constexpr BoolKey snapZero      { "snapZero", false };
    inline constexpr IntKey  autoFadeMs    { "autoFadeMs", 0 };
    inline constexpr IntKey  takeFadeInMs  { "takeFadeInMs", 0 };
    inline constexpr IntKey  takeFadeOutMs { "takeFadeOutMs", 0 };
    inline constexpr IntKey  defaultInput  { "defaultInput", 0 };         // input code (see resolveInputChoice)
    inline constexpr IntKey  recBits       { "recBits", 24, 16, 32 };     // 16, 24 or 32 (float)
    inline constexpr IntKey  recRate       { "recRate", 48000 };          // 0 = as the audio device
    inline constexpr TextKey layout        { "layout", "standard" };      // "compact", "standard" or "large"
    inline constexpr IntKey  transportPos  { "transportPos", 0 };         // 0..3
    inline constexpr IntKey  trackControls { "trackControls", 255 };      // bit mask of the track-header controls

    // Other subsystems.
    inline constexpr IntKey    resmonMode    { "resmon.mode", 0, 0, 2 };
    inline constexpr IntKey    scriptSize    { "script.size", 56, 20, 200 };
    inline constexpr BoolKey   cueDuck       { "cue.duck", true };
    inline constexpr DoubleKey cueMixDb      { "cue.mixDb", 0.0 };
    inline constexpr DoubleKey cueBeepDb     { "cue.beepDb", 0.0 };
    inline constexpr DoubleKey cueTalkDb     { "cue.talkDb", 0.0 };
    inline constexpr IntKey    cuePair       { "cue.pair", 1 };
    inline constexpr IntKey    cueTalkInput  { "cue.talkInput", 0 };
    inline constexpr TextKey   mtcDevice     { "mtc.device", "" };
    inline constexpr TextKey   mtcOffsetMs   { "mtc.offsetMs", "0" };
    inline constexpr TextKey   surfaceDevice { "surface.device", "" };    // empty = off, "*" = all inputs
    inline constexpr BoolKey   card2Out      { "card2.out", false };
    inline constexpr BoolKey   card2In       { "card2.in", false };
    inline constexpr IntKey    card2Pair     { "card2.pair", 0, 0, noMaximum };
    inline constexpr IntKey    card2Mic      { "card2.mic", 0, 0, noMaximum };
    inline constexpr TextKey   card2Xml      { "card2.xml", "" };

    // The export settings are restored only once "export.preset" exists.
    inline constexpr IntKey  exportPreset       { "export.preset", 1 };
    inline constexpr IntKey  exportFormat       { "export.format", 1, noMinimum, noMaximum, exportPreset.name };
    inline constexpr IntKey  exportDepth        { "export.depth", 2, noMinimum, noMaximum, exportPreset.name };
    inline constexpr IntKey  exportRate         { "export.rate", 1, noMinimum, noMaximum, exportPreset.name };
    inline constexpr IntKey  exportNorm         { "export.norm", 1, noMinimum, noMaximum, exportPreset.name };
    inline constexpr TextKey exportValue        { "export.value", "-1.0", exportPreset.name };
    inline constexpr TextKey exportCeiling      { "export.ceiling", "-1.0", exportPreset.name };
    inline constexpr BoolKey exportDither       { "export.dither", true, exportPreset.name };
    inline constexpr BoolKey exportMono         { "export.mono", false, exportPreset.name };
    inline constexpr BoolKey exportStems        { "export.stems", false, exportPreset.name };
    inline constexpr BoolKey exportDelivery     { "export.delivery", false, exportPreset.name };
    inline constexpr BoolKey exportExcludeGuide { "export.excludeGuide", true, exportPreset.name };

    /** The stored value, or the key's default when it is absent; ints are clamped to the
        key's limits (a value that does not convert reads as JUCE converts it, then clamps). */
    juce::String read (const TextKey& key);
    int read (const IntKey& key);
    double read (const DoubleKey& key);
    bool read (const BoolKey& key);

    /** Stores the value and saves the file at once. */
    void write (const TextKey& key, const juce::String& value);
    void write (const IntKey& key, int value);
    void write (const DoubleKey& key, double value);
    void write (const BoolKey& key, bool value);

    /** Stores the value without saving: the store's own delayed save (3 s), the next
        saving write or the end of the process writes it. Written this way: the theme's
        start-up fallback, the palette that Palette::saveAsCustom stores just before
        applyTheme saves it with the theme's id, and the resource monitor's display mode,
        which a click may change many times in a row. */
    void writeWithoutSaving (const TextKey& key, const juce::String& value);
    void writeWithoutSaving (const IntKey& key, int value);

    /** Deletes the key and saves the file at once. */
    void remove (const char* name);
} // namespace settings

} // namespace vesk
