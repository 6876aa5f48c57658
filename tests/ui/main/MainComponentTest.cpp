// The main component for real: on the test command's Xvfb and JACK dummy server (and once
// with no server), settings in the private HOME, pictures probed by pixel, clicks and
// keys sent through the window.

#include "base/Settings.h"
#include "model/Project.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/PrivateJackServer.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Theme.h"
#include "ui/main/DeviceStateFile.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainPainting.h"
#include "ui/main/ToolbarLayout.h"
#include "ui/mixer/MixerStripWidth.h"
#include "ui/timeline/HeaderWidth.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** Starts from empty settings and the standard widths; puts the global scale back after. */
struct FreshStart
{
    // Must be declared before any MainComponent, because the component reads the settings and the
    // device-state file while it is being constructed. Being declared first, it is also destroyed
    // last, so the scale is put back once the component has gone.
    FreshStart()
    {
        getSettings()->clear();
        getSettings()->saveIfNeeded();
        acceptTerms();
        // A MainComponent writes this file again when it is destroyed, so an earlier test can
        // leave one behind, and the next component would then start with that test's audio device.
        deviceStateFile().deleteFile();
        // These two widths are globals that outlive a component, so a layout applied by one test
        // would still be in force in the next.
        headerWidth = 264;
        mixerStripWidth = 108;
    }
    ~FreshStart() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
};

/** The component in a window of its own, so that mouse and keys reach it. */
struct OnScreen
{
    // Keeps only a reference, so it has to be declared after the component it shows. It then goes
    // first and takes the window off the desktop while the component is still whole.
    explicit OnScreen (MainComponent& c, int width = 1400, int height = 900) : component (c)
    {
        // The start-up layout scales the interface to fit the test screen; the
        // synthetic mouse speaks in unscaled window coordinates.
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        component.setSize (width, height);
        component.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        component.setVisible (true);
        EXPECT_TRUE (runMessageLoopUntil ([this] { return component.isShowing(); }, 30000)) << "the main window never showed";
        // Construction and showing leave messages in the queue. Handling them here keeps them from
        // landing in the middle of a test's own steps.
        EXPECT_TRUE (runPostedMessages()) << "what the start posted was never handled";
    }
    ~OnScreen() { component.removeFromDesktop(); }
    MainComponent& component;
};

// Counts alert sounds instead of playing them, which gives the tests a way to see that a field has
// refused its text. Install it on the component with setLookAndFeel, and remove it again before it
// is destroyed.
struct CountingLookAndFeel : juce::LookAndFeel_V4
{
    void playAlertSound() override { ++alerts; }
    int alerts = 0;
};

/** Types into the field and presses Return (the field acts on it asynchronously). */
void pressReturn (juce::TextEditor& entry, const juce::String& text)
{
    // Setting the text without a notification makes the Return key the only thing the field can
    // react to. Callers have to run the message loop before they check the effect.
    entry.setText (text, juce::dontSendNotification);
    entry.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

// Walks JUCE's own list of top-level windows and compares the whole name, so a window counts only
// when its title matches exactly.
int countTopLevelNamed (const juce::String& name)
{
    int n = 0;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (juce::TopLevelWindow::getTopLevelWindow (i)->getName() == name)
            ++n;
    return n;
}

// Runs from 0 for black to 1 for white, weighted for the eye, so the painting tests can set bounds
// on light and dark without naming exact colours.
float brightness (juce::Colour c) { return c.getPerceivedBrightness(); }
} // namespace

//==============================================================================
TEST (MainToolbar, GroupsDisplayAndMonitorFollowTheWidth)
{
    const auto at1400 = layoutToolbar (1400, 900);
    // The order is by group number, not by place on the screen. Groups 1 to 3 run from the left
    // with 10 px between them (214 to 224, 366 to 376). Group 4 ends 12 px from the right edge at
    // 1388, and group 5 ends 10 px before group 4, at 1318.
    const int lefts[] = { 12, 224, 376, 1328, 950 };
    const int rights[] = { 214, 366, 530, 1388, 1318 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (at1400.groups[(size_t) i].getX(), lefts[i]) << "group " << i + 1;
        EXPECT_EQ (at1400.groups[(size_t) i].getRight(), rights[i]) << "group " << i + 1;
        EXPECT_EQ (at1400.groups[(size_t) i].getY(), 10);
        EXPECT_EQ (at1400.groups[(size_t) i].getHeight(), 54);
    }
    // The display is centred on the window: (1400 - 220) / 2 = 590.
    EXPECT_EQ (at1400.display, juce::Rectangle<int> (590, 10, 220, 54));
    // The 466 px are the display (220), a gap (10) and the monitor (236). They must end 10 px
    // before group 5, which starts at 950, hence the limit of 940. A monitor that does not fit is
    // left out whole rather than squeezed.
    EXPECT_TRUE (at1400.resourceMonitor.isEmpty()) << "590 + 466 > 940";
    // Slots sit inside their group with 8 px at the sides and 6 px above and below: 950 + 8 = 958,
    // 10 + 6 = 16 and 54 - 12 = 42.
    EXPECT_EQ (at1400.slots[ToolbarLayout::addTrack], juce::Rectangle<int> (958, 16, 84, 42));
    EXPECT_EQ (at1400.slots[ToolbarLayout::mixer].getRight(), 1310);
    EXPECT_EQ (at1400.slots[ToolbarLayout::inputMeter], juce::Rectangle<int> (232, 17, 16, 40));
    EXPECT_EQ (at1400.slots[ToolbarLayout::monitor].getX(), 256) << "the meter is followed by 8 px";
    EXPECT_EQ (at1400.slots[ToolbarLayout::quit], juce::Rectangle<int> (1336, 16, 44, 42));

    // The narrowest width at which the monitor fits. The display starts at (1632 - 220) / 2 = 706,
    // and 706 + 466 = 1172, exactly 10 px before group 5 at 1182. One pixel less gives 705.5 + 466
    // = 1171.5 against a limit of 1171, so the half pixel must not be rounded away before the
    // comparison.
    const auto at1632 = layoutToolbar (1632, 900);
    EXPECT_EQ (at1632.display.getX(), 706);
    EXPECT_EQ (at1632.resourceMonitor, juce::Rectangle<int> (936, 10, 236, 54));
    EXPECT_TRUE (layoutToolbar (1631, 900).resourceMonitor.isEmpty()) << "the display sits at 705.5";

    // Too narrow: the last groups give way first, nothing goes below zero.
    const auto narrow = layoutToolbar (600, 40);
    EXPECT_EQ (narrow.groups[2].getWidth(), 154) << "group 3 keeps its width";
    // Group 3 still ends at 530, so group 4 can start at 540 and must end at 600 - 12 = 588, which
    // leaves 48 of its usual 60 px.
    EXPECT_EQ (narrow.groups[3].getWidth(), 48) << "group 4 gets what is left";
    EXPECT_EQ (narrow.groups[4].getWidth(), 0);
    // The 10 px margins above and below stay: 40 - 20 = 20 for the group, and 20 - 12 = 8 for the
    // slot inside it. At a height of 10 the same sum would be negative, and it has to stop at 0.
    EXPECT_EQ (narrow.groups[0].getHeight(), 20);
    EXPECT_EQ (narrow.slots[ToolbarLayout::loop].getHeight(), 8);
    const auto tiny = layoutToolbar (10, 10);
    for (const auto& g : tiny.groups)
        EXPECT_TRUE (g.getWidth() >= 0 && g.getHeight() == 0);
}

//==============================================================================
TEST (MainComponent, StripPositionsAndTheFloatingWindow)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    FreshStart fresh;

    MainComponent main;
    OnScreen screen (main);

    EXPECT_EQ (main.getStrip().getBounds(), juce::Rectangle<int> (0, 900 - 24 - 32, 1400, 32)) << "below, over the status bar";
    EXPECT_EQ (main.getStatusBarArea(), juce::Rectangle<int> (0, 876, 1400, 24));
    EXPECT_EQ (main.getStrip().homeButton.getBounds(), juce::Rectangle<int> (383, 4, 32, 24));
    EXPECT_EQ (main.getStrip().timecodeEntry.getBounds(), juce::Rectangle<int> (653, 4, 130, 24));
    EXPECT_EQ (main.getStrip().markerEntry.getBounds(), juce::Rectangle<int> (885, 4, 44, 24));
    EXPECT_EQ (main.getStrip().stripMenuButton.getBounds(), juce::Rectangle<int> (1366, 4, 26, 24));

    // Position 2 puts the strip right under the toolbar, whose 54 px groups have 10 px above and
    // below: 10 + 54 + 10 = 74. Each change of position is also written to the settings at once.
    main.setStripPos (2);
    EXPECT_EQ (main.getStrip().getY(), 74) << "at the top";
    EXPECT_EQ (settings::read (settings::transportPos), 2);

    // The second call asks for the position the strip already has. It must keep the existing
    // window, which is why the windows are counted by title afterwards.
    main.setStripPos (3);
    main.setStripPos (3);
    EXPECT_EQ (countTopLevelNamed ("Trasporto - Quillory"), 1) << "Staccata twice makes one window";
    ASSERT_NE (main.getStripWindow(), nullptr);
    EXPECT_EQ (main.getStripWindow()->getContentComponent(), &main.getStrip());
    EXPECT_EQ (main.getStrip().getWidth(), 684);
    EXPECT_EQ (main.getStrip().getHeight(), 32);
    EXPECT_TRUE (main.getStripWindow()->isAlwaysOnTop());
    EXPECT_EQ (main.getStrip().homeButton.getX(), 8) << "the cluster starts 8 px in when the strip is narrow";

    // The window cannot be deleted inside its own button callback, so the strip's return is posted
    // and the test has to run the message loop. Closing leads to position 0, the one at the
    // bottom, whatever the position was before floating.
    main.getStripWindow()->closeButtonPressed();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getStripWindow() == nullptr; }, 30000)) << "closing posts the strip back";
    EXPECT_EQ (main.getStripPos(), 0);
    EXPECT_EQ (main.getStrip().getParentComponent(), &main);
    EXPECT_EQ (settings::read (settings::transportPos), 0);
    EXPECT_EQ (countTopLevelNamed ("Trasporto - Quillory"), 0);

    // From the floating state, "In alto" chosen in the strip's menu by right click and keys.
    main.setStripPos (3);
    // The menu is recognised by the desktop gaining a component: the count is taken before the
    // click, and the newest component, the last in the list, is then taken to be the menu.
    const int before = juce::Desktop::getInstance().getNumComponents();
    // While it floats, the strip lives in a window of its own, so the click goes to that window's
    // peer in the window's coordinates. If there were no peer, the wait below would fail.
    if (auto* peer = main.getStrip().getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 600.0f, 16.0f },
                                juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1.0f, 0.0f,
                                juce::Time::currentTimeMillis());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > before; }, 30000))
        << "a right click opens the position menu";
    auto* menu = juce::Desktop::getInstance().getComponent (juce::Desktop::getInstance().getNumComponents() - 1);
    // The keys go straight to the menu's peer, so the test does not depend on which window has the
    // keyboard focus. Three steps down and Return choose the entry that sets position 2.
    for (int i = 0; i < 3; ++i)
        menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getStripPos() == 2; }, 30000));
    EXPECT_EQ (main.getStripWindow(), nullptr);
    EXPECT_EQ (main.getStrip().getParentComponent(), &main);
    EXPECT_EQ (main.getStrip().getY(), 74);
}

TEST (MainComponent, TimecodeAndMarkerEntriesLocate)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    FreshStart fresh;

    MainComponent main;
    CountingLookAndFeel lookAndFeel;
    main.setLookAndFeel (&lookAndFeel);
    OnScreen screen (main, 1400, 760);
    // The expected positions below rest on these two values: at 48000 Hz and 25 frames a second,
    // one frame is 1920 samples.
    ASSERT_EQ (main.getProject().getSampleRate(), 48000.0);
    ASSERT_EQ (main.getProject().settings().tcFormat, 2) << "25 fps";

    struct Case
    {
        const char* text;
        double start;
        juce::int64 expected;   // -1: refused
    };
    // Bare digits fill up from the frames: "1" is one frame, and "1220" is 12 s and 20 frames,
    // 576000 + 38400 = 614400. "12345678" would be frame 78 and is refused, as is frame 25, since
    // frames end at 24. With the session starting at 36000 s (ten hours), "10:00:01:00" is one
    // second in, 48000, while "09595900" lies one second before the start and is held at 0.
    const Case cases[] = { { "1", 0.0, 1920 }, { "1220", 0.0, 614400 }, { "", 0.0, 0 }, { "12345678", 0.0, -1 },
                           { "01:00:00:00", 0.0, 172800000 }, { "00:00:00:25", 0.0, -1 }, { "09595900", 36000.0, 0 },
                           { "10:00:01:00", 36000.0, 48000 } };
    for (const auto& c : cases)
    {
        test::setSetting (main.getProject(), &SessionSettings::tcStart, c.start);
        // Once the main timer has shown this position, with this start, it leaves the
        // field's text alone: a position it has not shown yet comes first.
        for (const juce::int64 shown : { 4241, 4242 })
        {
            main.getEngine().transport.locate (shown);
            ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getTick().lastShownPosition() == shown; }, 30000));
        }
        const int alertsBefore = lookAndFeel.alerts;

        pressReturn (main.getStrip().timecodeEntry, c.text);
        ASSERT_TRUE (runPostedMessages());
        if (c.expected < 0)
        {
            // A refusal has three signs, checked together: the position stays, exactly one alert
            // sounds, and the typed text remains, selected in full, so that typing again replaces
            // it.
            EXPECT_EQ (currentPosition (main.getEngine()), 4242) << c.text << " does not locate";
            EXPECT_EQ (lookAndFeel.alerts, alertsBefore + 1) << c.text;
            EXPECT_EQ (main.getStrip().timecodeEntry.getHighlightedRegion().getLength(), (int) strlen (c.text)) << c.text << " selected";
        }
        else
        {
            EXPECT_EQ (currentPosition (main.getEngine()), c.expected) << c.text;
            EXPECT_EQ (lookAndFeel.alerts, alertsBefore) << c.text;
        }
    }
    // The marker checks below read the time-code field, and 96000 samples show as "00:00:02:00"
    // only when the session starts at zero.
    test::setSetting (main.getProject(), &SessionSettings::tcStart, 0.0);

    EXPECT_EQ (main.getStrip().markerCountCaption(), "nessuno");
    // The markers are deliberately out of time order. Sorted by position they are 48000, 96000 and
    // 144000, so entry "2" must reach 96000, which is the marker with id 3. Going by id or by
    // place in the list would land on 48000 instead.
    fieldsOf (main.getProject()).session.markers = { { 1, 144000 }, { 2, 48000 }, { 3, 96000, 120000 } };
    EXPECT_EQ (main.getStrip().markerCountCaption(), "di 3");
    pressReturn (main.getStrip().markerEntry, "2");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return currentPosition (main.getEngine()) == 96000; }, 30000)) << "the second marker";
    EXPECT_EQ (main.getStrip().markerEntry.getText(), "2");
    EXPECT_EQ (main.getStrip().timecodeEntry.getText(), "00:00:02:00");
    // The timer has to have caught up with this position first, so that it does not rewrite a
    // field while the refused entries below are being typed.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getTick().lastShownPosition() == 96000; }, 30000));

    // Just outside both ends of the valid range of 1 to 3. Neither may move the transport, and
    // each sounds one alert.
    for (const auto* text : { "0", "4" })
    {
        const int alertsBefore = lookAndFeel.alerts;
        pressReturn (main.getStrip().markerEntry, text);
        ASSERT_TRUE (runPostedMessages());
        EXPECT_EQ (currentPosition (main.getEngine()), 96000) << text;
        EXPECT_EQ (lookAndFeel.alerts, alertsBefore + 1) << text;
    }

    // Home and + TRACCIA, clicked through their own click: a synthetic mouse would meet the
    // crossing events of other tests' windows coming and going under the real pointer.
    main.getStrip().homeButton.triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return currentPosition (main.getEngine()) == 0; }, 30000)) << "home locates 0";
    main.getToolbar().addTrackButton.triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return main.getProject().session().tracks.size() == 1u; }, 30000));
    // The wait above ends at the first track. Handling whatever is still posted gives a second,
    // unwanted track the chance to appear before the count is checked.
    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (main.getProject().session().tracks.size(), 1u) << "one click, one track";

    // The look-and-feel was declared after the component and is destroyed before it, so the
    // component has to let go of it here.
    main.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (MainComponent, SettingsReadAtStart)
{
    QUILLORY_REQUIRE_DISPLAY()
    FreshStart fresh;
    // Names a server that is not running, so the component starts without an audio device, and the
    // values checked below come from the settings' defaults rather than from a card.
    const JackServerSwitch noServer ("quillory-no-server");

    {
        MainComponent main;
        EXPECT_TRUE (main.getTransport().returnsToStart());
        EXPECT_FALSE (main.getProject().selection().snapZero);
        EXPECT_EQ (main.getProject().selection().autoFadeMs, 0);
        EXPECT_EQ (main.getProject().selection().takeFadeInMs, 0);
        EXPECT_EQ (main.getProject().selection().takeFadeOutMs, 0);
        EXPECT_EQ (main.getEngine().defaultInput(), 0);
        EXPECT_EQ (main.getEngine().recording.bits(), 24);
        EXPECT_EQ (main.getEngine().recording.rate(), 48000);
        EXPECT_EQ (main.getLayoutPreset(), 1);
        EXPECT_EQ (main.getStripPos(), 0);
        EXPECT_EQ (main.getStripWindow(), nullptr);
        EXPECT_EQ (main.getProject().session().tracks.size(), 0u) << "an empty session with no track";
        EXPECT_TRUE (statusDeviceText (main.getEngine(), main.getProject()).startsWith ("Nessun dispositivo audio")) << statusDeviceText (main.getEngine(), main.getProject());
    }

    struct BitsCase
    {
        int stored, expected;
    };
    // The stored word length is held between 16 and 32: 8 is raised to 16, 48 is lowered to 32,
    // and 20 passes unchanged. The settings are read at construction, so each case needs a
    // component of its own.
    for (const auto c : { BitsCase { 8, 16 }, BitsCase { 48, 32 }, BitsCase { 20, 20 } })
    {
        settings::write (settings::recBits, c.stored);
        MainComponent main;
        EXPECT_EQ (main.getEngine().recording.bits(), c.expected) << c.stored;
    }

    struct LayoutCase
    {
        const char* stored;
        int preset, header, strip;
    };
    // Names are matched with their case: "compact" is known, but "Compact" is treated like the
    // nonsense "xyz", and both give the standard preset 1.
    for (const auto c : { LayoutCase { "compact", 0, 232, 96 }, LayoutCase { "Compact", 1, 264, 108 }, LayoutCase { "xyz", 1, 264, 108 } })
    {
        // Back to the standard widths before every case, because what the compact preset set would
        // otherwise outlive its component.
        headerWidth = 264;
        mixerStripWidth = 108;
        settings::write (settings::layout, juce::String (c.stored));
        MainComponent main;
        EXPECT_EQ (main.getLayoutPreset(), c.preset) << c.stored;
        EXPECT_EQ (trackHeaderWidth, c.header) << c.stored;
        EXPECT_EQ (mixerStripWidth, c.strip) << c.stored;
        // A layout applied at the start also changes the global scale, which would carry over into
        // the next case.
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

    // The layout menu: three presets, the current one ticked, each an action of the list.
    MainComponent main;
    auto menu = main.getMenus().buildLayoutMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    juce::StringArray labels;
    while (it.next())
    {
        labels.add (it.getItem().text);
        // Item ids are 100000 plus the preset number, so comparing every item checks both that the
        // current preset is ticked and that the other two are not.
        EXPECT_EQ (it.getItem().isTicked, it.getItem().itemID == 100000 + main.getLayoutPreset());
    }
    EXPECT_EQ (labels, juce::StringArray ({ "Compatto", "Standard", "Ampio" }));
    // Runs the third entry's action directly, without opening the menu. The choice must reach the
    // preset, the widths and the stored name together.
    main.getMenus().callbacks()[2]();
    EXPECT_EQ (main.getLayoutPreset(), 2);
    EXPECT_EQ (trackHeaderWidth, 320);
    EXPECT_EQ (settings::read (settings::layout), "large");
}

//==============================================================================
TEST (MainComponent, StatusBarTitleAndJobOverlay)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    FreshStart fresh;

    MainComponent main;
    // No window is opened here: the component only needs a size, since its pictures are painted
    // into an image.
    main.setSize (1400, 900);

    const auto status = statusDeviceText (main.getEngine(), main.getProject());
    EXPECT_TRUE (status.startsWith ("Uscita: ")) << status;
    EXPECT_TRUE (status.contains ("   48.0 kHz   512 spl")) << status;
    EXPECT_TRUE (status.contains ("   CPU ")) << status;
    EXPECT_FALSE (status.contains ("Latenza")) << status;

    // 480 samples at 48000 Hz are 10.0 ms. With a latency of zero the status line leaves this part
    // out, as checked just above.
    AudioEngine::TestSeam::setOutputLatency (main.getEngine(), 480);   // moves only while playing
    EXPECT_TRUE (statusDeviceText (main.getEngine(), main.getProject()).contains ("   Latenza plug-in 10.0 ms (compensata)   CPU ")) << statusDeviceText (main.getEngine(), main.getProject());
    main.getEngine().listening.setDelayCompensation (false);
    EXPECT_TRUE (statusDeviceText (main.getEngine(), main.getProject()).contains (" ms (NON compensata)")) << statusDeviceText (main.getEngine(), main.getProject());
    main.getEngine().listening.setDelayCompensation (true);
    AudioEngine::TestSeam::setOutputLatency (main.getEngine(), 0);

    juce::String title;
    main.setTitleListener ([&] (const juce::String& t) { title = t; });
    main.updateWindowTitle();
    EXPECT_EQ (title, "Senza titolo - Quillory");
    fieldsOf (main.getProject()).currentFile = juce::File ("/tmp/scena12.qlyx");
    fieldsOf (main.getProject()).modified = true;
    // The synchronous message calls the listeners before it returns, so the new title can be
    // checked without running the message loop. The title takes the file name without its
    // extension, and the star stands for unsaved changes.
    main.getProject().sendSynchronousChangeMessage();
    EXPECT_EQ (title, "scena12 * - Quillory") << "a project change renames the window";

    // The toolbar: a group is painted once it holds a control (+ TRACCIA in group 5).
    const auto& c = theme::colourTable;
    auto image = paintedComponent (main, c.bg);
    // Both points follow from the layout at 1400: x = 400 lies in group 3 (376 to 530), and x =
    // 953 lies in group 5 (from 950) but before its first button at 958, so it meets the panel and
    // not a control.
    EXPECT_GT (brightness (image.getPixelAt (400, 40)), 0.15f) << "group 3 holds nothing yet: bare toolbar";
    EXPECT_LT (brightness (image.getPixelAt (953, 40)), 0.08f) << "group 5 is a sunken panel";
    bool timecodeDrawn = false;
    // Looks for one pixel with strong red and little green, and stops at the first. Text has no
    // fixed pixel to probe, so the area is searched, leaving out 14 px at the top and 16 px at the
    // bottom of the display.
    for (int x = main.getToolbar().displayArea().getX(); x < main.getToolbar().displayArea().getRight() && ! timecodeDrawn; ++x)
        for (int y = main.getToolbar().displayArea().getY() + 14; y < main.getToolbar().displayArea().getBottom() - 16 && ! timecodeDrawn; ++y)
            timecodeDrawn = image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() < 120;
    EXPECT_TRUE (timecodeDrawn) << "the time code in the play-head colour";
    bool entryRed = false;
    // The field's bounds are relative to the strip, while the image shows the whole component, so
    // the strip's position has to be added.
    const auto entry = main.getStrip().timecodeEntry.getBounds() + main.getStrip().getPosition();
    for (int x = entry.getX(); x < entry.getRight() && ! entryRed; ++x)
        for (int y = entry.getY(); y < entry.getBottom() && ! entryRed; ++y)
            entryRed = image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() < 120;
    EXPECT_TRUE (entryRed) << "the strip's time-code field writes in the play-head colour";

    // The job overlay's bar: 14 px at 0, the whole 416 px at 1.3 with "130 %".
    struct Case
    {
        float progress;
        int lo, hi;
    };
    for (const auto k : { Case { 0.0f, 12, 16 }, Case { 1.3f, 410, 417 } })
    {
        // The progress is written straight into the project, so the overlay can be painted at an
        // exact value without a running job.
        fieldsOf (main.getProject()).jobProgress = k.progress;
        image = paintedComponent (main, c.bg);
        const int cx = 700, cy = 450;
        int barPixels = 0;
        // The 416 px track centred on 700 runs from 492 to 908, and the scan covers 490 to 910, a
        // little more on each side. A pixel counts as bar when it is neither the empty track's
        // colour nor close in brightness to the panel. The bounds leave a few pixels of play
        // around 14 and 416.
        for (int x = cx - 210; x < cx + 210; ++x)
        {
            const auto p = image.getPixelAt (x, cy + 5);
            if (p != c.bgDeep && std::abs (p.getBrightness() - c.panelHi.getBrightness()) > 0.05f)
                ++barPixels;
        }
        EXPECT_GE (barPixels, k.lo) << k.progress;
        EXPECT_LE (barPixels, k.hi) << k.progress;
        // This pixel lies about 108 px into the track, well past the 14 px bar shown at 0, so it
        // is empty there and covered at 1.3.
        EXPECT_EQ (image.getPixelAt (cx - 100, cy + 5) == c.bgDeep, k.progress == 0.0f) << "the empty track shows at 0";
        EXPECT_LT (brightness (image.getPixelAt (5, 5)), 0.2f) << "the whole window is dimmed";
    }
    fieldsOf (main.getProject()).jobProgress = -1.0f;
}

TEST (MainComponent, DeviceRateConvertsSessionPositionAndLoop)
{
    FreshStart fresh;
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    ASSERT_EQ (main.getProject().getSampleRate(), 48000.0);

    // Position and loop are counted in samples, so they must be scaled with the rate to stay at
    // the same time: 480000 × 44100 / 48000 = 441000, which is still 10 s. The loop goes from
    // 96000 and 192000 to 88200 and 176400.
    main.getEngine().transport.locate (480000);
    main.getEngine().transport.setLoop (96000, 192000, true);

    // Rates reported by a device can be slightly off the nominal value. Without this tolerance,
    // 48000.3 would start a conversion of the whole session.
    main.getEngine().onDeviceRate (48000.3);
    EXPECT_EQ (main.getProject().getSampleRate(), 48000.0) << "within 0.5 Hz nothing changes";
    EXPECT_EQ (currentPosition (main.getEngine()), 480000);

    // The files are read again on a job: the call returns with the session as it was.
    main.getEngine().onDeviceRate (44100.0);
    EXPECT_EQ (main.getProject().getSampleRate(), 48000.0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getProject().getSampleRate() == 44100.0; }, 30000));
    EXPECT_EQ (currentPosition (main.getEngine()), 441000);
    EXPECT_EQ (main.getEngine().transport.loopStart(), 88200);
    EXPECT_EQ (main.getEngine().transport.loopEnd(), 176400);
    EXPECT_TRUE (main.getEngine().transport.isLooping());
}

TEST (MainComponent, FilesNotReadAgainAtTheDeviceRateAreNamed)
{
    QUILLORY_REQUIRE_JACK()
    FreshStart fresh;
    // Held in an optional so that the test can leave one server name and take another while the
    // same component lives on.
    std::optional<JackServerSwitch> server;
    server.emplace ("quillory-no-server");
    MainComponent main;
    // Collects the message boxes in a list, so that their number, title and text can be checked.
    dialogs::TestSeam seam;
    auto& p = main.getProject();
    ASSERT_EQ (p.getSampleRate(), 48000.0);

    // A new session has no track, and the clips below need one to go into.
    p.tracks().addTrack();
    const auto kept = wavAsset (main.getFormatManager(), "rate-kept", 48000, 1);
    const auto lost = wavAsset (main.getFormatManager(), "rate-lost", 48000, 2);
    ASSERT_TRUE (kept != nullptr && lost != nullptr);
    fieldsOf (p).session.tracks[0].clips.push_back (makeClip (fieldsOf (p).nextClipId++, kept, 0, 48000));
    fieldsOf (p).session.tracks[0].clips.push_back (makeClip (fieldsOf (p).nextClipId++, lost, 96000, 48000));
    p.commit();
    // Deleted only after the clip refers to it, so the session is intact until the change of rate
    // makes the files be read again.
    ASSERT_TRUE (lost->file.deleteFile());

    // The JACK dummy device starts again, now at 44.1 kHz.
    PrivateJackServer at44 ("quillory-rate44", 44100, 512, 0, 2);
    ASSERT_TRUE (at44.running);
    server.reset();
    server.emplace (at44.name);
    auto& devices = main.getEngine().deviceManager;
    devices.setCurrentAudioDeviceType ("JACK", true);
    ASSERT_NE (devices.getCurrentDeviceTypeObject(), nullptr);
    // JACK had no server when the component started. The device type has to scan again before the
    // device "system" can be found by name.
    devices.getCurrentDeviceTypeObject()->scanForDevices();
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = "system";
    setup.inputDeviceName = {};
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), "");
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);

    // Waits for both, because the new rate and the box need not arrive in the same turn of the
    // message loop.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.getSampleRate() == 44100.0 && ! seam.boxes.empty(); }, 30000));
    ASSERT_EQ (seam.boxes.size(), 1u);
    const auto message = seam.boxes[0].message;
    EXPECT_TRUE (message.startsWith ("La frequenza della scheda audio e' cambiata e la sessione e' stata convertita, "
                                     "ma alcuni file non si sono potuti rileggere:\n\n")) << message;
    EXPECT_TRUE (message.contains (lost->file.getFullPathName())) << message;
    EXPECT_FALSE (message.contains (kept->file.getFullPathName())) << message;
    EXPECT_EQ (seam.boxes[0].title, "Quillory");

    // Every file that is still there read again: no box.
    devices.closeAudioDevice();
    main.getEngine().onDeviceRate (48000.0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.getSampleRate() == 48000.0; }, 30000));
    // An absence is being checked, so everything that could still open a box has to finish first:
    // the pending jobs, and then the messages they posted.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.getPendingJobs() == 0; }, 30000)) << "the files' reading never ended";
    ASSERT_TRUE (runPostedMessages()) << "what the reading posted was never handled";
    EXPECT_EQ (seam.boxes.size(), 1u);
}

TEST (MainComponent, DestructionWritesTheDeviceState)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    FreshStart fresh;

    // Written after FreshStart, which deletes this file, and before the component, which opens the
    // device it names.
    juce::XmlElement saved ("DEVICESETUP");
    saved.setAttribute ("deviceType", "JACK");
    saved.setAttribute ("audioOutputDeviceName", "system");
    ASSERT_TRUE (deviceStateFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (saved.writeTo (deviceStateFile()));

    {
        MainComponent main;
        ASSERT_NE (main.getEngine().deviceManager.getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (main.getEngine().deviceManager.getCurrentAudioDeviceType(), "JACK");
        // With the file gone while the component is alive, the state read after the block can only
        // have been written by its destruction.
        ASSERT_TRUE (deviceStateFile().deleteFile());
    }
    const auto state = readDeviceState();
    ASSERT_NE (state, nullptr) << "audio.xml written again at destruction";
    EXPECT_EQ (state->getStringAttribute ("deviceType"), "JACK");
    EXPECT_EQ (state->getStringAttribute ("audioOutputDeviceName"), "system");
}

TEST (PanelResizer, GripLightsUpAndDragsReportTheDistance)
{
    // The mouse positions below are unscaled, and this test has no FreshStart to put the scale
    // right.
    QUILLORY_REQUIRE_DISPLAY()
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

    PanelResizer resizer;
    resizer.setSize (400, 7);
    resizer.addToDesktop (0);
    resizer.setVisible (true);
    int starts = 0;
    std::vector<int> drags;
    resizer.onDragStart = [&] { ++starts; };
    resizer.onDrag = [&] (int distance) { drags.push_back (distance); };

    const auto& c = theme::colourTable;
    EXPECT_EQ (paintedComponent (resizer, c.bg).getPixelAt (200, 3), c.border) << "grip at rest";

    SyntheticMouse mouse;
    mouse.moveTo (resizer, { 200.0f, 3.0f });
    EXPECT_TRUE (resizer.hover);
    EXPECT_EQ (paintedComponent (resizer, c.bg).getPixelAt (200, 3), c.blue) << "grip under the mouse";
    // Still background 50 px from the middle: the grip is a short mark in the centre, not a line
    // across the whole width.
    EXPECT_EQ (paintedComponent (resizer, c.bg).getPixelAt (150, 3), c.bg);

    mouse.press();
    mouse.dragTo (resizer, { 200.0f, 33.0f });
    mouse.dragTo (resizer, { 200.0f, -97.0f });
    mouse.release();
    EXPECT_EQ (starts, 1);
    // The press is at y = 3, so the drags give 33 - 3 = 30 and -97 - 3 = -100. Measured from the
    // previous event, the second would be -130, and a caller must therefore add the distance to
    // the size it had at the drag start, not to the current one.
    EXPECT_EQ (drags, (std::vector<int> { 30, -100 })) << "downwards positive, from the drag start";
    EXPECT_EQ (resizer.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
}
