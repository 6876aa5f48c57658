// "audio.xml": where it lives, reading what is there or nothing, and writing the state
// with the preferred input without losing the old file on a failed write.

#include "engine/AudioEngine.h"
#include "support/MediaFiles.h"
#include "support/TestEnvironment.h"
#include "support/TestFifo.h"
#include "ui/main/DeviceStateFile.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (DeviceStateFile, LivesInThePerUserFolder)
{
    EXPECT_EQ (deviceStateFile(), test::testHome().getChildFile (".config/VelmoraQuillory/audio.xml"));
}

TEST (DeviceStateFile, ReadsXmlOrNothing)
{
    const auto folder = test::scratchFolder();
    struct Case { const char* name; const char* content; bool parsed; };
    const Case cases[] = {
        { "valid", "<DEVICESETUP deviceType=\"JACK\" preferredInput=\"system\"/>", true },
        { "not xml", "this is not xml", false },
        { "empty", "", false },
        // Once a crash at every start.
        { "nested 100,000 deep", nullptr, false },
    };
    const auto deep = juce::String::repeatedString ("<DEVICESETUP>", 100000) + juce::String::repeatedString ("</DEVICESETUP>", 100000);
    for (auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String (c.name) + ".xml");
        ASSERT_TRUE (file.replaceWithText (c.content != nullptr ? juce::String (c.content) : deep));
        const auto state = readDeviceState (file);
        EXPECT_EQ (state != nullptr, c.parsed) << c.name;
        if (state != nullptr)
            EXPECT_EQ (state->getStringAttribute ("preferredInput"), "system") << c.name;
    }
    EXPECT_EQ (readDeviceState (folder.getChildFile ("absent.xml")), nullptr);

    // A FIFO, which once held the start for ever, is not opened.
    test::TestFifo fifo (folder.getChildFile ("fifo.xml"));
    ASSERT_TRUE (fifo.made);
    EXPECT_EQ (readDeviceState (fifo.file), nullptr);
}

TEST (DeviceStateFile, WriteWithoutADeviceKeepsTheOldFile)
{
    AudioEngine engine;   // no device opened: the device manager has no state to give
    const auto file = test::scratchFolder().getChildFile ("sub/audio.xml");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<DEVICESETUP deviceType=\"JACK\"/>"));
    EXPECT_EQ (writeDeviceState (engine, file), "");
    EXPECT_EQ (file.loadFileAsString(), "<DEVICESETUP deviceType=\"JACK\"/>");
}
