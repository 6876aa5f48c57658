// The timeline's layers on the test display: a frame in which only the playhead moved
// paints the overlay and copies every other layer from its picture; a commit on one track
// paints that track's row again and no other.

#include "support/MessageLoop.h"
#include "support/TimelineFixture.h"
#include "support/ProjectTestAccess.h"

#include "ui/timeline/layers/HeaderLayer.h"
#include "ui/timeline/layers/LaneLayer.h"
#include "ui/timeline/layers/LanePainter.h"
#include "ui/timeline/layers/OverlayLayer.h"
#include "ui/timeline/layers/RulerLayer.h"

using namespace vesk;

namespace
{
struct TimelineLayers : test::TimelineFixture
{
    TimelineLayers()
    {
        view->stopTimer();
        auto asset = loadWav ("layers", 48000 * 4, 1, test::sine (220.0, 48000.0, 0.5f));
        for (int i = 0; i < 4; ++i)
            addClip (i, asset, 48000 * (i + 1), 48000 * 3);
        project->markers().addMarker (48000 * 2, "uno");
        AdrCue cue;
        cue.in = 48000;
        cue.out = 48000 * 3;
        project->cues().addCue (cue);
        project->commit();
    }

    struct Counts
    {
        int lanes, headers, ruler, overlay;
    };

    Counts counts() const
    {
        return { view->laneLayer().renders(), view->headerLayer().renders(), view->rulerLayer().renders(),
                 view->overlayLayer().paints() };
    }

    const Track& track (int i) const { return project->session().tracks[(size_t) i]; }
};
} // namespace

TEST_F (TimelineLayers, APlayheadFrameRepaintsOnlyTheOverlay)
{
    test::PaintProbe probe;
    ASSERT_TRUE (showWithProbe (probe));
    const auto before = counts();
    EXPECT_GT (before.lanes, 0);
    EXPECT_GT (before.ruler, 0);

    // Two playhead steps, each through the timer as while playing.
    for (const auto seconds : { 2.5, 2.6 })
    {
        engine.transport.locate ((juce::int64) (seconds * 48000));
        view->timerCallback();
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! probe.seen.empty(); }, 30000));
        ASSERT_TRUE (settle (probe));
    }

    const auto after = counts();
    EXPECT_EQ (after.lanes, before.lanes);
    EXPECT_EQ (after.headers, before.headers);
    EXPECT_EQ (after.ruler, before.ruler);
    EXPECT_GT (after.overlay, before.overlay);

    // The playhead shows at its new place, painted over the copied lanes.
    const auto x = juce::roundToInt (view->sampleToX (2.6 * 48000));
    const auto image = view->createComponentSnapshot (view->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (x, view->trackTop (3) + 60).withAlpha ((juce::uint8) 255), theme::colourTable.playhead);

    view->removeFromDesktop();
}

TEST_F (TimelineLayers, ACommitOnOneTrackPaintsThatRowAgainAndNoOther)
{
    test::PaintProbe probe;
    ASSERT_TRUE (showWithProbe (probe));
    const auto rulerBefore = view->rulerLayer().renders();
    const auto lanesBefore = view->laneLayer().renders();
    // A row painted again, whole or only in the tiles where its clips changed.
    const auto painted = [this] (int i)
    {
        const auto& row = view->laneLayer().rows().at (track (i).id);
        return std::make_pair (row.renders, row.columnsPainted);
    };
    std::vector<std::pair<int, juce::int64>> rows;
    for (int i = 0; i < 4; ++i)
        rows.push_back (painted (i));

    project->pushUndo();
    fieldsOf (*project).session.tracks[2].clips[0].start += 48000;
    project->commit();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return view->laneLayer().renders() > lanesBefore; }, 30000));
    ASSERT_TRUE (settle (probe));

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (painted (i) != rows[(size_t) i], i == 2) << "row " << i;
    EXPECT_EQ (view->rulerLayer().renders(), rulerBefore);

    // A change message without an edit (a selection) paints the lanes again.
    const auto lanesAfterCommit = view->laneLayer().renders();
    project->selector().setSelectedClips ({ track (0).clips[0].id });
    project->sendChangeMessage();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return view->laneLayer().renders() > lanesAfterCommit; }, 30000));

    view->removeFromDesktop();
}

TEST_F (TimelineLayers, SeeThroughFillsWrittenIntoAPictureShowWhatTheRendererFills)
{
    // The loop region, the export range's dimming and the cue bands, blended straight into a
    // row picture's pixels where a tile's clip region lies inside them whole, against the
    // renderer's fills; over ground whose bytes take every value, so a blend that rounds or
    // clamps otherwise shows.
    TimelineView::TestSeam::samplesPerPixel (*view) = 301.7;
    TimelineView::TestSeam::viewStart (*view) = 1234.5;
    AdrCue current;
    current.in = 48000 * 4 + 77;
    current.out = 48000 * 7 + 5;
    project->selector().setCurrentCue (project->cues().addCue (current));
    auto settings = project->settings();
    settings.exportIn = 48000 * 2 + 50;
    settings.exportOut = 48000 * 9 + 3;
    project->setSettings (settings);

    const auto top = view->trackAreaTop();
    const auto height = view->getHeight() - top;
    const auto x = [&] (juce::int64 sample) { return (int) view->sampleToX ((double) sample); };
    const struct { const char* name; juce::Rectangle<int> area; } regions[] = {
        { "inside a cue band and the loop", { x (48000 * 2) - 32, top, 65, 120 } },
        { "across a cue band's edge", { x (48000 * 3) - 30, top + 10, 65, 90 } },
        { "inside the current cue", { x (48000 * 5) - 32, top, 65, height } },
        { "dimmed before the export range", { x (48000) - 40, top + 7, 65, 33 } },
        { "across the export range's start", { x (48000 * 2 + 50) - 20, top, 65, 60 } },
        { "the whole lanes", { headerWidth, top, view->laneWidth(), height } },
    };
    LanePainter painter (*view);
    for (const bool looping : { false, true })
    {
        engine.transport.setLoop (48000 + 311, 48000 * 6 + 29, looping);
        for (auto& region : regions)
        {
            const auto [differing, first] = writtenAgainstFilled (
                view->getWidth(), top, height, region.area, painter.viewFrame(),
                [&] (juce::Image& picture)
                {
                    const juce::Image::BitmapData ground (picture, juce::Image::BitmapData::writeOnly);
                    for (int y = 0; y < height; ++y)
                        for (int b = 0; b < picture.getWidth() * 3; ++b)
                            ground.getLinePointer (y)[b] = (juce::uint8) (b * 7 + y * 13);
                },
                [&] (juce::Graphics& g, const LaneFrame& frame) { painter.paintTimeRanges (g, frame); });
            EXPECT_EQ (differing, 0) << region.name << (looping ? ", looping" : "") << ": first at " << first;
        }
    }
}

TEST_F (TimelineLayers, EveryPixelIsPaintedByALayerOrTheGround)
{
    // A frame painted over a colour nothing paints leaves none of it: the ground is filled
    // only where no layer lays its opaque picture, and the layers cover their areas whole.
    const auto marker = juce::Colour (0xff13fe07u);
    const auto width = view->getWidth();
    for (const auto& [height, region] : std::vector<std::pair<int, juce::Rectangle<int>>> {
             { view->getHeight(), {} },
             { 1400, {} },   // taller than the rows
             { 1400, { 40, 10, 500, 300 } } })   // a repaint across the corner, ruler, headers and lanes
    {
        view->setSize (width, height);
        juce::Image image (juce::Image::ARGB, width, height, false);
        image.clear (image.getBounds(), marker);
        {
            juce::Graphics g (image);
            if (! region.isEmpty())
                g.reduceClipRegion (region);
            view->paint (g);
        }
        const auto painted = region.isEmpty() ? image.getBounds() : region;
        int left = 0;
        for (int y = painted.getY(); y < painted.getBottom(); ++y)
            for (int x = painted.getX(); x < painted.getRight(); ++x)
                left += image.getPixelAt (x, y) == marker ? 1 : 0;
        EXPECT_EQ (left, 0) << height << " px tall, region " << region.toString();
    }
}
