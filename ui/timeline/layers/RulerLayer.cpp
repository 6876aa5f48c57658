/*
 * Paints the strip above the tracks, from the export bar and time ruler to the optional video lane
 * and the corner over the headers. The strip is kept as two pictures, one over the headers and one
 * over the lanes, and each is painted again only when its key or size changes. Both run the same
 * painting code, and the picture's clip decides which part lands in it. The painting methods work
 * in view coordinates and read their values from the view, so whatever they show has to be
 * reflected in the key as well.
 */
#include "ui/timeline/layers/RulerLayer.h"

#include "ui/look/Painting.h"
#include "ui/timeline/TimelineContext.h"
#include "ui/timeline/layers/HeaderPainter.h"
#include "ui/timeline/layers/PaintKit.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

using namespace paintkit;

// Folds what the strip shows into one number, in a fixed order. A value that the painting reads
// but that is left out here would leave a stale picture until something else changes the key.
// Revision numbers stand for the marker and cue lists, so their length costs nothing here.
juce::uint64 RulerLayer::key (juce::Rectangle<int> strip, bool lanes) const
{
    const auto& project = view.project;
    auto& transport = view.engine.transport;

    LayerKey k;
    k.addTheme();
    k.add (strip);
    k.add (headerWidth);
    // Scroll position and zoom count only for the lane picture. Feeding them to the corner's key
    // would repaint it at every scroll step for identical pixels.
    if (lanes)
    {
        k.add (view.viewStart);
        k.add (view.samplesPerPixel);
    }
    k.add (project.session().sampleRate);
    k.add (project.revisions().markers());
    k.add (project.revisions().cues());
    k.add (project.selection().currentCue);
    k.add (project.settings().exportIn);
    k.add (project.settings().exportOut);
    k.add (transport.loopStart());
    k.add (transport.loopEnd());
    k.add (transport.isLooping());
    k.add (project.settings().rulerTimecode);
    k.add (project.settings().tcFormat);
    k.add (project.settings().tcStart);

    // The corner's buttons
    const auto& tracks = project.session().tracks;
    // Only whether some track is muted, soloed or hidden is keyed: muting a second track gives the
    // same key and no repaint.
    k.add (project.tracks().anyMute());
    k.add (project.tracks().anySolo());
    k.add (std::any_of (tracks.begin(), tracks.end(), [] (const Track& t) { return t.hidden; }));

    if (const auto video = project.session().video)
    {
        // The object's address tells one loaded video from another; the values after it catch
        // changes inside the same object.
        k.add (video.get());
        k.add (video->offset.load());
        k.add (video->duration);
        k.add (video->fps);
        k.add (video->thumbnailInterval);
        // The count and the last image's pixel data stand for the whole thumbnail list, so a
        // thumbnail appended while the video is loaded changes the key without walking the list.
        k.add ((int) video->thumbnails.size());
        k.add (video->thumbnails.empty() ? nullptr : video->thumbnails.back().getPixelData());
    }
    return k.value;
}

juce::Rectangle<int> RulerLayer::area() const
{
    return { 0, 0, view.viewWidth(), view.trackAreaTop() };
}

void RulerLayer::paint (juce::Graphics& g)
{
    const auto strip = area();
    if (strip.isEmpty() || ! g.getClipBounds().intersects (strip))
        return;

    // Shared by both pictures. The ruler follows the video lane, and the corner comes last so that
    // it lies over both.
    const auto paintStrip = [&] (juce::Graphics& pg)
    {
        // The pictures are created uncleared, so this fill has to cover every pixel before
        // anything else is drawn.
        pg.fillAll (theme::colourTable.bg);
        if (view.project.session().video != nullptr)
            paintVideoLane (pg);
        paintRuler (pg);
        HeaderPainter (view).paintCorner (pg);
    };

    // What lies over the headers (the corner, the video lane's title) keeps still while the
    // view scrolls or zooms: a picture of its own.
    auto lanes = strip;
    // Taking the corner off also shrinks the lanes' rectangle. In a view no wider than the headers
    // nothing is left of it, and the lane picture is skipped below.
    const auto corner = lanes.removeFromLeft (headerWidth);
    if (! corner.isEmpty() && g.getClipBounds().intersects (corner))
        cornerPicture.drawAt (g, corner, key (strip, false), paintStrip);
    if (! lanes.isEmpty() && g.getClipBounds().intersects (lanes))
        picture.drawAt (g, lanes, key (strip, true), paintStrip);
}

//==============================================================================
//==============================================================================
juce::String RulerLayer::videoOffsetText (double offset)
{
    // Offsets of up to 0.4 ms either way count as none and give an empty text, which the caller
    // takes as no pill to draw. Otherwise 0.25 gives "+250 ms" and -0.04 gives "-40 ms", whose
    // minus comes from the number itself.
    if (std::abs (offset) <= 0.0004)
        return {};
    return juce::String (offset > 0.0 ? "+" : "") + juce::String (juce::roundToInt (offset * 1000.0)) + " ms";
}

//==============================================================================
void RulerLayer::paintVideoLane (juce::Graphics& g)
{
    const auto video = view.project.session().video;   // held for the whole step
    if (video == nullptr)
        return;

    const auto& c = theme::colourTable;
    const auto wh = headerWidth;
    const auto rate = view.project.session().sampleRate;
    const auto offset = video->offset.load();
    const auto duration = video->duration;

    g.setColour (c.bgDeep);
    g.fillRect (wh, TimelineContext::rulerBottom, view.viewWidth() - wh, TimelineContext::videoLaneSize);

    {
        juce::Graphics::ScopedSaveState laneState (g);
        g.reduceClipRegion (wh, TimelineContext::rulerBottom, view.laneWidth(), TimelineContext::videoLaneSize);

        // Both edges are rounded to whole samples before they become pixels, and the width is
        // their difference, so the right edge does not drift from the sample it stands for.
        const auto bx = view.sampleToX ((double) std::llround (offset * rate));
        const auto bw = view.sampleToX ((double) std::llround ((offset + duration) * rate)) - bx;
        const juce::Rectangle<float> block (bx, 48.0f, bw, 58.0f);
        g.setColour (c.panelHiAlt.darker (0.2f));
        g.fillRoundedRectangle (block, 4.0f);

        const auto& thumbs = video->thumbnails;
        if (! thumbs.empty() && thumbs.front().isValid())
        {
            juce::Graphics::ScopedSaveState thumbState (g);
            juce::Path rounded;
            rounded.addRoundedRectangle (block, 4.0f);
            g.reduceClipRegion (rounded);

            const auto& firstImage = thumbs.front();
            // Width of one tile when the first image is scaled to 56 px high: 160 x 90 gives about
            // 99.6 px. The floor of 8 px bounds the number of tiles for very narrow images.
            const auto cw = std::max (8.0, 56.0 * firstImage.getWidth() / std::max (1, firstImage.getHeight()));
            // Seconds one tile spans at this zoom: 100 px at 480 samples per pixel and 48000 Hz
            // make 1 s. Zooming therefore changes which thumbnails are picked, not the size of the
            // tiles.
            const auto cd = cw * view.samplesPerPixel / rate;
            const auto interval = video->thumbnailInterval > 0.0 ? video->thumbnailInterval : 1.0;
            // Counted in seconds from the video's start, like the tile times: the right lane edge
            // or the video's end, whichever comes first.
            const auto limit = std::min ((double) view.sampleAtX (view.laneRight()) / rate - offset, duration);

            // The tile under the left lane edge, so that scrolling far into a long video skips the
            // tiles before it. It is never below 0, since the video may start inside the view.
            const auto first = std::max (0.0, std::floor ((view.viewStart / rate - offset) / cd));
            forEachTimeMark (first, cw, view.laneWidth(), [&] (double i)
            {
                if (i * cd >= limit)
                    return false;
                // The thumbnail is chosen by the tile's middle: tile 3 with 1 s tiles and a 2 s
                // interval gives 3.5 / 2, so index 1. The limit repeats the last image where the
                // list is shorter than the video.
                const auto index = juce::jlimit (0, (int) thumbs.size() - 1, (int) ((i + 0.5) * cd / interval));
                const auto& image = thumbs[(size_t) index];
                // An invalid image leaves its tile empty, and the block's own colour shows there.
                if (image.isValid())
                    g.drawImage (image, juce::Rectangle<float> (view.sampleToX ((double) std::llround ((i * cd + offset) * rate)),
                                                                49.0f, (float) cw, 56.0f),
                                 juce::RectanglePlacement::stretchToFit);
                return true;
            });

            g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.0f), 48.0f,
                                                               juce::Colours::black.withAlpha (0.35f), 106.0f));
            // Darkens the thumbnails towards the bottom; the rounded clip is still in force, so
            // the shade keeps the block's corners.
            g.fillRect (block);
        }

        g.setColour (c.blueShade.withAlpha (0.8f));
        g.drawRoundedRectangle (bx + 0.5f, 48.5f, std::max (bw - 1.0f, 0.0f), 57.0f, 4.0f, 1.0f);

        if (const auto text = videoOffsetText (offset); text.isNotEmpty())
        {
            // When the block starts left of the lanes, the pill stays at the lane edge. Its width
            // is estimated from the character count, not measured: 7 characters give 6.6 * 7 + 8 =
            // 54.2 px.
            const juce::Rectangle<float> pill (std::max ((float) wh, bx) + 6.0f, 53.0f, 6.6f * (float) text.length() + 8.0f, 16.0f);
            g.setColour (juce::Colours::black.withAlpha (0.7f));
            g.fillRoundedRectangle (pill, 8.0f);
            g.setColour (c.blueShade);
            g.setFont (boldFont (10.5f));
            g.drawText (text, pill, juce::Justification::centred, true);
        }
    }

    // Header part
    g.setGradientFill (juce::ColourGradient::horizontal (c.panelTop, 0.0f, c.panel, (float) wh));
    // The lane's clip has ended with its scope, so the header part can be painted here.
    g.fillRect (0, TimelineContext::rulerBottom, wh, TimelineContext::videoLaneSize);
    g.setColour (c.border);
    g.fillRect (0, 109, view.viewWidth() - TimelineContext::scrollBarSize, 1);
    g.fillRect (wh - 1, TimelineContext::rulerBottom, 1, TimelineContext::videoLaneSize);
    g.setColour (c.blueShade);
    g.fillRect (0, TimelineContext::rulerBottom, 5, 65);

    g.setColour (c.text);
    g.setFont (boldFont (13.0f));
    g.drawText (TRANS ("VIDEO"), 16, 52, wh - 24, 18, juce::Justification::centredLeft, true);
    g.setColour (c.dim);
    g.setFont (plainFont (11.0f));
    g.drawText (video->file.getFileName(), 16, 71, wh - 24, 16, juce::Justification::centredLeft, true);
    g.drawText (juce::String (video->width) + "x" + juce::String (video->height) + "  " + juce::String (video->fps, 3)
                    + TRANS (" fps  ") + juce::String (duration, 1) + " s",
                16, 86, wh - 24, 16, juce::Justification::centredLeft, true);
}

// Draws the top 12 px of the strip: the export range as a bar with two handles, or a hint when no
// range is set.
void RulerLayer::paintExportBar (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto wh = headerWidth;
    const auto rate = view.project.session().sampleRate;

    g.setColour (c.bgDeep);
    g.fillRect (wh, 0, view.laneWidth(), 12);
    g.setColour (c.border);
    g.fillRect (wh, 11, view.laneRight() - wh, 1);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (wh, 0, view.laneWidth(), 12);
    g.setFont (boldFont (9.0f));

    const auto in = view.project.settings().exportIn, out = view.project.settings().exportOut;
    // A negative start, or an end not after the start, means no range: the hint takes the bar's
    // place and nothing further is drawn.
    if (in < 0 || in >= out)
    {
        g.setColour (c.dim.withAlpha (0.8f));
        g.drawText (TRANS ("INTERVALLO DI ESPORTAZIONE: trascina qui per sceglierlo (clic destro per le opzioni)"),
                    wh + 8, 0, std::max (0, view.viewWidth() - wh - 28), 12, juce::Justification::centredLeft, true);
        return;
    }

    const auto xi = view.sampleToX ((double) in), xo = view.sampleToX ((double) out);
    // A range narrower than 3 px at this zoom is widened so that it stays visible. The handles
    // below still sit centred on the true edges.
    const auto w = std::max (xo - xi, 3.0f);
    g.setColour (orange.withAlpha (0.88f));
    g.fillRoundedRectangle (xi, 1.0f, w, 9.0f, 2.0f);
    g.setColour (orange.brighter (0.6f));
    g.fillRect (juce::Rectangle<float> (xi - 1.0f, 0.0f, 3.0f, 11.0f));
    g.fillRect (juce::Rectangle<float> (xo - 1.0f, 0.0f, 3.0f, 11.0f));

    // The times are written only on a bar wide enough to hold them; 6 px stay free at each end.
    if (w > 190.0f)
    {
        const auto text = TRANS ("ESPORTA   ") + view.project.formatTimecode ((double) in / rate) + "  -  "
                          + view.project.formatTimecode ((double) out / rate) + "   ("
                          + juce::String ((double) (out - in) / rate, 1) + " s)";
        const auto ix = juce::roundToInt (xi), iw = juce::roundToInt (w);
        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.drawText (text, ix + 6, 1, std::max (0, iw - 12), 9, juce::Justification::centredLeft, true);
    }
}

// Paints the export bar, then the ruler from back to front: ground, loop, ticks with their times,
// markers. The loop is cut to the lanes by arithmetic, the ticks and markers by the clip region
// set after it.
void RulerLayer::paintRuler (juce::Graphics& g)
{
    paintExportBar (g);

    const auto& c = theme::colourTable;
    const auto& session = view.project.session();
    const auto rate = session.sampleRate;
    const auto wh = (float) headerWidth;
    const auto right = (float) view.laneRight();
    const auto loopStart = view.engine.transport.loopStart(), loopEnd = view.engine.transport.loopEnd();
    const auto loopOn = view.engine.transport.isLooping();

    gradients.fill (g, juce::Rectangle<float> (wh, 12.0f, (float) view.laneWidth(), 32.0f), c.panelTop, c.panel);
    g.setColour (c.border);
    g.fillRect (juce::Rectangle<float> (wh, 43.0f, right - wh, 1.0f));

    if (loopStart < loopEnd)
    {
        // The loop is cut to the visible lanes. One that lies wholly outside gives a negative
        // width and is skipped: with the lanes starting at x 200, a loop from 50 to 80 gives 80 -
        // 200 = -120.
        const auto x1 = std::max (wh, view.sampleToX ((double) loopStart));
        const auto w = std::min (right, view.sampleToX ((double) loopEnd)) - x1;
        if (w >= 0.0f)
        {
            g.setColour (c.blue.withAlpha (loopOn ? 0.45f : 0.18f));
            g.fillRoundedRectangle (x1, 15.0f, w, 26.0f, 3.0f);
            if (loopOn)
            {
                g.setColour (c.blue);
                g.drawRoundedRectangle (x1, 15.0f, w, 26.0f, 3.0f, 1.0f);
            }
        }
    }

    juce::Graphics::ScopedSaveState state (g);
    // From here on a tick, label or flag that begins left of the lanes is cut at their edge and
    // does not run over the headers.
    g.reduceClipRegion (headerWidth, 12, view.laneWidth(), 32);

    const auto step = view.rulerStep();
    const auto endTime = (double) view.sampleAtX (right) / rate + step;
    const auto minor = c.grid.brighter (0.15f);
    g.setFont (plainFont (10.5f));

    // Five ticks a step, the first of them labelled.
    const auto xAt = [&] (double t) { return view.sampleToX ((double) std::llround (t * rate)); };
    // Starts at the step at or before the left edge, so a label whose tick has just scrolled out
    // still shows its remaining part: a view starting at 2.5 s with 1 s steps begins at 2. Each
    // time is the whole number n times the step, so no rounding error adds up along the ruler.
    forEachTimeMark (std::floor (view.viewStart / rate / step), step * rate / view.samplesPerPixel, view.laneWidth(), [&] (double n)
    {
        const auto t = n * step;
        if (t > endTime)
            return false;

        const auto x = xAt (t);
        g.setColour (c.dim.withAlpha (0.8f));
        verticalLine (g, x, 29.0f, 43.0f);
        // Ticks before time zero get no label; the small tolerance keeps the label of zero itself
        // despite rounding.
        if (t >= -0.000000001)
        {
            g.setColour (c.text.withAlpha (0.8f));
            g.drawText (view.project.settings().rulerTimecode ? view.project.formatTimecode (t) : view.formatRulerTime (t, step),
                        juce::Rectangle<float> (x + 4.0f, 14.0f, 90.0f, 14.0f), juce::Justification::centredLeft, false);
        }

        g.setColour (minor);
        // The four short ticks between two labels: a 10 s step puts them at 2, 4, 6 and 8 s.
        for (int k = 1; k < 5; ++k)
            if (t + k * step / 5.0 <= endTime)
                verticalLine (g, xAt (t + k * step / 5.0), 36.0f, 43.0f);
        return true;
    });

    // A label runs up to the next marker to its right: looked up in the sorted positions,
    // since a scan from the list's start for every marker is quadratic in their number.
    const auto& markers = session.markers;
    std::vector<juce::int64> positions;
    positions.reserve (markers.size());
    for (const auto& marker : markers)
        positions.push_back (marker.pos);
    // The copy is sorted because the lookup below is a binary search; the session's own list keeps
    // its order.
    std::sort (positions.begin(), positions.end());

    // A name keeps its marker's colour where that stands out from the ruler at the name's
    // middle row (and a cycle's own tint); on a light ruler it is darkened just enough.
    const auto ground = c.panelTop.interpolatedWith (c.panel, (35.0f - 12.0f) / 32.0f);

    g.setFont (boldFont (10.5f));
    for (auto& marker : markers)
    {
        const auto x = view.sampleToX ((double) marker.pos);
        if (x < wh - 12.0f || x > right + 4.0f)
            continue;

        // A marker whose end lies after its position is a cycle: it gets a tinted band of at least
        // 1 px and a line at its end. Other markers get only the flag and its line.
        if (marker.end > marker.pos)
        {
            const auto xe = std::min (right, view.sampleToX ((double) marker.end));
            g.setColour (marker.colour.withAlpha (0.22f));
            g.fillRect (juce::Rectangle<float> (x, 29.0f, std::max (xe - x, 1.0f), 14.0f));
            g.setColour (marker.colour);
            g.fillRect (juce::Rectangle<float> (xe - 0.5f, 29.0f, 1.0f, 14.0f));
        }

        juce::Path flag;
        flag.startNewSubPath (x, 29.0f);
        flag.lineTo (x + 9.0f, 29.0f);
        flag.lineTo (x + 9.0f, 37.0f);
        flag.lineTo (x + 4.5f, 41.0f);
        flag.lineTo (x, 37.0f);
        flag.closeSubPath();
        g.setColour (marker.colour);
        g.fillPath (flag);
        g.fillRect (juce::Rectangle<float> (x - 0.5f, 29.0f, 1.0f, 14.0f));

        auto room = 160.0f;
        // The search finds the first position strictly greater, so markers sharing one position do
        // not cut each other's names. Of the 14 px taken off, 12 are the name's own offset from
        // its marker and 2 a gap: a next marker 100 px on leaves 86.
        if (const auto next = std::upper_bound (positions.begin(), positions.end(), marker.pos); next != positions.end())
            room = std::min (160.0f, view.sampleToX ((double) *next) - x - 14.0f);

        // With 22 px or less the name is dropped and the flag stands alone, which happens when the
        // next marker is 36 px away or nearer.
        if (room > 22.0f)
        {
            // The colour the name really lies on: over a cycle's band the ground carries the same
            // 0.22 tint as the band painted above, so the two values have to change together.
            const auto under = marker.end > marker.pos ? ground.overlaidWith (marker.colour.withAlpha (0.22f)) : ground;
            g.setColour (theme::readableOn (marker.colour.brighter (0.3f), under));
            g.drawText (marker.name, juce::Rectangle<float> (x + 12.0f, 28.0f, room, 14.0f).toNearestInt(),
                        juce::Justification::centredLeft, true);
        }
    }
}

} // namespace vesk
