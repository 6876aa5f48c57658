/*
 * Resolves the language code and turns the matching embedded catalogue into JUCE's translation
 * mapping. The code comes from the environment or the stored setting, translationText finds the
 * catalogue, and installTranslations parses it and hands it to JUCE. changeLanguage stores a code
 * and shows a notice without touching that mapping, so the stored choice and the texts on screen
 * can differ.
 */
#include "ui/dialogs/Language.h"

#include "base/Settings.h"
#include "ui/dialogs/BinaryData.h"
#include "ui/dialogs/Dialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

const std::vector<LanguageInfo>& availableLanguages()
{
    static const std::vector<LanguageInfo> languages { { "it", "Italiano" }, { "en", "English" } };
    return languages;
}

juce::String getLanguage()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("ADR_LANG", {});
    // The environment wins over the setting, so a code stored by setLanguage does not show here
    // while ADR_LANG has a value.
    if (fromEnvironment.isNotEmpty())
        return fromEnvironment;
    return settings::read (settings::language);
}

void setLanguage (const juce::String& code)
{
    settings::write (settings::language, code);
}

juce::String interfaceLanguage()
{
    const auto* mappings = juce::LocalisedStrings::getCurrentMappings();
    // The name comes from the header of the installed catalogue, so the English one must declare
    // itself as "English" to be recognised.
    return mappings != nullptr && mappings->getLanguageName() == "English" ? "en" : "it";
}

juce::String translationText (const char* code)
{
    if (juce::String (code) == "en")
        return juce::String::fromUTF8 (BinaryData::en_txt, BinaryData::en_txtSize);
    if (juce::String (code) == "it")
        return juce::String::fromUTF8 (BinaryData::it_txt, BinaryData::it_txtSize);
    return {};
}

void installTranslations (const juce::String& code)
{
    // Any language but English shows the Italian texts, JUCE's own ones included.
    const auto text = translationText (code == "en" ? "en" : "it");
    // JUCE takes ownership of the new mapping and deletes the one before. With nullptr, TRANS
    // returns its argument, the Italian source text.
    juce::LocalisedStrings::setCurrentMappings (text.isNotEmpty() ? new juce::LocalisedStrings (text, false) : nullptr);
}

juce::String translateTo (const juce::String& code, const juce::String& text)
{
    const auto catalogue = translationText (code.toRawUTF8());
    if (catalogue.isEmpty())
        return text;
    return juce::LocalisedStrings (catalogue, false).translate (text);
}

void changeLanguage (const juce::String& code)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setLanguage (code);
    const auto notice = translateTo (code, TRANS ("Il cambio di lingua si applica al riavvio dell'app."));
    dialogs::tell (juce::MessageBoxIconType::InfoIcon, "Quillory", notice);
}

} // namespace vesk
