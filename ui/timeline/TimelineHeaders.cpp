// The header column of the timeline: track headers with their buttons, trim knob, meter
// and lower row; group rows; the controls corner; the automation curves over the lanes;
// and the header meters' levels, which the timer updates from the audio thread's peaks.

#include "ui/timeline/TimelineView.h"

#include "ui/timeline/gestures/TimelineGesture.h"

#include "model/Automation.h"
#include "ui/look/Painting.h"
#include "ui/look/Theme.h"
#include "ui/look/TrackIcons.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vesk
{

namespace
{
// Paints the header column, the group rows, the corner and the automation curves, taking positions
// from the shared layout functions such as trackTop() and meterBounds(). Levels take a separate
// path: updateMeters() turns the peaks into falling bars and a held peak in meters, asks for a
// repaint of the strips that moved, and paintHeaderMeter() later reads the same entries. Track
// switches and values are read from track.live as atomics at paint time. The current gesture,
// which may be null, adds highlights, and dotStamps keeps ready-made pictures of the automation
// dots.
const juce::Colour amber { 0xffffc94du };
const juce::Colour cyan { 0xff4ad0ffu };
const juce::Colour orange { 0xffff9f43u };
constexpr float pi = juce::MathConstants<float>::pi;

juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

juce::Font monoBoldFont (float height)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::bold);
}

/** A face like a header button's, with its label in the inner area. */
void paintFace (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, bool active,
                juce::Colour colour, float fontHeight)
{
    const auto& c = theme::colourTable;
    // The call returns the area inside the border, where the label goes.
    const auto inner = theme::paintButtonFace (g, area, active ? colour : c.borderAlt, 1.5f, active, false,
                                               juce::Colours::transparentBlack);
    g.setColour (active ? juce::Colours::black.withAlpha (0.85f) : c.dim);
    g.setFont (boldFont (fontHeight));
    g.drawText (label, inner.toNearestInt(), juce::Justification::centred, true);
}

/** A point at angle a (clockwise from straight up) and radius r around a centre. */
juce::Point<float> onCircle (juce::Point<float> centre, float a, float r)
{
    // Screen y grows downwards, so the cosine is subtracted: angle 0 lies above the centre and a
    // quarter turn to its right.
    return { centre.x + r * std::sin (a), centre.y - r * std::cos (a) };
}

// Spreads -24 to 24 dB over three quarters of a turn. -24 gives 1.25 pi (lower left), 0 gives 2 pi
// (straight up) and 24 gives 2.75 pi (lower right).
float trimAngle (float db)
{
    return (db + 24.0f) * 1.5f * pi / 48.0f + 1.25f * pi;
}

// Floors at -100 dB and keeps zero away from the logarithm. A level of 0.5 gives about -6 dB.
float toDb (float level)
{
    return level > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (level)) : -100.0f;
}
} // namespace

//==============================================================================
juce::String TimelineView::trimText (float db)
{
    // Small values get no plus sign, because 0.04 is printed as 0.0.
    return (db > 0.05f ? "+" : "") + juce::String (db, 1) + TRANS (" dB");
}

juce::String TimelineView::automationLaneName (int lane)
{
    static const char* const names[] = { "VOL", "PAN", "SEND A", "SEND B" };
    // The lane number is the index into the names, so their order must match the lane constants.
    // Numbers out of range are clamped.
    return names[juce::jlimit (0, 3, lane)];
}

juce::String TimelineView::automationValueText (int lane, float v)
{
    // Pan is shown in hundredths, so -0.5 reads L50, and anything within 0.01 of the centre reads
    // C. For the other lanes, the -79.5 limit below is the one automationValueToY() uses for its
    // bottom position.
    if (lane == lanePan)
        return std::abs (v) < 0.01f ? juce::String ("C")
             : v < 0.0f             ? "L" + juce::String (juce::roundToInt (-100.0f * v))
                                    : "R" + juce::String (juce::roundToInt (100.0f * v));

    return v <= -79.5f ? juce::String::fromUTF8 ("-\xe2\x88\x9e") : juce::String (v, 1) + " dB";
}

//==============================================================================
void TimelineView::paintHeaderButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& label,
                                      bool active, juce::Colour colour)
{
    // The painted face is 1 px taller than the button's bounds at the top and at the bottom.
    paintFace (g, r.toFloat().withY ((float) r.getY() - 1.0f).withHeight ((float) r.getHeight() + 2.0f),
               label, active, colour, 11.5f);
}

// Index 0 to 2 counts from the left: the buttons start 104, 72 and 40 px before the header's right
// edge.
void TimelineView::paintCornerButton (juce::Graphics& g, int index, const juce::String& label, bool active,
                                      juce::Colour colour)
{
    paintFace (g, { (float) (headerWidth - 104 + 32 * index), 7.0f, 28.0f, 30.0f }, label, active, colour, 11.0f);
}

// Paints one row from back to front, dropping parts as the height shrinks. An index out of range
// paints nothing. With meterLevels false the meter shows its frame and scale without bars, so the
// levels can be painted apart from the rest.
void TimelineView::paintTrackHeader (juce::Graphics& g, int i, bool meterLevels)
{
    const auto& tracks = project.session.tracks;
    if (! juce::isPositiveAndBelow (i, (int) tracks.size()))
        return;

    const auto& c = theme::colourTable;
    const auto& track = tracks[(size_t) i];
    const auto& live = *track.live;
    const auto wh = headerWidth;
    const auto top = trackTop (i);
    const auto h = trackHeight (i);
    const auto selected = project.isTrackSelected (track.id);
    const auto compact = h < 88;
    const auto mask = (int) headerControls;

    // Background, strip, grip, number
    g.setGradientFill (juce::ColourGradient::horizontal (selected ? c.panelHi : c.panelTop, 0.0f,
                                                         selected ? c.panelTop : c.panel, (float) wh));
    g.fillRect (0, top, wh, h);
    g.setColour (c.border);
    g.fillRect (0, top + h - 1, wh, 1);
    g.fillRect (wh - 1, top, 1, h);

    g.setColour (track.colour.withAlpha (selected ? 1.0f : 0.75f));
    g.fillRect (0, top, selected ? 6 : 4, h - 1);

    g.setColour (c.dim.withAlpha (selected ? 0.9f : 0.55f));
    for (auto x : { 8.0f, 11.5f })
        for (auto dy : { 12.0f, 16.5f, 21.0f })
            g.fillRect (juce::Rectangle<float> (x, (float) top + dy, 2.0f, 2.0f));

    const juce::Rectangle<float> badge (16.0f, (float) top + 10.0f, 18.0f, 18.0f);
    g.setColour (track.colour.darker (0.35f));
    g.fillEllipse (badge);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.setFont (boldFont (10.5f));
    g.drawText (juce::String (i + 1), badge, juce::Justification::centred, true);

    // Limits of the name and of the controls beside it
    auto nameLimit = wh - 58;
    // These limits stop 4 px before the leftmost button shown: solo starts at wh - 92, giving wh -
    // 96, and mute at wh - 120, giving wh - 124. They must follow the button rectangles.
    if (compact && (mask & soloBit) != 0 && wh > 176)
        nameLimit = std::min (nameLimit, wh - 96);
    auto controlLimit = nameLimit;
    if ((mask & muteBit) != 0)   controlLimit = std::min (controlLimit, wh - 124);
    if ((mask & recordBit) != 0) controlLimit = std::min (controlLimit, wh - 152);
    if ((mask & lockBit) != 0)   controlLimit = std::min (controlLimit, wh - 180);
    // Only the compact layout has the name in the same row as the buttons. In taller rows the name
    // sits above them, but the version line further down still needs controlLimit.
    if (compact)
        nameLimit = std::min (nameLimit, controlLimit);

    // Icon and name
    const auto nameY = top + (compact ? 9 : 3);
    const auto role = live.trackType.load();
    auto nameX = 42;
    if (trackHasIcon (track.image, track.icon, role))
    {
        // At 96 px and more the meter ends at top + 90, so the icon would start at top + 98 and
        // room is h - 104. A row of 128 px leaves 24 and gets the large icon, which stops growing
        // at 64. Otherwise a small icon stands before the name and pushes it to x = 66.
        const auto below = meterBounds (i).getBottom() + 8;
        const auto room = top + h - 6 - below;
        juce::Rectangle<float> iconArea;
        if (h >= 96 && room >= 24)
        {
            const auto side = (float) std::min (room, 64);
            iconArea = { 42.0f, (float) below, side, side };
        }
        else
        {
            iconArea = { 42.0f, (float) nameY - 1.0f, 18.0f, 18.0f };
            nameX = 66;
        }
        drawTrackIcon (g, track.image, track.icon, role, iconArea, track.colour);
    }

    g.setColour (c.text);
    g.setFont (boldFont (13.0f));
    g.drawText ((track.reference ? "[RIF] " : "") + track.name, nameX, nameY, std::max (nameLimit - nameX, 30), 20,
                juce::Justification::centredLeft, true);

    if (track.versions.size() >= 2)
    {
        juce::String versionName;
        // If no version has the active id, the name stays empty and only the count is shown.
        for (auto& version : track.versions)
            if (version.id == track.activeVersion)
                versionName = version.name;

        g.setColour (c.blue.brighter (0.3f));
        g.setFont (boldFont (10.0f));
        g.drawText (juce::String::fromUTF8 ("\xe2\x96\xb8 ") + versionName + "  (" + juce::String ((int) track.versions.size()) + ")",
                    42, top + (compact ? 26 : 27), std::max (std::min (controlLimit, nameLimit) - 42, 30), 12,
                    juce::Justification::centredLeft, true);
    }

    // Buttons
    if ((mask & lockBit) != 0)
    {
        // Frozen takes precedence: such a track shows F in place of L, whatever its lock state.
        if (track.frozen != nullptr)
            paintHeaderButton (g, lockButtonBounds (i), "F", true, cyan);
        else
            paintHeaderButton (g, lockButtonBounds (i), "L", track.locked, amber);
    }
    if ((mask & recordBit) != 0)
        paintHeaderButton (g, armButtonBounds (i), "R", live.armed.load(), c.accent);
    if ((mask & muteBit) != 0)
        paintHeaderButton (g, muteButtonBounds (i), "M", live.mute.load(), c.muteCol);
    if ((mask & soloBit) != 0)
        paintHeaderButton (g, soloButtonBounds (i), "S", live.solo.load(), c.soloCol);

    if ((mask & meterBit) != 0)
        paintHeaderMeter (g, i, true, meterLevels);

    // The knob's ticks reach 28.15 + 23.575, or about 51.7 px, below the row's top, so a lower row
    // could not hold them.
    if ((mask & trimBit) != 0 && h >= 52)
        paintTrimKnob (g, i);

    // The same 66 px limit as in meterBounds(), which puts the meter in this row's place below it.
    if (h >= 66)
        paintLowerHeaderRow (g, i, track);

    // Border feedback
    if (hoverBorderTrack == i || (gesture != nullptr && gesture->highlight().borderTrack == i))
    {
        g.setColour (c.blue.withAlpha (0.9f));
        g.fillRect (0, top + h - 3, wh, 3);
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        for (auto dx : { -7.0f, 0.0f, 7.0f })
            g.fillRect (juce::Rectangle<float> ((float) wh / 2.0f + dx - 1.5f, (float) (top + h) - 2.5f, 3.0f, 3.0f));
    }
}

// The index is not checked here, so the caller must pass a valid track. The centre matches the
// middle of trimKnobBounds() horizontally.
void TimelineView::paintTrimKnob (juce::Graphics& g, int i)
{
    const auto& c = theme::colourTable;
    const auto h = trackHeight (i);
    const juce::Point<float> centre ((float) headerWidth - 26.0f, (float) trackTop (i) + 28.15f);
    const auto v = project.session.tracks[(size_t) i].live->trim.load();

    for (int db = -24; db <= 24; db += 3)
    {
        const auto a = trimAngle ((float) db);
        const auto major = db == 0;
        const auto mid = std::abs (db) == 12 || std::abs (db) == 24;
        const auto inner = major ? 16.5f : mid ? 18.5f : 20.0f;
        g.setColour (major ? c.text : mid ? c.text.withAlpha (0.75f) : c.dim.withAlpha (0.7f));
        g.drawLine (juce::Line<float> (onCircle (centre, a, inner), onCircle (centre, a, 23.575f)), major ? 1.6f : 1.0f);
    }

    juce::Path arc;
    // The arc starts straight up at angle 0, while trimAngle() puts 0 dB at 2 pi, so one full turn
    // is taken off. For -6 dB this leaves -0.1875 pi, a short arc to the left; for 0 dB nothing is
    // left to draw.
    arc.addCentredArc (centre.x, centre.y, 21.275f, 21.275f, 0.0f, 0.0f, trimAngle (v) - 2.0f * pi, true);
    const auto arcColour = v > 0.05f ? orange : v < -0.05f ? c.blue : c.dim;
    g.setColour (arcColour.withAlpha (0.85f));
    g.strokePath (arc, juce::PathStrokeType (2.2f));

    const auto body = juce::Rectangle<float> (27.6f, 27.6f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient::vertical (c.scrollThumb, body.getY(), c.panelHiAlt, body.getBottom()));
    g.fillEllipse (body);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (body, 0.8f);
    g.setColour (juce::Colours::white);
    // No full turn is taken off here, since sine and cosine repeat after it.
    g.drawLine (juce::Line<float> (onCircle (centre, trimAngle (v), 4.0f), onCircle (centre, trimAngle (v), 11.5f)), 2.0f);

    if (h >= 76)
    {
        g.setColour (c.dim);
        g.setFont (monoBoldFont (9.5f));
        g.drawText (trimText (v),
                    headerWidth - 50, (int) (centre.y + 25.3f), 48, 12, juce::Justification::centred, true);
    }
}

void TimelineView::paintLowerHeaderRow (juce::Graphics& g, int i, const Track& track)
{
    const auto& c = theme::colourTable;
    const auto& live = *track.live;
    const auto mask = (int) headerControls;

    const auto smallButton = [&g, &c] (juce::Rectangle<int> r, bool on, juce::Colour fill, juce::Colour outline,
                                       const juce::String& label, float fontHeight)
    {
        const auto f = r.toFloat();
        g.setColour (fill);
        g.fillRoundedRectangle (f, 2.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (f.getX() + 0.5f, f.getY() + 0.5f, f.getWidth() - 1.0f, 17.0f - 1.0f, 2.0f, 1.0f);
        g.setColour (on ? c.text : c.dim);
        g.setFont (boldFont (fontHeight));
        g.drawText (label, r, juce::Justification::centred, true);
    };

    if ((mask & automationBit) != 0)
    {
        // Mode 2 uses the accent colour, any other non-zero mode green. Both automation buttons
        // share fill and outline, so the lane name shows the mode too.
        const auto mode = live.autoMode.load();
        const auto on = mode != 0;
        const auto m = mode == 2 ? c.accent : c.green;
        const auto fill = on ? m.withAlpha (0.28f) : c.panelHiAlt;
        const auto outline = on ? m.withAlpha (0.9f) : c.border;
        smallButton (autoLaneButtonBounds (i), on, fill, outline, automationLaneName (live.view.autoParam.load()), 10.0f);
        smallButton (autoModeButtonBounds (i), on, fill, outline,
                     mode == 2 ? TRANS ("SCRIVI") : mode == 1 ? TRANS ("LEGGI") : juce::String ("AUTO"), 10.0f);
    }

    if ((mask & inputBit) != 0)
    {
        const auto armed = live.armed.load();
        smallButton (inputButtonBounds (i), armed, armed ? c.accent.withAlpha (0.22f) : c.panelHiAlt,
                     armed ? c.accent.withAlpha (0.7f) : c.border,
                     inputLabel (live.inputMode.load(), engine.defaultInput()), 10.5f);
        // The monitor button has no bit of its own; it appears and disappears with the input
        // button.
        paintHeaderButton (g, monitorButtonBounds (i), "I", live.monitor.load(), cyan);
    }
}

//==============================================================================
void TimelineView::paintHeaderMeter (juce::Graphics& g, int i, bool frame, bool levels)
{
    const auto& c = theme::colourTable;
    const auto r = meterBounds (i).toFloat();
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), mh = r.getHeight();

    // A track with no entry in meters yet keeps -100, which lies below the limits for bars and
    // hold mark, so the meter stays empty.
    auto left = -100.0f, right = -100.0f, hold = -100.0f;
    if (juce::isPositiveAndBelow (i, (int) project.session.tracks.size()))
    {
        const auto found = meters.find (project.session.tracks[(size_t) i].id);
        if (found != meters.end())
        {
            left = found->second.left;
            right = found->second.right;
            hold = found->second.peakHold;
        }
    }

    // Maps -60 to 0 dB onto 0 to 1, clamped at both ends: -15 dB lands at 0.75 of the width.
    const auto pos = [] (float d) { return juce::jlimit (0.0f, 1.0f, (d + 60.0f) / 60.0f); };
    const auto b = mh >= 20.0f ? 5.0f : 3.5f;
    // Two bars, the 1 px gap between them and 1 px of frame above and below.
    const auto full = 2.0f * b + 3.0f;

    if (frame)
    {
        g.setColour (c.bgDeep);
        g.fillRoundedRectangle (x - 1.0f, y - 1.0f, w + 2.0f, full, 2.5f);
    }

    // The bars and marks lie inside the frame.
    if (levels)
    {
        // The gradient spans the whole meter and not the bar, so a colour stands for a fixed
        // level: green up to 0.7 (-18 dB), amber at 0.9 (-6 dB), then red towards 0 dB.
        juce::ColourGradient gradient (juce::Colour (0xff3fbf6au), x, 0.0f, juce::Colour (0xffe8473cu), x + w, 0.0f, false);
        gradient.addColour (0.7, juce::Colour (0xff3fbf6au));
        gradient.addColour (0.9, amber);
        g.setGradientFill (gradient);
        if (left > -59.5f)
            g.fillRect (juce::Rectangle<float> (x, y, w * pos (left), b));
        if (right > -59.5f)
            g.fillRect (juce::Rectangle<float> (x, y + b + 1.0f, w * pos (right), b));

        if (hold > -59.0f)
        {
            g.setColour (hold >= -0.5f ? c.accent : juce::Colours::white.withAlpha (0.9f));
            g.fillRect (juce::Rectangle<float> (x + w * pos (hold) - 1.0f, y - 1.0f, 1.5f, full));
        }
        // The block at the right end follows the held peak, so it stays lit while the hold is at
        // -0.5 dB or above.
        if (hold >= -0.5f)
        {
            g.setColour (c.accent);
            g.fillRect (juce::Rectangle<float> (x + w - 3.0f, y - 1.0f, 4.0f, full));
        }
    }

    if (frame && mh >= 20.0f)
    {
        g.setColour (c.dim.withAlpha (0.75f));
        g.setFont (monoBoldFont (7.5f));
        auto lastLabelled = -1000.0f;
        // Each level gets a tick, but a label only when it is 15 px or more from the last one.
        // With w = 100, 6 dB is 10 px, so 0, -12, -24, -36 and -48 are labelled. The start value
        // of lastLabelled lets the 0 through.
        for (auto d : { 0, -6, -12, -18, -24, -36, -48 })
        {
            const auto tx = x + w * pos ((float) d);
            g.fillRect (juce::Rectangle<float> (tx, y + full, 1.0f, 3.0f));
            if (std::abs (tx - lastLabelled) >= 15.0f)
            {
                g.drawText (juce::String (d), juce::Rectangle<float> (tx - 9.0f, y + full + 3.0f, 18.0f, 9.0f).toNearestInt(),
                            juce::Justification::centred, true);
                lastLabelled = tx;
            }
        }
    }
}

// The area to repaint when levels move: meterBounds() with 2 px added on each side for the frame
// and marks that stick out. The height limits and offsets repeat those of meterBounds() and must
// change with them.
juce::Rectangle<int> TimelineView::meterStripBounds (int i) const
{
    const auto top = trackTop (i);
    const auto h = trackHeight (i);
    const auto width = std::max (headerWidth - 96, 0);

    if (h >= 96)
        return { 40, top + 68, width, 24 };
    if (h >= 76)
        return { 40, top + (h < 88 ? 58 : 72), width, 12 };
    return { 40, h < 66 ? top + 34 : top + h - 18, width, 12 };
}

// One timer step for the track meters. Rises are taken over at once, while falls are spread over
// several calls, so their speed depends on how often this is called.
void TimelineView::updateMeters()
{
    const auto& tracks = project.session.tracks;

    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        const auto& track = tracks[(size_t) i];
        auto& m = meters[track.id];   // a new entry starts at -100 with the counter at 0
        // A copy and not a reference, as m changes below and is then compared with it.
        const auto before = m;

        const auto newLeft = toDb (StripMeters::take (track.live->meters.peakL));
        const auto newRight = toDb (StripMeters::take (track.live->meters.peakR));
        // Falls by 2 per call unless the new peak is higher: after -10 dB, silence gives -12, then
        // -14. toDb() ends at -100, so the bar stops there.
        m.left = std::max (m.left - 2.0f, newLeft);
        m.right = std::max (m.right - 2.0f, newRight);

        const auto p = std::max (newLeft, newRight);
        // A higher peak is held for 45 further calls and then sinks by 1 dB per call. The counter
        // keeps running during the fall and restarts only with a new, higher peak.
        if (m.peakHold < p)
        {
            m.peakHold = p;
            m.holdTicks = 0;
        }
        else if (++m.holdTicks > 45)
        {
            m.peakHold = std::max (m.peakHold - 1.0f, -100.0f);
        }

        // Moves of 0.2 dB or less are not repainted, so a silent track whose bars have settled
        // costs no painting.
        if (std::abs (m.left - before.left) > 0.2f || std::abs (m.right - before.right) > 0.2f
            || std::abs (m.peakHold - before.peakHold) > 0.2f)
            repaint (meterStripBounds (i));
    }

    // Entries of removed tracks pile up, so once more than 8 are left over the map is emptied. The
    // next call starts the remaining tracks afresh, held peaks included.
    if (meters.size() > tracks.size() + 8)
        meters.clear();
}

// True only if the group has a member and all its members have the flag set; solo chooses which
// flag is read. A group with no tracks gives false.
bool TimelineView::groupAllFlag (int groupId, bool solo) const
{
    bool any = false;
    for (auto& track : project.session.tracks)
    {
        if (track.group != groupId)
            continue;
        any = true;
        if (! (solo ? track.live->solo.load() : track.live->mute.load()))
            return false;
    }
    return any;
}

//==============================================================================
void TimelineView::paintGroupHeaders (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto& tracks = project.session.tracks;
    const auto lanes = laneArea();
    const auto wh = headerWidth;
    const auto right = laneRight();

    juce::Graphics::ScopedSaveState state (g);
    // Keeps partly scrolled rows from painting over the ruler above the track area.
    g.reduceClipRegion (0, lanes.getY(), right, lanes.getHeight());

    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        if (groupHeaderHeight (i) <= 0)
            continue;

        const auto top = trackTop (i);
        const auto groupId = tracks[(size_t) i].group;
        const auto* group = project.findGroup (groupId);
        // trackTop() is the lower edge of the group row, so top above the lane area means the
        // whole row is out of view. A group id without an entry is skipped as well.
        if (top < lanes.getY() || top - groupHeaderSize > lanes.getBottom() || group == nullptr)
            continue;

        const auto rowTop = top - groupHeaderSize;
        g.setGradientFill (juce::ColourGradient::vertical (c.panelHi, (float) rowTop, c.panelTop, (float) top));
        g.fillRect (0, rowTop, right, groupHeaderSize);
        g.setColour (c.blue.withAlpha (0.85f));
        g.fillRect (0, rowTop, 4, groupHeaderSize);
        g.setColour (c.border);
        g.fillRect (0, top - 1, right, 1);

        const auto cy = (float) top - 12.0f;
        juce::Path triangle;
        if (group->collapsed)
            triangle.addTriangle (11.0f, cy - 5.0f, 11.0f, cy + 5.0f, 18.0f, cy);
        else
            triangle.addTriangle (9.0f, cy - 3.0f, 19.0f, cy - 3.0f, 14.0f, cy + 4.0f);
        g.setColour (c.text);
        g.fillPath (triangle);

        // Counts by group id alone, so hidden members are included.
        const auto members = (int) std::count_if (tracks.begin(), tracks.end(),
                                                   [groupId] (const Track& t) { return t.group == groupId; });
        g.setFont (boldFont (11.5f));
        g.drawText (group->name.toUpperCase() + "   (" + juce::String (members) + ")", 26, rowTop, wh - 100,
                    groupHeaderSize, juce::Justification::centredLeft, true);

        g.setFont (boldFont (10.5f));
        for (const auto solo : { false, true })
        {
            const auto active = groupAllFlag (groupId, solo);
            const juce::Rectangle<float> r ((float) (wh - (solo ? 36 : 66)), (float) top - 21.0f, 26.0f, 18.0f);
            g.setColour (active ? (solo ? amber : c.accent) : c.panel);
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (active ? juce::Colours::black : c.dim);
            g.drawText (solo ? "S" : "M", r, juce::Justification::centred, true);
        }
    }
}

void TimelineView::paintCorner (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto wh = headerWidth;

    g.setGradientFill (juce::ColourGradient::vertical (c.panelTop, 0.0f, c.panel, (float) rulerBottom));
    g.fillRect (0, 0, wh, rulerBottom);
    g.setColour (c.border);
    g.fillRect (0, rulerBottom - 1, wh, 1);
    g.fillRect (wh - 1, 0, 1, rulerBottom);

    g.setColour (c.dim);
    g.setFont (boldFont (10.0f));
    g.drawText (TRANS ("Tracce").toUpperCase(), 16, 0, wh - 120, rulerBottom, juce::Justification::centredLeft, true);

    const auto& tracks = project.session.tracks;
    // Lights the V button while at least one track is hidden.
    const auto anyHidden = std::any_of (tracks.begin(), tracks.end(), [] (const Track& t) { return t.hidden; });
    paintCornerButton (g, 0, "M", project.anyMute(), c.muteCol);
    paintCornerButton (g, 1, "S", project.anySolo(), c.soloCol);
    paintCornerButton (g, 2, "V", anyHidden, c.blue);
}

//==============================================================================
// Strokes a line through the row in bands of a few pixel rows. A nearly flat line puts
// hundreds of edges on the few scan lines it crosses, and the renderer's edge table,
// as tall as the clip region, is copied whole each time a line outgrows it: short bands
// keep those copies small.
static void fillInBands (juce::Graphics& g, const juce::Path& line, float thickness, juce::Rectangle<int> row)
{
    juce::Path outline;
    // The stroke is turned into an outline once, and the bands below fill that same shape.
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (outline, line);
    const auto bounds = outline.getBounds().getSmallestIntegerContainer().getIntersection (row.expanded (0, 8));

    constexpr int band = 8;
    for (int y = bounds.getY(); y < bounds.getBottom(); y += band)
    {
        const juce::Graphics::ScopedSaveState state (g);
        // The saved state undoes the clip after each band; without it the next band would meet an
        // empty region.
        if (g.reduceClipRegion (bounds.withY (y).withHeight (band)))
            g.fillPath (outline);
    }
}

// A point's discs, 10 px in black at 0.6 under 7 px in its colour, stamped from pictures
// made once per colour and quarter-pixel position: zoomed out, a lane shows thousands.
void TimelineView::paintAutomationDot (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour)
{
    constexpr int size = 12, half = size / 2;
    // Positions are rounded to quarter pixels and split in two: x = 100.3 gives 401, so fx is 1
    // and 401 >> 2 is 100, and the dot lands at 100.25. The whole part goes into the draw
    // position, the fraction into the picture.
    const auto qx = (int) std::lround (centre.x * 4.0f), qy = (int) std::lround (centre.y * 4.0f);
    const auto fx = qx & 3, fy = qy & 3;
    // The low four bits hold the two fractions of 0 to 3 each, and the colour sits above them, so
    // no two combinations share a key.
    const auto key = ((juce::uint64) colour.getARGB() << 4) | (juce::uint64) (fx << 2 | fy);

    auto found = dotStamps.find (key);
    if (found == dotStamps.end())
    {
        // Emptied before the insertion, so found is not left pointing at a removed entry.
        if (dotStamps.size() >= 64)
            dotStamps.clear();

        juce::Image stamp (juce::Image::ARGB, size, size, true);
        juce::Graphics sg (stamp);
        // The larger disc reaches 6 + 0.75 + 5 = 11.75 px at most, which just fits the 12 px
        // picture. A bigger dot needs a bigger size.
        const juce::Point<float> at ((float) half + (float) fx * 0.25f, (float) half + (float) fy * 0.25f);
        sg.setColour (juce::Colours::black.withAlpha (0.6f));
        sg.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (at));
        sg.setColour (colour);
        sg.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (at));
        found = dotStamps.emplace (key, stamp).first;
    }
    g.drawImageAt (found->second, (qx >> 2) - half, (qy >> 2) - half);
}

void TimelineView::paintAutomationOverlays (juce::Graphics& g)
{
    for (int i = 0; i < (int) project.session.tracks.size(); ++i)
        paintAutomationOverlay (g, i);
}

// True for a track with its automation mode on, or for the current track while the automation tool
// is chosen. The index must be valid, and rows without height are refused.
bool TimelineView::showsAutomation (int i) const
{
    const auto& track = project.session.tracks[(size_t) i];
    return trackHeight (i) > 0
        && (track.live->autoMode.load() != 0 || (track.id == project.currentTrack && tool == Tool::automation));
}

void TimelineView::paintAutomationOverlay (juce::Graphics& g, int i)
{
    const auto& c = theme::colourTable;
    const auto& tracks = project.session.tracks;
    const auto lanes = laneArea();
    const auto region = g.getClipBounds();
    const auto wh = (float) headerWidth;
    const auto right = (float) laneRight();

    {
        if (! showsAutomation (i))
            return;

        const auto& track = tracks[(size_t) i];
        const auto h = trackHeight (i);
        const auto mode = track.live->autoMode.load();
        const auto top = trackTop (i);
        const juce::Rectangle<int> row (headerWidth, top, lanes.getWidth(), h);
        if (! row.intersects (lanes) || ! row.intersects (region))
            return;

        // The curve's edge tables are as tall as the clip region: keep it to this row.
        const juce::Graphics::ScopedSaveState near (g);
        // The 8 px above and below match the margin fillInBands() allows around the row.
        g.reduceClipRegion (row.expanded (0, 8));

        const auto lane = juce::jlimit (0, 3, track.live->view.autoParam.load());
        const auto& points = automationLane (track, lane);
        const auto colour = mode == 2 ? c.accent : mode == 1 ? c.green : c.blue.brighter (0.3f);

        g.setColour (colour.withAlpha (0.85f));
        g.setFont (boldFont (9.5f));
        g.drawText (TRANS ("AUTOMAZIONE: ") + automationLaneName (lane), juce::Rectangle<float> (wh + 6.0f, (float) top + 1.0f, 160.0f, 12.0f),
                    juce::Justification::centredLeft, true);

        if (points.empty())
        {
            // Without points the lane has one constant value, so the live setting is drawn as a
            // fainter flat line.
            const auto& live = *track.live;
            const auto value = lane == laneVolume ? live.volumeDb.load()
                             : lane == lanePan    ? live.pan.load()
                             : lane == laneSendA  ? live.sendA.load()
                                                  : live.sendB.load();
            g.setColour (colour.withAlpha (0.45f));
            g.fillRect (juce::Rectangle<float> (wh, automationValueToY (i, lane, value), right - wh, 1.0f));
            return;
        }

        // The line from the left edge through every point to the right edge, cut to the
        // visible columns: a path thousands of screens wide costs its whole width to fill.
        const auto lo = wh - 8.0f, hi = right + 8.0f;
        juce::Path curve;
        // Starts at the lane's left edge at the first point's value. If that point lies further
        // left, the first call draws nothing and merely moves a there.
        juce::Point<float> a (wh, automationValueToY (i, lane, points.front().value));
        bool joined = false;
        // Adds the segment from a to b, cut to lo and hi. With lo = 242, a line from (-1000, 20)
        // to (1000, 120) enters at y = 20 + 100 * 1242 / 2000 = 82.1. The test b.x > a.x also
        // keeps at() from dividing by zero. joined says that the path already ends at a, so the
        // next segment can continue it without a new subpath.
        const auto follow = [&] (juce::Point<float> b)
        {
            if (b.x > a.x && b.x >= lo && a.x <= hi)
            {
                const auto at = [&] (float px) { return juce::Point<float> (px, a.y + (b.y - a.y) * (px - a.x) / (b.x - a.x)); };
                const auto from = a.x < lo ? at (lo) : a;
                if (! joined)
                    curve.startNewSubPath (from);
                curve.lineTo (b.x > hi ? at (hi) : b);
                joined = b.x <= hi;
            }
            else
            {
                joined = false;
            }
            a = b;
        };
        for (auto& point : points)
            follow ({ sampleToX ((double) point.time), automationValueToY (i, lane, point.value) });
        // Holds the last value to the right edge; if the last point lies beyond it, nothing is
        // added.
        follow ({ right, automationValueToY (i, lane, points.back().value) });

        // The wider dark stroke goes first and leaves a thin edge around the coloured one.
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        fillInBands (g, curve, 3.2f, row);
        g.setColour (colour);
        fillInBands (g, curve, 1.6f, row);

        for (auto& point : points)
        {
            const auto x = sampleToX ((double) point.time);
            if (x < wh - 6.0f || x > right + 6.0f)
                continue;

            const juce::Point<float> centre (x, automationValueToY (i, lane, point.value));
            paintAutomationDot (g, centre, colour);

            // Both ids must match, so a point with the same id on another track is not marked.
            if (gesture != nullptr && gesture->highlight().pointTrackId == track.id && gesture->highlight().pointId == point.id)
            {
                const juce::Graphics::ScopedSaveState dot (g);   // a small edge table for the disc
                // The 80 by 16 px region must hold the value text as well, which runs from x + 8
                // to x + 68.
                g.reduceClipRegion (juce::Rectangle<float> (80.0f, 16.0f).withPosition (x - 8.0f, centre.y - 8.0f).getSmallestIntegerContainer());
                g.setColour (juce::Colours::white);
                g.fillEllipse (juce::Rectangle<float> (3.5f, 3.5f).withCentre (centre));

                g.setFont (boldFont (10.0f));
                g.drawText (automationValueText (lane, point.value), juce::Rectangle<float> (x + 8.0f, centre.y - 8.0f, 60.0f, 14.0f).toNearestInt(),
                            juce::Justification::centredLeft, true);
            }
        }
    }
}

} // namespace vesk
