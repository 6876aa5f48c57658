#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** Whether the terms of use were accepted: the setting "eula.accepted" holds exactly "1"
    (anything else, "true" or " 1" too, is not an acceptance). */
bool isEulaAccepted();

/** Stores "1" under "eula.accepted" and saves the settings at once; a failed save is not
    reported (the acceptance then lasts for this run). */
void setEulaAccepted();

/** The terms of use: English for the code "en", Italian for any other. CR LF lines. */
juce::String termsOfUseText (const juce::String& languageCode);

/** The notices of the open-source components the program contains or runs, one text for
    both languages; the licence texts that came with the stem separation's engine join them
    once they are in its folder. Message thread (it reads those files). */
juce::String thirdPartyNotices();

} // namespace vesk
