// Clips painted into images and probed by pixel: title, muted look, gain handle, offline
// look of a session whose file went missing, solo-lane dimming, crossfade marks, a clip
// without audio, the stretch preview, the marks on a clip and the envelope curve against
// what playback makes of it.

#include "support/MessageLoop.h"
#include "support/TimelineFixture.h"

#include "engine/ClipPlayback.h"
#include "ui/look/Theme.h"
#include "ui/timeline/layers/ClipPainter.h"

#include <cmath>

using namespace vesk;

namespace
{
bool sameRows (const juce::Image& a, const juce::Image& b, int x0, int x1, int y0, int y1)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

float brightness (juce::Colour c)
{
    return (float) (c.getRed() + c.getGreen() + c.getBlue());
}

bool isGainBlue (juce::Colour c)
{
    return c.getBlue() > 170 && c.getBlue() > c.getRed() + 50 && c.getGreen() > c.getRed() + 20;
}

struct TimelineClipPaint : test::TimelineFixture
{
    std::shared_ptr<Asset> asset = loadWav ("Marco_t3", 48000 * 5, 1, test::sine (220.0, 48000.0, 0.6f));

    /** Track 0's clip at 1 s, 4 s long: x 364..764, y 48..136 at the fixture's zoom. */
    Clip& placeClip()
    {
        return addClip (0, asset, 48000, 48000 * 4);
    }

    /** A press of tool at p, which starts that tool's gesture there. */
    void pressWith (Tool tool, juce::Point<int> p)
    {
        view->setTool (tool);
        view->mouseDown (event (p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    }

    juce::Image paintTrackClip (const Clip& clip, int trackIndex = 0)
    {
        return paint ([&] (juce::Graphics& g)
        {
            g.fillAll (theme::colourTable.bg);
            ClipPainter (*view).paintClip (g, track (trackIndex), trackIndex, clip, lanes());
        });
    }

    juce::Image paintLayer()
    {
        return paint ([&] (juce::Graphics& g)
        {
            g.fillAll (theme::colourTable.bg);
            ClipPainter (*view).paintClips (g, lanes());
        });
    }

    /** The first column, from x0 on, that holds dark title text in rows y0..y0 + 17. */
    static int firstTextColumn (const juce::Image& image, int x0, int x1, int y0)
    {
        for (int x = x0; x < x1; ++x)
            for (int y = y0 + 3; y < y0 + 14; ++y)
                if (brightness (image.getPixelAt (x, y)) < 120.0f)
                    return x;
        return -1;
    }
};
} // namespace

TEST_F (TimelineClipPaint, TitleShowsTakeNameAndGain)
{
    ASSERT_NE (asset, nullptr);
    AdrCue cue;
    cue.character = "Marco";
    const auto cueId = project->cues().addCue (cue);

    auto& take = placeClip();
    take.cueId = cueId;
    take.takeNo = 3;
    take.gainDb = -3.0f;
    EXPECT_EQ (ClipPainter (*view).clipTitle (take), "T3  Marco_t3   -3.0 dB");

    // The same title bar as a clip whose name is that text
    Clip named = take;
    named.cueId = 0;
    named.gainDb = 0.0f;
    named.name = "T3  Marco_t3   -3.0 dB";
    const auto r = view->clipBounds (0, take).toNearestInt();
    ASSERT_EQ (r, juce::Rectangle<int> (364, 48, 400, 88));
    const auto takeImage = paintTrackClip (take);
    EXPECT_TRUE (sameRows (takeImage, paintTrackClip (named), r.getX(), r.getRight(), 48, 48 + 17));
    EXPECT_NEAR (firstTextColumn (takeImage, r.getX() + 3, r.getRight(), 48), 364 + 7, 2);

    // 0.04 dB shows no gain, 0.06 dB does
    Clip plain = named;
    plain.name = {};
    Clip tiny = plain;
    tiny.gainDb = 0.04f;
    EXPECT_EQ (ClipPainter (*view).clipTitle (tiny), "Marco_t3");
    const auto plainImage = paintTrackClip (plain);
    EXPECT_TRUE (sameRows (plainImage, paintTrackClip (tiny), r.getX(), r.getRight(), 48, 65));
    tiny.gainDb = 0.06f;
    EXPECT_EQ (ClipPainter (*view).clipTitle (tiny), "Marco_t3   0.1 dB");
    EXPECT_FALSE (sameRows (plainImage, paintTrackClip (tiny), r.getX(), r.getRight(), 48, 65));

    // Warp and stretch add their hints
    TimelineView::TestSeam::warpClipId (*view) = take.id;
    EXPECT_TRUE (ClipPainter (*view).clipTitle (take).endsWith ("     WARP: Invio = applica, Esc = annulla, Alt + clic su un punto = elimina"));
    TimelineView::TestSeam::warpClipId (*view) = 0;
    pressWith (Tool::stretch, view->clipBounds (0, take).getCentre().roundToInt());
    ASSERT_EQ (view->dragMode(), TimelineView::DragMode::stretch);
    TimelineView::TestSeam::stretch (*view).lengthAtDown = 48000 * 4;
    TimelineView::TestSeam::stretch (*view).previewLength = 48000 * 5;
    EXPECT_EQ (ClipPainter (*view).clipTitle (take), "T3  Marco_t3   -3.0 dB     STRETCH 125.0 %   5.00 s");
}

TEST_F (TimelineClipPaint, TitleStaysReadableLeftOfTheLanes)
{
    ASSERT_NE (asset, nullptr);
    auto& clip = placeClip();
    const auto within = firstTextColumn (paintTrackClip (clip), 367, 1428, 48);
    EXPECT_NEAR (within, 364 + 7, 2);

    TimelineView::TestSeam::viewStart (*view) = 48000 + 480 * 64;   // the clip starts at x 200
    const auto left = firstTextColumn (paintTrackClip (clip), 264, 1428, 48);
    EXPECT_GE (left, 264 + 4);
    EXPECT_LE (left, 264 + 6);
}

TEST_F (TimelineClipPaint, MutedClipIsDarkerBelowItsTitleBar)
{
    ASSERT_NE (asset, nullptr);
    auto& clip = placeClip();
    const auto normal = paintTrackClip (clip);
    clip.muted = true;
    const auto muted = paintTrackClip (clip);

    EXPECT_TRUE (sameRows (normal, muted, 364, 764, 48, 48 + 17));
    float before = 0, after = 0;
    for (int y = 48 + 18; y < 48 + 85; ++y)
        for (int x = 370; x < 758; ++x)
        {
            const auto b = brightness (normal.getPixelAt (x, y)), m = brightness (muted.getPixelAt (x, y));
            EXPECT_LE (m, b + 1.0f) << x << ", " << y;
            before += b;
            after += m;
        }
    EXPECT_LT (after, before * 0.5f);
}

TEST_F (TimelineClipPaint, GainHandleShowsTheGainAsAnArc)
{
    ASSERT_NE (asset, nullptr);
    auto& clip = placeClip();
    const auto handle = view->gainHandleBounds (0, clip);
    ASSERT_FALSE (handle.isEmpty());
    const auto centre = handle.getCentre();

    const auto blueNear = [&] (const juce::Image& image, float angle, float radius)
    {
        const auto p = centre.getPointOnCircumference (radius, angle);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (isGainBlue (image.getPixelAt ((int) std::floor (p.x) + dx, (int) std::floor (p.y) + dy)))
                    return true;
        return false;
    };
    const auto anyBlue = [&] (const juce::Image& image)
    {
        for (int y = (int) handle.getY(); y < (int) handle.getBottom() + 1; ++y)
            for (int x = (int) handle.getX(); x < (int) handle.getRight() + 1; ++x)
                if (isGainBlue (image.getPixelAt (x, y)))
                    return true;
        return false;
    };

    // 0 dB: no arc, a white pointer at 0.893729 rad
    const auto zero = paintTrackClip (clip);
    EXPECT_FALSE (anyBlue (zero));
    const auto tip = centre.getPointOnCircumference (3.0f, 0.893729f);
    EXPECT_GT (brightness (zero.getPixelAt ((int) tip.x, (int) tip.y)), 400.0f);
    const auto elsewhere = centre.getPointOnCircumference (3.0f, -0.6f);
    EXPECT_LT (brightness (zero.getPixelAt ((int) elsewhere.x, (int) elsewhere.y)), 200.0f);

    // -12 dB: an arc from the gain's angle up to 0 dB's, the pointer blue
    clip.gainDb = -12.0f;
    const auto cut = paintTrackClip (clip);
    EXPECT_TRUE (blueNear (cut, 0.4f, 6.5f));
    EXPECT_FALSE (blueNear (cut, 1.6f, 6.5f));
    EXPECT_FALSE (blueNear (cut, -1.2f, 6.5f));
    EXPECT_TRUE (blueNear (cut, -0.081f, 3.0f));

    // +18 dB: the arc runs to 135 degrees
    clip.gainDb = 18.0f;
    const auto boost = paintTrackClip (clip);
    EXPECT_TRUE (blueNear (boost, 2.2f, 6.5f));
    EXPECT_FALSE (blueNear (boost, 0.3f, 6.5f));

    // While its gain is dragged a clip at 0 dB shows the arc colours too
    clip.gainDb = 0.0f;
    pressWith (Tool::select, view->gainHandleBounds (0, clip).getCentre().roundToInt());
    ASSERT_EQ (view->dragMode(), TimelineView::DragMode::clipGain);
    EXPECT_TRUE (blueNear (paintTrackClip (clip), 0.893729f, 3.0f));
}

TEST_F (TimelineClipPaint, MissingFileShowsTheOfflineLook)
{
    ASSERT_NE (asset, nullptr);
    const auto wav = asset->file;
    auto& clip = placeClip();
    juce::ignoreUnused (clip);
    const auto sessionFile = test::scratchFolder().getChildFile ("offline.qly");
    juce::String error;
    ASSERT_TRUE (project->files().save (sessionFile, error)) << error;
    ASSERT_TRUE (wav.deleteFile());

    bool loaded = false;
    project->files().loadSession (sessionFile, [&] (juce::String) { loaded = true; });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return loaded; }, 30000));

    const Clip* offline = nullptr;
    int trackIndex = -1;
    for (size_t i = 0; i < project->session().tracks.size(); ++i)
        for (auto& c : project->session().tracks[i].clips)
        {
            offline = &c;
            trackIndex = (int) i;
        }
    ASSERT_NE (offline, nullptr);
    ASSERT_TRUE (offline->asset != nullptr && offline->asset->missing);
    EXPECT_EQ (ClipPainter (*view).clipTitle (*offline), "Marco_t3");

    const auto image = paintTrackClip (*offline, trackIndex);
    const auto r = view->clipBounds (trackIndex, *offline);
    const juce::Rectangle<float> a (r.getX(), r.getY() + 21, r.getWidth(), r.getHeight() - 24);

    // Hatch lines, each from (l, bottom) to (l + h, top) every 10 px from a.x - h
    const auto y = (int) a.getBottom() - 3;
    int hatched = 0;
    for (float l = a.getX() - a.getHeight() + 60; l < a.getRight() - 80; l += 10)
    {
        // The line crosses this pixel row between x = l + 2 and l + 3
        const auto onLine = image.getPixelAt ((int) l + 2, y);
        const auto between = image.getPixelAt ((int) l + 7, y);
        hatched += onLine.getRed() > between.getRed() + 25 ? 1 : 0;
    }
    EXPECT_GT (hatched, 25);

    // The text, in the accent made brighter, as wide as its words
    const auto text = "OFFLINE - Marco_t3.wav (File > Ricollega i media)";
    int first = -1, last = -1;
    for (int yy = (int) a.getY(); yy < (int) a.getBottom(); ++yy)
        for (int x = (int) a.getX(); x < (int) a.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, yy);
            if (p.getRed() > 230 && p.getGreen() > 105 && p.getBlue() > 90)
            {
                first = first < 0 ? x : std::min (first, x);
                last = std::max (last, x);
            }
        }
    const auto width = juce::Font (11.0f, juce::Font::bold).getStringWidthFloat (text);
    EXPECT_NEAR (first, a.getX() + 6, 2);
    EXPECT_NEAR (last - first + 1, width, 4);
}

TEST_F (TimelineClipPaint, SoloLaneDimsTheOtherLanes)
{
    ASSERT_NE (asset, nullptr);
    track (1).lanes = true;
    const auto first = addClip (1, asset, 48000, 48000 * 2).id;
    addClip (1, asset, 48000 * 2, 48000 * 2);
    const auto laneZero = view->clipBounds (1, *project->findClip (first)).toNearestInt();
    const auto laneOne = view->clipBounds (1, track (1).clips[1]).toNearestInt();

    const auto normal = paintLayer();
    project->tracks().toggleSoloLane (track (1).id, 0);
    ASSERT_EQ (track (1).soloLane, 0);
    const auto solo = paintLayer();

    EXPECT_TRUE (sameRows (normal, solo, laneZero.getX() - 2, laneZero.getRight() + 2, laneZero.getY(), laneZero.getBottom()));
    float before = 0, after = 0;
    for (int y = laneOne.getY() + 3; y < laneOne.getBottom() - 3; ++y)
        for (int x = laneOne.getX() + 3; x < laneOne.getRight() - 3; ++x)
        {
            before += brightness (normal.getPixelAt (x, y));
            after += brightness (solo.getPixelAt (x, y));
        }
    EXPECT_NEAR (after / before, 0.5f, 0.05f);

    project->tracks().toggleSoloLane (track (1).id, 0);
    ASSERT_EQ (track (1).soloLane, -1);
    EXPECT_TRUE (sameRows (normal, paintLayer(), 264, 1428, 44, 888));
}

TEST_F (TimelineClipPaint, CrossfadeMarkOnlyWhereAClipStartsInsideAnotherAndOutlastsIt)
{
    const auto second = [] (double s) { return (juce::int64) (s * 48000); };
    // x of s seconds: 264 + 100 s
    addClip (0, nullptr, second (1), second (3));    // 1..4
    addClip (0, nullptr, second (3), second (3));    // 3..6: mark 564..664
    addClip (1, nullptr, second (1), second (3));    // 1..4
    addClip (1, nullptr, second (1.5), second (1));  // wholly inside: none
    addClip (1, nullptr, second (7), second (1));    // 7..8
    addClip (1, nullptr, second (8) - 400, second (1));   // less than 2 px of overlap: none
    addClip (2, nullptr, second (1), second (3));    // 1..4
    addClip (2, nullptr, second (2), second (2));    // 2..4, ends with it: mark 464..664
    addClip (3, nullptr, second (1), second (3));
    addClip (3, nullptr, second (3), second (3));
    track (3).lanes = true;                          // take lanes: none

    const auto marks = paint ([&] (juce::Graphics& g) { ClipPainter (*view).paintCrossfadeMarks (g); });
    const auto inkedColumns = [&] (int trackIndex)
    {
        const auto top = view->trackTop (trackIndex), h = view->trackHeight (trackIndex);
        juce::Range<int> columns;
        bool any = false;
        for (int x = 0; x < marks.getWidth(); ++x)
            for (int y = top; y < top + h; ++y)
                if (marks.getPixelAt (x, y).getAlpha() > 0)
                {
                    columns = any ? columns.getUnionWith (juce::Range<int> (x, x + 1)) : juce::Range<int> (x, x + 1);
                    any = true;
                }
        return columns;
    };

    const auto zero = inkedColumns (0);
    EXPECT_NEAR (zero.getStart(), 564, 1);
    EXPECT_NEAR (zero.getEnd(), 664, 1);
    EXPECT_TRUE (inkedColumns (1).isEmpty());
    const auto two = inkedColumns (2);
    EXPECT_NEAR (two.getStart(), 464, 1);
    EXPECT_NEAR (two.getEnd(), 664, 1);
    EXPECT_TRUE (inkedColumns (3).isEmpty());

    // Inside the mark: the white tint and the X
    const auto top = view->trackTop (0);
    EXPECT_NEAR (marks.getPixelAt (600, top + 50).getAlpha(), 41, 2);
    const auto crossing = marks.getPixelAt (614, top + 47);
    EXPECT_GT (crossing.getAlpha(), 150);
}

TEST_F (TimelineClipPaint, ClipWithoutAudioDrawsBodyAndTitle)
{
    ASSERT_NE (asset, nullptr);
    auto& silent = addClip (0, nullptr, 48000, 48000 * 4);
    silent.name = "Senza audio";
    const auto image = paintTrackClip (silent);

    Clip withAudio = silent;
    withAudio.asset = asset;
    EXPECT_TRUE (sameRows (image, paintTrackClip (withAudio), 364, 764, 48, 65));
    EXPECT_FALSE (sameRows (image, paintTrackClip (withAudio), 364, 764, 70, 130));

    // No waveform: every row of the body is one colour across the clip
    for (int y = 70; y < 130; ++y)
        for (int x = 372; x < 756; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), image.getPixelAt (371, y)) << x << ", " << y;

    // The whole layer paints it too, selected
    project->selector().setSelectedClips ({ silent.id });
    EXPECT_FALSE (sameRows (paintLayer(), image, 362, 766, 46, 138));
}

TEST_F (TimelineClipPaint, StretchPreviewDrawsTheImageAtThePreviewedLength)
{
    ASSERT_NE (asset, nullptr);
    auto& clip = placeClip();
    const auto setPreview = [&] {
        TimelineView::TestSeam::stretch (*view).clipId = clip.id;
        TimelineView::TestSeam::stretch (*view).lengthAtDown = clip.length;
        TimelineView::TestSeam::stretch (*view).previewStart = clip.start;
        TimelineView::TestSeam::stretch (*view).previewLength = clip.length * 2;   // to x 1164
        TimelineView::TestSeam::stretch (*view).preview = juce::Image (juce::Image::RGB, 40, 10, false);
        TimelineView::TestSeam::stretch (*view).preview.clear (TimelineView::TestSeam::stretch (*view).preview.getBounds(), juce::Colour (0xff00ff00));
    };
    setPreview();

    const auto normal = paintTrackClip (clip);
    EXPECT_EQ (normal.getPixelAt (1000, 110), theme::colourTable.bg);   // no preview without the gesture

    // The image is drawn with the waveform colour's opacity, 0.92
    const auto green = [] (juce::Colour c) { return c.getGreen() > 220 && c.getRed() < 40 && c.getBlue() < 40; };
    pressWith (Tool::stretch, view->clipBounds (0, clip).getCentre().roundToInt());
    ASSERT_EQ (view->dragMode(), TimelineView::DragMode::stretch);
    setPreview();
    const auto stretched = paintTrackClip (clip);
    EXPECT_TRUE (green (stretched.getPixelAt (1000, 110)));
    EXPECT_TRUE (green (stretched.getPixelAt (400, 110)));

    // Once released, the preview stays while the render is in flight
    view->cancelGesture();
    view->setTool (Tool::select);
    project->selector().setSelectedClips ({});   // the press selected the clip
    setPreview();
    TimelineView::TestSeam::stretch (*view).pendingClipId = clip.id;
    EXPECT_TRUE (green (paintTrackClip (clip).getPixelAt (1000, 110)));
    TimelineView::TestSeam::stretch (*view).preview = {};
    EXPECT_TRUE (sameRows (normal, paintTrackClip (clip), 264, 1428, 40, 140));
}

TEST_F (TimelineClipPaint, SyncPointFadesWarpAnchorsAndEnvelope)
{
    ASSERT_NE (asset, nullptr);
    auto& clip = placeClip();
    const auto plain = paintTrackClip (clip);

    // Sync point 1 s into the clip: a cyan line and flag at x 464
    clip.sync = clip.offset + 48000;
    const auto synced = paintTrackClip (clip);
    const auto bluish = [] (juce::Colour c) { return c.getBlue() > c.getRed() + 40; };
    EXPECT_TRUE (bluish (synced.getPixelAt (463, 110)) && bluish (synced.getPixelAt (464, 110)));
    EXPECT_FALSE (bluish (plain.getPixelAt (464, 110)));
    EXPECT_GT (synced.getPixelAt (466, 71).getBlue(), 200);
    clip.sync = clip.offset + clip.length;   // at the end: not inside
    EXPECT_TRUE (sameRows (plain, paintTrackClip (clip), 264, 1428, 40, 140));
    clip.sync = -1;

    // Fade-in of 1 s: the corner above the fade line is shaded
    clip.fadeIn = 48000;
    const auto faded = paintTrackClip (clip);
    EXPECT_LT (brightness (faded.getPixelAt (380, 75)), brightness (plain.getPixelAt (380, 75)) * 0.6f);
    EXPECT_TRUE (sameRows (plain, faded, 470, 700, 69, 133));
    clip.fadeIn = 0;

    // Warp anchor moved from 1 s to 2 s: an amber disc at the target's foot
    TimelineView::TestSeam::warpClipId (*view) = clip.id;
    TimelineView::TestSeam::warpAnchors (*view) = { { 48000, 96000 } };
    const auto warped = paintTrackClip (clip);
    const auto disc = warped.getPixelAt (564, 128);
    EXPECT_GT (disc.getRed(), 200);
    EXPECT_GT (disc.getGreen(), 150);
    EXPECT_LT (disc.getBlue(), 120);
    TimelineView::TestSeam::warpClipId (*view) = 0;

    // Inviluppo on a selected clip without points: the faint 0 dB line (the waveform kept
    // out of its way)
    clip.gainDb = -40.0f;
    view->setTool (Tool::clipEnvelope);
    project->selector().setSelectedClips ({ clip.id });
    const auto a = juce::Rectangle<float> (364, 69, 400, 64);
    const auto lineY = (int) std::floor (a.getY() + a.getHeight() * std::pow (12.0f / 72.0f, 0.55f));
    const auto withLine = paintTrackClip (clip);
    project->selector().setSelectedClips ({});
    const auto unselected = paintTrackClip (clip);
    EXPECT_GT (brightness (withLine.getPixelAt (600, lineY)) + brightness (withLine.getPixelAt (600, lineY + 1)),
               brightness (unselected.getPixelAt (600, lineY)) + brightness (unselected.getPixelAt (600, lineY + 1)) + 20);

    // With points, each gets a yellow handle
    clip.env = { { clip.offset + 48000, -6.0f }, { clip.offset + 96000, 0.0f } };
    const auto handles = paintTrackClip (clip);
    const auto yOf = [&a] (float db) { return a.getY() + a.getHeight() * std::pow ((12.0f - db) / 72.0f, 0.55f); };
    const auto point = handles.getPixelAt (464, (int) yOf (-6.0f));
    EXPECT_GT (point.getRed(), 230);
    EXPECT_GT (point.getGreen(), 200);
    EXPECT_LT (point.getBlue(), 160);
}

TEST_F (TimelineClipPaint, EnvelopeCurveShowsTheLevelPlaybackApplies)
{
    // A ramp from 0 dB to -80 dB (silence) over a 4 s clip of silence, on a 400 px row:
    // playback ramps that in gain, so the curve must bend like the gain's level in dB.
    auto quiet = loadWav ("quiet", 48000 * 5, 1, [] (int, juce::int64) { return 0.0f; });
    auto level = loadWav ("level", 48000 * 5, 1, [] (int, juce::int64) { return 0.5f; });
    ASSERT_TRUE (quiet != nullptr && level != nullptr);
    track (0).live->view.height = 400;
    auto& clip = addClip (0, quiet, 48000, 48000 * 4);
    const auto plain = paintTrackClip (clip);
    clip.env = { { 0, 0.0f }, { 48000 * 4, -80.0f } };
    const auto curve = paintTrackClip (clip);

    const auto r = view->clipBounds (0, clip);
    const auto top = r.getY() + 21.0f, height = r.getHeight() - 24.0f;
    const auto spp = TimelineView::TestSeam::samplesPerPixel (*view);

    auto sounding = clip;
    sounding.asset = level;
    for (int k = 0; k < 10; ++k)
    {
        const auto x = (int) r.getX() + 36 + k * 34;   // clear of the envelope button
        const auto position = (juce::int64) ((x + 0.5 - (double) r.getX()) * spp);

        // The curve's centre in this column: the rows the envelope changed, weighted by how much
        double weight = 0, sum = 0;
        for (int y = (int) top; y < (int) (top + height); ++y)
        {
            const auto a = plain.getPixelAt (x, y), b = curve.getPixelAt (x, y);
            const auto d = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                           + std::abs (a.getBlue() - b.getBlue());
            weight += d;
            sum += d * (y + 0.5);
        }
        ASSERT_GT (weight, 0.0) << "column " << x;
        const auto depth = (sum / weight - top) / height;
        const auto paintedDb = 12.0 - 72.0 * std::pow (depth, 1.0 / 0.55);

        // What playback makes of a constant 0.5 there
        juce::AudioBuffer<float> work (2, 1);
        work.clear();
        renderClip (work, sounding, sounding.start + position, 1);
        const auto heardDb = 20.0 * std::log10 (work.getSample (0, 0) / 0.5);

        EXPECT_NEAR (paintedDb, heardDb, 0.5) << "column " << x << ", " << position << " samples in";
    }
}
