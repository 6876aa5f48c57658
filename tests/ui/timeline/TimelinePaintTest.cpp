// The whole timeline painted by its own paint into 1440 x 600 snapshots and probed by pixel:
// playhead, export shading and bar, cue bands, header buttons and masks, group rows, the
// A/B frame, markers at the lane edge, the trim knob, the empty-session hint, the recording
// block with live peaks; the header meters' ballistics and the areas they repaint; and the
// move of dragged clips to a new track.

#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/TimelineFixture.h"
#include "support/ProjectTestAccess.h"

#include "model/Automation.h"
#include "ui/look/Theme.h"
#include "ui/timeline/layers/HeaderPainter.h"
#include "ui/timeline/layers/LanePainter.h"
#include "ui/timeline/layers/RulerLayer.h"

#include <algorithm>
#include <cmath>

using namespace vesk;

namespace
{
const juce::Colour amber { 0xffffc94du };

bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** Pixels in a rectangle for which accept holds. */
int countPixels (const juce::Image& image, juce::Rectangle<int> r, const std::function<bool (juce::Colour)>& accept)
{
    int n = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (accept (image.getPixelAt (x, y)))
                ++n;
    return n;
}

struct TimelinePaint : test::TimelineFixture
{
    TimelinePaint()
    {
        view->setSize (1440, 600);
        view->stopTimer();
    }

    juce::Image snapshot() { return view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f); }

    float x (double seconds) const { return view->sampleToX (seconds * 48000.0); }
};
} // namespace

//==============================================================================
TEST_F (TimelinePaint, PlayheadExportRangeAndBar)
{
    const auto& c = theme::colourTable;
    AudioEngine::TestSeam::setPlayPosition (engine, 48000 * 5);   // x 764
    project->selector().setExportRange (48000 * 10, project->settings().exportOut);    // x 1264
    project->selector().setExportRange (project->settings().exportIn, 48000 * 12);   // beyond the lanes

    auto image = snapshot();
    EXPECT_EQ (image.getPixelAt (764, 3), c.playhead) << test::argb (image.getPixelAt (764, 3));
    EXPECT_EQ (image.getPixelAt (764, 500), c.playhead);

    // Below the tracks the lane area is bare: shaded black at 0.34 left of export in only
    EXPECT_NEAR (test::paintedAlpha (image.getPixelAt (600, 500), c.bg, juce::Colours::black), 0.34f, 0.02f);
    EXPECT_TRUE (near (image.getPixelAt (1300, 500), c.bg));

    // A range 1 sample long is drawn 3 px wide; the label shows only above 190 px
    project->selector().setExportRange (48000 * 10, project->settings().exportOut);
    project->selector().setExportRange (project->settings().exportIn, project->settings().exportIn + 1);
    image = snapshot();
    const auto orangeColumns = countPixels (image, { 1250, 5, 30, 1 }, [] (juce::Colour p) { return p.getRed() > 200; });
    EXPECT_GE (orangeColumns, 3);
    EXPECT_LE (orangeColumns, 4);

    const auto darkText = [] (juce::Colour p) { return p.getRed() < 90 && p.getGreen() < 90; };
    for (const auto [width, labelled] : { std::pair { 189, false }, std::pair { 200, true } })
    {
        project->selector().setExportRange (48000 * 2, project->settings().exportOut);
        project->selector().setExportRange (project->settings().exportIn, project->settings().exportIn + width * 480);
        image = snapshot();
        const juce::Rectangle<int> bar (juce::roundToInt (x (2.0)) + 6, 1, width - 12, 9);
        EXPECT_EQ (countPixels (image, bar, darkText) > 0, labelled) << "range " << width << " px";
    }

    // Without a range the prompt fills the bar with dim text
    project->selector().setExportRange (-1, project->settings().exportOut);
    image = snapshot();
    EXPECT_GT (countPixels (image, { 272, 0, 400, 11 }, [&] (juce::Colour p) { return p.getBrightness() > 0.3f; }), 50);
}

TEST_F (TimelinePaint, CueBandsByStatusAndCurrent)
{
    const auto& c = theme::colourTable;
    const juce::Colour expected[] = { amber, c.blue, c.green, c.accent };

    std::vector<int> ids;
    for (int k = 0; k < 4; ++k)
    {
        AdrCue cue;
        cue.number = k + 1;
        cue.character = "A";
        cue.status = k;
        cue.in = (juce::int64) (48000 * (1.2 + 2.0 * k));
        cue.out = cue.in + 72000;
        ids.push_back (project->cues().addCue (cue));
    }

    for (const auto current : { 0, 2 })
    {
        project->selector().setCurrentCue (ids[(size_t) current]);
        const auto image = snapshot();
        for (int k = 0; k < 4; ++k)
        {
            const auto probeX = 514 + 200 * k;   // 20 px left of the cue's out
            const auto strong = k == current;
            const auto under = c.lane.overlaidWith (expected[k].withAlpha (strong ? 0.16f : 0.08f));
            const auto seen = image.getPixelAt (probeX, 50);
            EXPECT_NEAR (test::paintedAlpha (seen, under, expected[k]), strong ? 0.3f : 0.16f, 0.03f)
                << "cue " << k << " current " << current << " " << test::argb (seen);
            // Below the strip, the band alone
            EXPECT_NEAR (test::paintedAlpha (image.getPixelAt (probeX, 100), c.lane, expected[k]), strong ? 0.16f : 0.08f, 0.03f);
        }
    }
}

TEST_F (TimelinePaint, HeaderMasksFrozenFaceAndGroupButtons)
{
    const auto& c = theme::colourTable;
    const auto top = view->trackTop (1);
    const juce::Rectangle<int> buttons (headerWidth - 176, top + 24, 110, 18);
    const auto gradientAt = [&] (int px) { return c.panelTop.interpolatedWith (c.panel, (float) px / (float) headerWidth); };
    const auto bare = [&] (const juce::Image& image)
    {
        for (int y = buttons.getY(); y < buttons.getBottom(); ++y)
            for (int px = buttons.getX(); px < buttons.getRight(); ++px)
                if (! near (image.getPixelAt (px, y), gradientAt (px), 4))
                    return false;
        return true;
    };

    EXPECT_FALSE (bare (snapshot()));
    view->setHeaderControls (0);
    EXPECT_TRUE (bare (snapshot()));
    view->setHeaderControls (255);

    // A frozen track shows the cyan F lit, locked or not
    track (1).locked = true;
    track (1).frozen = std::make_shared<Asset>();
    const auto lock = view->lockButtonBounds (1);
    const auto face = snapshot().getPixelAt (lock.getX() + 3, lock.getY() + 12);
    EXPECT_TRUE (face.getBlue() > 150 && face.getBlue() > face.getGreen() && face.getGreen() > face.getRed() + 60)
        << test::argb (face);
    track (1).frozen = nullptr;
    const auto amberFace = snapshot().getPixelAt (lock.getX() + 3, lock.getY() + 12);
    EXPECT_TRUE (amberFace.getRed() > amberFace.getBlue() + 60) << test::argb (amberFace);

    // A group of three with two muted: M dark until the third is muted
    TrackGroup group;
    group.id = 7;
    group.name = "Dialoghi";
    fieldsOf (*project).session.trackGroups.push_back (group);
    for (int i = 0; i < 3; ++i)
        track (i).group = 7;
    track (0).live->mute = true;
    track (1).live->mute = true;

    const auto groupTop = view->trackTop (0);
    ASSERT_EQ (groupTop, 44 + 24);
    const juce::Point<int> m (headerWidth - 66 + 4, groupTop - 21 + 4);
    EXPECT_FALSE (view->groupAllFlag (7, false));
    EXPECT_TRUE (near (snapshot().getPixelAt (m.x, m.y), c.panel)) << test::argb (snapshot().getPixelAt (m.x, m.y));
    track (2).live->mute = true;
    EXPECT_TRUE (view->groupAllFlag (7, false));
    EXPECT_TRUE (near (snapshot().getPixelAt (m.x, m.y), c.accent));
    EXPECT_FALSE (view->groupAllFlag (8, false)) << "a group without tracks";
}

TEST_F (TimelinePaint, AbFrameMarkerAtTheEdgeAndEmptyHint)
{
    const auto& c = theme::colourTable;
    auto image = snapshot();
    const auto without = image.getPixelAt (1, 300);
    engine.listening.setReference (true);
    image = snapshot();
    EXPECT_NEAR (test::paintedAlpha (image.getPixelAt (1, 300), without, c.yellow), 0.9f, 0.03f);
    EXPECT_NEAR (test::paintedAlpha (image.getPixelAt (900, 586), theme::colourTable.bg, c.yellow), 0.9f, 0.03f);
    engine.listening.setReference (false);

    // A marker 12 px left of the lanes still draws (its name shows at the lane edge); 14 px does not
    TimelineView::TestSeam::viewStart (*view) = 48000.0 * 10.0;
    const auto amberText = [] (juce::Colour p) { return p.getRed() > 200 && p.getGreen() > 170 && p.getBlue() < 170; };
    for (const auto [offset, drawn] : { std::pair { 12, true }, std::pair { 14, false } })
    {
        fieldsOf (*project).session.markers.clear();
        project->markers().addMarker ((juce::int64) TimelineView::TestSeam::viewStart (*view) - offset * 480, "Scena");
        EXPECT_EQ (countPixels (snapshot(), { headerWidth, 29, 40, 12 }, amberText) > 0, drawn) << offset << " px left";
    }
    fieldsOf (*project).session.markers.clear();

    // The hint shows in an empty session, not when the only clip is on a hidden track
    const auto lanes = view->laneArea();
    const juce::Rectangle<int> middle (lanes.getCentreX() - 150, lanes.getCentreY() - 10, 300, 20);
    const auto hintText = [&] (juce::Colour p) { return near (p, c.dim, 40) && p.getBrightness() > 0.45f; };
    EXPECT_GT (countPixels (snapshot(), middle, hintText), 20);
    for (auto* otherKey : { "Cmd", "\xe2\x8c\x98" })
        EXPECT_FALSE (LanePainter::emptySessionHint().contains (juce::String::fromUTF8 (otherKey))) << "the hint names Ctrl";
    EXPECT_TRUE (LanePainter::emptySessionHint().endsWith ("(Ctrl + I)"));

    auto asset = loadWav ("hidden", 48000, 1, test::sine (220.0, 48000.0, 0.5f));
    addClip (3, asset, 0, 48000);
    track (3).hidden = true;
    EXPECT_EQ (countPixels (snapshot(), middle, hintText), 0);
}

TEST_F (TimelinePaint, TrimKnobTextsAndAutomationLabels)
{
    EXPECT_EQ (HeaderPainter::trimText (3.0f), "+3.0 dB");
    EXPECT_EQ (HeaderPainter::trimText (0.04f), "0.0 dB");
    EXPECT_EQ (HeaderPainter::trimText (-6.5f), "-6.5 dB");
    EXPECT_EQ (RulerLayer::videoOffsetText (0.25), "+250 ms");
    EXPECT_EQ (RulerLayer::videoOffsetText (-0.04), "-40 ms");
    EXPECT_EQ (RulerLayer::videoOffsetText (0.0003), "");

    struct Case { int lane; float value; const char* text; };
    for (const auto& k : { Case { lanePan, 0.009f, "C" }, Case { lanePan, -0.009f, "C" }, Case { lanePan, -0.4f, "L40" },
                           Case { lanePan, 0.25f, "R25" }, Case { laneVolume, -80.0f, "-\xe2\x88\x9e" },
                           Case { laneSendB, -79.4f, "-79.4 dB" }, Case { laneVolume, 6.0f, "6.0 dB" } })
        EXPECT_EQ (HeaderPainter::automationValueText (k.lane, k.value), juce::String::fromUTF8 (k.text)) << k.value;
    EXPECT_EQ (TRANS ("AUTOMAZIONE: ") + HeaderPainter::automationLaneName (track (0).live->view.autoParam = 3), "AUTOMAZIONE: SEND B");

    // The value arc: orange at +3 dB, none of it orange at +0.04 dB
    const juce::Point<float> centre ((float) headerWidth - 26.0f, (float) view->trackTop (0) + 28.15f);
    const auto a = 1.5f * juce::MathConstants<float>::pi / 48.0f * 1.5f;   // the angle of +1.5 dB
    const juce::Point<int> onArc (juce::roundToInt (centre.x + 21.275f * std::sin (a)), juce::roundToInt (centre.y - 21.275f * std::cos (a)));
    const auto orange = [] (juce::Colour p) { return p.getRed() > 190 && p.getGreen() > 100 && p.getGreen() < 190 && p.getBlue() < 110; };

    track (0).live->trim = 3.0f;
    EXPECT_TRUE (orange (snapshot().getPixelAt (onArc.x, onArc.y))) << test::argb (snapshot().getPixelAt (onArc.x, onArc.y));
    track (0).live->trim = 0.04f;
    EXPECT_EQ (countPixels (snapshot(), juce::Rectangle<int> (onArc.x - 8, onArc.y - 3, 16, 8), orange), 0);

    // A read-mode lane writes its label in green over the lane, under the clips' title bars
    setStrip (0, "autoMode", 1);
    const auto greenText = [] (juce::Colour p) { return p.getGreen() > 150 && p.getGreen() > p.getRed() + 60; };
    EXPECT_GT (countPixels (snapshot(), { headerWidth + 6, view->trackTop (0) + 23, 120, 12 }, greenText), 10);
}

TEST_F (TimelinePaint, AutomationLabelLeavesTheClipNamesClear)
{
    const auto asset = loadWav ("Dialogo_01", 48000 * 3, 1, test::sine (220.0, 48000.0, 0.5f));
    ASSERT_NE (asset, nullptr);

    struct Case { const char* what; double start; };
    for (const auto& c : { Case { "a clip at the lane's left edge", 0.0 }, Case { "a clip at 0.5 s", 0.5 } })
    {
        track (0).clips.clear();
        addClip (0, asset, (juce::int64) (c.start * 48000.0), 48000 * 2).name = "MARIO_01";
        const auto clip = view->clipBounds (0, track (0).clips.back()).toNearestInt();
        const juce::Rectangle<int> title (clip.getX(), clip.getY(), clip.getWidth(), 17);

        setStrip (0, "autoMode", 0);
        const auto without = snapshot();
        setStrip (0, "autoMode", 1);
        const auto with = snapshot();

        // What the label adds, away from the row of the lane's level line.
        const auto line = juce::roundToInt (view->automationValueToY (0, laneVolume, track (0).live->volumeDb.load()));
        const auto added = [&] (juce::Rectangle<int> r)
        {
            int n = 0;
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    if (std::abs (y - line) > 1 && ! near (with.getPixelAt (x, y), without.getPixelAt (x, y), 8))
                        ++n;
            return n;
        };
        EXPECT_EQ (added (title), 0) << c.what << ": the label over the clip's name";
        EXPECT_GT (added ({ headerWidth + 6, clip.getY() + 17, 120, clip.getHeight() - 17 }), 10) << c.what << ": no label in the lane";
    }
}

TEST_F (TimelinePaint, RecordingBlocksShowTheirOwnLivePeaks)
{
    const auto& c = theme::colourTable;
    for (int i : { 0, 2 })
        track (i).live->armed = true;

    // Track 0 records a loud half second, track 2 a quiet one, both from 1 s
    const juce::int64 first = 48000;
    for (const auto [i, level] : { std::pair { 0, 0.9f }, std::pair { 2, 0.2f } })
    {
        auto peaks = std::make_shared<AudioEngine::LivePeaks> (track (i).id, 48000.0);
        std::vector<float> samples (24000);
        for (size_t n = 0; n < samples.size(); ++n)
            samples[n] = level * (float) std::sin (0.05 * (double) n);
        peaks->push (samples.data(), samples.data(), (int) samples.size());
        peaks->firstSample = first;
        engine.livePeaks.push_back (peaks);
    }
    AudioEngine::TestSeam::setPlayPosition (engine, first + 48000);   // the block runs x 364..464
    AudioEngine::TestSeam::setRecording (engine, true, first);

    const auto image = snapshot();
    const auto peakColour = c.accent.brighter (0.3f);
    const auto extent = [&] (int i)
    {
        // Rows of column 380 (inside the pushed half second) in the peak colour
        int rows = 0;
        for (int y = view->trackTop (i) + 4; y < view->trackTop (i) + view->trackHeight (i) - 4; ++y)
            if (near (image.getPixelAt (380, y), peakColour, 40))
                ++rows;
        return rows;
    };
    const auto loud = extent (0), quiet = extent (2);
    EXPECT_GT (loud, 60);
    EXPECT_GT (quiet, 8);
    EXPECT_LT (quiet, loud / 2);
    EXPECT_EQ (extent (1), 0) << "not armed";

    // After the peaks end (x 414) the block goes on to the playhead without them
    const auto fill = image.getPixelAt (440, view->trackTop (0) + 48);
    EXPECT_NEAR (test::paintedAlpha (fill, c.lane, c.accent), 0.26f, 0.04f) << test::argb (fill);
    AudioEngine::TestSeam::setRecording (engine, false);
}

//==============================================================================
TEST_F (TimelinePaint, MetersFallHoldAndRepaintOnlyTheirStrip)
{
    auto& live = *track (1).live;
    const auto id = track (1).id;

    live.meters.peakL = 1.0f;
    view->updateMeters();
    EXPECT_FLOAT_EQ (TimelineView::TestSeam::meters (*view)[id].left, 0.0f);
    EXPECT_FLOAT_EQ (TimelineView::TestSeam::meters (*view)[id].peakHold, 0.0f);
    EXPECT_FLOAT_EQ (TimelineView::TestSeam::meters (*view)[id].right, -100.0f);
    EXPECT_FLOAT_EQ (live.meters.peakL.load(), 0.0f) << "taken once";

    for (int tick = 1; tick <= 45; ++tick)
    {
        view->updateMeters();
        EXPECT_FLOAT_EQ (TimelineView::TestSeam::meters (*view)[id].left, -2.0f * (float) tick);
        EXPECT_FLOAT_EQ (TimelineView::TestSeam::meters (*view)[id].peakHold, 0.0f) << "tick " << tick;
    }
    for (int tick = 1; tick <= 3; ++tick)
    {
        view->updateMeters();
        EXPECT_FLOAT_EQ (TimelineView::TestSeam::meters (*view)[id].peakHold, -1.0f * (float) tick);
    }

    live.meters.peakR = juce::Decibels::decibelsToGain (-1.5f);
    view->updateMeters();
    EXPECT_NEAR (TimelineView::TestSeam::meters (*view)[id].peakHold, -1.5f, 1.0e-4f) << "a higher peak resets the hold";
    EXPECT_EQ (TimelineView::TestSeam::meters (*view)[id].holdTicks, 0);

    // Repaints, seen by a probe over the whole view on the desktop, in unscaled pixels: a
    // scale another test's window left would round each repaint out by a pixel.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    test::PaintProbe probe;
    ASSERT_TRUE (showWithProbe (probe)) << "the view keeps repainting by itself";

    TimelineView::TestSeam::meters (*view)[id] = { -10.0f, -100.0f, -9.9f, 0 };
    probe.seen.clear();
    live.meters.peakL = juce::Decibels::decibelsToGain (-10.1f);
    view->updateMeters();   // left -10.1: moved 0.1 dB
    test::runMessageLoopFor (150);   // by design: a quiet period that must bring no repaint
    EXPECT_TRUE (probe.seen.empty());

    // A late expose from the display, or the hover of a pointer that an earlier test left
    // over the window, repaints other parts now and then: an attempt that met one is made
    // again (a meter step that repainted more than its strip would meet it each time).
    const juce::Rectangle<int> strip (40, view->trackTop (1) + 68, headerWidth - 96, 24);
    bool undisturbed = false;
    juce::String lastSeen;
    for (int attempt = 0; attempt < 8 && ! undisturbed; ++attempt)
    {
        probe.seen.clear();
        live.meters.peakL = juce::Decibels::decibelsToGain (-9.7f + 0.3f * (float) attempt);
        view->updateMeters();   // moved 0.3 dB
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! probe.seen.empty(); }, 30000)) << "the meter step never repainted";
        test::runMessageLoopFor (150);   // by design: a period in which any other repaint shows
        undisturbed = std::all_of (probe.seen.begin(), probe.seen.end(), [&] (const juce::Rectangle<int>& r) { return strip.contains (r); });
        lastSeen.clear();
        for (auto& r : probe.seen)
            lastSeen << r.toString() << "; ";
    }
    EXPECT_TRUE (undisturbed) << "every step repainted more than the meter's strip " << strip.toString() << ", last: " << lastSeen;

    // Stale ids pile up: more than tracks + 8 entries empties the map
    for (int k = 0; k < 9; ++k)
        TimelineView::TestSeam::meters (*view)[1000 + k] = {};
    view->updateMeters();
    EXPECT_TRUE (TimelineView::TestSeam::meters (*view).empty());

    view->removeFromDesktop();
}


//==============================================================================
namespace
{
/** Hatch lines of an offline clip crossing one pixel row of the lanes: pixels redder than
    the one 5 px to their right, as a line every 10 px makes them. */
int hatchCrossings (const juce::Image& image, int y, juce::Range<int> columns)
{
    int n = 0;
    for (int x = columns.getStart(); x + 5 < columns.getEnd(); ++x)
        n += image.getPixelAt (x, y).getRed() > image.getPixelAt (x + 5, y).getRed() + 25 ? 1 : 0;
    return n;
}
} // namespace

// An offline clip 48 hours long seen at its end fully zoomed in (its hatch lines start
// 1.7e11 px to the left), then a view zoomed out to 1e15 samples a pixel (a grid step is a
// billionth of a pixel): lines, ticks and hatches are counted by the pixels they cover.
// They once counted steps of time, for good at such places, and the window froze.
TEST_F (TimelinePaint, LoopsOverTimeFollowThePixels)
{
    constexpr juce::int64 length = 48LL * 3600 * 48000;

    auto placeholder = std::make_shared<Asset>();
    placeholder->file = test::scratchFolder().getChildFile ("manca.wav");
    placeholder->name = "manca";
    placeholder->missing = true;
    placeholder->length = length;
    addClip (0, placeholder, 0, length);
    fieldsOf (*project).session.markers.push_back ({});
    fieldsOf (*project).session.markers.back().pos = length - 4000;
    fieldsOf (*project).session.markers.back().name = "Fine";

    TimelineView::TestSeam::samplesPerPixel (*view) = TimelineView::minSamplesPerPixel;
    TimelineView::TestSeam::viewStart (*view) = (double) length - 40000.0;
    const auto image = snapshot();

    const auto r = view->clipBounds (0, track (0).clips.back()).getIntersection (lanes());
    ASSERT_FALSE (r.isEmpty()) << "the clip's end lies in the view";
    EXPECT_GT (hatchCrossings (image, (int) r.getBottom() - 6, { (int) r.getX() + 20, (int) r.getRight() - 20 }), 60)
        << "the offline clip's hatch lines across the view";

    TimelineView::TestSeam::samplesPerPixel (*view) = 1.0e15;
    TimelineView::TestSeam::viewStart (*view) = 0.0;
    const auto whole = snapshot();
    const auto middle = lanes().getCentre().roundToInt();
    EXPECT_TRUE (whole.getPixelAt (middle.x, middle.y).isOpaque()) << "the lanes were painted";
}

// A session file with a clip 4e18 samples out and a missing clip 4e18 samples long opens
// through the session reader with both kept at 48 hours, and its timeline paints whole,
// fitted to the session and zoomed in at the far clip.
TEST_F (TimelinePaint, AHostileSessionOpensBoundedAndPaints)
{
    constexpr juce::int64 bound = 48LL * 3600 * 48000;
    const auto folder = test::scratchFolder();
    ASSERT_TRUE (test::writeAudioFile (folder.getChildFile ("voce.wav"), 48000.0, 1, 48000, test::sine (440.0, 48000.0)));
    const auto file = folder.getChildFile ("ostile.qly");
    ASSERT_TRUE (file.replaceWithText (R"({"sampleRate": 48000, "markers": [{"pos": 4000000000000000000, "name": "Fine"}],
        "adrCues": [{"id": 1, "number": 1, "in": 4000000000000000000, "out": 4000000000000048000}],
        "tracks": [{"clips": [{"file": "voce.wav", "start": 4000000000000000000, "length": 48000}]},
                   {"clips": [{"file": "manca.wav", "start": 0, "length": 4e18}]}]})"));

    juce::String messages;
    bool loaded = false;
    project->files().loadSession (file, [&] (juce::String m) { messages = m; loaded = true; });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return loaded; }, 60000)) << "the load never ended";
    EXPECT_TRUE (messages.endsWith ("Posizioni o durate oltre le 48 ore della sessione, riportate a 48 ore: 5")) << messages;

    ASSERT_EQ (project->session().tracks.size(), 2u);
    ASSERT_EQ (track (0).clips.size(), 1u);
    ASSERT_EQ (track (1).clips.size(), 1u);
    EXPECT_EQ (track (0).clips[0].start, bound);
    EXPECT_EQ (track (1).clips[0].length, bound);
    EXPECT_LE (project->contentEndSample(), bound + 48000);
    EXPECT_LE (view->timelineLength(), (double) (bound + 48000 + 60 * 48000));

    view->zoomToFit();
    EXPECT_LT (view->sampleToX ((double) bound), (float) view->laneRight()) << "the far clip lies in the fitted view";
    snapshot();

    // At the far clip, fully zoomed in: the placeholder's hatch on the second track.
    TimelineView::TestSeam::samplesPerPixel (*view) = TimelineView::minSamplesPerPixel;
    TimelineView::TestSeam::viewStart (*view) = (double) bound - 20000.0;
    const auto image = snapshot();
    const auto r = view->clipBounds (1, track (1).clips[0]).getIntersection (lanes());
    ASSERT_FALSE (r.isEmpty());
    EXPECT_GT (hatchCrossings (image, (int) r.getBottom() - 6, { (int) r.getX() + 20, (int) r.getRight() - 20 }), 60);
}
