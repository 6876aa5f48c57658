// The timeline inside the real main component: where it sits, its header controls kept in
// the settings, the layout presets reaching it, and what the playhead repaints while the
// engine plays on the JACK dummy server.

#include "engine/Settings.h"
#include "engine/TransportWrites.h"
#include "model/Project.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/main/DeviceStateFile.h"
#include "ui/main/MainComponent.h"
#include "ui/main/ToolbarLayout.h"
#include "ui/mixer/MixerStripWidth.h"
#include "ui/timeline/HeaderWidth.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
struct CleanSettings
{
    CleanSettings()
    {
        getSettings()->clear();
        getSettings()->saveIfNeeded();
        deviceStateFile().deleteFile();
        headerWidth = 264;
        mixerStripWidth = 108;
    }
    ~CleanSettings() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
};

/** A transparent child over the whole timeline that records what each paint covers and
    where the view stood then. */
struct PaintProbe : juce::Component
{
    explicit PaintProbe (TimelineView& v) : view (v) { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override { seen.push_back ({ g.getClipBounds(), view.viewStart }); }

    struct Seen
    {
        juce::Rectangle<int> area;
        double viewStart;
    };
    TimelineView& view;
    std::vector<Seen> seen;
};
} // namespace

TEST (MainTimeline, PlacedBelowTheToolbarWithItsControlsFromTheSettings)
{
    QUILLORY_REQUIRE_DISPLAY()
    CleanSettings clean;
    const JackServerSwitch noServer ("quillory-no-server");
    settings::write (settings::trackControls, 0x100 + 5);

    MainComponent main;
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    main.setSize (1400, 900);
    ASSERT_NE (main.timeline, nullptr);
    EXPECT_EQ (main.timeline->getParentComponent(), &main);
    EXPECT_EQ (main.timeline->getBounds(), juce::Rectangle<int> (0, ToolbarLayout::height, 1400, 900 - ToolbarLayout::height - 24 - 32));
    EXPECT_EQ (main.timeline->headerControls, 5) << "the low 8 bits";

    main.timeline->setHeaderControls (9);
    EXPECT_EQ (settings::read (settings::trackControls), 9);

    EXPECT_NE (main.timeline->onStretchClip, nullptr);
    EXPECT_NE (main.timeline->onWarpClip, nullptr);

    // The compact layout narrows the headers and, when asked, sets every track's height
    main.project->addTrack();
    main.project->addTrack();
    main.setLayout (0, true);
    EXPECT_EQ (headerWidth, 232);
    EXPECT_EQ (main.timeline->laneWidth(), main.timeline->getWidth() - 232 - 12);
    for (auto& track : main.project->session.tracks)
        EXPECT_EQ (track.live->height.load(), 60);
    main.setLayout (1, false);
    EXPECT_EQ (main.project->session.tracks[0].live->height.load(), 60);
}

TEST (MainTimeline, PlayingRepaintsTwoColumnsUntilThePageTurns)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    CleanSettings clean;

    MainComponent main;
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    main.setSize (1400, 900);
    main.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    main.setVisible (true);

    // A silent clip of 10 s, so that playing goes on past the first second
    auto silence = std::make_shared<Asset>();
    silence->buffer.setSize (2, 48000 * 10);
    silence->buffer.clear();
    silence->buildOverview();
    main.project->addTrack();
    Clip clip;
    clip.id = main.project->nextClipId++;
    clip.asset = silence;
    clip.length = 48000 * 10;
    main.project->session.tracks[0].clips.push_back (clip);
    main.project->commit();

    auto& view = *main.timeline;
    ASSERT_TRUE (view.followPlayhead);
    view.samplesPerPixel = 100.0;   // 16 px a tick; the page turns about 1.3 s after 1 s
    view.viewStart = 0.0;
    view.updateScrollBars();
    transport::locate (main.engine, 48000);
    runMessageLoopFor (400);

    PaintProbe probe (view);
    view.addAndMakeVisible (probe);
    probe.setBounds (view.getLocalBounds());
    runMessageLoopFor (200);
    probe.seen.clear();

    transport::play (main.engine);
    runMessageLoopFor (2000);
    transport::stop (main.engine);

    ASSERT_GT (main.engine.playPosition.load(), 48000 + 48000);
    ASSERT_GT (view.viewStart, 0.0) << "the page turned";

    // A late tick moves the playhead further and the window merges what is pending into
    // one paint, so a column pair may span more than 40 px; never a large part of the view.
    int wholeViews = 0;
    double lastStart = 0.0;
    for (auto& s : probe.seen)
    {
        if (s.area == view.getLocalBounds())
        {
            ++wholeViews;
            EXPECT_NE (s.viewStart, lastStart) << "a whole repaint without a page turn";
        }
        else
        {
            EXPECT_LE (s.area.getWidth(), 120) << s.area.toString();
        }
        lastStart = s.viewStart;
    }
    EXPECT_EQ (wholeViews, 1);
    EXPECT_GT (probe.seen.size(), 20u);

    main.removeFromDesktop();
}
