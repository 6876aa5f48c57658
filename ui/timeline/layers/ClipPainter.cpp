// The clip layer of the timeline: clip blocks with their title, waveform (or offline look,
// or stretch preview), gain envelope, controls and marks; solo-lane dimming; crossfade marks.

#include "ui/timeline/layers/ClipPainter.h"

#include "ui/timeline/TimelineContext.h"
#include "ui/timeline/gestures/TimelineGesture.h"
#include "ui/timeline/layers/ClipWaveform.h"
#include "ui/timeline/layers/LayerPicture.h"
#include "ui/timeline/layers/PaintKit.h"

#include "dsp/DbLaw.h"
#include "ui/look/Theme.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk
{

using paintkit::across;

namespace
{
const juce::Colour envelopeYellow { 0xffffe27au };
const juce::Colour gainBlue { 0xff7fd4ffu };
const juce::Colour amber { 0xffffc94du };
const juce::Colour cyan { 0xff4ad0ffu };

constexpr float pi = juce::MathConstants<float>::pi;

/** The whole pixels of a block with rounded corners of 5 px that lie at least margin inside
    it: the block less its corners, as two crossing rectangles. */
std::array<juce::Rectangle<int>, 2> wholeInside (juce::Rectangle<float> block, float margin)
{
    // Rounds inwards, so that only pixels covered whole count: 10.3 to 20.7 gives 11 to 20. Where
    // nothing is left, max() makes the size 0 instead of negative.
    const auto pixels = [] (float left, float top, float right, float bottom)
    {
        const auto l = (int) std::ceil (left), t = (int) std::ceil (top);
        return juce::Rectangle<int>::leftTopRightBottom (l, t, std::max (l, (int) std::floor (right)),
                                                         std::max (t, (int) std::floor (bottom)));
    };
    constexpr float corner = 5.0f;
    const auto left = block.getX(), top = block.getY(), right = block.getRight(), bottom = block.getBottom();
    // The first rectangle has the full width without the corner rows, the second the full height
    // without the corner columns. A 100 by 40 block at 0, 0 with margin 1 gives 1..99 by 6..34 and
    // 6..94 by 1..39.
    return { pixels (left + margin, top + corner + margin, right - margin, bottom - corner - margin),
             pixels (left + corner + margin, top + margin, right - corner - margin, bottom - margin) };
}

/** Angle of a clip gain on the gain handle, clockwise from straight up. */
float gainAngle (float db)
{
    // Maps 58 dB, from -40 to +18, onto 270 degrees, from -135 to +135: -11 dB points straight up
    // and 0 dB to about 51 degrees. Gains beyond the range stop at its ends.
    return (juce::jlimit (-40.0f, 18.0f, db) + 40.0f) * 1.5f * pi / 58.0f - 0.75f * pi;
}

// One font for measuring and drawing: addClinging() takes its widths from the text that
// paintClip() and paintOfflineClip() draw, so another font in one place would leave the rectangles
// wrong.
juce::Font clipFont()
{
    return juce::Font (11.0f, juce::Font::bold);
}

/** Whether what is drawn within r (with a margin for strokes, edge smoothing and glyphs
    that overhang their box) can show in the clip region: a row tile meets a few pixels of a
    clip, and what lies elsewhere is not laid out or drawn at all. */
bool meets (const juce::Graphics& g, juce::Rectangle<float> r)
{
    return g.getClipBounds().toFloat().intersects (r.expanded (4.0f));
}
} // namespace

//==============================================================================
//==============================================================================
bool ClipPainter::isStretchPreview (const Clip& clip) const
{
    // The preview lasts through the stretch drag and after it for as long as pendingClipId names
    // the clip. A valid picture is required because paintClip() draws it in place of the waveform;
    // id 0 is ruled out so that a clip without an id cannot match a clipId of 0.
    return clip.id != 0 && clip.id == view.stretch.clipId
           && (view.dragMode() == TimelineContext::DragMode::stretch || clip.id == view.stretch.pendingClipId) && view.stretch.preview.isValid();
}

juce::String ClipPainter::clipTitle (const Clip& clip) const
{
    juce::String title;
    if (clip.cueId != 0)
        title << "T" << clip.takeNo << "  ";

    title << (clip.name.isNotEmpty() ? clip.name : clip.asset != nullptr ? clip.asset->name : juce::String());

    // The same 0.05 dB limit lights the gain handle, and a gain below it would read 0.0 at one
    // decimal.
    if (std::abs (clip.gainDb) > 0.05f)
        title << "   " << juce::String (clip.gainDb, 1) << " dB";

    if (clip.id == view.warpClipId)
        title << "     " << TRANS ("WARP: Invio = applica, Esc = annulla, Alt + clic su un punto = elimina");

    if (isStretchPreview (clip))
    {
        // Percent of the length at the press: 96000 samples stretched to 144000 show 150.0 % and,
        // at 48000 Hz, 3.00 s. A length under 2 counts as 1, which keeps the division away from
        // zero.
        const auto base = view.stretch.lengthAtDown < 2 ? 1.0 : (double) view.stretch.lengthAtDown;
        title << "     STRETCH " << juce::String ((double) view.stretch.previewLength * 100.0 / base, 1) << " %   "
              << juce::String ((double) view.stretch.previewLength / view.project.session().sampleRate, 2) << " s";
    }
    return title;
}

//==============================================================================
LaneFrame ClipPainter::viewFrame (juce::Rectangle<float> visible) const
{
    LaneFrame frame;
    frame.samplesPerPixel = view.samplesPerPixel;
    frame.sampleOrigin = view.viewStart;
    frame.pixelOrigin = (double) headerWidth;
    frame.extent = visible;
    frame.laneLeft = visible.getX();
    frame.laneRight = visible.getRight();
    return frame;
}

juce::Rectangle<float> ClipPainter::clipBounds (int i, const Clip& clip, const LaneFrame& frame) const
{
    // Height, width and y come from the view and only x from the frame, so a clip can be laid out
    // in a picture with another origin than the view. It follows that both must use the same
    // samples per pixel.
    return view.clipBounds (i, clip).withX (frame.x ((double) clip.start));
}

// Collects where a clip shows things held at the lane's left edge while the block itself runs on
// to the left. Only a clip that starts left of laneLeft and ends right of laneLeft - reach has
// any; the rectangles are appended, and places keeps what it held.
void ClipPainter::addClinging (std::vector<juce::Rectangle<float>>& places, int i, const Clip& clip,
                               const LaneFrame& frame, float reach) const
{
    const auto x = frame.x ((double) clip.start);
    if (x >= frame.laneLeft || x + (float) (clip.length / frame.samplesPerPixel) <= frame.laneLeft - reach)
        return;

    const auto r = clipBounds (i, clip, frame);

    // Button and handle end 48 px in, on the block's lower edge; the title starts 4 px in;
    // an offline note 6 px right of the view's own left edge, under the headers. Left of the
    // edge they do not show.
    auto width = std::max (52.0f, 14.0f + clipFont().getStringWidthFloat (clipTitle (clip)));
    const auto offline = clip.asset != nullptr && clip.asset->missing;
    if (offline)
        width = std::max (width, 16.0f - (float) headerWidth + clipFont().getStringWidthFloat (offlineNote (clip)));

    const auto columns = juce::Range<float> (std::max (r.getX(), frame.laneLeft - reach) - 2.0f,
                                             std::min (r.getRight(), frame.laneLeft + width) + 2.0f);
    const auto band = [&] (float top, float bottom) { places.push_back ({ columns.getStart(), top, columns.getLength(), bottom - top }); };
    // The offline note is centred over the block's height and needs all of it. Otherwise the title
    // strip and the strip with button and handle are enough, and the waveform between them is not
    // included.
    if (offline)
    {
        band (r.getY() - 3.0f, r.getBottom() + 3.0f);
        return;
    }
    band (r.getY() - 3.0f, r.getY() + titleHeight + 3.0f);
    band (r.getBottom() - 25.0f, r.getBottom() - 3.0f);
}

void ClipPainter::paintClips (juce::Graphics& g, const LaneFrame& frame)
{
    for (int i = 0; i < (int) view.project.session().tracks.size(); ++i)
        paintRowClips (g, i, frame);

    // Last, so that the marks lie over both clips of an overlap; -1 takes the rows without a
    // filter.
    paintCrossfadeMarks (g, frame, -1);
}

void ClipPainter::paintRowClips (juce::Graphics& g, int i, const LaneFrame& frame)
{
    const auto& tracks = view.project.session().tracks;
    const auto visible = frame.extent;
    const auto region = g.getClipBounds().toFloat();
    const auto h = view.trackHeight (i);
    const auto top = view.trackTop (i);
    if (h <= 0 || (float) (top + h) <= visible.getY() || (float) top >= visible.getBottom())
        return;

    // Clips far from the clip region are passed over by their samples, before any geometry.
    const auto from = frame.sampleAt (region.getX() - 8.0f), to = frame.sampleAt (region.getRight() + 8.0f);
    const auto& track = tracks[(size_t) i];
    for (auto& clip : track.clips)
    {
        if (((double) clip.end() < from || (double) clip.start > to) && clip.id != view.stretch.clipId)
            continue;

        const auto r = clipBounds (i, clip, frame);
        if (! r.expanded (6.0f).intersects (region))
            continue;

        paintClip (g, track, i, clip, frame);

        // Drawn after the clip, so the dimming covers its title and waveform too; a negative
        // soloLane means no lane is singled out.
        if (track.soloLane >= 0 && view.clipLane (i, clip.id) != track.soloLane)
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRect (across (r, visible.getX() - 8.0f, visible.getRight() + 8.0f));
        }
    }
}

// Paints one block from back to front: stretch ghost, shadow, ground, title, waveform, envelope,
// controls, marks, mute shade, fade handles, outline. Three clip regions steer it: the
// neighbourhood for the whole call, the block for its contents, and the visible lanes for the
// outline. Each step relies on the region left by the one before, so moving a step past a
// restoreState() lets it spill over the block.
void ClipPainter::paintClip (juce::Graphics& g, const Track& track, int trackIndex, const Clip& original,
                              const LaneFrame& frame)
{
    const auto visible = frame.extent;
    const bool selected = view.project.selection().clips.count (original.id) > 0;
    const auto colour = track.colour;
    const Clip* clipToDraw = &original;
    Clip previewed;
    auto r = clipBounds (trackIndex, original, frame);
    const bool preview = isStretchPreview (original);

    // The stored clip stays as it is during a stretch: a dashed outline marks its place and a copy
    // with the previewed start and length is drawn. From here on clip and r mean that copy, which
    // is declared outside this block because the reference is used to the end of the call. The
    // outline comes before the visibility test, so it shows even when the copy lies out of view.
    if (preview)
    {
        juce::Path outline;
        outline.addRectangle (across (r, visible.getX() - 8.0f, visible.getRight() + 8.0f));
        juce::Path dashed;
        const float dashes[] = { 4.0f, 3.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        g.fillPath (dashed);

        previewed = original;
        previewed.start = view.stretch.previewStart;
        previewed.length = view.stretch.previewLength;
        clipToDraw = &previewed;
        r = clipBounds (trackIndex, previewed, frame);
    }

    const auto& clip = *clipToDraw;
    if (r.getRight() < visible.getX() || r.getX() > visible.getRight() || r.getBottom() < visible.getY()
        || r.getY() > visible.getBottom())
        return;

    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), hc = r.getHeight();
    // The cut ends lie 16 px outside the visible area, beyond the 5 px corners and the strokes, so
    // a block longer than the view shows no false ends. Paths also stay short when a clip is
    // millions of pixels long.
    const auto shapeLeft = visible.getX() - 16.0f, shapeRight = visible.getRight() + 16.0f;
    const auto shape = across (r, shapeLeft, shapeRight);

    // Every shape below is filled through an edge table as tall as the clip region: keep
    // the region to this clip's neighbourhood, not the whole view.
    const juce::Graphics::ScopedSaveState near (g);
    g.reduceClipRegion (shape.expanded (6.0f).getSmallestIntegerContainer());

    // Shadow, then everything inside the rounded block
    // A block narrower than its two corners shows no rounding: it is drawn with plain
    // rectangles, which cost a fraction of the paths (a session zoomed out has thousands).
    // Where the clip region keeps clear of the block's ends (a row tile inside a long clip)
    // the rounded shapes are straight edges on whole rows: drawn as rectangles too, the
    // block's clip region stays a list of rectangles, which fills far faster than an edge table.
    const auto region = g.getClipBounds().toFloat();
    // With a shape from 0 to 500, a region from 100 to 356 is straight, one from 4 to 260 is not,
    // as 4 is less than 8. y and height must be whole too, since a fractional edge would need
    // smoothing that whole rows cannot give.
    const bool straight = region.getX() >= shape.getX() + 8.0f && region.getRight() <= shape.getRight() - 8.0f
                          && y == std::floor (y) && hc == std::floor (hc);
    const bool rounded = selected || w >= 10.0f;
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    if (rounded && ! straight)
    {
        // An opaque block covers its inside whole: the shadow is filled only around it.
        const juce::Graphics::ScopedSaveState aroundBlock (g);
        if (colour.isOpaque())
        {
            for (auto area : wholeInside (shape, 1.0f))
                if (! area.isEmpty())
                    g.excludeClipRegion (area);
        }
        g.fillRoundedRectangle (shape.translated (0.0f, 1.5f), 5.0f);
    }
    else if (straight && colour.isOpaque())
        g.fillRect (shape.translated (0.0f, 1.5f).withTop (y + hc));   // the block's opaque ground covers the rest
    else
        g.fillRect (shape.translated (0.0f, 1.5f));

    g.saveState();
    g.reduceClipRegion (visible.getSmallestIntegerContainer());
    if (rounded && ! straight)
    {
        juce::Path block;
        block.addRoundedRectangle (shape, 5.0f);
        g.reduceClipRegion (block);
    }
    else
    {
        g.reduceClipRegion (shape.getSmallestIntegerContainer());
    }

    gradients.fill (g, shape, colour.darker (0.62f), colour.darker (0.86f));
    if (selected)
        gradients.fill (g, shape.withHeight (titleHeight), colour.brighter (0.15f), colour);
    else
        gradients.fill (g, shape.withHeight (titleHeight), colour.withMultipliedBrightness (0.92f), colour.withMultipliedBrightness (0.72f));

    {
        // The title runs from 7 px inside the block to 4 px before its end, but starts no further
        // left than 4 px past laneLeft. For x -500, width 800 and laneLeft 0 that is -493 to 296,
        // then 4 to 296. Doubles and the limit at shapeRight + 2000 keep a far zoomed clip within
        // what toNearestInt() can hold.
        auto left = std::round ((double) x) + 7.0;
        auto right = left + std::max (0.0, std::round ((double) w) - 11.0);
        left = std::max (left, (double) frame.laneLeft + 4.0);
        right = std::min (right, (double) shapeRight + 2000.0);
        const auto box = juce::Rectangle<double> (left, std::round ((double) y), std::max (0.0, right - left), titleHeight).toNearestInt();
        if (meets (g, box.toFloat()))
        {
            // Drawn only where its glyphs can show: a long block's other tiles skip the text lock.
            const auto title = clipTitle (clip);
            const auto font = clipFont();
            const auto glyphs = box.toFloat().withWidth (std::min ((float) box.getWidth(), titleWidths.of (title, font) + 3.0f));
            if (meets (g, glyphs))
            {
                g.setColour (juce::Colours::black.withAlpha (0.82f));
                g.setFont (font);
                paintkit::drawTextInRegion (g, title, box.toFloat(), juce::Justification::centredLeft);
            }
        }
    }

    // The area under the title, 21 px from the top and 3 px from the bottom: a block 60 px high
    // leaves 36. Below 24 px the height is 0, not negative.
    const juce::Rectangle<float> a (x, y + 21.0f, std::max (w, 0.0f), std::max (hc - 24.0f, 0.0f));
    const auto ink = colour.brighter (0.8f).withAlpha (0.92f);
    // The ink also counts for the stretch picture, since an image is drawn at the opacity of the
    // current colour.
    g.setColour (ink);
    if (preview)
    {
        g.drawImage (view.stretch.preview, a, juce::RectanglePlacement::stretchToFit);
    }
    else if (clip.asset != nullptr && clip.asset->missing)
    {
        paintOfflineClip (g, clip, a, frame);
    }
    else
    {
        // The block's pixels away from its rounded ends and its fractional edges are whole.
        auto inner = frame;
        inner.whole = {};
        inner.wholeInk = ink;
        // These rectangles hold only pixels that the block's clip covers whole, cut to the current
        // region. Without frame.pixels they stay empty, as set above.
        if (frame.pixels != nullptr)
        {
            // A clip region through a path covers its last column to 255/256 only.
            const auto region = g.getClipBounds().withTrimmedRight (1);
            inner.whole = wholeInside (shape, 0.0f);
            for (auto& area : inner.whole)
                area = area.getIntersection (region);
        }
        ClipWaveform::draw (g, clip, a, inner);
    }

    g.setColour (colour.brighter (0.4f).withAlpha (0.22f));
    g.fillRect (juce::Rectangle<float> (shape.getX(), a.getY() + a.getHeight() / 2.0f - 0.5f, shape.getWidth(), 1.0f));

    paintGainEnvelope (g, clip, r, a, selected, frame);

    // Every clip has the two controls: stamped from pictures made once per look.
    const auto button = view.envelopeButtonIn (clip, r, frame.laneLeft);
    if (! button.isEmpty() && meets (g, button))
    {
        const bool lit = view.tool == Tool::clipEnvelope && selected;
        // The key has to hold everything paintEnvelopeButton() lets show: a state left out would
        // bring back a picture made for another clip.
        stamp (g, button, { 1, lit, clip.env.empty() }, [&] (juce::Graphics& sg, juce::Rectangle<float> b)
        {
            paintEnvelopeButton (sg, clip, b, selected);
        });
    }

    const auto handle = TimelineContext::gainHandleBeside (button);
    if (! handle.isEmpty() && meets (g, handle))
    {
        // The same test as in paintGainHandle(), and the two must agree, because this one only
        // chooses the picture while that one draws it. The gain is in the key as it sets the
        // angle.
        const bool active = std::abs (clip.gainDb) > 0.05f
                            || (view.currentGesture() != nullptr && view.currentGesture()->highlight().gainClip == clip.id);
        stamp (g, handle, { 2, active, false, clip.gainDb }, [&] (juce::Graphics& sg, juce::Rectangle<float> b)
        {
            paintGainHandle (sg, clip, b);
        });
    }

    paintClipMarks (g, clip, r, a, frame);

    // Starts below the title, which stays readable, and comes before the fade handles, which stay
    // bright.
    if (clip.muted)
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (shape.withTop (y + titleHeight).withHeight (std::max (0.0f, hc - titleHeight)));
    }

    if (selected && w > 30.0f)
    {
        // A handle sits where its fade ends, or at the clip's edge when there is no fade: a
        // fade-in of 4800 samples at 100 a pixel puts it 48 px in.
        for (auto hx : { x + (float) (clip.fadeIn / view.samplesPerPixel), x + w - (float) (clip.fadeOut / view.samplesPerPixel) })
        {
            if (! meets (g, { hx - 5.0f, y + 19.5f, 10.0f, 10.0f }))
                continue;
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillEllipse (hx - 5.0f, y + 19.5f, 10.0f, 10.0f);
            g.setColour (juce::Colours::white);
            g.fillEllipse (hx - 4.0f, y + 20.0f, 8.0f, 8.0f);
        }
    }
    g.restoreState();

    // The outline straddles the block's edge and the ring lies outside it, so the region of the
    // block must be gone before they are drawn.
    g.saveState();
    g.reduceClipRegion (visible.getSmallestIntegerContainer());
    const auto outline = across ({ x + 0.5f, y + 0.5f, w - 1.0f, hc - 1.0f }, shapeLeft, shapeRight);
    // A stroke's straight part: the band its width covers along an edge at y.
    const auto band = [] (juce::Rectangle<float> along, float edge, float width)
    {
        return juce::Rectangle<float> (along.getX(), edge - width / 2.0f, along.getWidth(), width);
    };
    if (straight)
    {
        // Placed 1.5 px out and 3 px wide, the ring fills the 3 px just outside the block.
        const auto ring = across ({ x - 1.5f, y - 1.5f, w + 3.0f, hc + 3.0f }, shapeLeft, shapeRight);
        if (selected)
        {
            g.setColour (colour.withAlpha (0.35f));
            g.fillRect (band (ring, ring.getY(), 3.0f));
            g.fillRect (band (ring, ring.getBottom(), 3.0f));
        }
        const auto width = selected ? 1.6f : 1.0f;
        g.setColour (selected ? juce::Colours::white : juce::Colours::black.withAlpha (0.65f));
        g.fillRect (band (outline, outline.getY(), width));
        g.fillRect (band (outline, outline.getBottom(), width));
    }
    else if (selected)
    {
        g.setColour (colour.withAlpha (0.35f));
        g.drawRoundedRectangle (across ({ x - 1.5f, y - 1.5f, w + 3.0f, hc + 3.0f }, shapeLeft, shapeRight), 6.0f, 3.0f);
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (outline, 5.0f, 1.6f);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.65f));
        if (rounded)
            g.drawRoundedRectangle (outline, 5.0f, 1.0f);
        else
            for (auto edge : { outline.withWidth (1.0f), outline.withLeft (outline.getRight() - 1.0f),
                               outline.withHeight (1.0f), outline.withTop (outline.getBottom() - 1.0f) })
                g.fillRect (edge);
    }
    g.restoreState();
}

// Draws the envelope as a dB curve over the waveform area; with the envelope tool also the 0 dB
// line and a disc on each point. Point values are in dB, while envelopeGain() yields a factor that
// gainToDb() turns back.
void ClipPainter::paintGainEnvelope (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> r,
                                      juce::Rectangle<float> a, bool selected, const LaneFrame& frame)
{
    const auto x = r.getX(), w = r.getWidth();
    const auto yOf = [&a] (float db)
    {
        // +12 dB is at the top, -60 dB and less at the bottom. The exponent gives loud levels more
        // room: 0 dB is 12/72, or 0.167, which becomes 0.37 of the height, and -24 dB is 0.5,
        // which becomes 0.68.
        return a.getY() + a.getHeight() * std::pow (juce::jlimit (0.0f, 1.0f, (12.0f - db) / 72.0f), 0.55f);
    };
    const bool envelopeTool = view.tool == Tool::clipEnvelope;

    if (envelopeTool && (! clip.env.empty() || selected))
    {
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawLine (x, yOf (0.0f), x + w, yOf (0.0f), 1.0f);
    }

    if (clip.env.empty())
        return;

    // Point times are on the same scale as offset, so offset comes off: start 48000, offset 10000
    // and time 12000 give sample 50000.
    const auto pointX = [&frame, &clip] (const EnvPoint& p) { return frame.x ((double) (clip.start + p.time - clip.offset)); };
    const auto levelY = [&] (double px)
    {
        // The way back from a column to that scale. The limits hold a column that rounding puts
        // outside the clip at the level of its nearer end.
        const auto p = clip.offset + (juce::int64) std::llround ((px - (double) x) * frame.samplesPerPixel);
        return yOf (gainToDb (envelopeGain (clip, juce::jlimit (clip.offset, clip.offset + clip.length, p))));
    };

    // The curve is traced column by column through the points, so that it shows the level
    // the engine plays wherever the dB scale bends it.
    const auto shown = r.getIntersection (g.getClipBounds().toFloat().expanded (2.0f));
    if (! shown.isEmpty())
    {
        const auto left = shown.getX(), right = shown.getRight();
        juce::Path path;
        path.startNewSubPath (left, levelY (left));
        // First point right of the left edge; the search needs env in time order. Earlier points
        // are already in the level at left.
        auto point = std::upper_bound (clip.env.begin(), clip.env.end(), left,
                                       [&] (float px, const EnvPoint& p) { return px < pointX (p); });
        // Goes from one whole pixel to the next and ends at right: 10.4 to 12.2 gives 11, 12 and
        // 12.2. Points between two columns become vertices of their own, otherwise a narrow peak
        // would be cut off.
        for (auto px = std::floor (left) + 1.0f;; px += 1.0f)
        {
            const auto to = std::min (px, right);
            for (; point != clip.env.end() && pointX (*point) < to; ++point)
                path.lineTo (pointX (*point), yOf (point->value));
            path.lineTo (to, levelY (to));
            if (to >= right)
                break;
        }

        g.setColour (envelopeYellow.withAlpha (envelopeTool ? 0.95f : 0.6f));
        g.strokePath (path, juce::PathStrokeType (1.6f));
    }

    if (! envelopeTool)
        return;

    for (auto& p : clip.env)
    {
        const auto disc = juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ pointX (p), yOf (p.value) });
        if (! meets (g, disc))
            continue;
        g.setColour (envelopeYellow);
        g.fillEllipse (disc);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawEllipse (disc, 1.0f);
    }
}

void ClipPainter::paintEnvelopeButton (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> b, bool selected)
{
    const bool lit = view.tool == Tool::clipEnvelope && selected;
    g.setColour (juce::Colours::black.withAlpha (lit ? 0.8f : 0.5f));
    g.fillRoundedRectangle (b, 3.5f);

    const auto ink = lit ? envelopeYellow : envelopeYellow.withAlpha (clip.env.empty() ? 0.45f : 0.8f);
    g.setColour (ink);
    g.drawRoundedRectangle (b, 3.5f, 1.0f);

    const juce::Point<float> lowLeft (b.getX() + 3.5f, b.getBottom() - 3.5f), topLeft (b.getX() + 7.5f, b.getY() + 4.0f),
        topRight (b.getRight() - 7.5f, b.getY() + 4.0f), lowRight (b.getRight() - 3.5f, b.getBottom() - 3.5f);
    juce::Path icon;
    icon.startNewSubPath (lowLeft);
    icon.lineTo (topLeft);
    icon.lineTo (topRight);
    icon.lineTo (lowRight);
    g.strokePath (icon, juce::PathStrokeType (1.0f));
    for (auto p : { topLeft, topRight })
        g.fillEllipse (juce::Rectangle<float> (3.0f, 3.0f).withCentre (p));
}

void ClipPainter::paintGainHandle (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> b)
{
    const bool active = std::abs (clip.gainDb) > 0.05f
                        || (view.currentGesture() != nullptr && view.currentGesture()->highlight().gainClip == clip.id);
    const auto centre = b.getCentre();
    const auto angle = gainAngle (clip.gainDb);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (b);

    juce::Path ring;
    ring.addCentredArc (centre.x, centre.y, 6.5f, 6.5f, 0.0f, -0.75f * pi, 0.75f * pi, true);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.strokePath (ring, juce::PathStrokeType (1.2f));

    if (active)
    {
        // The arc runs from 0 dB to the gain, smaller angle first, so cuts and boosts both work:
        // -12 dB spans about -5 to 51 degrees. While a gain of 0 is dragged it has no length and
        // only the hand is blue.
        const auto zero = gainAngle (0.0f);
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, 6.5f, 6.5f, 0.0f, std::min (zero, angle), std::max (zero, angle), true);
        g.setColour (gainBlue);
        g.strokePath (arc, juce::PathStrokeType (1.8f));
    }

    g.setColour (active ? gainBlue : juce::Colours::white.withAlpha (0.8f));
    g.drawLine ({ centre, centre.getPointOnCircumference (4.2f, angle) }, 1.6f);
}

void ClipPainter::paintClipMarks (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> r,
                                   juce::Rectangle<float> a, const LaneFrame& frame)
{
    const auto x = r.getX(), w = r.getWidth();

    // sync is on the scale of offset, like the envelope points; the 9 px are the width of the
    // flag.
    if (clip.syncPointInside() && meets (g, { frame.x ((double) (clip.start + clip.sync - clip.offset)), a.getY(), 9.0f, a.getHeight() }))
    {
        const auto xs = frame.x ((double) (clip.start + clip.sync - clip.offset));
        g.setColour (cyan);
        g.drawLine (xs, a.getY(), xs, a.getBottom(), 1.0f);
        juce::Path flag;
        flag.addTriangle (xs, a.getY(), xs + 9.0f, a.getY() + 4.5f, xs, a.getY() + 9.0f);
        g.fillPath (flag);
    }

    if (clip.id == view.warpClipId)
    {
        // source and target count from the clip's start. The upright line marks the source, the
        // slanted one leads to the target at the foot, where the disc is: WarpGesture measures its
        // 6 px from that x. An anchor not yet moved is paler.
        for (auto& anchor : view.warpAnchors)
        {
            const auto xs = frame.x ((double) (clip.start + anchor.source));
            const auto xt = frame.x ((double) (clip.start + anchor.target));
            const auto ink = amber.withAlpha (anchor.source == anchor.target ? 0.5f : 0.9f);
            g.setColour (ink);
            g.drawLine (xs, a.getY(), xs, a.getBottom(), 1.0f);
            g.drawLine (xs, a.getY(), xt, a.getBottom(), 1.4f);
            const juce::Rectangle<float> disc (xt - 5.0f, a.getBottom() - 10.0f, 10.0f, 10.0f);
            g.fillEllipse (disc);
            g.setColour (juce::Colours::black.withAlpha (0.7f));
            g.drawEllipse (disc, 1.0f);
        }
    }

    // A fade shades the corner between the clip's edge and where the fade ends, under a line
    // from the edge's foot to that point's top.
    const auto paintFade = [&] (float edge, float inner)
    {
        if (! meets (g, { std::min (edge, inner), a.getY(), std::abs (inner - edge), a.getHeight() }))
            return;

        juce::Path shade;
        shade.addTriangle (edge, a.getY(), inner, a.getY(), edge, a.getBottom());
        g.setColour (juce::Colours::black.withAlpha (0.58f));
        g.fillPath (shade);
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.drawLine (edge, a.getBottom(), inner, a.getY(), 1.2f);
    };

    if (clip.fadeIn > 0)
        paintFade (x, x + (float) (clip.fadeIn / view.samplesPerPixel));
    if (clip.fadeOut > 0)
        paintFade (x + w, x + w - (float) (clip.fadeOut / view.samplesPerPixel));
}

void ClipPainter::stamp (juce::Graphics& g, juce::Rectangle<float> box, Look look,
                         const std::function<void (juce::Graphics&, juce::Rectangle<float>)>& paint)
{
    // Made at the box's position to a quarter pixel, with room for strokes and smoothing.
    constexpr int margin = 3;
    // Splits the position into whole pixels and quarters: 10.3 becomes 41, so 10 and 1 quarter.
    // Negative positions work too: -0.3 becomes -1, whose shift gives -1 and whose mask gives 3,
    // together -0.25.
    const auto qx = (int) std::lround (box.getX() * 4.0f), qy = (int) std::lround (box.getY() * 4.0f);
    // Holds what changes the picture, with the quarters but not the whole pixels, so one picture
    // serves each clip with the same look.
    LayerKey key;
    key.add (look.kind);
    key.add (look.on);
    key.add (look.empty);
    key.add (look.value);
    key.add (box.getWidth());
    key.add (box.getHeight());
    key.add (qx & 3);
    key.add (qy & 3);

    auto found = stamps.find (key.value);
    if (found == stamps.end())
    {
        // Bounds the memory: each new gain adds up to 16 pictures, one for each pair of quarters.
        // found is set again below, so clearing cannot leave it pointing into the old map.
        if (stamps.size() >= 256)
            stamps.clear();

        // The extra pixel takes the fraction of up to 0.75; without the margin, strokes would be
        // cut at the picture's border.
        juce::Image image (juce::Image::ARGB, (int) std::ceil (box.getWidth()) + 2 * margin + 1,
                           (int) std::ceil (box.getHeight()) + 2 * margin + 1, true);
        juce::Graphics sg (image);
        paint (sg, box.withPosition ((float) margin + (float) (qx & 3) / 4.0f, (float) margin + (float) (qy & 3) / 4.0f));
        found = stamps.emplace (key.value, image).first;
    }

    g.setOpacity (1.0f);   // an image is drawn at the current colour's opacity
    g.drawImageAt (found->second, (qx >> 2) - margin, (qy >> 2) - margin);
}

//==============================================================================
void ClipPainter::paintWaveformColumns (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area,
                                         juce::Rectangle<float> visible, int channel) const
{
    ClipWaveform::paintColumns (g, clip, area, viewFrame (visible), channel);
}

void ClipPainter::drawClipWaveform (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area,
                                     juce::Rectangle<float> visible) const
{
    ClipWaveform::draw (g, clip, area, viewFrame (visible));
}

juce::String ClipPainter::offlineNote (const Clip& clip)
{
    const auto fileName = clip.asset != nullptr ? clip.asset->file.getFileName() : juce::String();
    return TRANS ("OFFLINE - ") + fileName + TRANS (" (File > Ricollega i media)");
}

void ClipPainter::paintOfflineClip (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> a, const LaneFrame& frame)
{
    const auto region = g.getClipBounds().toFloat();
    const auto h = a.getHeight();
    const auto shown = across (a, region.getX() - h - 16.0f, region.getRight() + 16.0f);
    const auto& accent = theme::colourTable.accent;

    g.saveState();
    g.reduceClipRegion (shown.toNearestInt());

    g.setColour (accent.withAlpha (0.16f));
    g.fillRect (shown);

    // Hatch lines every 10 px from a.x - h; only those that can meet the clip region. Each
    // line's x is taken from its number, so that it is the same whichever lines are drawn.
    g.setColour (accent.withAlpha (0.45f));
    const auto start = (double) a.getX() - h;
    const auto end = (double) std::min (a.getRight(), region.getRight() + 1.0f);
    // Each line climbs h to the right, so one that starts h before the region still meets it. With
    // a.x 0, h 40 and the region at 500, start is -40 and first is 49: x 450, one line more than
    // needed.
    const auto first = std::max (0.0, std::floor (((double) region.getX() - h - 10.0 - start) / 10.0));
    paintkit::forEachTimeMark (first, 10.0, (double) region.getWidth() + h + 20.0, [&] (double n)
    {
        const auto l = (float) (start + n * 10.0);
        if (l >= end)
            return false;
        g.drawLine (l, a.getBottom(), l + h, a.getY(), 1.0f);
        return true;
    });

    // The note clings to the view's left edge, under the headers.
    const auto left = std::max (frame.laneLeft - (float) headerWidth, a.getX() + 6.0f);
    const auto right = std::min (left + std::max (0.0f, a.getWidth() - 12.0f), frame.extent.getRight() + 2000.0f);
    g.setColour (accent.brighter (0.4f));
    g.setFont (clipFont());
    paintkit::drawTextInRegion (g, offlineNote (clip), juce::Rectangle<float> (left, a.getY(), std::max (0.0f, right - left), h),
                                juce::Justification::centredLeft);
    g.restoreState();
}

void ClipPainter::paintCrossfadeMarks (juce::Graphics& g, int onlyTrack)
{
    paintCrossfadeMarks (g, viewFrame (view.laneArea().toFloat()), onlyTrack);
}

// Marks each overlap in which one clip runs into the next. Rows are cut down to the clips that
// meet the shown columns, sorted by start, and each is compared with those that follow it.
// onlyTrack below 0 takes all rows; hidden rows and tracks with lanes are passed over.
void ClipPainter::paintCrossfadeMarks (juce::Graphics& g, const LaneFrame& frame, int onlyTrack)
{
    const auto& tracks = view.project.session().tracks;
    const auto left = frame.extent.getX(), right = frame.extent.getRight();
    const auto region = g.getClipBounds();
    std::vector<size_t> order;

    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        const auto& track = tracks[(size_t) i];
        const auto h = (float) view.trackHeight (i);
        if (h <= 0.0f || track.lanes || (onlyTrack >= 0 && i != onlyTrack))
            continue;

        // Marks lie inside their row: rows outside the clip region have nothing to show.
        const auto rowTop = view.trackTop (i);
        if (rowTop >= region.getBottom() || rowTop + (int) h <= region.getY())
            continue;

        // A mark lies within both its clips: only clips that meet the shown columns count.
        const auto& clips = track.clips;
        const auto from = frame.sampleAt (std::max (left, (float) region.getX()) - 2.0f);
        const auto to = frame.sampleAt (std::min (right, (float) region.getRight()) + 2.0f);
        order.clear();
        for (size_t k = 0; k < clips.size(); ++k)
            if ((double) clips[k].end() >= from && (double) clips[k].start <= to)
                order.push_back (k);
        // Sorts indices, leaving the clips alone. The order lets the inner loop stop at the first
        // clip that starts at or after A's end.
        std::stable_sort (order.begin(), order.end(), [&] (size_t x, size_t y) { return clips[x].start < clips[y].start; });
        const auto top = (float) view.trackTop (i);

        // B starts inside A and ends at or after A's end.
        for (size_t m = 0; m < order.size(); ++m)
        {
            const auto& A = clips[order[m]];
            for (size_t n = m + 1; n < order.size() && clips[order[n]].start < A.end(); ++n)
            {
                const auto& B = clips[order[n]];
                // For A from 0 to 1000, B from 800 to 1500 gets a mark over 800 to 1000; B from
                // 200 to 600 lies inside and gets none. A later clip may still qualify, so the
                // loop goes on.
                if (B.start <= A.start || B.end() < A.end())
                    continue;

                const auto xs = frame.x ((double) B.start), xe = frame.x ((double) A.end());
                if (xe < left || xs > right || xe - xs < 2.0f)
                    continue;

                g.setColour (juce::Colours::white.withAlpha (0.16f));
                g.fillRect (across ({ xs, top + 4.0f, xe - xs, h - 8.0f }, left - 2.0f, right + 2.0f));
                g.setColour (juce::Colours::white.withAlpha (0.85f));
                g.drawLine (xs, top + h - 4.0f, xe, top + 4.0f, 1.4f);
                g.drawLine (xs, top + 21.0f, xe, top + h - 4.0f, 1.4f);
            }
        }
    }
}

} // namespace vesk
