// The program itself on the test display: the two snapshot switches, the demonstration and
// window series of ADR_DEMO_SNAP and the text dump of ADR_UIDUMP. The pictures are read
// back with JUCE and probed by pixel (the built-in manuals' pictures compared with them);
// the dump is read back as bytes.

#include "support/Pixels.h"
#include "support/SmallDisk.h"
#include "support/TakeFiles.h"
#include "support/TestEnvironment.h"
#include "support/TestFifo.h"
#include "support/ThreadStacks.h"
#include "support/WindowManager.h"
#include "ui/manual/ManualPages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace
{
using vesk::test::testHome;

juce::File settingsFolder() { return testHome().getChildFile (".config/VelmoraQuillory"); }

/** The per-user settings of a user who accepted the terms, with extra values. */
void writeSettings (const juce::StringPairArray& extra = {})
{
    juce::XmlElement properties ("PROPERTIES");
    const auto add = [&properties] (const juce::String& name, const juce::String& value) {
        auto* v = properties.createNewChildElement ("VALUE");
        v->setAttribute ("name", name);
        v->setAttribute ("val", value);
    };
    add ("eula.accepted", "1");
    for (const auto& key : extra.getAllKeys())
        add (key, extra[key]);
    settingsFolder().createDirectory();
    ASSERT_TRUE (properties.writeTo (settingsFolder().getChildFile ("VelmoraQuillory.settings")));
}

juce::String storedSetting (const juce::String& name)
{
    const auto xml = juce::parseXML (settingsFolder().getChildFile ("VelmoraQuillory.settings"));
    if (xml == nullptr)
        return "<no settings file>";
    for (auto* v : xml->getChildIterator())
        if (v->getStringAttribute ("name") == name)
            return v->getStringAttribute ("val");
    return "<missing>";
}

/** Sets a variable of the environment the program inherits for the object's life. */
struct Variable
{
    Variable (const char* n, const juce::String& value) : name (n) { setenv (name, value.toRawUTF8(), 1); }
    ~Variable() { unsetenv (name); }
    const char* name;
};

struct Run
{
    int exitCode = -1;
    juce::String output;   // standard output
    double seconds = 0.0;
};

/** Runs the program with the arguments (its standard error dropped) until it ends; one
    that has not ended within timeoutMs fails the test with its threads' stacks and is
    killed. */
Run runProgram (juce::StringArray arguments, int timeoutMs = 120000)
{
    // The shell prints the program's process id, then becomes the program.
    arguments.insert (0, QUILLORY_BINARY);
    arguments.insert (0, "echo $$; exec \"$0\" \"$@\"");
    arguments.insert (0, "-c");
    arguments.insert (0, "sh");

    struct Reading
    {
        juce::ChildProcess process;
        juce::String output;
    };
    Run run;
    const auto reading = std::make_shared<Reading>();
    const auto start = std::chrono::steady_clock::now();
    if (! reading->process.start (arguments, juce::ChildProcess::wantStdOut))
        return run;
    juce::String pid;
    for (char c = 0; reading->process.readProcessOutput (&c, 1) == 1 && c != '\n';)
        pid << c;

    // Read on a thread of its own: a program that never ends must not hold the test past
    // its time limit (the thread owns what it reads from).
    std::thread reader ([reading] { reading->output = reading->process.readAllProcessOutput(); });
    if (! reading->process.waitForProcessToFinish (timeoutMs))
    {
        ADD_FAILURE() << "the program did not end within " << timeoutMs << " ms: "
                      << arguments.joinIntoString (" ") << "\n" << vesk::test::threadStacks (pid.trim().getIntValue());
        reading->process.kill();
        reader.detach();
        return run;
    }
    reader.join();
    run.output = reading->output;
    run.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    run.exitCode = (int) reading->process.getExitCode();
    return run;
}

juce::Image picture (const juce::File& folder, const juce::String& name)
{
    return juce::ImageFileFormat::loadFrom (folder.getChildFile (name));
}

std::string argb (juce::Colour c) { return c.toDisplayString (true).toStdString(); }

juce::StringArray fileNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

juce::File freshFolder (const juce::String& name)
{
    auto folder = testHome().getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

//==============================================================================
TEST (SnapshotModes, SettingsTabsGoIntoAnExistingFolderOnly)
{
    QUILLORY_REQUIRE_DISPLAY();
    writeSettings();
    const auto out = freshFolder ("settings pictures");

    const auto run = runProgram ({ "--snapshot-settings", out.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (fileNames (out).joinIntoString (" "),
               "settings_0.png settings_1.png settings_2.png settings_3.png settings_4.png");
    juce::Image tabs[5];
    for (int i = 0; i < 5; ++i)
    {
        tabs[i] = picture (out, "settings_" + juce::String (i) + ".png");
        ASSERT_TRUE (tabs[i].isValid()) << i;
        EXPECT_EQ (tabs[i].getBounds(), juce::Rectangle<int> (760, 560)) << i;
    }
    // Each picture shows its own tab: the pages differ below the tab bar.
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
        {
            int differing = 0;
            for (int y = 40; y < 560; y += 4)
                for (int x = 0; x < 760; x += 4)
                    differing += tabs[i].getPixelAt (x, y) != tabs[j].getPixelAt (x, y) ? 1 : 0;
            EXPECT_GT (differing, 100) << "tabs " << i << " and " << j;
        }

    // Mended: the folder is not made, nothing is written and the run ends with 1.
    const auto missing = testHome().getChildFile ("no such folder");
    const auto refused = runProgram ({ "--snapshot-settings", missing.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_FALSE (missing.exists());
}

TEST (SnapshotModes, MainSeriesPicturesTheStripAndLayoutsAndLeavesTheSettingsAndRecoveryFiles)
{
    QUILLORY_REQUIRE_DISPLAY();
    juce::StringPairArray stored;
    stored.set ("layout", "large");
    stored.set ("transportPos", "1");
    writeSettings (stored);
    // Another instance's recovery files: the snapshot component neither reads nor touches them.
    const auto flag = settingsFolder().getChildFile ("running.flag");
    const auto copy = settingsFolder().getChildFile ("autosave.qlyx");
    ASSERT_TRUE (flag.replaceWithText ("pid 1 2026-01-01"));
    ASSERT_TRUE (copy.replaceWithText ("<QUILLORY_SESSION/>"));
    const auto out = testHome().getChildFile ("main pictures");   // made by the series

    const auto run = runProgram ({ "--snapshot-main", out.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (fileNames (out).joinIntoString (" "), "main_layout0.png main_layout1.png main_layout2.png main_pos0.png "
                                                     "main_pos1.png main_pos2.png strip_floating.png strip_window.png");
    for (const auto* name : { "main_pos0.png", "main_pos1.png", "main_pos2.png", "main_layout0.png", "main_layout1.png", "main_layout2.png" })
        EXPECT_EQ (picture (out, name).getBounds(), juce::Rectangle<int> (1500, 950)) << name;
    EXPECT_EQ (picture (out, "strip_floating.png").getBounds(), juce::Rectangle<int> (684, 32));
    EXPECT_TRUE (picture (out, "strip_window.png").isValid());

    // The strip's panel above the 24 px status bar, under the 74 px toolbar, and neither there
    // when it stands above the mixer.
    const juce::Colour panelHi (0xff4c5057);
    EXPECT_EQ (argb (picture (out, "main_pos0.png").getPixelAt (5, 910)), argb (panelHi));
    EXPECT_EQ (argb (picture (out, "main_pos2.png").getPixelAt (5, 90)), argb (panelHi));
    EXPECT_NE (argb (picture (out, "main_pos1.png").getPixelAt (5, 910)), argb (panelHi));
    EXPECT_NE (argb (picture (out, "main_pos1.png").getPixelAt (5, 90)), argb (panelHi));
    EXPECT_FALSE (vesk::test::samePixels (picture (out, "main_layout0.png"), picture (out, "main_layout2.png")));

    const juce::String expectedLine = "strip-finestra: ";
    const auto line = juce::StringArray::fromLines (run.output.trim())[0];
    EXPECT_TRUE (line.startsWith (expectedLine) && line.endsWith (" contenuto 684x32")) << line;

    EXPECT_EQ (storedSetting ("layout"), "large");
    EXPECT_EQ (storedSetting ("transportPos"), "1");
    EXPECT_EQ (flag.loadFileAsString(), "pid 1 2026-01-01");
    EXPECT_EQ (copy.loadFileAsString(), "<QUILLORY_SESSION/>");
}

// Under a window manager the line tells the floating strip's window as the display holds it
// once the manager has taken it: the strip's whole 684 x 32, not the 684 x 7 that limits
// less the manager's frame gave it.
TEST (SnapshotModesUnderAWindowManager, TheStripWindowsLineTellsTheSizeTheManagerGaveIt)
{
    QUILLORY_REQUIRE_DISPLAY();
    const vesk::test::WindowManager manager;
    ASSERT_TRUE (manager.isRunning()) << "openbox never took over the test display";
    writeSettings();

    const auto run = runProgram ({ "--snapshot-main", freshFolder ("managed pictures").getFullPathName() });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (juce::StringArray::fromLines (run.output.trim())[0], "strip-finestra: 684x32 contenuto 684x32");
}

TEST (SnapshotModes, PicturesThatCannotBeWrittenEndTheRunWithOne)
{
    QUILLORY_REQUIRE_DISPLAY();
    writeSettings();

    // One picture's place is taken by a folder: the others are still written.
    const auto out = freshFolder ("blocked");
    ASSERT_TRUE (out.getChildFile ("main_pos1.png").getChildFile ("inside").createDirectory());
    const auto run = runProgram ({ "--snapshot-main", out.getFullPathName() });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (out.getChildFile ("main_pos1.png").isDirectory());
    for (const auto* name : { "main_pos0.png", "main_pos2.png", "main_layout2.png", "strip_window.png" })
        EXPECT_TRUE (picture (out, name).isValid()) << name;

    // A folder that cannot be made.
    const auto plain = testHome().getChildFile ("plain");
    ASSERT_TRUE (plain.replaceWithText ("x"));
    EXPECT_EQ (runProgram ({ "--snapshot-main", plain.getChildFile ("sub").getFullPathName() }).exitCode, 1);
}

/** The values of the "src" attributes of a page. */
juce::StringArray pictureSources (const juce::String& page)
{
    juce::StringArray sources;
    for (int at = page.indexOf (" src=\""); at >= 0; at = page.indexOf (at + 1, " src=\""))
        sources.add (page.substring (at + 6).upToFirstOccurrenceOf ("\"", false, false));
    return sources;
}

/** The picture stored in a manual's archive under path ("media/..."). */
juce::Image archivedPicture (const vesk::manual::PageMap& pages, const juce::String& path)
{
    const auto found = pages.find ("/" + path);
    if (found == pages.end())
        return {};
    return juce::ImageFileFormat::loadFrom (found->second.data(), found->second.size());
}

int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// Each manual's settings pictures were taken with the interface in the page's language: where
// the Italian and the English tabs differ (their words), the page's picture matches its own
// language's tab and not the other's.
TEST (SnapshotModes, EachManualPicturesTheSettingsInItsOwnLanguage)
{
    QUILLORY_REQUIRE_DISPLAY();
    const char* languages[] = { "it", "en" };
    std::map<juce::String, juce::File> taken;
    for (const auto* language : languages)
    {
        writeSettings();
        const Variable lang ("ADR_LANG", language);
        taken[language] = freshFolder (juce::String ("settings ") + language);
        ASSERT_EQ (runProgram ({ "--snapshot-settings", taken[language].getFullPathName() }).exitCode, 0) << language;
    }

    for (const auto* language : languages)
    {
        const juce::String other = juce::String (language) == "it" ? "en" : "it";
        const auto pages = vesk::manual::readPages (language);
        const auto& pageBytes = pages->at ("/index.html");
        const auto page = juce::String::fromUTF8 (reinterpret_cast<const char*> (pageBytes.data()), (int) pageBytes.size());
        int tabsSeen = 0;
        for (const auto& source : pictureSources (page))
        {
            // The audio tab (settings_0) lists this machine's devices: left out.
            const auto name = source.fromLastOccurrenceOf ("/", false, false);
            if (! name.startsWith ("settings_") || name == "settings_0.jpg")
                continue;
            ++tabsSeen;
            const auto shown = archivedPicture (*pages, source);
            const auto own = picture (taken[language], name.replaceSection (name.length() - 3, 3, "png"));
            const auto others = picture (taken[other], name.replaceSection (name.length() - 3, 3, "png"));
            ASSERT_TRUE (shown.isValid() && own.isValid() && others.isValid()) << language << " " << source;
            ASSERT_EQ (shown.getBounds(), own.getBounds()) << language << " " << source;

            int wording = 0, nearerOwn = 0;
            for (int y = 0; y < own.getHeight(); ++y)
                for (int x = 0; x < own.getWidth(); ++x)
                {
                    const auto a = own.getPixelAt (x, y), b = others.getPixelAt (x, y);
                    if (channelDistance (a, b) < 120)
                        continue;
                    ++wording;
                    const auto p = shown.getPixelAt (x, y);
                    nearerOwn += channelDistance (p, a) < channelDistance (p, b) ? 1 : 0;
                }
            EXPECT_GT (wording, 200) << source << ": the two languages' tabs differ in their words";
            EXPECT_GT (nearerOwn, wording * 4 / 5) << language << " page, " << source << ": " << nearerOwn << " of " << wording
                                                   << " differing pixels match its own language's tab";
        }
        EXPECT_GT (tabsSeen, 0) << language << ": the page shows the settings tabs";
    }
}

//==============================================================================
const juce::StringArray& dumpKinds()
{
    static const juce::StringArray kinds { "button", "label", "hint", "item", "column", "tooltip", "title", "menu", "category", "menubar" };
    return kinds;
}

TEST (SnapshotHooks, TextDumpListsEachShownTextOnceAndQuits)
{
    QUILLORY_REQUIRE_DISPLAY();
    writeSettings();
    const auto dump = testHome().getChildFile ("testi.txt");
    const Variable variable ("ADR_UIDUMP", dump.getFullPathName());

    const auto run = runProgram ({}, 60000);
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_GE (run.seconds, 7.0);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (dump.loadFileAsData (bytes));
    const auto text = juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize());
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_NE ((unsigned char) bytes[0], 0xef) << "byte-order mark";
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "a line break that is not CR LF";

    const auto lines = juce::StringArray::fromTokens (text, "\n", "");
    std::set<juce::String> seen;
    for (auto line : lines)
    {
        line = line.trimCharactersAtEnd ("\r");
        const auto kind = line.upToFirstOccurrenceOf ("\t", false, false);
        const auto shown = line.fromFirstOccurrenceOf ("\t", false, false);
        EXPECT_TRUE (line.contains ("\t") && dumpKinds().contains (kind)) << line;
        EXPECT_TRUE (shown.containsAnyOf ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) << line;
        EXPECT_EQ (shown, shown.trim()) << line;
        EXPECT_TRUE (seen.insert (line).second) << "twice: " << line;
    }
    for (const auto* expected : { "menubar\tFile", "menubar\tAiuto", "title\tCue ZEV - Quillory", "title\tSincronia esterna (MTC) - Quillory",
                                  "title\tController MIDI (mixer) - Quillory", "title\tPool dei media - Quillory" })
        EXPECT_EQ (seen.count (expected), 1u) << expected;
    int kindsSeen = 0;
    for (const auto& kind : dumpKinds())
        kindsSeen += std::any_of (seen.begin(), seen.end(), [&kind] (const juce::String& l) { return l.startsWith (kind + "\t"); }) ? 1 : 0;
    EXPECT_GE (kindsSeen, 9) << "kinds of texts met";
}

TEST (SnapshotHooks, TextDumpWaitsItsTimeButNeverLessThanSevenSeconds)
{
    QUILLORY_REQUIRE_DISPLAY();
    writeSettings();
    struct Case { const char* ms; double atLeast; };
    for (const auto& c : { Case { "3000", 7.0 }, Case { "12000", 12.0 } })
    {
        const auto dump = testHome().getChildFile (juce::String ("dump-") + c.ms + ".txt");
        const Variable variable ("ADR_UIDUMP", dump.getFullPathName());
        const Variable wait ("ADR_UIDUMP_MS", c.ms);
        const auto run = runProgram ({}, 60000);
        EXPECT_EQ (run.exitCode, 0) << c.ms;
        EXPECT_GE (run.seconds, c.atLeast) << c.ms;
        EXPECT_TRUE (dump.existsAsFile()) << c.ms;
    }

    // Mended: a dump file that cannot be written ends the run with 1.
    const auto plain = testHome().getChildFile ("plain");
    ASSERT_TRUE (plain.replaceWithText ("x"));
    const Variable variable ("ADR_UIDUMP", plain.getChildFile ("dump.txt").getFullPathName());
    EXPECT_EQ (runProgram ({}, 60000).exitCode, 1);
}

// Mended: what stands in the place of a picture or of the dump is refused and stays (it was
// deleted and replaced, exit 0), and a dump the disk cannot hold whole ends the run with 1
// and leaves no file (it was cut to 4,096 bytes, exit 0).
TEST (SnapshotHooks, OutputsThatCannotBeWrittenWholeEndTheRunWithOne)
{
    QUILLORY_REQUIRE_DISPLAY();
    writeSettings();
    const auto out = freshFolder ("taken places");
    vesk::test::SmallDisk disk (testHome().getChildFile ("small disk"), "256k");

    struct Case
    {
        const char* name;
        juce::File blocked;        // an empty folder made in the output's place, or none
        juce::File dump;           // the ADR_UIDUMP file, or none for --snapshot-settings
        juce::int64 room = -1;     // the small disk filled to leave this much, or not used
    };
    const Case cases[] = {
        { "folder as settings_0.png", out.getChildFile ("settings_0.png"), {} },
        { "folder as the dump", out.getChildFile ("dump.txt"), out.getChildFile ("dump.txt") },
        { "dump on a full disk", {}, disk.folder.getChildFile ("dump.txt"), 4096 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.room >= 0 && ! disk.mounted)
        {
            std::printf ("[  SKIPPED ] %s: this process may not mount a tmpfs\n", c.name);
            continue;
        }
        if (c.blocked != juce::File())
            ASSERT_TRUE (c.blocked.createDirectory());
        if (c.room >= 0)
            ASSERT_TRUE (disk.fillLeaving (c.room));

        ::Run run;
        if (c.dump == juce::File())
        {
            run = runProgram ({ "--snapshot-settings", out.getFullPathName() });
        }
        else
        {
            const Variable variable ("ADR_UIDUMP", c.dump.getFullPathName());
            run = runProgram ({}, 60000);
        }
        EXPECT_EQ (run.exitCode, 1);
        if (c.blocked != juce::File())
            EXPECT_TRUE (c.blocked.isDirectory()) << "left as it was";
        else
            EXPECT_FALSE (c.dump.exists()) << "no partial dump";
        for (const auto& f : (c.room >= 0 ? disk.folder : out).findChildFiles (juce::File::findFiles, false, ".*"))
            ADD_FAILURE() << "left behind: " << f.getFullPathName();
    }
    // The other tabs are still pictured.
    EXPECT_TRUE (picture (out, "settings_1.png").isValid());
}

//==============================================================================
/** The window of process pid on the display, as xwininfo gives it: "WxH+X+Y". */
juce::String windowGeometry (const juce::String& pid, const juce::String& title)
{
    juce::ChildProcess tree;
    if (! tree.start ("xwininfo -root -tree"))
        return {};
    for (const auto& line : juce::StringArray::fromLines (tree.readAllProcessOutput()))
    {
        if (! line.contains ("\"" + title + "\""))
            continue;
        const auto id = line.trim().upToFirstOccurrenceOf (" ", false, false);
        juce::ChildProcess property;
        if (property.start ("xprop -id " + id + " _NET_WM_PID") && property.readAllProcessOutput().trim().endsWith ("= " + pid))
            return line.fromLastOccurrenceOf (")", false, false).trim().upToFirstOccurrenceOf (" ", false, false);
    }
    return {};
}

TEST (SnapshotHooks, DemoValueWithTwoPartsOnlyPlacesTheWindow)
{
    QUILLORY_REQUIRE_DISPLAY();
    writeSettings();
    const auto out = freshFolder ("two parts");
    const Variable demo ("ADR_DEMO_SNAP", out.getFullPathName() + "|" + testHome().getFullPathName());
    const Variable dump ("ADR_UIDUMP", testHome().getChildFile ("dump.txt").getFullPathName());

    // The shell prints the program's process id, then becomes the program.
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { "sh", "-c", "echo $$; exec \"$0\"", QUILLORY_BINARY }, juce::ChildProcess::wantStdOut));
    juce::String pid;
    for (char c = 0; process.readProcessOutput (&c, 1) == 1 && c != '\n';)
        pid << c;

    // The window's pixels are JUCE's logical ones times the program's display scale, which
    // is read from the width; height and position must then agree with it.
    // The window first shows at its own size and place; wait (up to 10 s) until it agrees with
    // one scale, which it does once it has been placed.
    const auto placed = [] (const juce::StringArray& n) {
        if (n.size() != 4)
            return false;
        const double s = n[0].getIntValue() / 1850.0;
        return std::abs (n[1].getIntValue() - 1160 * s) <= 2.0 && std::abs (n[2].getIntValue() - 20 * s) <= 2.0
            && std::abs (n[3].getIntValue() - 40 * s) <= 2.0;
    };
    juce::StringArray numbers;
    for (int i = 0; i < 40 && ! placed (numbers); ++i)
    {
        juce::Thread::sleep (250);
        numbers = juce::StringArray::fromTokens (windowGeometry (pid.trim(), "Senza titolo - Quillory"), "x+", "");
    }
    ASSERT_EQ (numbers.size(), 4) << "no window of process " << pid;
    const double scale = numbers[0].getIntValue() / 1850.0;
    EXPECT_GT (scale, 0.5);
    EXPECT_LT (scale, 2.0);
    EXPECT_NEAR (numbers[1].getIntValue(), 1160 * scale, 2.0) << numbers.joinIntoString (" ");
    EXPECT_NEAR (numbers[2].getIntValue(), 20 * scale, 2.0) << numbers.joinIntoString (" ");
    EXPECT_NEAR (numbers[3].getIntValue(), 40 * scale, 2.0) << numbers.joinIntoString (" ");

    process.readAllProcessOutput();
    EXPECT_TRUE (process.waitForProcessToFinish (60000));
    EXPECT_EQ (process.getExitCode(), 0u);
    EXPECT_TRUE (fileNames (out).isEmpty()) << fileNames (out).joinIntoString (" ");
}

TEST (SnapshotHooks, DemoEndsAtACueListItCannotRead)
{
    QUILLORY_REQUIRE_DISPLAY();
    writeSettings();
    const auto out = freshFolder ("unreadable list");
    vesk::test::TestFifo fifo (testHome().getChildFile ("cue.csv"));
    ASSERT_TRUE (fifo.made);
    const Variable demo ("ADR_DEMO_SNAP", out.getFullPathName() + "|" + testHome().getFullPathName() + "|" + fifo.file.getFullPathName());

    const auto run = runProgram ({}, 60000);
    EXPECT_EQ (run.exitCode, 1) << "a FIFO is never waited for";
    EXPECT_TRUE (fileNames (out).isEmpty()) << fileNames (out).joinIntoString (" ");
    EXPECT_TRUE (fifo.stillAFifo());
}

/** Runs the demonstration in language on a cue list of three cues and two takes of each. */
void runDemonstration (const char* language)
{
    writeSettings();
    const auto material = freshFolder ("material");
    const auto cues = material.getChildFile ("cue.csv");
    ASSERT_TRUE (cues.replaceWithText ("Cue,Personaggio,In,Out,Battuta\n1,ANNA,01:00:02:00,01:00:04:00,Ciao Marco\n"
                                       "2,MARCO,01:00:06:00,01:00:08:00,Dove sei?\n3,ANNA,01:00:10:00,01:00:12:00,Sono qui\n"));
    for (int cue = 1; cue <= 3; ++cue)
        for (int take = 1; take <= 2; ++take)
            ASSERT_TRUE (vesk::test::writeTakeWav (material.getChildFile ("take").getChildFile (
                                                       "cue" + juce::String (cue) + "_take" + juce::String (take) + ".wav"),
                                                   -1, 96000));
    const auto out = testHome().getChildFile ("demo");
    const Variable demo ("ADR_DEMO_SNAP", out.getFullPathName() + "|" + material.getChildFile ("take").getFullPathName() + "|"
                                              + cues.getFullPathName());
    const Variable lang ("ADR_LANG", language);

    const auto run = runProgram ({}, 150000);
    EXPECT_EQ (run.exitCode, 0);

    const juce::StringArray expected { "main", "tool1", "tool2", "tool3", "main_cue", "theme_light", "theme_d5",
                                       "adr_selected", "script", "pool", "director", "eq_editor", "editor_wave",
                                       "editor_spectro", "infoline", "dlg_session_settings", "workflow", "dlg_check" };
    auto sortedExpected = expected;
    for (auto& name : sortedExpected)
        name << ".png";
    sortedExpected.sort (false);
    EXPECT_EQ (fileNames (out).joinIntoString (" "), sortedExpected.joinIntoString (" "));

    // Written in this order, each after the one before.
    auto previous = std::filesystem::file_time_type::min();
    for (const auto& name : expected)
    {
        std::error_code error;
        const auto written = std::filesystem::last_write_time (out.getChildFile (name + ".png").getFullPathName().toStdString(), error);
        if (error)
            continue;
        EXPECT_GT (written, previous) << name;
        previous = written;
    }

    // Main-window pictures at scale 2 of the 1850 px wide window.
    const auto main = picture (out, "main.png"), light = picture (out, "theme_light.png");
    ASSERT_TRUE (main.isValid() && light.isValid());
    EXPECT_EQ (main.getWidth(), 3700);
    EXPECT_EQ (light.getBounds(), main.getBounds());
    const auto statusBar = juce::Point<int> (20, main.getHeight() - 10);
    EXPECT_LT (main.getPixelAt (statusBar.x, statusBar.y).getPerceivedBrightness(), 0.35f);
    EXPECT_GT (light.getPixelAt (statusBar.x, statusBar.y).getPerceivedBrightness(), 0.6f);

    // The window pictures are their contents at scale 2; the spectrogram switch changed the editor.
    for (const auto& name : expected)
        if (const auto image = picture (out, name + ".png"); image.isValid())
            EXPECT_TRUE (image.getWidth() % 2 == 0 && image.getHeight() % 2 == 0) << name;
    const auto wave = picture (out, "editor_wave.png"), spectro = picture (out, "editor_spectro.png");
    ASSERT_EQ (wave.getBounds(), spectro.getBounds());
    int differing = 0;
    for (int y = wave.getHeight() / 3; y < wave.getHeight() * 2 / 3; y += 4)
        for (int x = 0; x < wave.getWidth(); x += 4)
            differing += wave.getPixelAt (x, y) != spectro.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 1000);
}

TEST (SnapshotHooks, DemonstrationWritesItsPicturesInOrderAndQuits)
{
    QUILLORY_REQUIRE_DISPLAY();
    runDemonstration ("it");
}

TEST (SnapshotHooks, InEnglishTheWindowStepsFindTheEnglishTitles)
{
    QUILLORY_REQUIRE_DISPLAY();
    runDemonstration ("en");
}

} // namespace
