// The timeline inside the real main component: where it sits, its header controls kept in
// the settings, the layout presets reaching it, and what the playhead repaints while the
// engine plays on the JACK dummy server.

#include "base/Settings.h"
#include "model/Project.h"
#include "support/JackLoopback.h"
#include "support/JackProbe.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/look/Theme.h"
#include "ui/main/DeviceStateFile.h"
#include "ui/main/MainComponent.h"
#include "ui/main/ToolbarLayout.h"
#include "ui/mixer/MixerStripWidth.h"
#include "ui/timeline/HeaderWidth.h"
#include "ui/timeline/menus/TimelineMenus.h"

#include <gtest/gtest.h>

#include <cmath>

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
        acceptTerms();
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
    void paint (juce::Graphics& g) override
    {
        // The clip region may be several areas: its bounds alone would make a column near the
        // left edge and the scroll bar along the bottom look like the whole view. A column
        // counts when the region covers at least half of its height.
        constexpr int bands = 16;
        const int bandHeight = juce::jmax (1, getHeight() / bands);
        int painted = 0;
        for (int x = 0; x < getWidth(); x += 2)
        {
            int covered = 0;
            for (int b = 0; b < bands; ++b)
                covered += g.clipRegionIntersects ({ x, b * bandHeight, 2, bandHeight }) ? 1 : 0;
            painted += covered >= bands / 2 ? 2 : 0;
        }
        seen.push_back ({ g.getClipBounds(), TimelineView::TestSeam::viewStart (view), painted });
    }

    struct Seen
    {
        juce::Rectangle<int> area;
        double viewStart;
        int paintedWidth;   // of the columns the clip region covers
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
    ASSERT_TRUE (main.getTimeline().isVisible());
    EXPECT_EQ (main.getTimeline().getParentComponent(), &main);
    // Below the toolbar and the 40-px edit bar, above the status bar, the transport strip and
    // the mixer (0.47 of the height) with its 7-px splitter
    EXPECT_EQ (main.getTimeline().getBounds(),
               juce::Rectangle<int> (0, ToolbarLayout::height + 40, 1400, 900 - ToolbarLayout::height - 40 - 24 - 32 - 423 - 7));
    EXPECT_EQ (TimelineView::TestSeam::headerControls (main.getTimeline()), 5) << "the low 8 bits";

    main.getTimeline().setHeaderControls (9);
    EXPECT_EQ (settings::read (settings::trackControls), 9);

    // The header-controls menu stores its mask the same way; the export bar's item opens the export dialog
    TimelineView::TestSeam::headerControls (main.getTimeline()) = 0;
    TimelineMenus::apply (&main.getTimeline(), TimelineMenus::Kind::controls, {}, 100 + 4);
    EXPECT_EQ (settings::read (settings::trackControls), 4);
    EXPECT_NE (main.getTimeline().getActions().exportRange, nullptr);

    EXPECT_NE (main.getTimeline().getActions().stretchClip, nullptr);
    EXPECT_NE (main.getTimeline().getActions().warpClip, nullptr);

    // The compact layout narrows the headers and, when asked, sets every track's height
    main.getProject().tracks().addTrack();
    main.getProject().tracks().addTrack();
    main.setLayout (0, true);
    EXPECT_EQ (headerWidth, 232);
    EXPECT_EQ (main.getTimeline().laneWidth(), main.getTimeline().getWidth() - 232 - 12);
    for (auto& track : main.getProject().session().tracks)
        EXPECT_EQ (track.live->view.height.load(), 60);
    main.setLayout (1, false);
    EXPECT_EQ (main.getProject().session().tracks[0].live->view.height.load(), 60);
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
    // The real pointer over the toolbar: a pointer resting on a track border would light
    // it, which repaints the whole view.
    juce::Desktop::getInstance().setMousePosition (main.localPointToGlobal (juce::Point<int> (700, 6)));

    // A silent clip of 10 s, so that playing goes on past the first second
    auto silence = std::make_shared<Asset>();
    silence->buffer.setSize (2, 48000 * 10);
    silence->buffer.clear();
    silence->buildOverview();
    main.getProject().tracks().addTrack();
    Clip clip;
    clip.id = fieldsOf (main.getProject()).nextClipId++;
    clip.asset = silence;
    clip.length = 48000 * 10;
    fieldsOf (main.getProject()).session.tracks[0].clips.push_back (clip);
    main.getProject().commit();

    auto& view = main.getTimeline();
    ASSERT_TRUE (TimelineView::TestSeam::followPlayhead (view));
    TimelineView::TestSeam::samplesPerPixel (view) = 100.0;   // 16 px a tick; the page turns about 1.3 s after 1 s
    TimelineView::TestSeam::viewStart (view) = 0.0;
    view.updateScrollBars();
    main.getEngine().transport.locate (48000);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.isShowing() && main.getEngine().transport.playPosition() == 48000; }, 30000))
        << "the window never showed at the located position";

    PaintProbe probe (view);
    view.addAndMakeVisible (probe);
    probe.setBounds (view.getLocalBounds());
    // Until the paints of the probe's arrival are over (late on a busy machine): 200 ms
    // without one.
    for (int wait = 0; wait < 25; ++wait)
    {
        probe.seen.clear();
        runMessageLoopFor (200);   // a quiet period, by design
        if (probe.seen.empty())
            break;
    }
    ASSERT_TRUE (probe.seen.empty()) << "the view keeps repainting by itself";

    // Starting playback may repaint the whole view once (the window's own state changes);
    // what follows is the timer's work.
    main.getEngine().transport.play();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getEngine().transport.playPosition() > 48000; }, 30000)) << "playback never started";
    ASSERT_TRUE (runPostedMessages()) << "what the start of playback posted was never handled";
    probe.seen.clear();
    // Past two seconds and the page turn, until the turn has been painted.
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        return TimelineView::TestSeam::viewStart (view) > 0.0 && main.getEngine().transport.playPosition() > 48000 + 48000;
    }, 30000)) << "the page never turned";
    const auto turnPainted = [&] {
        for (auto& s : probe.seen)
            if (s.viewStart > 0.0 && s.paintedWidth >= view.getWidth() - 2)
                return true;
        return false;
    };
    EXPECT_TRUE (runMessageLoopUntil (turnPainted, 30000)) << "the page turn was never painted";
    main.getEngine().transport.stop();

    ASSERT_GT (main.getEngine().transport.playPosition(), 48000 + 48000);
    ASSERT_GT (TimelineView::TestSeam::viewStart (view), 0.0) << "the page turned";

    // A late tick moves the playhead further and the window merges what is pending into
    // one paint, so a column pair may span more than 40 px; never a large part of the view.
    // Only the page turn asks for the whole view. Now and then the window system paints the
    // whole window once more, early in playback, with no repaint asked for by any component
    // (traced: after play starts, the only wide repaint requests are the page turn and the
    // status bar's strip), so one such paint is allowed besides the page turn.
    int wholeViews = 0, turns = 0;
    double lastStart = 0.0;
    for (auto& s : probe.seen)
    {
        if (s.paintedWidth >= view.getWidth() - 2)
        {
            ++wholeViews;
            turns += s.viewStart != lastStart ? 1 : 0;
        }
        else
        {
            EXPECT_LE (s.paintedWidth, 120) << s.area.toString();
        }
        lastStart = s.viewStart;
    }
    EXPECT_EQ (turns, 1) << "one page turn";
    EXPECT_LE (wholeViews, 2);
    EXPECT_GT (probe.seen.size(), 20u);

    main.removeFromDesktop();
}

TEST (MainTimeline, RecordingTwoArmedTracksShowsEachRowItsGrowingBlockAndOwnPeaks)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    CleanSettings clean;
    JackLoopback loop (uniqueJackClientName ("qrec"), 600, 300);
    ASSERT_TRUE (loop.isRunning());
    saveDeviceState (loop.getName());

    // What one recording in a window of its own showed: each row's block early and half a
    // second later, and the peaks of the two rows in one column.
    struct Seen
    {
        int blockBefore[3] {}, blockAfter[3] {};
        int firstX = 0, loud = 0, quiet = 0, rowHeight = 0;
        juce::String failure;
    };
    const auto record = [&]
    {
        Seen seen;
        MainComponent main;
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        main.setSize (1400, 900);
        main.getMixerPane().show (false);   // the whole content height for the two rows
        main.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        main.setVisible (true);

        // A guide loud on the left and quiet on the right: played out, it comes back into
        // input 1 loud and into input 2 quiet.
        auto guide = std::make_shared<Asset>();
        guide->buffer.setSize (2, 48000 * 10);
        for (int n = 0; n < guide->buffer.getNumSamples(); ++n)
        {
            const auto s = (float) std::sin (n * 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0);
            guide->buffer.setSample (0, n, 0.8f * s);
            guide->buffer.setSample (1, n, 0.08f * s);
        }
        guide->buildOverview();
        auto& p = main.getProject();
        p.tracks().addTrack();
        Clip clip;
        clip.id = fieldsOf (p).nextClipId++;
        clip.asset = guide;
        clip.length = 48000 * 10;
        fieldsOf (p).session.tracks[0].clips.push_back (clip);
        p.tracks().addTrack();
        p.tracks().addTrack();
        fieldsOf (p).session.tracks[1].live->inputMode = 0;   // IN 1
        fieldsOf (p).session.tracks[2].live->inputMode = 1;   // IN 2
        fieldsOf (p).session.tracks[1].live->armed = true;
        fieldsOf (p).session.tracks[2].live->armed = true;
        p.commit();

        auto& view = main.getTimeline();
        TimelineView::TestSeam::followPlayhead (view) = false;
        TimelineView::TestSeam::samplesPerPixel (view) = 100.0;
        TimelineView::TestSeam::viewStart (view) = 0.0;
        view.updateScrollBars();
        main.getEngine().transport.locate (0);
        if (! runMessageLoopUntil ([&] { return main.isShowing() && main.getEngine().transport.playPosition() == 0; }, 60000))
            return seen.failure = "the window never showed at the start", seen;
        if (! runPostedMessages())
            return seen.failure = "what the start posted was never handled", seen;

        main.getRecording().startRecording();
        if (! main.getEngine().recording.isRecording())
            return seen.failure = "not recording", seen;
        // Snapshots a tenth of a second past the first second, and half a second of recording later.
        if (! runMessageLoopUntil ([&] { return main.getEngine().transport.playPosition() > 48000 + 4800; }, 60000))
            return seen.failure = "recording never reached its first second", seen;
        const auto earlyPosition = main.getEngine().transport.playPosition();
        const auto early = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
        if (! runMessageLoopUntil ([&] { return main.getEngine().transport.playPosition() > earlyPosition + 24000; }, 60000))
            return seen.failure = "recording never went on for another half second", seen;
        const auto later = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
        const auto first = main.getEngine().recording.firstSample();
        main.getRecording().finishRecording();
        if (first < 0)
            return seen.failure = "no first sample recorded", seen;

        const auto accent = theme::colourTable.accent;
        const auto near = [] (juce::Colour a, juce::Colour b, int tolerance)
        {
            return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
                && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
        };
        // The block's outline (accent, 1.5 px) at the middle of a row: its rightmost column.
        const auto blockRight = [&] (const juce::Image& image, int row)
        {
            const auto y = view.trackTop (row) + view.trackHeight (row) / 2;
            for (int x = view.laneRight() - 1; x > headerWidth; --x)
                if (near (image.getPixelAt (x, y), accent, 40))
                    return x;
            return -1;
        };
        // The live peaks in one column: pixels of the row that differ from the block's fill.
        const auto peakHeight = [&] (const juce::Image& image, int row, int x)
        {
            const auto top = view.trackTop (row) + 8;
            const auto fill = image.getPixelAt (x, top);
            int count = 0;
            for (int y = top; y < view.trackTop (row) + view.trackHeight (row) - 6; ++y)
                count += near (image.getPixelAt (x, y), fill, 30) ? 0 : 1;
            return count;
        };

        for (int row : { 1, 2 })
        {
            seen.blockBefore[row] = blockRight (early, row);
            seen.blockAfter[row] = blockRight (later, row);
        }
        seen.firstX = (int) view.sampleToX ((double) first);
        const auto x = seen.firstX + 300;   // clear of the REC label
        seen.loud = peakHeight (later, 1, x);
        seen.quiet = peakHeight (later, 2, x);
        seen.rowHeight = view.trackHeight (1);
        main.removeFromDesktop();
        return seen;
    };
    const auto peaksRight = [] (const Seen& seen)
    {
        return seen.quiet >= 1 && seen.loud > 4 * seen.quiet && seen.loud > seen.rowHeight / 3;
    };

    // The peaks are what came back through the server: a period it missed leaves silence
    // there, so an attempt that met an xrun is made again.
    Seen seen;
    bool xrun = true;
    for (int attempt = 0; attempt < 4 && xrun; ++attempt)
    {
        const auto xrunsBefore = loop.getXruns();
        seen = record();
        xrun = loop.getXruns() != xrunsBefore;
        if (seen.failure.isEmpty() && peaksRight (seen))
            break;
    }
    ASSERT_EQ (seen.failure, "");
    for (int row : { 1, 2 })
    {
        EXPECT_GT (seen.blockBefore[row], seen.firstX + 200) << row;
        EXPECT_GT (seen.blockAfter[row], seen.blockBefore[row] + 100) << "row " << row << " grows while recording";
    }
    if (! peaksRight (seen) && xrun)
        GTEST_SKIP() << "the machine could not keep real time: the JACK server reported an xrun in each of the 4 recordings";
    EXPECT_GE (seen.quiet, 1);
    EXPECT_GT (seen.loud, 4 * seen.quiet) << "each row shows its own input's peaks";
    EXPECT_GT (seen.loud, seen.rowHeight / 3);
}

TEST (MainTimeline, HoverOverTheTimelineShowsTheBladeGuideAndTheBorderCursor)
{
    QUILLORY_REQUIRE_DISPLAY()
    CleanSettings clean;
    const JackServerSwitch noServer ("quillory-no-server");

    // The real pointer away from where the window will be, before it appears: the window
    // then gets no crossing events of the real pointer, which arrive late on a busy machine
    // and would move the hover after the synthetic moves below.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const auto away = screen.getBottomRight() - juce::Point<int> (1, 1);
    juce::Desktop::getInstance().setMousePosition (away);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return juce::Desktop::getMousePosition() == away; }, 30000)) << "the pointer never got away";
    ASSERT_TRUE (runPostedMessages()) << "what the pointer's move posted was never handled";

    MainComponent main;
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    main.setBounds (0, 0, 1280, 700);
    main.getMixerPane().show (false);   // the whole content height for the timeline's rows
    main.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    main.setVisible (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.isShowing(); }, 30000)) << "the main window never showed";
    ASSERT_TRUE (runPostedMessages()) << "what the window's showing posted was never handled";

    auto& view = main.getTimeline();
    main.getProject().tracks().addTrack();
    main.getProject().tracks().addTrack();
    for (auto& track : main.getProject().session().tracks)
        track.live->view.height = 96;
    view.setTool (Tool::blade);
    const auto top = view.trackTop (0), height = view.trackHeight (0);
    const auto x = (float) (headerWidth + 200);

    SyntheticMouse mouse;
    mouse.moveTo (view, { x, 20.0f });   // enters over the ruler
    EXPECT_FALSE (TimelineView::TestSeam::bladeGuide (view).visible);
    mouse.moveTo (view, { x, (float) (top + height / 2) });
    EXPECT_TRUE (TimelineView::TestSeam::bladeGuide (view).visible);
    EXPECT_NEAR (TimelineView::TestSeam::bladeGuide (view).x, headerWidth + 200, 10);
    EXPECT_EQ (TimelineView::TestSeam::bladeGuide (view).top, top);
    EXPECT_EQ (TimelineView::TestSeam::bladeGuide (view).height, height);

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    mouse.moveTo (view, { x + 5.0f, (float) (top + height / 2) });
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_EQ (TimelineView::TestSeam::bladeGuide (view).top, view.trackAreaTop());
    EXPECT_EQ (TimelineView::TestSeam::bladeGuide (view).height, view.getHeight() - 12 - view.trackAreaTop());

    view.setTool (Tool::select);
    mouse.moveTo (view, { x, (float) (top + height + 2) });
    EXPECT_FALSE (TimelineView::TestSeam::bladeGuide (view).visible);
    EXPECT_EQ (TimelineView::TestSeam::hoverBorderTrack (view), 0);
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    main.removeFromDesktop();
}
