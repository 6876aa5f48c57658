// The frame of the timeline: paint order, lane backgrounds and grid, loop, export range,
// cue bands, range selection, markers, the recording in progress, drag feedback, the video
// lane, the export bar, the ruler, the playhead and the A/B frame.

#include "ui/timeline/TimelineView.h"

#include "ui/look/Theme.h"
#include "ui/timeline/gestures/TimelineGesture.h"
#include "ui/timeline/layers/HeaderLayer.h"
#include "ui/timeline/layers/LaneLayer.h"
#include "ui/timeline/layers/OverlayLayer.h"
#include "ui/timeline/layers/RulerLayer.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
const juce::Colour amber { 0xffffc94du };
const juce::Colour orange { 0xffff9f43u };

juce::Font plainFont (float height) { return juce::Font (height, juce::Font::plain); }
juce::Font boldFont (float height)  { return juce::Font (height, juce::Font::bold); }

// Takes a plain int because the cue's status field is passed straight in; a value outside the
// three listed cases falls through to amber.
juce::Colour cueColour (int status)
{
    const auto& c = theme::colourTable;
    switch (status)
    {
        case CueStatus::Recorded: return c.blue;
        case CueStatus::Approved: return c.green;
        case CueStatus::ToRedo:   return c.accent;
        default:                  return amber;
    }
}

// Fills a rectangle one unit wide instead of using a line call, so x may be fractional. It uses
// whatever colour is current, so set the colour first.
void verticalLine (juce::Graphics& g, float x, float top, float bottom)
{
    g.fillRect (juce::Rectangle<float> (x, top, 1.0f, bottom - top));
}
} // namespace

//==============================================================================
juce::String TimelineView::videoOffsetText (double offset)
{
    if (std::abs (offset) <= 0.0004)
        return {};
    return juce::String (offset > 0.0 ? "+" : "") + juce::String (juce::roundToInt (offset * 1000.0)) + " ms";
}

// Back to front: each layer is drawn over the ones before it, so changing the order changes what
// covers what. The layer pointers are used unchecked and must exist before the first paint.
void TimelineView::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.bg);
    lanes->paint (g);
    headers->paint (g);
    ruler->paint (g);
    overlay->paint (g);
}

void TimelineView::paintLanesContent (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto& session = project.session;
    const auto& tracks = session.tracks;
    const auto count = (int) tracks.size();

    const auto wh = (float) headerWidth;
    const auto right = (float) laneRight();
    const auto top = (float) trackAreaTop();
    const auto bottom = (float) (getHeight() - scrollBarSize);
    const auto lanesArea = laneArea();
    const auto lanesF = lanesArea.toFloat();
    const auto tracksEnd = (float) trackTop (count);

    const auto loopStart = engine.transport.loopStart();
    const auto loopEnd = engine.transport.loopEnd();
    const auto loopOn = engine.transport.isLooping();

    // The clip lasts until the method returns. The recording blocks and the last loop pass use
    // unclamped x values and depend on it to stay off the header and scroll bars.
    juce::Graphics::ScopedSaveState lanesState (g);
    g.reduceClipRegion (lanesArea);

    // Empty-session hint: no clip anywhere, hidden tracks included
    const auto anyClip = std::any_of (tracks.begin(), tracks.end(), [] (const Track& t) { return ! t.clips.empty(); });
    if (! anyClip)
    {
        g.setColour (c.dim);
        g.setFont (plainFont (15.0f));
        g.drawText (TRANS ("Trascina qui i file audio o un video oppure usa File > Importa audio (")
                        + juce::String::fromUTF8 ("\xe2\x8c\x98") + "I)",
                    lanesArea, juce::Justification::centred, true);
    }

    // When this is true, the automation, loop, export range and cue bands are not drawn in this
    // pass. The selection, markers, recording and active loop below are drawn either way.
    if (! overlaysInRowPictures())
    {
        paintAutomationOverlays (g);
        paintTimeRanges (g);
    }
    // Marker lines stop at the end of the last track, but no lower than the visible area and no
    // less than 14 px below top. With top 110 and bottom 600, tracks ending at 400 give 400, and
    // tracks ending at 110 give 124. paintTimeRanges uses the same formula for the cue bands, so
    // change both together.
    const auto bandBottom = std::max (top + 14.0f, std::min (bottom, tracksEnd));

    // Range selection
    if (project.rangeStart < project.rangeEnd && project.rangeFirstTrack >= 0)
    {
        // Clamped to the lanes, so a selection scrolled fully out of view gives x2 <= x1 and draws
        // nothing. The last track is inclusive and limited to count - 1, so an index beyond the
        // current tracks is not used.
        const auto x1 = std::max (sampleToX ((double) project.rangeStart), wh);
        const auto x2 = std::min (sampleToX ((double) project.rangeEnd), right);
        if (x2 > x1)
            for (int i = project.rangeFirstTrack; i <= std::min (project.rangeLastTrack, count - 1); ++i)
            {
                // Rows with no height are skipped; otherwise their outline would still show as a
                // line between the neighbouring tracks.
                const auto h = trackHeight (i);
                if (h <= 0)
                    continue;
                const juce::Rectangle<float> r (x1, (float) trackTop (i), x2 - x1, (float) h);
                g.setColour (c.blue.withAlpha (0.2f));
                g.fillRect (r);
                g.setColour (c.blue.withAlpha (0.9f));
                g.drawRect (r, 1.0f);
            }
    }

    // Marker lines
    for (auto& marker : session.markers)
    {
        const auto x = sampleToX ((double) marker.pos);
        if (x >= wh && x <= right)
        {
            g.setColour (marker.colour.withAlpha (0.3f));
            verticalLine (g, x, top, bandBottom);
        }
    }

    // Comes after the selection and markers so the recording block covers them, and before the
    // active loop, whose tint then lies over the block.
    paintRecording (g);

    // Drawn only for a loop that is switched on and not empty. When paintTimeRanges has also run
    // in this pass, this light tint adds to the one it laid down.
    if (loopOn && loopStart < loopEnd)
    {
        const auto xs = sampleToX ((double) loopStart), xe = sampleToX ((double) loopEnd);
        g.setColour (c.blue.withAlpha (0.07f));
        g.fillRect (juce::Rectangle<float> (xs, top, xe - xs, lanesF.getHeight()));
        g.setColour (c.blue.withAlpha (0.5f));
        verticalLine (g, xs, top, bottom);
        verticalLine (g, xe, top, bottom);
    }
}

void TimelineView::paintOverlay (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto wh = (float) headerWidth;
    const auto right = (float) laneRight();
    const auto bottom = (float) (getHeight() - scrollBarSize);
    const auto lanesArea = laneArea();

    {
        // This clip covers just the drop highlight and the track border. It ends with the block so
        // that the playhead can reach up through the ruler to y = 0.
        juce::Graphics::ScopedSaveState lanesState (g);
        g.reduceClipRegion (lanesArea);

        if (fileDragOver)
        {
            g.setColour (c.blue.withAlpha (0.16f));
            g.fillRect (lanesArea);
            g.setColour (c.blue);
            g.drawRect (lanesArea, 2);
        }

        // A border named by the running gesture wins over the one under the mouse. A negative
        // index means none, so a gesture without a border falls back to the hover value.
        const auto border = gesture != nullptr && gesture->highlight().borderTrack >= 0 ? gesture->highlight().borderTrack : hoverBorderTrack;
        if (border >= 0)
        {
            g.setColour (c.blue.withAlpha (0.9f));
            // The strip is 3 px high and straddles the track's lower edge: a track at 110 with
            // height 80 ends at 190, and the strip covers rows 188 to 190.
            g.fillRect (juce::Rectangle<int> (headerWidth, trackTop (border) + trackHeight (border) - 2, lanesArea.getWidth(), 3));
        }
    }

    // The gesture's feedback
    if (gesture != nullptr)
        gesture->paint (g);

    // Blade guide
    if (bladeGuide.visible && bladeGuide.height > 0)
    {
        g.setColour (c.accent.withAlpha (0.95f));
        g.fillRect (bladeGuide.x, bladeGuide.top, 1, bladeGuide.height);
        // The same colour again, fainter and 3 px wide, centred on the solid line as a soft edge.
        g.setColour (c.accent.withAlpha (0.25f));
        g.fillRect (bladeGuide.x - 1, bladeGuide.top, 3, bladeGuide.height);
    }

    // Playhead
    const auto position = lastPlayhead >= 0 ? lastPlayhead : playhead();
    const auto x = sampleToX ((double) position);
    // Nothing clips here, so this test alone keeps the playhead off the header. Near the left edge
    // its glow and 13 px head may still overlap the header by a few pixels.
    if (x >= wh - 1.0f && x <= right)
    {
        g.setColour (c.playhead.withAlpha (0.22f));
        g.fillRect (juce::Rectangle<float> (x - 2.0f, 0.0f, 5.0f, bottom));
        g.setColour (c.playhead);
        verticalLine (g, x, 0.0f, bottom);
        g.fillRoundedRectangle (x - 6.5f, 0.0f, 13.0f, 11.0f, 2.5f);
        juce::Path head;
        // The triangle starts at y = 8, inside the 11 px high rounded body, so the two join
        // without a gap and end in a point at y = 15, exactly on the line.
        head.addTriangle (x - 6.5f, 8.0f, x + 6.5f, 8.0f, x, 15.0f);
        g.fillPath (head);
    }

    if (engine.listening.referenceOnly())
    {
        const auto w = getWidth(), h = getHeight();
        g.setColour (c.yellow.withAlpha (0.9f));
        g.drawRect (juce::Rectangle<int> (0, 0, w, h - scrollBarSize), 3);
        g.setFont (boldFont (12.0f));
        // Both sizes are held at zero or more, since a very small window would otherwise give the
        // text a negative area.
        g.drawText (TRANS ("A/B: RIFERIMENTO"),
                    juce::Rectangle<int> (headerWidth, 48, std::max (0, w - headerWidth - 20), std::max (0, h - 48)),
                    juce::Justification::topRight, true);
    }
}

//==============================================================================
void TimelineView::paintTimeRanges (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto wh = (float) headerWidth;
    const auto right = (float) laneRight();
    const auto top = (float) trackAreaTop();
    const auto bottom = (float) (getHeight() - scrollBarSize);
    const auto lanesF = laneArea().toFloat();
    const auto tracksEnd = (float) trackTop ((int) project.session.tracks.size());
    const auto loopStart = engine.transport.loopStart();
    const auto loopEnd = engine.transport.loopEnd();
    const auto loopOn = engine.transport.isLooping();

    // Loop region
    if (loopStart < loopEnd)
    {
        const auto xs = sampleToX ((double) loopStart), xe = sampleToX ((double) loopEnd);
        // The fill uses clamped ends while the edge lines use the real ones. With the header
        // ending at 200 and a loop from 150 to 400, the fill runs from 200 to 400 and only the
        // line at 400 is drawn, so no false start appears at the header.
        const auto x1 = std::max (xs, wh), x2 = std::min (xe, right);
        if (x2 > x1)
        {
            g.setColour (c.blue.withAlpha (loopOn ? 0.13f : 0.06f));
            g.fillRect (juce::Rectangle<float> (x1, top, x2 - x1, lanesF.getHeight()));
        }
        g.setColour (c.blue.withAlpha (loopOn ? 0.8f : 0.4f));
        for (auto x : { xs, xe })
            if (x >= wh && x <= right)
                verticalLine (g, x, top, bottom);
    }

    // Export range
    if (project.exportIn >= 0 && project.exportIn < project.exportOut)
    {
        const auto xi = sampleToX ((double) project.exportIn), xo = sampleToX ((double) project.exportOut);
        // Shades what lies outside the range, not the range itself. With lanes from 200 to 1000
        // and a range from 300 to 700, the shaded parts are 200 to 300 and 700 to 1000. If the
        // range is scrolled out on either side, one of the two fills covers the whole lane area.
        g.setColour (juce::Colours::black.withAlpha (0.34f));
        if (xi > wh)
            g.fillRect (juce::Rectangle<float> (wh, top, std::min (xi, right) - wh, lanesF.getHeight()));
        if (xo < right)
            g.fillRect (juce::Rectangle<float> (std::max (xo, wh), top, right - std::max (xo, wh), lanesF.getHeight()));

        g.setColour (orange.withAlpha (0.85f));
        for (auto x : { xi, xo })
            if (x >= wh && x <= right)
                verticalLine (g, x, top, bottom);
    }

    const auto bandBottom = std::max (top + 14.0f, std::min (bottom, tracksEnd));
    paintCueBands (g, bandBottom);
}

// Expects the lane clip to be set already: the two edge lines are drawn at their real x even when
// that lies outside the lanes. bandBottom comes from the caller and must be at least 14 px below
// the track area top, the height of the title strip.
void TimelineView::paintCueBands (juce::Graphics& g, float bandBottom)
{
    const auto wh = (float) headerWidth;
    const auto right = (float) laneRight();
    const auto top = (float) trackAreaTop();

    for (auto& cue : project.session.adrCues)
    {
        // Cues entirely outside the lanes are dropped before any clamping, so for a cue whose out
        // is not before its in, the width below cannot be negative.
        const auto xi = sampleToX ((double) cue.in), xo = sampleToX ((double) cue.out);
        if (xo < wh || xi > right)
            continue;

        const auto colour = cueColour (cue.status);
        const auto current = cue.id == project.currentCue;
        const auto x1 = std::max (xi, wh);
        const auto width = std::min (xo, right) - x1;

        g.setColour (colour.withAlpha (current ? 0.16f : 0.08f));
        g.fillRect (juce::Rectangle<float> (x1, top, width, bandBottom - top));
        g.setColour (colour.withAlpha (current ? 0.3f : 0.16f));
        g.fillRect (juce::Rectangle<float> (x1, top, width, 14.0f));

        const auto edge = colour.withAlpha (current ? 0.9f : 0.5f);
        g.setColour (edge);
        verticalLine (g, xi, top, bandBottom);
        verticalLine (g, xo, top, bandBottom);
        for (auto x : { xi, xo })
            if (x >= wh && x <= right)
                g.fillRect (juce::Rectangle<float> (x - 1.5f, top, 3.0f, 14.0f));

        // The test uses the cue's full width, but the text starts at the clamped left edge. A cue
        // running from 100 to 600 with the header ending at 200 has its title at 206, so the title
        // stays in view while the cue's start is scrolled away.
        if (xo - xi > 30.0f)
        {
            g.setFont (boldFont (10.5f));
            g.drawText ("#" + juce::String (cue.number) + " " + cue.character,
                        juce::Rectangle<float> (x1 + 6.0f, top + 1.0f, width - 10.0f, 13.0f),
                        juce::Justification::centredLeft, true);
        }
    }
}

// Draws one block per armed, visible track, from the first recorded sample to the playhead. A
// negative first sample means there is no start to draw from yet, so nothing is shown.
void TimelineView::paintRecording (juce::Graphics& g)
{
    const auto first = engine.recording.firstSample();
    if (! engine.recording.isRecording() || first < 0)
        return;

    const auto& c = theme::colourTable;
    const auto x0 = sampleToX ((double) first);
    // At least 2 px wide, so the block is visible as soon as recording begins or when zoomed far
    // out.
    const auto width = std::max (sampleToX ((double) playhead()) - x0, 2.0f);
    const auto& tracks = project.session.tracks;

    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        const auto& track = tracks[(size_t) i];
        const auto h = trackHeight (i);
        if (! track.live->armed.load() || h <= 0)
            continue;

        const juce::Rectangle<float> r (x0, (float) trackTop (i) + 4.0f, width, (float) h - 8.0f);
        g.setColour (c.accent.withAlpha (0.26f));
        g.fillRoundedRectangle (r, 5.0f);
        // The waveform goes between the fill and the outline, so the outline and the REC text stay
        // on top of it.
        paintLivePeaks (g, track, r);
        g.setColour (c.accent);
        g.drawRoundedRectangle (r, 5.0f, 1.5f);
        g.setFont (boldFont (11.0f));
        g.drawText (TRANS ("REC"),
                    juce::Rectangle<float> (x0 + 8.0f, r.getY(), std::max (0.0f, width - 8.0f), r.getHeight()).toNearestInt(),
                    juce::Justification::topLeft, true);
    }
}

// Finds the peaks belonging to this track and draws one vertical line per pixel column. The
// rectangle supplies just the vertical placement; the horizontal position comes from the first
// sample stored with the peaks.
void TimelineView::paintLivePeaks (juce::Graphics& g, const Track& track, juce::Rectangle<float> r)
{
    constexpr juce::int64 bucket = AudioEngine::LivePeaks::bucketSize;
    const auto half = r.getHeight() / 2.0f;
    const auto mid = r.getY() + half;
    // Maps a full-scale 16-bit peak to half the height less 3 px. A block 72 px high has 36 px per
    // half, so full scale reaches 33 px from the middle.
    const auto scale = (half - 3.0f) / 32767.0f;
    const auto right = laneRight();

    g.setColour (theme::colourTable.accent.brighter (0.3f).withAlpha (0.9f));

    for (auto& peaks : engine.livePeaks)
    {
        if (peaks == nullptr || peaks->trackId != track.id)
            continue;

        // Read once, so the whole drawing works with one bound even if more buckets arrive
        // meanwhile. Reading the arrays up to n relies on the writer filling a bucket before it
        // publishes the new count.
        const auto n = peaks->count.load (std::memory_order_acquire);
        const auto s0 = peaks->firstSample.load (std::memory_order_acquire);
        if (n <= 0 || s0 < 0)
            continue;

        const auto kStart = std::max ((int) std::ceil (sampleToX ((double) s0)), headerWidth);
        const auto kEnd = std::min (sampleToX ((double) (s0 + bucket * n)), (float) right);

        for (int k = kStart; (float) k < kEnd; ++k)
        {
            // Picks the buckets under this column, with b1 exclusive. If buckets held 256 samples
            // and the column spanned samples 1000 to 2000 after s0, b0 would be 3 and b1 would be
            // 8. Zoomed in, with a span of 1000 to 1010, bucket 3 alone is used. The clamps keep
            // every index below n.
            const auto b0 = (int) juce::jlimit<juce::int64> (0, n - 1, (sampleAtX (k) - s0) / bucket);
            const auto b1 = std::max (b0 + 1, (int) std::min<juce::int64> (n, (sampleAtX (k + 1) - s0) / bucket + 1));

            // Starting from zero makes each line touch the middle, even where all samples lie on
            // one side of it.
            int lo = 0, hi = 0;
            for (int b = b0; b < b1; ++b)
            {
                lo = std::min (lo, (int) peaks->mins[(size_t) b]);
                hi = std::max (hi, (int) peaks->maxs[(size_t) b]);
            }

            const auto y1 = mid - (float) hi * scale;
            // y grows downwards, so the maximum gives the upper end. The 1 px minimum keeps
            // silence visible as a thin line.
            const auto y2 = std::max (mid - (float) lo * scale, y1 + 1.0f);
            g.drawVerticalLine (k, y1, y2);
        }
    }
}

//==============================================================================
void TimelineView::paintVideoLane (juce::Graphics& g)
{
    const auto video = project.session.video;   // held for the whole step
    if (video == nullptr)
        return;

    const auto& c = theme::colourTable;
    const auto wh = headerWidth;
    const auto rate = project.session.sampleRate;
    const auto offset = video->offset.load();
    const auto duration = video->duration;

    g.setColour (c.bgDeep);
    g.fillRect (wh, rulerBottom, getWidth() - wh, videoLaneSize);

    {
        juce::Graphics::ScopedSaveState laneState (g);
        g.reduceClipRegion (wh, rulerBottom, laneWidth(), videoLaneSize);

        const auto bx = sampleToX ((double) std::llround (offset * rate));
        // The end is converted from its own time and the width is the difference, so both edges
        // land on exact sample positions. At 48000 Hz, an offset of 0.5 s and a duration of 10 s
        // give samples 24000 and 504000.
        const auto bw = sampleToX ((double) std::llround ((offset + duration) * rate)) - bx;
        const juce::Rectangle<float> block (bx, 48.0f, bw, 58.0f);
        g.setColour (c.panelHiAlt.darker (0.2f));
        g.fillRoundedRectangle (block, 4.0f);

        const auto& thumbs = video->thumbnails;
        // The first thumbnail sets the tile proportions for the whole strip, so without a valid
        // one the plain block is left as it is.
        if (! thumbs.empty() && thumbs.front().isValid())
        {
            juce::Graphics::ScopedSaveState thumbState (g);
            juce::Path rounded;
            rounded.addRoundedRectangle (block, 4.0f);
            g.reduceClipRegion (rounded);

            const auto& firstImage = thumbs.front();
            // Tiles are 56 px high and follow the image's proportions: 160 x 90 gives about 99.6
            // px. The 8 px minimum stops a very narrow image from producing a huge number of
            // tiles.
            const auto cw = std::max (8.0, 56.0 * firstImage.getWidth() / std::max (1, firstImage.getHeight()));
            // The time one tile covers, in seconds: 100 px at 480 samples per pixel and 48000 Hz
            // is 1 s.
            const auto cd = cw * samplesPerPixel / rate;
            const auto interval = video->thumbnailInterval > 0.0 ? video->thumbnailInterval : 1.0;
            const auto limit = std::min ((double) sampleAtX (laneRight()) / rate - offset, duration);

            // Tiles are counted from the start of the video, not from the view, so the pictures
            // keep their place while scrolling. With the view at 20 s, an offset of 2 s and 1 s
            // tiles, the first one drawn is number 18. The upper limit on i bounds the loop.
            for (auto i = std::max (0.0, std::floor ((viewStart / rate - offset) / cd)); i * cd < limit && i < 100000.0; i += 1.0)
            {
                // Chooses the thumbnail nearest below the middle of the tile: tile 18 of 1 s with
                // a 2 s interval gives 18.5 / 2, index 9. Times past the last thumbnail reuse it.
                const auto index = juce::jlimit (0, (int) thumbs.size() - 1, (int) ((i + 0.5) * cd / interval));
                const auto& image = thumbs[(size_t) index];
                if (image.isValid())
                    g.drawImage (image, juce::Rectangle<float> (sampleToX ((double) std::llround ((i * cd + offset) * rate)),
                                                                49.0f, (float) cw, 56.0f),
                                 juce::RectanglePlacement::stretchToFit);
            }

            g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.0f), 48.0f,
                                                               juce::Colours::black.withAlpha (0.35f), 106.0f));
            g.fillRect (block);
        }

        g.setColour (c.blueShade.withAlpha (0.8f));
        // The half-pixel inset keeps the 1 px outline inside the block's edges.
        g.drawRoundedRectangle (bx + 0.5f, 48.5f, std::max (bw - 1.0f, 0.0f), 57.0f, 4.0f, 1.0f);

        if (const auto text = videoOffsetText (offset); text.isNotEmpty())
        {
            // The label stays at the left edge of the lane when the block's start is scrolled out.
            // Its width is estimated from the character count: "+250 ms" has 7 characters and
            // gives 54.2 px.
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
    g.fillRect (0, rulerBottom, wh, videoLaneSize);
    g.setColour (c.border);
    g.fillRect (0, 109, getWidth() - scrollBarSize, 1);
    g.fillRect (wh - 1, rulerBottom, 1, videoLaneSize);
    g.setColour (c.blueShade);
    g.fillRect (0, rulerBottom, 5, 65);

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

// Fills the top 12 px of the ruler area. Without a valid range it shows a usage hint and returns;
// otherwise it draws the range with a handle at each end.
void TimelineView::paintExportBar (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto wh = headerWidth;
    const auto rate = project.session.sampleRate;

    g.setColour (c.bgDeep);
    g.fillRect (wh, 0, laneWidth(), 12);
    g.setColour (c.border);
    g.fillRect (wh, 11, laneRight() - wh, 1);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (wh, 0, laneWidth(), 12);
    g.setFont (boldFont (9.0f));

    const auto in = project.exportIn, out = project.exportOut;
    if (in < 0 || in >= out)
    {
        g.setColour (c.dim.withAlpha (0.8f));
        g.drawText (TRANS ("INTERVALLO DI ESPORTAZIONE: trascina qui per sceglierlo (clic destro per le opzioni)"),
                    wh + 8, 0, std::max (0, getWidth() - wh - 28), 12, juce::Justification::centredLeft, true);
        return;
    }

    const auto xi = sampleToX ((double) in), xo = sampleToX ((double) out);
    // A very short range keeps a width of 3 px so that it remains visible.
    const auto w = std::max (xo - xi, 3.0f);
    g.setColour (orange.withAlpha (0.88f));
    g.fillRoundedRectangle (xi, 1.0f, w, 9.0f, 2.0f);
    g.setColour (orange.brighter (0.6f));
    g.fillRect (juce::Rectangle<float> (xi - 1.0f, 0.0f, 3.0f, 11.0f));
    g.fillRect (juce::Rectangle<float> (xo - 1.0f, 0.0f, 3.0f, 11.0f));

    // The times are shown only when the bar is wide enough to hold them; in and out are samples,
    // hence the division by rate.
    if (w > 190.0f)
    {
        const auto text = TRANS ("ESPORTA   ") + project.formatTimecode ((double) in / rate) + "  -  "
                          + project.formatTimecode ((double) out / rate) + "   ("
                          + juce::String ((double) (out - in) / rate, 1) + " s)";
        const auto ix = juce::roundToInt (xi), iw = juce::roundToInt (w);
        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.drawText (text, ix + 6, 1, std::max (0, iw - 12), 9, juce::Justification::centredLeft, true);
    }
}

// The export bar owns y 0 to 12 and the ruler band begins right below it. Ticks come next and
// marker flags last, so flags cover the time labels.
void TimelineView::paintRuler (juce::Graphics& g)
{
    paintExportBar (g);

    const auto& c = theme::colourTable;
    const auto& session = project.session;
    const auto rate = session.sampleRate;
    const auto wh = (float) headerWidth;
    const auto right = (float) laneRight();
    const auto loopStart = engine.transport.loopStart(), loopEnd = engine.transport.loopEnd();
    const auto loopOn = engine.transport.isLooping();

    g.setGradientFill (juce::ColourGradient::vertical (c.panelTop, 12.0f, c.panel, 44.0f));
    g.fillRect (juce::Rectangle<float> (wh, 12.0f, (float) laneWidth(), 32.0f));
    g.setColour (c.border);
    g.fillRect (juce::Rectangle<float> (wh, 43.0f, right - wh, 1.0f));

    if (loopStart < loopEnd)
    {
        const auto x1 = std::max (wh, sampleToX ((double) loopStart));
        const auto w = std::min (right, sampleToX ((double) loopEnd)) - x1;
        // A loop scrolled out on either side gives a negative width and is skipped. For example, a
        // loop ending at 150 with the header ending at 200 gives -50.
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
    g.reduceClipRegion (headerWidth, 12, laneWidth(), 32);

    const auto step = rulerStep();
    const auto endTime = (double) sampleAtX (right) / rate + step;
    const auto minor = c.grid.brighter (0.15f);
    g.setFont (plainFont (10.5f));

    // Starts at the labelled step at or before the view, then moves by fifths. With the view at
    // 7.3 s and a step of 2 s, it starts at 6 and goes on to 6.4 and 6.8, with labels due at 6 and
    // 8.
    for (auto t = std::floor (viewStart / rate / step) * step; t <= endTime; t += step / 5.0)
    {
        const auto x = sampleToX ((double) std::llround (t * rate));
        // Repeated adding makes t drift slightly, so the check has a tolerance. The small addend
        // lifts a value such as 2.9999999 just past 3, where its fraction is nearly zero and it
        // counts as a full step; 3.2 leaves 0.2 and is a minor tick.
        if (std::abs (std::fmod (t / step + 0.000001, 1.0)) >= 0.001)
        {
            g.setColour (minor);
            verticalLine (g, x, 36.0f, 43.0f);
            continue;
        }

        g.setColour (c.dim.withAlpha (0.8f));
        verticalLine (g, x, 29.0f, 43.0f);
        // Times before zero get a tick but no label. The tolerance keeps the label at zero if
        // rounding leaves t a hair below it.
        if (t >= -0.000000001)
        {
            g.setColour (c.text.withAlpha (0.8f));
            g.drawText (project.rulerTimecode ? project.formatTimecode (t) : formatRulerTime (t, step),
                        juce::Rectangle<float> (x + 4.0f, 14.0f, 90.0f, 14.0f), juce::Justification::centredLeft, false);
        }
    }

    const auto& markers = session.markers;
    g.setFont (boldFont (10.5f));
    for (auto& marker : markers)
    {
        const auto x = sampleToX ((double) marker.pos);
        // The margin on the left is wider because the flag extends 9 px to the right of x, so it
        // can still be partly visible when x lies under the header.
        if (x < wh - 12.0f || x > right + 4.0f)
            continue;

        if (marker.end > marker.pos)
        {
            const auto xe = std::min (right, sampleToX ((double) marker.end));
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
        for (auto& next : markers)
            if (next.pos > marker.pos)
            {
                // Space for the name before the next flag, at most 160 px: flags at 300 and 400
                // leave 86, while 300 and 330 leave 16 and the name is dropped. The search stops
                // at the first later marker in the list, so this is the nearest one only while the
                // markers are ordered by pos.
                room = std::min (160.0f, sampleToX ((double) next.pos) - x - 14.0f);
                break;
            }

        if (room > 22.0f)
        {
            g.setColour (marker.colour.brighter (0.3f));
            g.drawText (marker.name, juce::Rectangle<float> (x + 12.0f, 28.0f, room, 14.0f).toNearestInt(),
                        juce::Justification::centredLeft, true);
        }
    }
}

} // namespace vesk
