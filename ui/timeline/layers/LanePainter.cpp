// The lane area of the timeline below the clips and over them: row backgrounds and the time
// grid, the empty-session hint, loop, export range and cue bands, range selection, marker
// lines, the recording in progress with its live peaks, and the automation curves.

#include "ui/timeline/layers/LanePainter.h"

#include "ui/timeline/TimelineContext.h"
#include "ui/timeline/gestures/TimelineGesture.h"
#include "ui/timeline/layers/HeaderPainter.h"
#include "ui/timeline/layers/PaintKit.h"

#include "model/Automation.h"
#include "ui/look/Theme.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk
{

using namespace paintkit;

namespace
{
// A status outside the three named ones falls through to amber, so a cue with an unknown value
// still gets a visible band.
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

// paintCueBands draws this text and viewBoundPlaces measures it, so both must take it from here or
// the measured width stops fitting the drawn label. Number 12 for ANNA gives "#12 ANNA".
juce::String cueLabel (const AdrCue& cue)
{
    return "#" + juce::String (cue.number) + " " + cue.character;
}
} // namespace

// An opaque colour over whole pixels, set straight into the picture's pixels as the
// renderer sets them; false, drawing nothing, when the frame has no picture or the area
// is not whole pixels.
static bool fillPixels (juce::Graphics& g, const LaneFrame& frame, juce::Rectangle<float> area, juce::Colour colour)
{
    // The last test rounds the area and compares it with itself: a row from x 200 to 800 passes,
    // one starting at 200.5 fails and is left to the renderer, which can shade part-covered
    // pixels.
    if (frame.pixels == nullptr || frame.pixels->pixelFormat != juce::Image::RGB || ! colour.isOpaque()
        || area.toNearestInt().toFloat() != area)
        return false;

    // The area arrives in the context's coordinates and the picture has its own, so the origin is
    // taken off after clipping: with an origin at x 256, column 300 of the context is column 44 of
    // the picture.
    const auto shown = area.toNearestInt().getIntersection (g.getClipBounds()) - frame.pixelsOrigin;
    // Nothing to draw counts as done. Returning false here would send the caller to fillRect for
    // an area that is wholly clipped away.
    if (shown.isEmpty())
        return true;

    const auto stride = (size_t) frame.pixels->pixelStride;
    auto* first = frame.pixels->getPixelPointer (shown.getX(), shown.getY());
    // The top row is set pixel by pixel and then serves as the source for memcpy into the rows
    // below it, which is why the next loop starts one row down. The row pointers come from
    // getPixelPointer because a picture's lines may be padded beyond their pixels.
    for (int x = 0; x < shown.getWidth(); ++x)
        reinterpret_cast<juce::PixelRGB*> (first + stride * (size_t) x)->set (colour.getPixelARGB());
    for (int y = shown.getY() + 1; y < shown.getBottom(); ++y)
        std::memcpy (frame.pixels->getPixelPointer (shown.getX(), y), first, stride * (size_t) shown.getWidth());
    return true;
}

// A see-through colour over whole pixels, blended straight into the picture's pixels as the
// renderer blends it (each byte: the colour's premultiplied byte plus the byte scaled by what
// the colour lets through, at most 255), a run of bytes at a time; false, drawing nothing,
// when the frame has no picture or the area, cut to the clip region, is not whole pixels.
static bool blendPixels (juce::Graphics& g, const LaneFrame& frame, juce::Rectangle<float> area, juce::Colour colour)
{
    // Unlike fillPixels, this needs exactly 3 bytes per pixel, since a row is treated as one
    // unbroken run of colour bytes with no padding byte between pixels.
    if (frame.pixels == nullptr || frame.pixels->pixelFormat != juce::Image::RGB || frame.pixels->pixelStride != 3)
        return false;

    // Cutting comes before the whole-pixel test, so a fractional edge outside the clip does no
    // harm: 100.4 to 300 under a clip of 128 to 256 becomes 128 to 256 and can be blended here.
    const auto cut = area.getIntersection (g.getClipBounds().toFloat());
    if (cut.isEmpty())
        return true;
    if (cut.toNearestInt().toFloat() != cut)
        return false;

    // getPixelARGB gives premultiplied channels, and setting a PixelRGB from it puts them in the
    // picture's own byte order, so the bytes can be used by position without knowing which is red.
    const auto source = colour.getPixelARGB();
    juce::PixelRGB ink;
    ink.set (source);
    const auto* inkBytes = reinterpret_cast<const juce::uint8*> (&ink);
    // Taken from 256 rather than 255 so that the shift by 8 is exact at the end: alpha 0 lets
    // through 256 and leaves a byte unchanged. Black at alpha 128 lets through 128, turning a byte
    // of 200 into 0 + (200 * 128 >> 8) = 100.
    const auto through = 256u - (unsigned) source.getAlpha();
    constexpr size_t run = 48;   // whole pixels: the pattern repeats every 3 bytes
    juce::uint8 pattern[run];
    for (size_t j = 0; j < run; ++j)
        pattern[j] = inkBytes[j % 3];

    const auto shown = cut.toNearestInt() - frame.pixelsOrigin;
    const auto bytes = (size_t) shown.getWidth() * 3;
    for (int y = shown.getY(); y < shown.getBottom(); ++y)
    {
        auto* p = frame.pixels->getPixelPointer (shown.getX(), y);
        size_t i = 0;
        // Fixed-length runs give the compiler a simple inner loop. A row 20 pixels wide is 60
        // bytes: one run of 48, then 12 bytes in the loop below. As 48 divides by 3, i % 3 there
        // still points at the right channel.
        for (; i + run <= bytes; i += run)
            for (size_t j = 0; j < run; ++j)
                p[i + j] = (juce::uint8) std::min (255u, pattern[j] + ((p[i + j] * through) >> 8));
        for (; i < bytes; ++i)
            p[i] = (juce::uint8) std::min (255u, pattern[i % 3] + ((p[i] * through) >> 8));
    }
    return true;
}

// A see-through colour over area: blended straight into the picture where it can be,
// else through the renderer.
static void fillSeeThrough (juce::Graphics& g, const LaneFrame& frame, juce::Rectangle<float> area, juce::Colour colour)
{
    // Set before the attempt because the fallback fillRect paints with the context's colour. It
    // stays set afterwards on either path, so callers must choose their next colour themselves.
    g.setColour (colour);
    if (! blendPixels (g, frame, area, colour))
        g.fillRect (area);
}

// The Italian text is itself the key that TRANS looks up; changing a character here detaches it
// from its translations, and TRANS then returns the Italian text as it is.
juce::String LanePainter::emptySessionHint()
{
    return TRANS ("Trascina qui i file audio o un video oppure usa File > Importa audio (Ctrl + I)");
}

LaneFrame LanePainter::viewFrame() const
{
    return clips.viewFrame (view.laneArea().toFloat());
}

//==============================================================================
void LanePainter::paintLaneBackground (juce::Graphics& g, int i, const LaneFrame& frame)
{
    const auto& c = theme::colourTable;
    const auto& track = view.project.session().tracks[(size_t) i];
    const auto wh = frame.extent.getX();
    const auto width = frame.extent.getWidth();
    const auto y = view.trackTop (i);
    const auto h = view.trackHeight (i);

    const juce::Rectangle<float> row (wh, (float) y, width, (float) h);
    const auto ground = i % 2 == 0 ? c.lane : c.laneAlt;
    g.setColour (ground);
    // The fast path refuses a ground colour that is not opaque or a row not on whole pixels; the
    // colour set above is then used by the renderer.
    if (! fillPixels (g, frame, row, ground))
        g.fillRect (row);

    // Frozen takes precedence: a track both frozen and locked gets the cyan tint alone. The
    // selection tint below is separate and lies over either one.
    if (track.frozen != nullptr)
    {
        g.setColour (cyan.withAlpha (0.045f));
        g.fillRect (row);
    }
    else if (track.locked)
    {
        g.setColour (amber.withAlpha (0.045f));
        g.fillRect (row);
    }

    if (view.project.selector().isTrackSelected (track.id))
    {
        g.setColour (juce::Colours::white.withAlpha (0.022f));
        g.fillRect (row);
    }

    // A track with its lanes closed counts as one lane, so the layout is not asked for and no
    // dividers are drawn.
    const auto laneCount = track.lanes ? view.laneLayout (i).laneCount : 1;
    if (laneCount > 1)
    {
        g.setColour (c.border.withAlpha (0.7f));
        // Starting at 1 puts lines between lanes but not on the row's top: three lanes of 20 px in
        // a row at y 100 give lines at 120 and 140.
        for (int k = 1; k < laneCount; ++k)
            g.fillRect (juce::Rectangle<float> (wh, (float) (y + k * view.laneHeight (i)), width, 1.0f));
    }

    g.setColour (c.border);
    // The border takes the row's own last pixel line, not the first of the next row, which that
    // row's ground would paint over. A row at y 100, 80 px high, has it at 179.
    g.fillRect (juce::Rectangle<float> (wh, (float) (y + h - 1), width, 1.0f));
}

void LanePainter::paintTimeGrid (juce::Graphics& g, float top, float bottom, const LaneFrame& frame)
{
    const auto rate = view.project.session().sampleRate;
    const auto step = view.rulerStep();
    // Times here are in seconds, samples divided by the rate, to match the ruler step, which is
    // multiplied by the rate to get samples again.
    const auto endTime = frame.sampleAt (frame.extent.getRight()) / rate;
    g.setColour (theme::colourTable.grid.withAlpha (0.5f));

    // Each line's time is taken from its number, the same whichever columns are painted.
    const auto first = std::floor (frame.sampleAt (frame.extent.getX() - 1.0f) / rate / step);
    // The first mark is sought from 1 px left of the extent, so a line that begins just outside it
    // still gets its visible part. The second argument is the spacing in pixels: a 0.5 s step at
    // 48000 Hz and 240 samples per pixel gives 100.
    forEachTimeMark (first, step * rate / frame.samplesPerPixel, (double) frame.extent.getWidth() + 1.0, [&] (double n)
    {
        if (n * step > endTime)
            return false;
        // The time is rounded to a whole sample before it becomes an x. Multiplying n by the step,
        // instead of adding steps up, keeps rounding errors from growing along the timeline.
        g.fillRect (juce::Rectangle<float> (frame.x ((double) std::llround (n * step * rate)), top, 1.0f, bottom - top));
        return true;
    });
}

// The order matters: the ground covers what was there, the grid goes on it, and clips and then
// crossfade marks go over the grid. Painting the background later would wipe out the rest of the
// row.
void LanePainter::paintLaneRow (juce::Graphics& g, int i, const LaneFrame& frame)
{
    const auto top = view.trackTop (i);
    paintLaneBackground (g, i, frame);
    paintTimeGrid (g, (float) top, (float) (top + view.trackHeight (i)), frame);
    clips.paintRowClips (g, i, frame);
    clips.paintCrossfadeMarks (g, frame, i);
}

// Collects the areas of row i whose drawing depends on where the view's left and right edges are,
// not just on time, and which therefore change when the lanes scroll. The reach is how many pixels
// beyond those edges still count. The sizes must follow paintAutomationOverlay and paintCueBands;
// a label moved there without a change here leaves its area wrongly reported.
std::vector<juce::Rectangle<float>> LanePainter::viewBoundPlaces (int i, const LaneFrame& frame, bool withOverlays, float reach) const
{
    std::vector<juce::Rectangle<float>> places;
    const auto left = frame.laneLeft, right = frame.laneRight;
    const auto top = (float) view.trackTop (i), stripTop = (float) view.trackAreaTop();

    if (withOverlays && showsAutomation (i))   // the lane's name, in at most 160 px from 6 px in
    {
        // The 8 px allow for the label's 6 px inset and the 2 px its backing reaches past the
        // text. With text 100 px wide the place ends at left + 108, just where the backing does.
        const auto label = automationLabelBox (i, frame);
        places.push_back ({ left, label.getY() - 2.0f, 8.0f + std::min (160.0f, boldFont (9.5f).getStringWidthFloat (automationLabel (i))),
                            label.getHeight() + 4.0f });
    }

    for (auto& clip : view.project.session().tracks[(size_t) i].clips)
        clips.addClinging (places, i, clip, frame, reach);

    // Cue labels lie in the strip at the top of the track area.
    if (! withOverlays || top >= stripTop + 14.0f || top + (float) view.trackHeight (i) <= stripTop)
        return places;

    const auto font = boldFont (10.5f);
    const auto band = [&] (float from, float to) { places.push_back ({ from, stripTop - 1.0f, to - from, 17.0f }); };
    for (auto& cue : view.project.session().adrCues)
    {
        const auto xi = frame.x ((double) cue.in), xo = frame.x ((double) cue.out);
        // Left out are cues of 30 px or less, which get no label, cues beyond the reach, and cues
        // wholly between the edges, whose label depends on the cue's own position alone.
        if (xo - xi <= 30.0f || xo < left - reach || xi > right + reach || (xi >= left && xo <= right))
            continue;

        // The label keeps to the band's part in the lanes: it moves with the left edge, is
        // cut short by the right one and does not show beyond them.
        const auto x1 = std::max (xi, left);
        const auto labelWidth = font.getStringWidthFloat (cueLabel (cue));
        // With left at 200, a reach of 20, a cue from 150 to 500 and a label 80 px wide, the place
        // runs from 178 to 298. A cue cut by both edges adds a second place through the test
        // below.
        if (xi < left)
            band (std::max (xi, left - reach) - 2.0f, std::min (xo, left + 16.0f + labelWidth) + 2.0f);
        if (xo > right)
            band (x1 + 4.0f, std::max (std::min (xo, right), x1 + 10.0f + labelWidth) + 2.0f);
    }
    return places;
}

// When this is true, paintLanesContent leaves out the automation curves and time ranges, so
// whoever paints the rows has to draw them. A see-through lane colour or a session without clips
// makes it false, and they are then painted there directly, over the empty-session hint.
bool LanePainter::overlaysInRowPictures() const
{
    const auto& c = theme::colourTable;
    const auto& tracks = view.project.session().tracks;
    return c.lane.isOpaque() && c.laneAlt.isOpaque()
        && std::any_of (tracks.begin(), tracks.end(), [] (const Track& t) { return ! t.clips.empty(); });
}

void LanePainter::paintLanesContent (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto& session = view.project.session();
    const auto& tracks = session.tracks;
    const auto count = (int) tracks.size();

    const auto wh = (float) headerWidth;
    const auto right = (float) view.laneRight();
    const auto top = (float) view.trackAreaTop();
    const auto bottom = (float) (view.viewHeight() - TimelineContext::scrollBarSize);
    const auto lanesArea = view.laneArea();
    const auto lanesF = lanesArea.toFloat();
    // The index one past the last track gives the y where the next row would start, which is the
    // bottom of the last one.
    const auto tracksEnd = (float) view.trackTop (count);

    const auto loopStart = view.engine.transport.loopStart();
    const auto loopEnd = view.engine.transport.loopEnd();
    const auto loopOn = view.engine.transport.isLooping();

    juce::Graphics::ScopedSaveState lanesState (g);
    // Several shapes below, such as the recording block and the running loop, use x positions that
    // are not clamped to the lanes. This clip is what keeps them off the headers and the scroll
    // bar.
    g.reduceClipRegion (lanesArea);

    // Empty-session hint: no clip anywhere, hidden tracks included
    const auto anyClip = std::any_of (tracks.begin(), tracks.end(), [] (const Track& t) { return ! t.clips.empty(); });
    if (! anyClip)
    {
        g.setColour (c.dim);
        g.setFont (plainFont (15.0f));
        g.drawText (emptySessionHint(),
                    lanesArea, juce::Justification::centred, true);
    }

    if (! overlaysInRowPictures())
    {
        const auto frame = viewFrame();
        paintAutomationOverlays (g, frame);
        paintTimeRanges (g, frame);
    }
    // Lines stop where the tracks end instead of running to the bottom of the view, yet keep at
    // least the 14 px of the cue strip. With top 60, bottom 800 and tracks ending at 300 this is
    // 300; with no tracks it is 74.
    const auto bandBottom = std::max (top + 14.0f, std::min (bottom, tracksEnd));

    // Range selection
    if (view.project.selection().rangeStart < view.project.selection().rangeEnd && view.project.selection().rangeFirstTrack >= 0)
    {
        const auto x1 = std::max (view.sampleToX ((double) view.project.selection().rangeStart), wh);
        const auto x2 = std::min (view.sampleToX ((double) view.project.selection().rangeEnd), right);
        // Both ends were clamped to the lanes, so a range scrolled out of view comes out with x2
        // at or before x1 and is skipped. The loop's upper bound guards against a last track index
        // beyond the present tracks.
        if (x2 > x1)
            for (int i = view.project.selection().rangeFirstTrack; i <= std::min (view.project.selection().rangeLastTrack, count - 1); ++i)
            {
                const auto h = view.trackHeight (i);
                if (h <= 0)
                    continue;
                const juce::Rectangle<float> r (x1, (float) view.trackTop (i), x2 - x1, (float) h);
                g.setColour (c.blue.withAlpha (0.2f));
                g.fillRect (r);
                g.setColour (c.blue.withAlpha (0.9f));
                g.drawRect (r, 1.0f);
            }
    }

    // Marker lines
    for (auto& marker : session.markers)
    {
        const auto x = view.sampleToX ((double) marker.pos);
        if (x >= wh && x <= right)
        {
            g.setColour (marker.colour.withAlpha (0.3f));
            verticalLine (g, x, top, bandBottom);
        }
    }

    paintRecording (g);

    // A second, fainter wash while looping is on, laid over the selection, markers and recording
    // drawn above. It adds to the one paintTimeRanges draws, so the two alphas have to be judged
    // together.
    if (loopOn && loopStart < loopEnd)
    {
        const auto xs = view.sampleToX ((double) loopStart), xe = view.sampleToX ((double) loopEnd);
        g.setColour (c.blue.withAlpha (0.07f));
        g.fillRect (juce::Rectangle<float> (xs, top, xe - xs, lanesF.getHeight()));
        g.setColour (c.blue.withAlpha (0.5f));
        verticalLine (g, xs, top, bottom);
        verticalLine (g, xe, top, bottom);
    }
}

//==============================================================================
void LanePainter::paintTimeRanges (juce::Graphics& g, const LaneFrame& frame)
{
    const auto& c = theme::colourTable;
    // These are the edges of the frame being painted, which may be part of the view. The 2 px of
    // slack in shows lets a line just outside the extent still paint the part of its width that
    // falls inside.
    const auto wh = frame.extent.getX();
    const auto right = frame.extent.getRight();
    const auto shows = [&] (float x) { return x >= wh - 2.0f && x <= right + 2.0f; };
    const auto top = (float) view.trackAreaTop();
    const auto bottom = (float) (view.viewHeight() - TimelineContext::scrollBarSize);
    const auto lanesF = view.laneArea().toFloat();
    const auto tracksEnd = (float) view.trackTop ((int) view.project.session().tracks.size());
    const auto loopStart = view.engine.transport.loopStart();
    const auto loopEnd = view.engine.transport.loopEnd();
    const auto loopOn = view.engine.transport.isLooping();

    // Loop region
    if (loopStart < loopEnd)
    {
        const auto xs = frame.x ((double) loopStart), xe = frame.x ((double) loopEnd);
        const auto x1 = std::max (xs, wh), x2 = std::min (xe, right);
        if (x2 > x1)
        {
            fillSeeThrough (g, frame, { x1, top, x2 - x1, lanesF.getHeight() }, c.blue.withAlpha (loopOn ? 0.13f : 0.06f));
        }
        g.setColour (c.blue.withAlpha (loopOn ? 0.8f : 0.4f));
        for (auto x : { xs, xe })
            if (shows (x))
                verticalLine (g, x, top, bottom);
    }

    // Export range
    if (view.project.settings().exportIn >= 0 && view.project.settings().exportIn < view.project.settings().exportOut)
    {
        const auto xi = frame.x ((double) view.project.settings().exportIn), xo = frame.x ((double) view.project.settings().exportOut);
        const auto dim = juce::Colours::black.withAlpha (0.34f);
        // What is dimmed is the outside of the range. For an extent of 200 to 800 and a range of
        // 350 to 900, just 200 to 350 darkens; a range starting at 1000 darkens the whole extent,
        // because the right edge of the dim area is held at 800.
        if (xi > wh)
            fillSeeThrough (g, frame, { wh, top, std::min (xi, right) - wh, lanesF.getHeight() }, dim);
        if (xo < right)
            fillSeeThrough (g, frame, { std::max (xo, wh), top, right - std::max (xo, wh), lanesF.getHeight() }, dim);

        g.setColour (orange.withAlpha (0.85f));
        for (auto x : { xi, xo })
            if (shows (x))
                verticalLine (g, x, top, bottom);
    }

    const auto bandBottom = std::max (top + 14.0f, std::min (bottom, tracksEnd));
    paintCueBands (g, bandBottom, frame);
}

void LanePainter::paintCueBands (juce::Graphics& g, float bandBottom, const LaneFrame& frame)
{
    const auto wh = frame.extent.getX();
    const auto right = frame.extent.getRight();
    const auto top = (float) view.trackAreaTop();

    // Bands, edges, handles and labels lie between the top and the band bottom.
    const auto region = g.getClipBounds();
    // Leaving early saves walking through all the cues for a part of the lanes that lies wholly
    // above or below the bands.
    if ((float) region.getBottom() <= top || (float) region.getY() >= bandBottom)
        return;

    for (auto& cue : view.project.session().adrCues)
    {
        const auto xi = frame.x ((double) cue.in), xo = frame.x ((double) cue.out);
        if (xo < wh - 2.0f || xi > right + 2.0f)
            continue;

        const auto colour = cueColour (cue.status);
        const auto current = cue.id == view.project.selection().currentCue;
        const auto x1 = std::max (xi, wh);
        const auto width = std::min (xo, right) - x1;

        fillSeeThrough (g, frame, { x1, top, width, bandBottom - top }, colour.withAlpha (current ? 0.16f : 0.08f));
        // The strip goes over the body's tint, so the top 14 px carry both alphas and stand out as
        // the band's title bar.
        fillSeeThrough (g, frame, { x1, top, width, 14.0f }, colour.withAlpha (current ? 0.3f : 0.16f));

        const auto edge = colour.withAlpha (current ? 0.9f : 0.5f);
        g.setColour (edge);
        verticalLine (g, xi, top, bandBottom);
        verticalLine (g, xo, top, bandBottom);
        // The handles are 3 px wide, centred on the edge and as tall as the title strip.
        for (auto x : { xi, xo })
            if (x >= wh - 2.0f && x <= right + 2.0f)
                g.fillRect (juce::Rectangle<float> (x - 1.5f, top, 3.0f, 14.0f));

        // The label keeps to the part of the band inside the view's lanes.
        const auto labelLeft = std::max (xi, frame.laneLeft);
        const juce::Rectangle<float> label (labelLeft + 6.0f, top + 1.0f, std::min (xo, frame.laneRight) - labelLeft - 10.0f, 13.0f);
        if (xo - xi > 30.0f && g.getClipBounds().toFloat().intersects (label.expanded (4.0f)))
        {
            g.setFont (boldFont (10.5f));
            drawTextInRegion (g, cueLabel (cue), label, juce::Justification::centredLeft);
        }
    }
}

void LanePainter::paintRecording (juce::Graphics& g)
{
    const auto first = view.engine.recording.firstSample();
    // Recording can be on before a first sample is known; until that is zero or more there is no
    // place to draw the block.
    if (! view.engine.recording.isRecording() || first < 0)
        return;

    const auto& c = theme::colourTable;
    const auto x0 = view.sampleToX ((double) first);
    // The floor of 2 px keeps a take visible at its very start, when the playhead has hardly moved
    // from the first sample.
    const auto width = std::max (view.sampleToX ((double) view.playhead()) - x0, 2.0f);
    const auto& tracks = view.project.session().tracks;

    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        const auto& track = tracks[(size_t) i];
        const auto h = view.trackHeight (i);
        if (! track.live->armed.load() || h <= 0)
            continue;

        const juce::Rectangle<float> r (x0, (float) view.trackTop (i) + 4.0f, width, (float) h - 8.0f);
        g.setColour (c.accent.withAlpha (0.26f));
        g.fillRoundedRectangle (r, 5.0f);
        // The peaks go between the fill and the outline, so a loud passage cannot cover the
        // block's border or the REC text.
        paintLivePeaks (g, track, r);
        g.setColour (c.accent);
        g.drawRoundedRectangle (r, 5.0f, 1.5f);
        g.setFont (boldFont (11.0f));
        g.drawText (TRANS ("REC"),
                    juce::Rectangle<float> (x0 + 8.0f, r.getY(), std::max (0.0f, width - 8.0f), r.getHeight()).toNearestInt(),
                    juce::Justification::topLeft, true);
    }
}

void LanePainter::paintLivePeaks (juce::Graphics& g, const Track& track, juce::Rectangle<float> r)
{
    constexpr juce::int64 bucket = AudioEngine::LivePeaks::bucketSize;
    const auto half = r.getHeight() / 2.0f;
    const auto mid = r.getY() + half;
    // Peaks are on a 16-bit scale, and full scale stops 3 px short of the block's edge: in a block
    // 66 px high, half is 33 and 32767 reaches 30 px from the middle.
    const auto scale = (half - 3.0f) / 32767.0f;
    const auto right = view.laneRight();

    g.setColour (theme::colourTable.accent.brighter (0.3f).withAlpha (0.9f));

    for (auto& peaks : view.engine.livePeaks)
    {
        if (peaks == nullptr || peaks->trackId != track.id)
            continue;

        // The count is loaded before the arrays are read, and no bucket at or past n is touched.
        // The acquire order makes what a releasing writer stored before the count visible here; a
        // relaxed load would lose that.
        const auto n = peaks->count.load (std::memory_order_acquire);
        const auto s0 = peaks->firstSample.load (std::memory_order_acquire);
        if (n <= 0 || s0 < 0)
            continue;

        const auto kStart = std::max ((int) std::ceil (view.sampleToX ((double) s0)), headerWidth);
        const auto kEnd = std::min (view.sampleToX ((double) (s0 + bucket * n)), (float) right);

        for (int k = kStart; (float) k < kEnd; ++k)
        {
            const auto b0 = (int) juce::jlimit<juce::int64> (0, n - 1, (view.sampleAtX (k) - s0) / bucket);
            // The end is exclusive and at least one past b0. A column covering 10.2 to 12.7
            // buckets from the start reads 10, 11 and 12; when zoomed in so far that it lies
            // inside bucket 10, it reads 10 alone, and the next columns repeat it.
            const auto b1 = std::max (b0 + 1, (int) std::min<juce::int64> (n, (view.sampleAtX (k + 1) - s0) / bucket + 1));

            // Starting both at zero makes every column touch the middle line, even where the
            // signal stays on one side of it.
            int lo = 0, hi = 0;
            for (int b = b0; b < b1; ++b)
            {
                lo = std::min (lo, (int) peaks->mins[(size_t) b]);
                hi = std::max (hi, (int) peaks->maxs[(size_t) b]);
            }

            const auto y1 = mid - (float) hi * scale;
            // Silence has equal ends, so the line is stretched to at least 1 px to keep the trace
            // unbroken.
            const auto y2 = std::max (mid - (float) lo * scale, y1 + 1.0f);
            g.drawVerticalLine (k, y1, y2);
        }
    }
}

//==============================================================================
// Strokes a line through the row in bands of a few pixel rows. A nearly flat line puts
// hundreds of edges on the few scan lines it crosses, and the renderer's edge table,
// as tall as the clip region, is copied whole each time a line outgrows it: short bands
// keep those copies small.
static void fillInBands (juce::Graphics& g, const juce::Path& line, float thickness, juce::Rectangle<int> row)
{
    juce::Path outline;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (outline, line);
    // The 8 px beyond the row match the clip region paintAutomationOverlay sets, leaving room for
    // a thick line that runs along the row's top or bottom.
    const auto bounds = outline.getBounds().getSmallestIntegerContainer().getIntersection (row.expanded (0, 8));

    constexpr int band = 8;
    // Bands meet on whole pixels without overlapping, which matters for the see-through black
    // stroke: a shared pixel row would be darkened twice. Bounds from 103 to 121 give bands at
    // 103, 111 and 119.
    for (int y = bounds.getY(); y < bounds.getBottom(); y += band)
    {
        const juce::Graphics::ScopedSaveState state (g);
        if (g.reduceClipRegion (bounds.withY (y).withHeight (band)))
            g.fillPath (outline);
    }
}

// A point's discs, 10 px in black at 0.6 under 7 px in its colour, stamped from pictures
// made once per colour and quarter-pixel position: zoomed out, a lane shows thousands.
void LanePainter::paintAutomationDot (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour)
{
    // A 10 px disc centred at 6 plus at most 0.75 ends at 11.75, so 12 px hold it at any
    // quarter-pixel offset. Larger discs need a larger stamp.
    constexpr int size = 12, half = size / 2;
    // The position is counted in quarter pixels and split into a whole pixel and a remainder. An x
    // of 100.3 becomes 401: remainder 1, whole pixel 100, so the disc sits at 6.25 in a stamp
    // drawn at 94 and lands on 100.25. Negative positions split the same way, as -1 gives pixel -1
    // and remainder 3.
    const auto qx = (int) std::lround (centre.x * 4.0f), qy = (int) std::lround (centre.y * 4.0f);
    const auto fx = qx & 3, fy = qy & 3;
    // The low four bits hold the offset, two for each axis, and the 32-bit colour sits above them,
    // so no two combinations share a key. Offsets 1 and 2 give 6.
    const auto key = ((juce::uint64) colour.getARGB() << 4) | (juce::uint64) (fx << 2 | fy);

    auto found = dotStamps.find (key);
    if (found == dotStamps.end())
    {
        // A colour needs at most 16 stamps, so 64 cover four colours. Emptying the map at that
        // size bounds its memory; it happens before the new stamp goes in, so found never points
        // at an erased entry.
        if (dotStamps.size() >= 64)
            dotStamps.clear();

        juce::Image stamp (juce::Image::ARGB, size, size, true);
        juce::Graphics sg (stamp);
        const juce::Point<float> at ((float) half + (float) fx * 0.25f, (float) half + (float) fy * 0.25f);
        sg.setColour (juce::Colours::black.withAlpha (0.6f));
        sg.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (at));
        sg.setColour (colour);
        sg.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (at));
        found = dotStamps.emplace (key, stamp).first;
    }
    // JUCE draws an image at the opacity of the context's current colour, so the caller must have
    // a solid one set. paintAutomationOverlay sets the curve's colour last before the dots.
    g.drawImageAt (found->second, (qx >> 2) - half, (qy >> 2) - half);
}

void LanePainter::paintAutomationOverlays (juce::Graphics& g, const LaneFrame& frame)
{
    for (int i = 0; i < (int) view.project.session().tracks.size(); ++i)
        paintAutomationOverlay (g, i, frame);
}

juce::String LanePainter::automationLabel (int i) const
{
    // The stored lane number is held to the four lanes from 0 to 3, with the same clamp as in
    // paintAutomationOverlay, so the label and the curve name the same lane.
    const auto lane = juce::jlimit (0, 3, view.project.session().tracks[(size_t) i].live->view.autoParam.load());
    return TRANS ("AUTOMAZIONE: ") + HeaderPainter::automationLaneName (lane);
}

juce::Rectangle<float> LanePainter::automationLabelBox (int i, const LaneFrame& frame) const
{
    // A clip's block starts 4 px below its row's (or first lane's) top.
    const auto top = (float) view.trackTop (i) + 4.0f + ClipPainter::titleHeight + 2.0f;
    return { frame.laneLeft + 6.0f, top, 160.0f, 12.0f };
}

// A track with its automation mode at 0 still shows its curve while it is the current track and
// the automation tool is in hand. A row without height shows none.
bool LanePainter::showsAutomation (int i) const
{
    const auto& track = view.project.session().tracks[(size_t) i];
    return view.trackHeight (i) > 0
        && (track.live->autoMode.load() != 0 || (track.id == view.project.selection().currentTrack && view.tool == Tool::automation));
}

void LanePainter::paintAutomationOverlay (juce::Graphics& g, int i, const LaneFrame& frame)
{
    const auto& c = theme::colourTable;
    const auto& tracks = view.project.session().tracks;
    const auto lanes = frame.extent.getSmallestIntegerContainer();
    const auto region = g.getClipBounds();
    const auto wh = frame.extent.getX();
    const auto right = frame.extent.getRight();

    {
        if (! showsAutomation (i))
            return;

        const auto& track = tracks[(size_t) i];
        const auto h = view.trackHeight (i);
        const auto mode = track.live->autoMode.load();
        const auto top = view.trackTop (i);
        const juce::Rectangle<int> row (lanes.getX(), top, lanes.getWidth(), h);
        if (! row.intersects (lanes) || ! row.intersects (region))
            return;

        // The curve's edge tables are as tall as the clip region: keep it to this row.
        const juce::Graphics::ScopedSaveState near (g);
        g.reduceClipRegion (row.expanded (0, 8));

        const auto lane = juce::jlimit (0, 3, track.live->view.autoParam.load());
        const auto& points = automationLane (track, lane);
        const auto colour = mode == 2 ? c.accent : mode == 1 ? c.green : c.blue.brighter (0.3f);

        // On a backing that keeps it legible over the clips' waveforms.
        const auto label = automationLabelBox (i, frame);
        const auto text = automationLabel (i);
        const auto font = boldFont (9.5f);
        const auto textWidth = labelWidths.of (text, font);
        // Worked out even when the label lies outside the region, since the flat line below has to
        // avoid it. Text 90 px wide in a label at 206 gives a backing from 203 to 298.
        const auto backing = label.withX (label.getX() - 3.0f).withWidth (std::min (label.getWidth(), textWidth) + 5.0f);
        if (region.toFloat().intersects (label.expanded (4.0f)))
        {
            g.setColour (c.bgDeep.withAlpha (0.7f));
            g.fillRoundedRectangle (backing, 3.0f);
            g.setColour (colour.withAlpha (0.85f));
            g.setFont (font);
            drawTextInRegion (g, text, label, juce::Justification::centredLeft);
        }

        // With no points there is no curve, so the track's present setting for this lane is shown
        // as a fainter level line across the row.
        if (points.empty())
        {
            const auto& live = *track.live;
            const auto value = lane == laneVolume ? live.volumeDb.load()
                             : lane == lanePan    ? live.pan.load()
                             : lane == laneSendA  ? live.sendA.load()
                                                  : live.sendB.load();
            // A level at the label's height goes round it instead of striking it through.
            const auto line = juce::Rectangle<float> (wh, view.automationValueToY (i, lane, value), right - wh, 1.0f);
            g.setColour (colour.withAlpha (0.45f));
            // With an extent of 200 to 800 and a backing of 203 to 298, the line is drawn from 200
            // to 201 and from 300 to 800. The clamps to both edges keep either piece from getting
            // a negative width.
            if (line.intersects (backing))
            {
                g.fillRect (line.withRight (std::max (wh, backing.getX() - 2.0f)));
                g.fillRect (line.withLeft (std::min (right, backing.getRight() + 2.0f)));
            }
            else
            {
                g.fillRect (line);
            }
            return;
        }

        // The line from the left edge through every point to the right edge, cut to the
        // visible columns: a path thousands of screens wide costs its whole width to fill.
        // A point's height is worked out only for the segments drawn: a tile of the row
        // meets few of the lane's points.
        const auto lo = wh - 8.0f, hi = right + 8.0f;
        juce::Path curve;
        struct Knot { float x, value; };
        // The lead-in holds the first point's value from the left edge. If that point lies left of
        // the edge, the segment would run backwards; follow then draws nothing and simply moves on
        // to the point.
        Knot a { wh, points.front().value };
        bool joined = false;
        const auto follow = [&] (Knot b)
        {
            // The strict comparison also keeps the division in at from meeting a zero width. The
            // points are expected in time order, as a segment that runs backwards is not drawn.
            if (b.x > a.x && b.x >= lo && a.x <= hi)
            {
                const juce::Point<float> pa (a.x, view.automationValueToY (i, lane, a.value)),
                                         pb (b.x, view.automationValueToY (i, lane, b.value));
                // Finds the height where a segment crosses a cut. From x -1000 at height 50 to x
                // 1000 at height 150, a cut at 192 gives 50 + 100 * 1192 / 2000 = 109.6, so the
                // slope stays that of the whole segment.
                const auto at = [&] (float px) { return juce::Point<float> (px, pa.y + (pb.y - pa.y) * (px - pa.x) / (pb.x - pa.x)); };
                const auto from = pa.x < lo ? at (lo) : pa;
                if (! joined)
                    curve.startNewSubPath (from);
                curve.lineTo (pb.x > hi ? at (hi) : pb);
                // A segment cut at the right ends its run, so a later one would begin a new
                // sub-path instead of being tied to the cut end.
                joined = pb.x <= hi;
            }
            else
            {
                joined = false;
            }
            a = b;
        };
        for (auto& point : points)
            follow ({ frame.x ((double) point.time), point.value });
        // The last value is held to the right edge. When the last point is already past it, this
        // step runs backwards and adds nothing.
        follow ({ right, points.back().value });

        // The wider black stroke must go first: it leaves a dark rim of 0.8 px on either side of
        // the coloured line, which sets it off from waveforms.
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        fillInBands (g, curve, 3.2f, row);
        g.setColour (colour);
        fillInBands (g, curve, 1.6f, row);

        for (auto& point : points)
        {
            // A highlighted point's value shows up to 68 px right of it.
            const auto x = frame.x ((double) point.time);
            if (x < wh - 70.0f || x > right + 6.0f)
                continue;

            const juce::Point<float> centre (x, view.automationValueToY (i, lane, point.value));
            // Points up to 70 px left of the extent get this far because their value text may
            // reach into it, but their disc can show just within 6 px, half a stamp.
            if (x >= wh - 6.0f)
                paintAutomationDot (g, centre, colour);

            if (view.currentGesture() != nullptr && view.currentGesture()->highlight().pointTrackId == track.id && view.currentGesture()->highlight().pointId == point.id)
            {
                const juce::Graphics::ScopedSaveState dot (g);   // a small edge table for the disc
                // The box runs from 8 px left of the point to 72 px right of it, enough for the
                // disc and for the text, which ends at 68. Widening the text means widening this
                // too.
                g.reduceClipRegion (juce::Rectangle<float> (80.0f, 16.0f).withPosition (x - 8.0f, centre.y - 8.0f).getSmallestIntegerContainer());
                g.setColour (juce::Colours::white);
                g.fillEllipse (juce::Rectangle<float> (3.5f, 3.5f).withCentre (centre));

                g.setFont (boldFont (10.0f));
                // The text lock is held until the end of this block, so drawText has to stay
                // inside it.
                const std::lock_guard<std::mutex> hold (textLock());
                g.drawText (HeaderPainter::automationValueText (lane, point.value), juce::Rectangle<float> (x + 8.0f, centre.y - 8.0f, 60.0f, 14.0f).toNearestInt(),
                            juce::Justification::centredLeft, true);
            }
        }
    }
}

} // namespace vesk
