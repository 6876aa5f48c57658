#include "ui/dialogs/TermsOfUse.h"

#include "base/Settings.h"
#include "ui/dialogs/BinaryData.h"

namespace vesk
{

bool isEulaAccepted()
{
    return settings::read (settings::eulaAccepted) == "1";
}

void setEulaAccepted()
{
    settings::write (settings::eulaAccepted, "1");
}

juce::String termsOfUseText (const juce::String& languageCode)
{
    if (languageCode == "en")
        return juce::String::fromUTF8 (BinaryData::terms_en_txt, BinaryData::terms_en_txtSize);
    return juce::String::fromUTF8 (BinaryData::terms_it_txt, BinaryData::terms_it_txtSize);
}

juce::String thirdPartyNotices()
{
    return juce::String::fromUTF8 (BinaryData::notices_txt, BinaryData::notices_txtSize);
}

} // namespace vesk
