// The second card's settings ("card2.*") as a later run of the program reads them.

#include "base/Settings.h"
#include "engine/SecondCard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace vesk;

namespace
{
const char* const childTest = "SecondCardSettings.ReadBackByAnotherProcess";

juce::String describe (const SecondCard& card)
{
    const auto r = card.routing();
    return "out=" + juce::String ((int) r.headphones) + " in=" + juce::String ((int) r.mic) + " pair=" + juce::String (r.pair)
         + " mic=" + juce::String (r.micChannel);
}

// What a second process loads from the settings file, as "out=.. in=.. pair=.. mic=..".
juce::String loadedByAnotherProcess()
{
    const auto output = test::runChildTest (childTest);
    return output.fromFirstOccurrenceOf ("card2: ", false, false).upToFirstOccurrenceOf ("\n", false, false);
}
} // namespace

TEST (SecondCardSettings, ReadBackByAnotherProcess)
{
    if (test::isChildProcess())
    {
        SecondCard card;
        card.loadSettings();
        std::cout << "card2: " << describe (card) << std::endl;
        return;
    }

    {
        SecondCard card;
        card.setRouting ({ true, false, 2, 3 });
        card.saveSettings();
        EXPECT_EQ (loadedByAnotherProcess(), "out=1 in=0 pair=2 mic=3");

        card.setRouting ({ false, true, 0, 1 });
        card.saveSettings();
        EXPECT_EQ (loadedByAnotherProcess(), "out=0 in=1 pair=0 mic=1");
    }

    // Values that no panel writes but a hand-edited file may hold.
    auto* settings = getSettings();
    settings->setValue ("card2.pair", -2);
    settings->setValue ("card2.mic", -7);
    settings->saveIfNeeded();
    EXPECT_EQ (loadedByAnotherProcess(), "out=0 in=1 pair=0 mic=0");
}
