// The per-user settings store.

#include "engine/Settings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (Settings, OneStoreInTheUsersConfigFolder)
{
    auto* settings = getSettings();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (getSettings(), settings);

    const auto file = test::testHome().getChildFile (".config/VelmoraQuillory/VelmoraQuillory.settings");
    EXPECT_EQ (settings->getFile(), file);
    EXPECT_FALSE (file.existsAsFile()) << "nothing written yet";

    // A written value reads back at once, before and after the save that creates the file.
    settings->setValue ("card2.pair", 3);
    EXPECT_EQ (settings->getIntValue ("card2.pair", 0), 3);
    EXPECT_TRUE (settings->saveIfNeeded());
    ASSERT_TRUE (file.existsAsFile());

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    auto* value = xml->getChildByAttribute ("name", "card2.pair");
    ASSERT_NE (value, nullptr) << file.loadFileAsString();
    EXPECT_EQ (value->getStringAttribute ("val"), "3");
}
