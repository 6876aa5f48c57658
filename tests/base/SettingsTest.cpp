// The per-user settings store.

#include "base/BoundedXml.h"
#include "base/Settings.h"
#include "support/LogLines.h"
#include "support/MessageLoop.h"
#include "support/TestEnvironment.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace vesk;

// Needs a test home without a settings file: the store is opened first, the path checked before
// anything is written, and the file must appear with the save, not with the opening.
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
    // saveIfNeeded() also returns true when there is nothing to save, so the check that the file
    // exists is what proves the write.
    EXPECT_TRUE (settings->saveIfNeeded());
    ASSERT_TRUE (file.existsAsFile());

    // Parsed straight from disk, because the store would answer from memory. JUCE keeps each plain
    // value as an element with a "name" and a "val" attribute.
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    auto* value = xml->getChildByAttribute ("name", "card2.pair");
    ASSERT_NE (value, nullptr) << file.loadFileAsString();
    EXPECT_EQ (value->getStringAttribute ("val"), "3");
}

namespace
{
// Must match the suite and test name of the TEST that prints the keys; renaming one without the
// other breaks the child run.
const char* const settingsChild = "SettingsKeys.ValuesReachTheNextProcess";

juce::File settingsFile()
{
    return test::testHome().getChildFile (".config/VelmoraQuillory/VelmoraQuillory.settings");
}

// What the file on disk holds for a key (the text JUCE wrote), or "<absent>".
juce::String storedOnDisk (const char* key)
{
    // Parses the file afresh on each call and bypasses the store's memory, so the answer changes
    // only once a save has happened. A missing or unreadable file gives the same "<absent>" as a
    // missing key.
    auto xml = juce::parseXML (settingsFile());
    if (xml == nullptr)
        return "<absent>";
    auto* value = xml->getChildByAttribute ("name", key);
    return value != nullptr ? value->getStringAttribute ("val") : juce::String ("<absent>");
}

// The keys the second process reports, one "key=value" a line after "keys:".
juce::String readByAnotherProcess()
{
    // Cuts the child's report out of the test runner's own output. The first "end" closes it, so
    // no reported value may contain that word. A child that dies before printing "keys:" yields an
    // empty string, which fails the comparison.
    return test::runChildTest (settingsChild).fromFirstOccurrenceOf ("keys:", false, false)
                                             .upToFirstOccurrenceOf ("end", false, false).trim();
}
} // namespace

TEST (SettingsKeys, DefaultsWithNoFile)
{
    struct Case { const char* key; juce::String value; const char* expected; };
    // The values are read while the table is built, so all of them come before the write at the
    // end of the test. Booleans are cast to int to compare as "1" or "0".
    const Case cases[] = {
        { "theme",          settings::read (settings::theme),                        "dark" },
        { "language",       settings::read (settings::language),                     "it" },
        { "recRate",        juce::String (settings::read (settings::recRate)),       "48000" },
        { "recBits",        juce::String (settings::read (settings::recBits)),       "24" },
        { "trackControls",  juce::String (settings::read (settings::trackControls)), "255" },
        { "returnToStart",  juce::String ((int) settings::read (settings::returnToStart)), "1" },
        { "snapZero",       juce::String ((int) settings::read (settings::snapZero)), "0" },
        { "layout",         settings::read (settings::layout),                       "standard" },
        { "export.value",   settings::read (settings::exportValue),                  "-1.0" },
        { "export.ceiling", settings::read (settings::exportCeiling),                "-1.0" },
        { "export.depth",   juce::String (settings::read (settings::exportDepth)),   "2" },
        { "export.dither",  juce::String ((int) settings::read (settings::exportDither)), "1" },
        { "script.size",    juce::String (settings::read (settings::scriptSize)),    "56" },
        { "cue.pair",       juce::String (settings::read (settings::cuePair)),       "1" },
        { "cue.mixDb",      juce::String (settings::read (settings::cueMixDb)),      "0" },
        { "mtc.offsetMs",   settings::read (settings::mtcOffsetMs),                  "0" },
        { "theme.custom",   settings::read (settings::themeCustom),                  "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.value, c.expected) << c.key;

    EXPECT_FALSE (settingsFile().existsAsFile()) << "reading writes nothing";

    settings::write (settings::layout, "large");
    EXPECT_TRUE (settingsFile().existsAsFile()) << "the first write creates the file";
}

// A hand-edited file can hold anything; the readers clamp the keys that have a range.
TEST (SettingsKeys, ReadersClampStoredValues)
{
    // The stored side is a var so that text can stand where a number belongs: "abc" for recBits
    // gives 16, the lower bound, and not the default 24. The last two entries check that ordinary
    // values pass unchanged.
    struct Case { settings::IntKey key; juce::var stored; int expected; };
    const Case cases[] = {
        { settings::recBits, 8, 16 },        { settings::recBits, 40, 32 },       { settings::recBits, 20, 20 },
        { settings::recBits, "abc", 16 },    { settings::scriptSize, 5, 20 },     { settings::scriptSize, 500, 200 },
        { settings::resmonMode, -1, 0 },     { settings::resmonMode, 3, 2 },      { settings::resmonMode, 1, 1 },
        { settings::card2Pair, -2, 0 },      { settings::card2Mic, -7, 0 },       { settings::card2Mic, 5, 5 },
        { settings::recRate, 96000, 96000 }, { settings::trackControls, 3, 3 },
    };
    for (const auto& c : cases)
    {
        // Set under the raw key name, bypassing settings::write, so that the clamping seen is the
        // reader's. No save is needed, as the read is answered from memory.
        getSettings()->setValue (c.key.name, c.stored);
        EXPECT_EQ (settings::read (c.key), c.expected) << c.key.name << " stored as " << c.stored.toString();
    }
}

TEST (SettingsKeys, WritersSaveAtOnceButTheDeferredOnes)
{
    settings::write (settings::recBits, 16);
    settings::write (settings::returnToStart, false);
    settings::write (settings::cueMixDb, -6.5);
    settings::write (settings::recent, "/a.qlyx\n/b.qlyx");
    // Checked on disk with no save call in between, which shows that each write() saved by itself.
    EXPECT_EQ (storedOnDisk ("recBits"), "16");
    EXPECT_EQ (storedOnDisk ("returnToStart"), "0");
    EXPECT_EQ (storedOnDisk ("cue.mixDb"), "-6.5");
    EXPECT_EQ (storedOnDisk ("recent"), "/a.qlyx\n/b.qlyx");

    // Read back at once in the same run, before any save.
    settings::writeWithoutSaving (settings::resmonMode, 2);
    // "dark" is also the default of theme, so reading it back proves little; the later check on
    // disk shows that a value equal to its default is stored too.
    settings::writeWithoutSaving (settings::theme, "dark");
    EXPECT_EQ (settings::read (settings::resmonMode), 2);
    // The delayed save runs from a timer on the message loop, which this test has not run yet. A
    // settings::write() placed before these checks would save the whole store and put both values
    // on disk early.
    EXPECT_EQ (storedOnDisk ("resmon.mode"), "<absent>");
    EXPECT_EQ (storedOnDisk ("theme"), "<absent>");

    // The store's own delayed save writes them.
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return storedOnDisk ("resmon.mode") == "2"; }, 30000));
    // Needs no wait of its own: a save writes all the store's values together, so theme arrives
    // with resmon.mode.
    EXPECT_EQ (storedOnDisk ("theme"), "dark");

    settings::remove (settings::recent.name);
    EXPECT_EQ (storedOnDisk ("recent"), "<absent>");
    EXPECT_EQ (settings::read (settings::recent), "");
}

TEST (SettingsKeys, ExportSettingsWaitForThePreset)
{
    // Stored directly, without a preset, as values different from the defaults. The reads below
    // must still give the defaults: -1.0, 1 and true.
    getSettings()->setValue ("export.value", "-3.0");
    getSettings()->setValue ("export.format", 4);
    getSettings()->setValue ("export.dither", false);
    EXPECT_EQ (settings::read (settings::exportValue), "-1.0");
    EXPECT_EQ (settings::read (settings::exportFormat), 1);
    EXPECT_TRUE (settings::read (settings::exportDither));

    // Only the preset is written here; the values stored above were there all along and now show
    // through, for example format 4 in place of 1.
    settings::write (settings::exportPreset, 3);
    EXPECT_EQ (settings::read (settings::exportValue), "-3.0");
    EXPECT_EQ (settings::read (settings::exportFormat), 4);
    EXPECT_FALSE (settings::read (settings::exportDither));
}

TEST (SettingsKeys, ValuesReachTheNextProcess)
{
    // The test plays two parts: the child process prints what it reads and returns, the parent
    // starts children and compares. Without the return the child would go on to start children of
    // its own.
    if (test::isChildProcess())
    {
        std::cout << "keys:\n"
                  << "recBits=" << settings::read (settings::recBits) << "\n"
                  << "layout=" << settings::read (settings::layout) << "\n"
                  << "returnToStart=" << (int) settings::read (settings::returnToStart) << "\n"
                  << "language=" << settings::read (settings::language) << "\n"
                  << "end" << std::endl;
        return;
    }

    // Nothing has been written yet, so the first child reports the defaults.
    EXPECT_EQ (readByAnotherProcess(), "recBits=24\nlayout=standard\nreturnToStart=1\nlanguage=it");

    settings::write (settings::recBits, 32);
    settings::write (settings::layout, "compact");
    settings::write (settings::returnToStart, false);
    settings::write (settings::language, "en");
    EXPECT_EQ (readByAnotherProcess(), "recBits=32\nlayout=compact\nreturnToStart=0\nlanguage=en");

    // A value stored out of range is clamped by the next process too.
    getSettings()->setValue ("recBits", 8);
    // setValue() changes only this process's memory; the child reads the file, so the value has to
    // be saved first. The child then raises the stored 8 to 16.
    getSettings()->saveIfNeeded();
    EXPECT_TRUE (readByAnotherProcess().startsWith ("recBits=16"));
}

namespace
{
const char* const hostileChild = "SettingsKeys.AHostileFileStillStarts";
} // namespace

// Each file once crashed or hung every start. The store starts, keeps the values that are
// sound, logs a line for what it drops, and keeps the user's file aside.
TEST (SettingsKeys, AHostileFileStillStarts)
{
    if (test::isChildProcess())
    {
        // Created before the first read of a setting, so that it catches what is logged while the
        // store loads the file. The lines are counted last, after the save.
        test::LogLines log;
        std::cout << "keys:\n"
                  << "layout=" << settings::read (settings::layout) << "\n"
                  << "keymap=" << settings::read (settings::keymap).length() << "\n"
                  << "card2=" << settings::read (settings::card2Xml).length() << "\n"
                  << "saved=" << (int) getSettings()->save() << "\n"
                  << "log=" << log.take().size() << "\n"
                  << "end" << std::endl;
        return;
    }

    const auto file = settingsFile();
    const auto aside = file.getSiblingFile (file.getFileName() + ".non-valido");
    constexpr int deep = 100000;
    const auto deepXml = juce::String::repeatedString ("<a>", deep) + juce::String::repeatedString ("</a>", deep);
    // Puts a sound layout value ahead of the hostile one: "compact" in the child's report shows
    // that it survived, "standard" that the whole file was dropped.
    const auto document = [] (const juce::String& values) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"layout\" val=\"compact\"/>\n"
               + values + "</PROPERTIES>\n";
    };
    auto childOutput = [&] {
        return test::runChildTest (hostileChild).fromFirstOccurrenceOf ("keys:", false, false)
                                                .upToFirstOccurrenceOf ("end", false, false).trim();
    };

    // The escaped markup in the attribute is plain text to the document's parser, so the file
    // itself is shallow: only that value is dropped and no copy is set aside. With real nested
    // elements the document itself is too deep, and the file is set aside.
    struct Case { const char* name; juce::String text; const char* expected; bool setAside; };
    const Case cases[] = {
        { "deep keymap element", document ("  <VALUE name=\"keymap\">" + deepXml + "</VALUE>\n"),
          "layout=compact\nkeymap=0\ncard2=0\nsaved=1\nlog=1", true },
        { "deep text in an attribute", document ("  <VALUE name=\"card2.xml\" val=\"" + juce::String::repeatedString ("&lt;a&gt;", deep)
                                                + juce::String::repeatedString ("&lt;/a&gt;", deep) + "\"/>\n"),
          "layout=compact\nkeymap=0\ncard2=0\nsaved=1\nlog=1", false },
        { "deep document", deepXml, "layout=standard\nkeymap=0\ncard2=0\nsaved=1\nlog=1", true },
    };
    // No save may have created the folder yet, and writing the file needs it.
    file.getParentDirectory().createDirectory();
    for (auto& c : cases)
    {
        // A copy left by the case before would satisfy the check for a new one, or fail the case
        // that expects none.
        aside.deleteFile();
        ASSERT_TRUE (file.replaceWithText (c.text)) << c.name;
        // Read back before the child replaces the file, since JUCE may change line endings on
        // writing and c.text need not match the disk exactly.
        const auto written = file.loadFileAsString();
        EXPECT_EQ (childOutput(), c.expected) << c.name;
        EXPECT_EQ (aside.existsAsFile(), c.setAside) << c.name;
        // Compared inside EXPECT_TRUE so that a failure does not print both texts; the deep
        // document alone is 100000 x (3 + 4) = 700,000 characters.
        if (c.setAside)
            EXPECT_TRUE (aside.loadFileAsString() == written) << c.name << ": the user's file is kept";
        // What the child saved must itself be readable, or the next start would meet the same
        // trouble.
        EXPECT_TRUE (xmlParsesSafely (file.loadFileAsString())) << c.name << ": the saved file";
    }

    // A FIFO is set aside unopened; the store starts empty and saves a file of its own.
    file.deleteFile();
    aside.deleteFile();
    {
        test::TestFifo fifo (file);
        ASSERT_TRUE (fifo.made);
        EXPECT_EQ (childOutput(), "layout=standard\nkeymap=0\ncard2=0\nsaved=1\nlog=1");
        // JUCE's existsAsFile() rules out only folders and would accept a FIFO as well, hence the
        // second check that the child's save left a regular file.
        EXPECT_TRUE (file.existsAsFile() && ! fifo.stillAFifo());
    }
    aside.deleteFile();

    // This process's store is the file again for the tests after this one.
    file.deleteFile();
    // save() writes even when no value has changed, where saveIfNeeded() could do nothing and
    // leave the file missing.
    getSettings()->save();
}
