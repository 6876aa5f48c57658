// The actor's headphone panel on the real engine: main devices of 2, 4, 5 and 8 outputs
// from private JACK servers with the dummy driver, the settings store in the test's HOME,
// and the meter painted on screen.

#include "base/Settings.h"
#include "engine/AudioEngine.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/PrivateJackServer.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/adr/CueMixPanel.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
juce::StringArray itemsOf (juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    return items;
}

void startFromDefaults()
{
    getSettings()->clear();
    getSettings()->saveIfNeeded();
}

/** The engine on the default device of a private JACK server with this many outputs. */
struct EngineOnServer
{
    explicit EngineOnServer (int outputs)
        : server ("quillory-cue", 48000, 512, 2, outputs), useServer (server.name)
    {
        opened = server.running && engine.initialise (nullptr) && engine.deviceManager.getCurrentAudioDevice() != nullptr;
    }

    ~EngineOnServer() { engine.shutdown(); }

    PrivateJackServer server;
    JackServerSwitch useServer;
    AudioEngine engine;
    bool opened = false;
};

juce::String settingsFileText() { return getSettings()->getFile().loadFileAsString(); }
} // namespace

TEST (CueMixPanel, OffersThePairsOfTheDevice)
{
    QUILLORY_REQUIRE_JACK()

    struct Case
    {
        int outputs;
        juce::StringArray pairs;
    };
    const Case cases[] = {
        { 2, {} },
        { 4, { "Uscite 3 - 4" } },
        { 5, { "Uscite 3 - 4" } },
        { 8, { "Uscite 3 - 4", "Uscite 5 - 6", "Uscite 7 - 8" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.outputs) + " outputs");
        startFromDefaults();
        EngineOnServer rig (c.outputs);
        ASSERT_TRUE (rig.opened);
        CueMixPanel panel (rig.engine);

        EXPECT_EQ (itemsOf (panel.pairBox), c.pairs);
        EXPECT_EQ (itemsOf (panel.inputBox), juce::StringArray ({ "Ingresso 1" })) << "an output-only device still lists one input";
        EXPECT_FALSE (panel.enableToggle.getToggleState());
        EXPECT_EQ (panel.enableToggle.isEnabled(), ! c.pairs.isEmpty());
        EXPECT_EQ (panel.pairBox.getSelectedId(), c.pairs.isEmpty() ? 0 : 2);
        if (c.pairs.isEmpty())
            EXPECT_EQ (panel.infoLabel.getText(),
                       "La scheda audio attuale ha solo 2 uscite: per le cuffie dell'attore serve un'interfaccia con almeno 4 uscite (si sceglie in File > Impostazioni audio).");
        else
            EXPECT_TRUE (panel.infoLabel.getText().startsWith ("Le cuffie ricevono il mix"));
    }
}

TEST (CueMixPanel, StoredPairMissingOnTheDeviceFallsBackToTheFirst)
{
    QUILLORY_REQUIRE_JACK()
    startFromDefaults();
    settings::write (settings::cuePair, 3);
    settings::write (settings::cueMixDb, -6.0);
    settings::write (settings::cueDuck, false);

    EngineOnServer rig (4);
    ASSERT_TRUE (rig.opened);
    CueMixPanel panel (rig.engine);
    EXPECT_EQ (panel.pairBox.getSelectedId(), 0) << "pair 3 is not on a 4-output device";
    EXPECT_EQ (panel.mixSlider.getValue(), -6.0);
    EXPECT_FALSE (panel.duckToggle.getToggleState());

    // Talkback with the feed off stays off.
    panel.talkbackButton.setState (juce::Button::buttonDown);
    EXPECT_FALSE (rig.engine.cue.isTalkbackHeld());
    panel.talkbackButton.setState (juce::Button::buttonNormal);

    panel.enableToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (panel.enableToggle.getToggleState());
    EXPECT_TRUE (rig.engine.cue.isEnabled());
    EXPECT_EQ (rig.engine.cue.feed().pair, 1);
    EXPECT_EQ (panel.pairBox.getSelectedId(), 2) << "the pair used is selected";
    EXPECT_EQ (rig.engine.cue.feed().levelDb, -6.0f);
    EXPECT_EQ (rig.engine.cue.feed().duckDb, 0.0f);
    EXPECT_EQ (rig.engine.deviceManager.getAudioDeviceSetup().outputChannels.countNumberOfSetBits(), 4);
    EXPECT_EQ (settings::read (settings::cuePair), 1);
    EXPECT_GT (rig.engine.activeInputs(), 0) << "the director's microphone needs the input";

    // Held with the feed on, the director is heard until the button comes up.
    panel.talkbackButton.setState (juce::Button::buttonDown);
    EXPECT_TRUE (rig.engine.cue.isTalkbackHeld());
    panel.talkbackButton.setState (juce::Button::buttonNormal);
    EXPECT_FALSE (rig.engine.cue.isTalkbackHeld());

    // Switching off clears a held talkback too.
    rig.engine.cue.holdTalkback (true);
    panel.enableToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (rig.engine.cue.isEnabled());
    EXPECT_FALSE (rig.engine.cue.isTalkbackHeld());
}

TEST (CueMixPanel, DeviceClosedWhenSwitchingOnLeavesTheFeedOffAndTheSettings)
{
    QUILLORY_REQUIRE_JACK()
    startFromDefaults();
    EngineOnServer rig (8);
    ASSERT_TRUE (rig.opened);
    CueMixPanel panel (rig.engine);

    panel.pairBox.setSelectedId (4, juce::sendNotificationSync);   // outputs 7 - 8
    EXPECT_EQ (settings::read (settings::cuePair), 3);
    const auto before = settingsFileText();

    rig.engine.deviceManager.closeAudioDevice();
    panel.mixSlider.setValue (-12.0, juce::dontSendNotification);
    panel.enableToggle.setToggleState (true, juce::sendNotificationSync);

    EXPECT_EQ (panel.infoLabel.getText(), "Nessun dispositivo audio aperto.");
    EXPECT_FALSE (panel.enableToggle.getToggleState());
    EXPECT_FALSE (rig.engine.cue.isEnabled());
    EXPECT_EQ (settingsFileText(), before) << "nothing is saved after an error";
    EXPECT_NE (rig.engine.cue.feed().levelDb, -12.0f) << "nothing is applied after an error";
}

TEST (CueMixPanel, MeterFillsAndFallsRepaintingOnlyItsStrip)
{
    QUILLORY_REQUIRE_DISPLAY()
    startFromDefaults();
    const JackServerSwitch noServer ("quillory-no-server");

    struct ClipRecorder : CueMixPanel
    {
        using CueMixPanel::CueMixPanel;
        void paint (juce::Graphics& g) override
        {
            painted = painted.isEmpty() ? g.getClipBounds() : painted.getUnion (g.getClipBounds());
            CueMixPanel::paint (g);
        }
        juce::Rectangle<int> painted;
    };

    AudioEngine engine;   // no device: two outputs, the toggle disabled
    ClipRecorder panel (engine);
    panel.setBounds (100, 100, 520, 560);
    panel.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    panel.setVisible (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! panel.painted.isEmpty(); }, 30000));
    runMessageLoopFor (200);   // the rest of the window's first exposures

    // The two bars: from x 128 (after the 110 px caption) to 502, left at y 517, right at 531.
    const auto& colours = theme::colourTable;
    const auto leftBar = [] (const juce::Image& image, int x) { return argb (image.getPixelAt (128 + x, 522)); };
    const auto rightBar = [] (const juce::Image& image, int x) { return argb (image.getPixelAt (128 + x, 536)); };

    // Its own timer keeps ticking while the message loop runs: every repaint is the strip's.
    // A loaded machine may deliver a late expose of the whole window in between, so the tick
    // is watched again until one stretch shows nothing but the strip's repaints.
    int top = 0;
    for (int attempt = 0; attempt < 5 && top < 560 - 40; ++attempt)
    {
        panel.painted = {};
        panel.timerCallback();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! panel.painted.isEmpty(); }, 30000));
        runMessageLoopFor (200);   // a late exposure joins the painted area: the attempt is made again
        top = panel.painted.getY();
    }
    EXPECT_GE (top, 560 - 40) << "only the bottom 40 px are repainted";

    // From here on no message loop runs, so only these ticks count.
    AudioEngine::TestSeam::raiseCuePeaks (engine, 1.0f, 0.0f);
    panel.timerCallback();
    EXPECT_EQ (engine.cue.takePeaks().first, 0.0f) << "the peak is taken";

    auto image = paintedComponent (panel, juce::Colours::black);
    EXPECT_EQ (leftBar (image, 10), argb (colours.accent));
    EXPECT_EQ (leftBar (image, 360), argb (colours.accent)) << "full scale fills the bar";
    EXPECT_EQ (rightBar (image, 10), argb (colours.bgDeep));

    for (int tick = 1; tick < 20; ++tick)
        panel.timerCallback();
    image = paintedComponent (panel, juce::Colours::black);
    EXPECT_EQ (leftBar (image, 10), argb (colours.green)) << "0.05 left after 19 ticks";

    panel.timerCallback();
    image = paintedComponent (panel, juce::Colours::black);
    EXPECT_EQ (leftBar (image, 10), argb (colours.bgDeep)) << "empty after 20 ticks";
    panel.removeFromDesktop();
}
