// The mixer view: which edits rebuild its strips, where the strips, buses, returns, master
// and side panel sit, automation playback into the faders, the peak holds, the tabs and
// the EQ windows.

#include "dsp/LoudnessMeter.h"
#include "fx/PluginHost.h"
#include "model/Project.h"
#include "support/ChannelStripParts.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/fx/InsertWindows.h"
#include "ui/look/Theme.h"
#include "ui/mixer/MixerStripWidth.h"
#include "ui/mixer/MixerView.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vesk;
using namespace vesk::test;

namespace
{
struct MixerFixture
{
    MixerFixture() : project (formats, 48000.0, ProjectLinks { nullptr, &transport, nullptr })
    {
        project.newSession (false);
        mixerStripWidth = 108;
        mixer = std::make_unique<MixerView> (
            project, host, windows, meter, [this] (float* dest, int count) {
                ++pulls;
                std::fill (dest, dest + count, 0.0f);
            },
            [] { return 48000.0; });
        mixer->setSize (1400, 460);
    }

    /** The change messages the project has posted, delivered. */
    void deliver()
    {
        project.dispatchPendingMessages();
    }

    std::vector<ChannelStrip*> strips() const
    {
        std::vector<ChannelStrip*> all;
        for (const auto& s : mixer->trackStrips)
            all.push_back (s.get());
        return all;
    }

    /** Watches the strips of now: a deleted one reads null (addresses may be reused). */
    std::vector<juce::Component::SafePointer<ChannelStrip>> watch() const
    {
        std::vector<juce::Component::SafePointer<ChannelStrip>> all;
        for (const auto& s : mixer->trackStrips)
            all.emplace_back (s.get());
        return all;
    }

    static bool allDeleted (const std::vector<juce::Component::SafePointer<ChannelStrip>>& watched)
    {
        return std::all_of (watched.begin(), watched.end(), [] (const auto& s) { return s == nullptr; });
    }

    int visibleX (const ChannelStrip& strip) const { return strip.isVisible() ? strip.getX() : -1; }

    /** Every strip: the tracks', the master, the FX returns and the buses. */
    std::vector<ChannelStrip*> allStrips() const
    {
        auto all = strips();
        all.push_back (mixer->masterStrip.get());
        for (auto& s : mixer->returnStrips)
            all.push_back (s.get());
        for (auto& s : mixer->busStrips)
            all.push_back (s.get());
        return all;
    }

    juce::AudioFormatManager formats;
    SetTransport transport;
    Project project;
    PluginHost host { [] { return 48000.0; } };
    InsertWindows windows { host };
    Loudness::Meter meter;
    int pulls = 0;
    std::unique_ptr<MixerView> mixer;
};

EqWindow* eqWindowTitled (const juce::String& title)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = dynamic_cast<EqWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (w->getName() == title)
                return w;
    return nullptr;
}

int eqWindowsOpen()
{
    int n = 0;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        n += dynamic_cast<EqWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)) != nullptr ? 1 : 0;
    return n;
}
} // namespace

//==============================================================================
TEST (MixerView, OrdinaryEditsKeepTheStripsAndIdentityChangesRebuildThem)
{
    MixerFixture f;
    const int a = f.project.tracks().addTrack();
    const int b = f.project.tracks().addTrack();
    f.deliver();
    ASSERT_EQ (f.mixer->trackStrips.size(), 2u);
    auto kept = f.strips();
    EXPECT_EQ (parts (*kept[0]).id, a);
    EXPECT_EQ (parts (*kept[1]).id, b);
    EXPECT_EQ (parts (*kept[0]).name, f.project.findTrack (a)->name) << "the header follows the track";

    // Renaming, hiding and muting relabel, lay out or refresh, and keep every strip.
    f.project.tracks().renameTrack (a, "Dialoghi Anna");
    f.deliver();
    EXPECT_EQ (f.strips(), kept);
    EXPECT_EQ (parts (*kept[0]).name, "Dialoghi Anna");

    f.project.tracks().setTracksHidden ({ a }, true);
    f.deliver();
    EXPECT_EQ (f.strips(), kept);
    EXPECT_FALSE (kept[0]->isVisible());
    EXPECT_EQ (kept[1]->getX(), 4) << "a hidden track leaves no gap";
    f.project.tracks().setTracksHidden ({ a }, false);
    f.deliver();
    EXPECT_EQ (f.strips(), kept);
    EXPECT_EQ (kept[0]->getX(), 4);
    EXPECT_EQ (kept[1]->getX(), 4 + 108) << "shown again in its place";

    f.project.findTrack (b)->live->mute = true;
    f.project.markModified();
    f.deliver();
    EXPECT_EQ (f.strips(), kept);
    EXPECT_TRUE (parts (*kept[1]).muteButton.getToggleState());

    // Adding, deleting and undoing a delete make new strips.
    auto watched = f.watch();
    f.project.tracks().addTrack();
    f.deliver();
    ASSERT_EQ (f.mixer->trackStrips.size(), 3u);
    EXPECT_TRUE (MixerFixture::allDeleted (watched));

    watched = f.watch();
    f.project.tracks().removeTrack (a);
    f.deliver();
    ASSERT_EQ (f.mixer->trackStrips.size(), 2u);
    EXPECT_EQ (parts (*f.mixer->trackStrips[0]).id, b);
    EXPECT_TRUE (MixerFixture::allDeleted (watched));

    watched = f.watch();
    f.project.undo();
    f.deliver();
    ASSERT_EQ (f.mixer->trackStrips.size(), 3u);
    EXPECT_EQ (parts (*f.mixer->trackStrips[0]).id, a);
    EXPECT_TRUE (MixerFixture::allDeleted (watched));
}

TEST (MixerView, ColumnsOfMasterSidePanelReturnsAndBuses)
{
    MixerFixture f;
    auto& m = *f.mixer;
    const int w = m.getWidth();

    // W = 108: master column 132, side panel 344, returns 112 each, all 3 px from the top.
    EXPECT_EQ (m.masterStrip->getBounds(), juce::Rectangle<int> (w - 132 + 2, 3, 128, 455));
    EXPECT_EQ (m.loudnessPanel.getBounds(), juce::Rectangle<int> (w - 132 - 344 + 2, 3, 340, 455));
    EXPECT_EQ (m.spectrum.getBounds(), m.loudnessPanel.getBounds());
    EXPECT_EQ (m.returnStrips[1]->getBounds(), juce::Rectangle<int> (w - 476 - 112 + 2, 3, 108, 455));
    EXPECT_EQ (m.returnStrips[0]->getBounds(), juce::Rectangle<int> (w - 476 - 224 + 2, 3, 108, 455));
    EXPECT_EQ (m.viewport.getBounds(), juce::Rectangle<int> (0, 1, w - 700, 459));
    EXPECT_EQ (parts (*m.returnStrips[0]).name, "FX A");
    EXPECT_EQ (parts (*m.busStrips[1]).name, "M&E");
    EXPECT_EQ (m.loudnessTab.getBounds(), juce::Rectangle<int> (w - 476 + 14, 9, 156, 21));
    EXPECT_EQ (m.spectrumTab.getBounds(), juce::Rectangle<int> (w - 476 + 18 + 156, 9, 156, 21));

    // No tracks and no bus in use: nothing in the scrolling area, which still fills the viewport.
    for (const auto& bus : m.busStrips)
        EXPECT_FALSE (bus->isVisible());
    EXPECT_GE (m.content.getWidth(), m.viewport.getWidth());

    // A bus with a level of its own shows; with no tracks it starts at 16.
    fieldsOf (f.project).session.groups[3]->volumeDb = -3.0f;
    f.project.markModified();
    f.deliver();
    EXPECT_EQ (f.visibleX (*m.busStrips[3]), 16);
    fieldsOf (f.project).session.groups[3]->volumeDb = 0.005f;
    f.project.markModified();
    f.deliver();
    EXPECT_FALSE (m.busStrips[3]->isVisible()) << "0.01 dB or less counts as unity";

    // Routing a track to "M&E" shows bus 1 after the tracks; buses 0 and 3 sit side by side.
    for (int i = 0; i < 3; ++i)
        f.project.tracks().addTrack();
    f.deliver();
    auto& tracks = fieldsOf (f.project).session.tracks;
    tracks[1].live->outBus = 2;
    f.project.markModified();
    f.deliver();
    EXPECT_EQ (f.visibleX (*m.busStrips[1]), 3 * 108 + 16);
    EXPECT_EQ (m.busStrips[1]->getWidth(), 108);

    tracks[1].live->outBus = 0;
    fieldsOf (f.project).session.groups[0]->mute = true;
    fieldsOf (f.project).session.groups[3]->solo = true;
    f.project.markModified();
    f.deliver();
    EXPECT_FALSE (m.busStrips[1]->isVisible()) << "routed back to the master";
    EXPECT_EQ (f.visibleX (*m.busStrips[0]), 3 * 108 + 16);
    EXPECT_EQ (f.visibleX (*m.busStrips[3]), 4 * 108 + 16);
    EXPECT_EQ (m.content.getWidth(), juce::jmax (m.viewport.getWidth(), 5 * 108 + 24));

    // An insert keeps a bus in view.
    fieldsOf (f.project).session.groups[0]->mute = false;
    fieldsOf (f.project).session.groups[3]->solo = false;
    f.host.addBuiltin (f.project.session().groups[2], BuiltinFx::Kind::delay);
    f.project.markModified();
    f.deliver();
    EXPECT_FALSE (m.busStrips[0]->isVisible());
    EXPECT_EQ (f.visibleX (*m.busStrips[2]), 3 * 108 + 16);

    // A narrow mixer gives the master all of its width first.
    m.setSize (100, 460);
    EXPECT_EQ (m.masterStrip->getBounds(), juce::Rectangle<int> (2, 3, 96, 455));
    EXPECT_EQ (m.viewport.getWidth(), 0);
    EXPECT_EQ (m.loudnessPanel.getWidth(), 0);

    // The preset's strip width.
    mixerStripWidth = 136;
    m.setSize (1400, 460);
    EXPECT_EQ (m.masterStrip->getWidth(), 136 + 24 - 4);
    EXPECT_EQ (f.visibleX (*m.busStrips[2]), 3 * 136 + 16);
    mixerStripWidth = 108;
}

// At the least height the splitter leaves the mixer (240 px) the loudness panel's buttons
// take the bottom of a short card: no reading row is drawn under them, and no value box
// shows cut off by the card's bottom edge.
TEST (MixerView, AtItsLeastHeightTheLoudnessPanelDrawsNoRowUnderItsButtons)
{
    MixerFixture f;
    f.mixer->setSize (1400, 240);
    auto& panel = f.mixer->loudnessPanel;
    ASSERT_EQ (panel.getHeight(), 235);
    for (auto* button : { &panel.resetButton, &panel.speechButton })
        EXPECT_TRUE (panel.getLocalBounds().contains (button->getBounds())) << button->getButtonText();

    // The panel's own painting, its buttons left out: from under the momentary bar's scale
    // (10 px below its area) to the card's bottom edge, only the card.
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g (image);
        panel.paint (g);
    }
    const auto under = juce::Rectangle<int>::leftTopRightBottom (2, panel.momentaryArea.getBottom() + 10, panel.getWidth() - 2,
                                                                 panel.getHeight() - 1);
    ASSERT_LT (under.getY(), panel.resetButton.getBottom());
    int drawn = 0;
    for (int y = under.getY(); y < under.getBottom(); ++y)
        for (int x = under.getX(); x < under.getRight(); ++x)
            drawn += image.getPixelAt (x, y) != theme::colourTable.panel ? 1 : 0;
    EXPECT_EQ (drawn, 0);
}

TEST (MixerView, AutomationMovesTheFadersWhilePlayingUnlessHeld)
{
    MixerFixture f;
    const int id = f.project.tracks().addTrack();
    const int still = f.project.tracks().addTrack();
    f.deliver();
    auto* track = writableTrack (f.project, id);
    track->volAuto = { { 1, 0, -20.0f }, { 2, 48000, -80.0f } };
    track->panAuto = { { 3, 0, -1.0f }, { 4, 48000, 1.0f } };
    track->sendAAuto = { { 5, 0, -30.0f } };
    writableTrack (f.project, still)->volAuto = track->volAuto;
    track->live->autoMode = 1;

    bool& playing = f.transport.playing;
    juce::int64& position = f.transport.position;
    auto& strip = *f.mixer->trackStrips[0];
    auto& other = *f.mixer->trackStrips[1];

    f.mixer->timerCallback();
    EXPECT_EQ (parts (strip).fader.getValue(), 0.0) << "stopped: nothing is played back";

    playing = true;
    struct Case { juce::int64 position; double fader; const char* caption; double pan; };
    for (const auto c : { Case { 0, -20.0, "-20.0", -1.0 }, Case { 24000, -50.0, "-50.0", 0.0 },
                          Case { 47800, -79.75, "-\xe2\x88\x9e", 0.99 }, Case { 96000, -80.0, "-\xe2\x88\x9e", 1.0 } })
    {
        position = c.position;
        f.mixer->timerCallback();
        EXPECT_NEAR (parts (strip).fader.getValue(), c.fader, 0.06) << c.position;
        EXPECT_EQ (parts (strip).meter.caption, juce::String::fromUTF8 (c.caption)) << c.position;
        EXPECT_NEAR (parts (strip).panKnob.getValue(), c.pan, 0.011) << c.position;
        EXPECT_EQ (parts (strip).sendKnob[0].getValue(), -30.0) << c.position;
    }
    EXPECT_EQ (parts (other).fader.getValue(), 0.0) << "a track with automation off keeps its fader";

    // Held by the mouse, the fader stays where the user has it.
    OnDesktop shown (*f.mixer);
    runMessageLoopFor (500);   // past the double-click time of any earlier click
    SyntheticMouse mouse;
    mouse.moveTo (parts (strip).fader, parts (strip).fader.getLocalBounds().getCentre().toFloat());
    mouse.press();
    ASSERT_TRUE (parts (strip).fader.isMouseButtonDown());
    const double held = parts (strip).fader.getValue();
    position = 0;
    f.mixer->timerCallback();
    EXPECT_EQ (parts (strip).fader.getValue(), held);
    mouse.release();
    f.mixer->timerCallback();
    EXPECT_NEAR (parts (strip).fader.getValue(), -20.0, 0.06);
}

TEST (MixerView, MetersAndPeakHolds)
{
    MixerFixture f;
    f.project.tracks().addTrack();
    f.deliver();
    const auto all = f.allStrips();
    for (auto* s : all)
        parts (*s).live->meters.peakL = 0.5f;

    f.mixer->timerCallback();
    for (auto* s : all)
    {
        EXPECT_NEAR (parts (*s).meter.maxDb, -6.02f, 0.01f) << parts (*s).id;
        EXPECT_EQ (parts (*s).live->meters.peakL.load(), 0.0f) << parts (*s).id << ": taken by exchange";
    }

    f.mixer->resetPeakHolds();
    for (auto* s : all)
        EXPECT_EQ (parts (*s).meter.maxDb, -80.0f) << parts (*s).id;
}

// Hidden, the mixer takes nothing from the audio thread; shown again, its meters start
// from the floor, so the first tick shows the level of now and not the one of before.
TEST (MixerView, HiddenItsTimerStopsAndShownItsMetersStartAfresh)
{
    MixerFixture f;
    f.project.tracks().addTrack();
    f.deliver();
    const auto all = f.allStrips();
    const auto setPeaks = [&all] (float peak) {
        for (auto* s : all)
            parts (*s).live->meters.peakL = parts (*s).live->meters.peakR = peak;
    };
    const auto allTaken = [&all] {
        return std::all_of (all.begin(), all.end(), [] (ChannelStrip* s) { return parts (*s).live->meters.peakL.load() == 0.0f; });
    };

    EXPECT_FALSE (f.mixer->isTimerRunning()) << "not yet shown";
    f.mixer->setVisible (true);
    ASSERT_TRUE (f.mixer->isTimerRunning());
    setPeaks (0.5f);
    ASSERT_TRUE (runMessageLoopUntil (allTaken, 30000)) << "shown, the timer takes the peaks";
    for (auto* s : all)
        EXPECT_NEAR (parts (*s).meter.holdDb[0], -6.02f, 0.01f) << parts (*s).id;

    f.mixer->setVisible (false);
    EXPECT_FALSE (f.mixer->isTimerRunning());
    setPeaks (1.0f);
    runMessageLoopFor (300);   // what would be ticks of the meters' timer
    for (auto* s : all)
        EXPECT_EQ (parts (*s).live->meters.peakL.load(), 1.0f) << parts (*s).id << ": hidden, no tick took it";

    f.mixer->setVisible (true);
    EXPECT_TRUE (f.mixer->isTimerRunning());
    for (auto* s : all)
    {
        EXPECT_EQ (parts (*s).live->meters.peakL.load(), 0.0f) << parts (*s).id << ": what was kept while hidden is dropped";
        EXPECT_EQ (parts (*s).meter.levelDb[0], LevelMeter::floorDb) << parts (*s).id;
        EXPECT_EQ (parts (*s).meter.holdDb[0], LevelMeter::floorDb) << parts (*s).id;
        EXPECT_NEAR (parts (*s).meter.maxDb, 0.0f, 0.01f) << parts (*s).id << ": the maximum still counts it";
    }

    setPeaks (0.25f);
    ASSERT_TRUE (runMessageLoopUntil (allTaken, 30000));
    for (auto* s : all)
    {
        EXPECT_NEAR (parts (*s).meter.holdDb[0], -12.04f, 0.01f) << parts (*s).id << ": one tick shows the level of now";
        EXPECT_NEAR (parts (*s).meter.levelDb[0], -12.04f, 3.3f) << parts (*s).id << ": within two ticks' fall";
    }
}

TEST (MixerView, TabsSwitchThePanelsAndTheSpectrumPullsOnlyWhileShown)
{
    MixerFixture f;
    auto& m = *f.mixer;
    OnDesktop shown (m);
    EXPECT_TRUE (m.loudnessTab.getToggleState());
    EXPECT_FALSE (m.spectrumTab.getToggleState());
    EXPECT_TRUE (m.loudnessPanel.isVisible());
    EXPECT_FALSE (m.spectrum.isVisible());
    runMessageLoopFor (200);   // what would be ticks of the spectrum's timer
    EXPECT_EQ (f.pulls, 0) << "no sample is pulled while LOUDNESS shows";

    SyntheticMouse mouse;
    mouse.moveTo (m.spectrumTab, m.spectrumTab.getLocalBounds().getCentre().toFloat());
    mouse.press();
    mouse.release();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return m.spectrumTab.getToggleState() && m.spectrum.isVisible(); }, 30000))
        << "the spectrum tab never came up";
    EXPECT_TRUE (m.spectrumTab.getToggleState());
    EXPECT_FALSE (m.loudnessTab.getToggleState());
    EXPECT_TRUE (m.spectrum.isVisible());
    EXPECT_FALSE (m.loudnessPanel.isVisible());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return f.pulls > 2; }, 30000)) << "the spectrum never pulled samples";

    mouse.moveTo (m.spectrumTab, m.spectrumTab.getLocalBounds().getCentre().toFloat());
    mouse.press();
    mouse.release();
    EXPECT_TRUE (m.spectrumTab.getToggleState()) << "a click does not toggle a tab off";

    mouse.moveTo (m.loudnessTab, m.loudnessTab.getLocalBounds().getCentre().toFloat());
    mouse.press();
    mouse.release();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return m.loudnessPanel.isVisible(); }, 30000)) << "LOUDNESS never came back";
    ASSERT_TRUE (runPostedMessages());
    const int before = f.pulls;
    runMessageLoopFor (200);   // timer ticks that must pull nothing
    EXPECT_EQ (f.pulls, before);
    EXPECT_TRUE (m.loudnessPanel.isVisible());
}

TEST (MixerView, OneEqWindowPerTrackClosedWithItsTrack)
{
    MixerFixture f;
    OnDesktop shown (*f.mixer);
    const int id = f.project.tracks().addTrack();
    f.deliver();
    const auto name = f.project.findTrack (id)->name;

    f.mixer->openEq (999);
    EXPECT_EQ (eqWindowsOpen(), 0) << "an unknown track opens nothing";

    parts (*f.mixer->trackStrips[0]).eqButton.triggerClick();
    runMessageLoopUntil ([&] { return ! f.mixer->eqWindows.empty(); }, 10000);
    ASSERT_EQ (f.mixer->eqWindows.size(), 1u);
    EXPECT_NE (eqWindowTitled (name + " - EQ e compressore"), nullptr);

    f.project.tracks().renameTrack (id, "Voce");
    f.deliver();
    f.mixer->openEq (id);
    EXPECT_EQ (f.mixer->eqWindows.size(), 1u);
    EXPECT_EQ (eqWindowsOpen(), 1);
    EXPECT_NE (eqWindowTitled ("Voce - EQ e compressore"), nullptr) << "retitled";

    // The close button deletes the window later, from the message loop.
    auto* window = f.mixer->eqWindows[0].window.get();
    window->closeButtonPressed();
    EXPECT_EQ (f.mixer->eqWindows.size(), 1u);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return f.mixer->eqWindows.empty(); }, 30000));
    EXPECT_EQ (eqWindowsOpen(), 0);

    // Deleting the track closes its window at the next change message; undo does not reopen it.
    f.mixer->openEq (id);
    ASSERT_EQ (eqWindowsOpen(), 1);
    f.project.tracks().removeTrack (id);
    f.deliver();
    EXPECT_EQ (eqWindowsOpen(), 0);
    f.project.undo();
    f.deliver();
    EXPECT_EQ (eqWindowsOpen(), 0);

    // A close that arrives after the mixer is gone does nothing.
    f.mixer->openEq (id);
    ASSERT_EQ (eqWindowsOpen(), 1);
    f.mixer->eqWindows[0].window->closeButtonPressed();
    f.mixer.reset();
    EXPECT_EQ (eqWindowsOpen(), 0) << "the mixer closes its windows";
    ASSERT_TRUE (runPostedMessages());   // the close posted before the mixer went
    EXPECT_EQ (eqWindowsOpen(), 0);
}
