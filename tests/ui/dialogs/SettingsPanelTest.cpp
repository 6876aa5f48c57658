// The items of the default-input choice and which of them a stored input code selects.

#include "ui/dialogs/SettingsPanel.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
/** "name=value" of each item, joined by " / ". */
juce::String describe (const std::vector<std::pair<juce::String, int>>& items)
{
    // The text keeps the order of the items, so a comparison against it checks names, values and
    // order at once.
    juce::StringArray parts;
    for (const auto& [name, value] : items)
        parts.add (name + "=" + juce::String (value));
    return parts.joinIntoString (" / ");
}
} // namespace

TEST (SettingsPanelInputs, ItemsFollowTheDeviceInputs)
{
    struct Case
    {
        int inputs;
        const char* expected;
    };
    // Zero and one input give the same list as two, so two mono items and one pair are the
    // minimum. A mono value is 9 plus the input's number (IN 3=12) and a pair's is 49 plus its
    // first input (IN 3+4=52). With 5 inputs the fifth has no partner, so no third pair appears.
    const Case cases[] = {
        { 0, "IN 1=10 / IN 2=11 / IN 1+2 (stereo)=50" },
        { 1, "IN 1=10 / IN 2=11 / IN 1+2 (stereo)=50" },
        { 2, "IN 1=10 / IN 2=11 / IN 1+2 (stereo)=50" },
        { 5, "IN 1=10 / IN 2=11 / IN 3=12 / IN 4=13 / IN 5=14 / IN 1+2 (stereo)=50 / IN 3+4 (stereo)=52" },
        { 6, "IN 1=10 / IN 2=11 / IN 3=12 / IN 4=13 / IN 5=14 / IN 6=15 / IN 1+2 (stereo)=50 / IN 3+4 (stereo)=52 / "
             "IN 5+6 (stereo)=54" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (describe (SettingsPanel::defaultInputItems (c.inputs)), c.expected) << c.inputs << " inputs";
}

TEST (SettingsPanelInputs, StoredCodeSelectsItsItem)
{
    // The small codes 0, 1 and 2 map to items 10, 11 and 50. Codes that match no item, here -3, 3
    // and 9, fall back to 10, while 10, 13 and 53 are item values already and come back unchanged.
    const std::pair<int, int> cases[] = { { 0, 10 }, { -3, 10 }, { 1, 11 }, { 2, 50 }, { 3, 10 }, { 9, 10 },
                                          { 10, 10 }, { 13, 13 }, { 53, 53 } };
    for (const auto& [stored, item] : cases)
        EXPECT_EQ (SettingsPanel::defaultInputItemFor (stored), item) << "stored " << stored;
}
