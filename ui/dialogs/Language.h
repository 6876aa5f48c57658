#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

/** A language the interface can be shown in; the name is shown untranslated. */
struct LanguageInfo
{
    const char* code;
    const char* name;
};

/** "it" (Italiano, the source language of every text) and "en" (English). */
const std::vector<LanguageInfo>& availableLanguages();

/** ADR_LANG when it is set and not empty (not checked against the list), else the
    setting "language" ("it" by default). */
juce::String getLanguage();

/** Stores the language and saves the settings at once; the installed translation stays
    as it is until the next start. */
void setLanguage (const juce::String& code);

/** The language the interface shows now: "en" while the English catalogue is installed,
    else "it". It differs from getLanguage() after a switch that waits for the next start.
    Message thread. */
juce::String interfaceLanguage();

/** The whole catalogue of a language, empty for any other code: "en.txt" for "en" (every
    text of the program), "it.txt" for "it" (the texts JUCE's own file chooser and audio
    device panel show in English, since the program's texts are Italian already). */
juce::String translationText (const char* code);

/** Makes the catalogue of the code JUCE's current mapping, so every TRANS() afterwards
    answers in that language; any code but "en" installs the Italian one. Called once at
    start-up, before other threads look texts up. Message thread. */
void installTranslations (const juce::String& code);

/** The text in the language of the code, from its catalogue, without touching the
    installed mapping; the text itself when the code has no catalogue or the catalogue no
    entry. */
juce::String translateTo (const juce::String& code, const juce::String& text);

/** Stores the chosen language and tells the user, in that language as far as the
    current mapping allows, that it applies at the next start. The settings panel and the
    language menu call it. Message thread. */
void changeLanguage (const juce::String& code);

} // namespace vesk
