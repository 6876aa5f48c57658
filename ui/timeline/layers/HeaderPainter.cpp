// The header column of the timeline: track headers with their buttons, trim knob, meter
// and lower row; group rows; the controls corner.

#include "ui/timeline/layers/HeaderPainter.h"

#include "ui/timeline/TimelineContext.h"
#include "ui/timeline/gestures/TimelineGesture.h"
#include "ui/timeline/layers/PaintKit.h"

#include "model/Automation.h"
#include "ui/look/Painting.h"
#include "ui/look/Theme.h"
#include "ui/look/TrackIcons.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

using namespace paintkit;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** A face like a header button's, with its label in the inner area. */
void paintFace (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, bool active,
                juce::Colour colour, float fontHeight)
{
    const auto& c = theme::colourTable;
    const auto inner = theme::paintButtonFace (g, area, active ? colour : c.borderAlt, 1.5f, active, false,
                                               juce::Colours::transparentBlack);
    // The label turns dark when active, because the face is then painted in the button's own
    // colour.
    g.setColour (active ? juce::Colours::black.withAlpha (0.85f) : c.dim);
    g.setFont (boldFont (fontHeight));
    g.drawText (label, inner.toNearestInt(), juce::Justification::centred, true);
}

/** A point at angle a (clockwise from straight up) and radius r around a centre. */
juce::Point<float> onCircle (juce::Point<float> centre, float a, float r)
{
    // Screen y grows downwards, so the cosine is subtracted: angle 0 lies above the centre and pi
    // / 2 to its right.
    return { centre.x + r * std::sin (a), centre.y - r * std::cos (a) };
}

// Spreads -24 to +24 dB over three quarters of a turn: -24 gives 1.25 pi at the lower left, 0
// gives 2 pi straight up and +24 gives 2.75 pi at the lower right. Values outside that range are
// not limited here.
float trimAngle (float db)
{
    return (db + 24.0f) * 1.5f * pi / 48.0f + 1.25f * pi;
}
} // namespace

//==============================================================================
//==============================================================================
juce::String HeaderPainter::trimText (float db)
{
    // The plus sign starts above 0.05 because one decimal is shown; otherwise 0.04 would read
    // "+0.0". Negative numbers bring their own minus.
    return (db > 0.05f ? "+" : "") + juce::String (db, 1) + TRANS (" dB");
}

juce::String HeaderPainter::automationLaneName (int lane)
{
    static const char* const names[] = { "VOL", "PAN", "SEND A", "SEND B" };
    // The limit keeps the index inside the table: lane 7 reads "SEND B" and lane -1 reads "VOL".
    return names[juce::jlimit (0, 3, lane)];
}

juce::String HeaderPainter::automationValueText (int lane, float v)
{
    // Pan is scaled by 100, so -0.4 reads L40 and 0.25 reads R25. Everything closer than 0.01 to
    // the middle reads C, which rules out labels such as L0 or R0.
    if (lane == lanePan)
        return std::abs (v) < 0.01f ? juce::String ("C")
             : v < 0.0f             ? "L" + juce::String (juce::roundToInt (-100.0f * v))
                                    : "R" + juce::String (juce::roundToInt (100.0f * v));

    return v <= -79.5f ? juce::String::fromUTF8 ("-\xe2\x88\x9e") : juce::String (v, 1) + " dB";
}

//==============================================================================
void HeaderPainter::paintHeaderButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& label,
                                      bool active, juce::Colour colour)
{
    // The face is one pixel taller than r at the top and at the bottom, so an 18 px button gets a
    // 20 px face.
    paintFace (g, r.toFloat().withY ((float) r.getY() - 1.0f).withHeight ((float) r.getHeight() + 2.0f),
               label, active, colour, 11.5f);
}

void HeaderPainter::paintCornerButton (juce::Graphics& g, int index, const juce::String& label, bool active,
                                      juce::Colour colour)
{
    // The buttons are 28 px wide with a step of 32, which leaves gaps of 4 px. Index 0 starts 104
    // px before the header's right edge, and index 2 ends 12 px before it.
    paintFace (g, { (float) (headerWidth - 104 + 32 * index), 7.0f, 28.0f, 30.0f }, label, active, colour, 11.0f);
}

// Paints from back to front, with the border highlight last so that nothing covers it. Each
// control needs its bit in headerControls, and the trim knob and the lower row also need enough
// height. With meterLevels false the caller has to put the levels over the result.
void HeaderPainter::paintTrackHeader (juce::Graphics& g, int i, bool meterLevels)
{
    const auto& tracks = view.project.session().tracks;
    // An index outside the track list paints nothing. paintTrimKnob and paintLowerHeaderRow rely
    // on this test and do not repeat it.
    if (! juce::isPositiveAndBelow (i, (int) tracks.size()))
        return;

    const auto& c = theme::colourTable;
    const auto& track = tracks[(size_t) i];
    const auto& live = *track.live;
    const auto wh = headerWidth;
    const auto top = view.trackTop (i);
    const auto h = view.trackHeight (i);
    const auto selected = view.project.selector().isTrackSelected (track.id);
    const auto compact = h < 88;
    const auto mask = (int) view.headerControls;

    // Background, strip, grip, number
    g.setGradientFill (juce::ColourGradient::horizontal (selected ? c.panelHi : c.panelTop, 0.0f,
                                                         selected ? c.panelTop : c.panel, (float) wh));
    g.fillRect (0, top, wh, h);
    g.setColour (c.border);
    g.fillRect (0, top + h - 1, wh, 1);
    g.fillRect (wh - 1, top, 1, h);

    g.setColour (track.colour.withAlpha (selected ? 1.0f : 0.75f));
    // The strip stops one pixel short of the row's end, so that the border line at the bottom
    // stays visible.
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
    if (compact && (mask & TimelineContext::soloBit) != 0 && wh > 176)
        nameLimit = std::min (nameLimit, wh - 96);
    // With wh = 300 and all bits set, a compact row brings the name's end from 242 to 204 for
    // solo, then mute, record and lock lower the control limit to 176, 148 and 120, and the name
    // ends at 120. A taller row keeps the name's end at 242, and only the version line stops at
    // 120.
    auto controlLimit = nameLimit;
    if ((mask & TimelineContext::muteBit) != 0)   controlLimit = std::min (controlLimit, wh - 124);
    if ((mask & TimelineContext::recordBit) != 0) controlLimit = std::min (controlLimit, wh - 152);
    if ((mask & TimelineContext::lockBit) != 0)   controlLimit = std::min (controlLimit, wh - 180);
    if (compact)
        nameLimit = std::min (nameLimit, controlLimit);

    // Icon and name
    const auto nameY = top + (compact ? 9 : 3);
    // Loaded once, so that the test for an icon and the drawing use the same role even if the
    // value changes in between.
    const auto role = live.trackType.load();
    auto nameX = 42;
    if (trackHasIcon (track.image, track.icon, role))
    {
        // A tall row puts the icon under the meter's place, 8 px below it and 6 px above the row's
        // end, with a side of 24 to 64 px. With less room an 18 px icon goes before the name,
        // which then starts at 66 instead of 42. The meter's bounds count even when the meter is
        // hidden.
        const auto below = view.meterBounds (i).getBottom() + 8;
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
    // The name gets at least 30 px even when the limits leave less; it may then reach under the
    // controls, which are painted later.
    g.drawText ((track.reference ? "[RIF] " : "") + track.name, nameX, nameY, std::max (nameLimit - nameX, 30), 20,
                juce::Justification::centredLeft, true);

    // A track with a single version gets no version line. If no version has the active id, the
    // name stays empty and the line shows just the marker and the count.
    if (track.versions.size() >= 2)
    {
        juce::String versionName;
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
    if ((mask & TimelineContext::lockBit) != 0)
    {
        // A frozen track shows F in the place of L, so its lock state cannot be seen until it is
        // no longer frozen.
        if (track.frozen != nullptr)
            paintHeaderButton (g, view.lockButtonBounds (i), "F", true, cyan);
        else
            paintHeaderButton (g, view.lockButtonBounds (i), "L", track.locked, amber);
    }
    if ((mask & TimelineContext::recordBit) != 0)
        paintHeaderButton (g, view.armButtonBounds (i), "R", live.armed.load(), c.accent);
    if ((mask & TimelineContext::muteBit) != 0)
        paintHeaderButton (g, view.muteButtonBounds (i), "M", live.mute.load(), c.muteCol);
    if ((mask & TimelineContext::soloBit) != 0)
        paintHeaderButton (g, view.soloButtonBounds (i), "S", live.solo.load(), c.soloCol);

    if ((mask & TimelineContext::meterBit) != 0)
        paintHeaderMeter (g, i, true, meterLevels);

    // The knob's ticks reach 23.575 px from a centre 28.15 px below the row's top, which makes
    // 51.7 px; 52 is therefore the smallest height that holds them.
    if ((mask & TimelineContext::trimBit) != 0 && h >= 52)
        paintTrimKnob (g, i);

    // HeaderLayer::paint uses the same 66 px before it looks for an overlap of this row with the
    // meter, so the two limits have to stay equal.
    if (h >= 66)
        paintLowerHeaderRow (g, i, track);

    // Border feedback
    if (view.hoverBorderTrack == i || (view.currentGesture() != nullptr && view.currentGesture()->highlight().borderTrack == i))
    {
        // The bar covers the last 3 px of the row, including the border line, and its three light
        // dots are centred on the header's width.
        g.setColour (c.blue.withAlpha (0.9f));
        g.fillRect (0, top + h - 3, wh, 3);
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        for (auto dx : { -7.0f, 0.0f, 7.0f })
            g.fillRect (juce::Rectangle<float> ((float) wh / 2.0f + dx - 1.5f, (float) (top + h) - 2.5f, 3.0f, 3.0f));
    }
}

// The ticks, the arc's end and the pointer all take their angle from trimAngle, so a trim of +12
// dB points exactly at the +12 tick. A change to that mapping moves all of them together.
void HeaderPainter::paintTrimKnob (juce::Graphics& g, int i)
{
    const auto& c = theme::colourTable;
    const auto h = view.trackHeight (i);
    const juce::Point<float> centre ((float) headerWidth - 26.0f, (float) view.trackTop (i) + 28.15f);
    // Read once, so that the arc, the pointer and the text show the same value within one paint.
    const auto v = view.project.session().tracks[(size_t) i].live->trim.load();

    for (int db = -24; db <= 24; db += 3)
    {
        const auto a = trimAngle ((float) db);
        const auto major = db == 0;
        const auto mid = std::abs (db) == 12 || std::abs (db) == 24;
        // The smaller the inner radius, the longer the tick: 0 dB is the longest, then 12 and 24
        // dB on both sides, then the other steps of 3 dB.
        const auto inner = major ? 16.5f : mid ? 18.5f : 20.0f;
        g.setColour (major ? c.text : mid ? c.text.withAlpha (0.75f) : c.dim.withAlpha (0.7f));
        g.drawLine (juce::Line<float> (onCircle (centre, a, inner), onCircle (centre, a, 23.575f)), major ? 1.6f : 1.0f);
    }

    juce::Path arc;
    // Taking away 2 pi moves 0 dB to angle 0, where the arc starts. +12 dB then ends at 0.375 pi
    // to the right and -12 dB at -0.375 pi to the left; without it the arc would make an extra
    // full turn.
    arc.addCentredArc (centre.x, centre.y, 21.275f, 21.275f, 0.0f, 0.0f, trimAngle (v) - 2.0f * pi, true);
    // Uses the same 0.05 dB limit as the plus sign in trimText, so +0.04 dB, which reads "0.0 dB",
    // also gets the neutral colour.
    const auto arcColour = v > 0.05f ? orange : v < -0.05f ? c.blue : c.dim;
    g.setColour (arcColour.withAlpha (0.85f));
    g.strokePath (arc, juce::PathStrokeType (2.2f));

    const auto body = juce::Rectangle<float> (27.6f, 27.6f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient::vertical (c.scrollThumb, body.getY(), c.panelHiAlt, body.getBottom()));
    g.fillEllipse (body);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (body, 0.8f);
    g.setColour (juce::Colours::white);
    g.drawLine (juce::Line<float> (onCircle (centre, trimAngle (v), 4.0f), onCircle (centre, trimAngle (v), 11.5f)), 2.0f);

    // The text starts about 53 px below the row's top and is 12 px tall. Rows of 52 to 75 px show
    // the knob without it.
    if (h >= 76)
    {
        g.setColour (c.dim);
        g.setFont (monoBoldFont (9.5f));
        g.drawText (trimText (v),
                    headerWidth - 50, (int) (centre.y + 25.3f), 48, 12, juce::Justification::centred, true);
    }
}

// The index gives the buttons' places through the view and track gives the state they show, so
// both have to belong to the same track.
void HeaderPainter::paintLowerHeaderRow (juce::Graphics& g, int i, const Track& track)
{
    const auto& c = theme::colourTable;
    const auto& live = *track.live;
    const auto mask = (int) view.headerControls;

    const auto smallButton = [&g, &c] (juce::Rectangle<int> r, bool on, juce::Colour fill, juce::Colour outline,
                                       const juce::String& label, float fontHeight)
    {
        const auto f = r.toFloat();
        g.setColour (fill);
        g.fillRoundedRectangle (f, 2.0f);
        g.setColour (outline);
        // A stroke lies half on each side of its path, so the offset of half a pixel puts the 1 px
        // line on whole pixels.
        g.drawRoundedRectangle (f.getX() + 0.5f, f.getY() + 0.5f, f.getWidth() - 1.0f, 17.0f - 1.0f, 2.0f, 1.0f);
        g.setColour (on ? c.text : c.dim);
        g.setFont (boldFont (fontHeight));
        g.drawText (label, r, juce::Justification::centred, true);
    };

    if ((mask & TimelineContext::automationBit) != 0)
    {
        // One load serves both automation buttons, so they agree. Mode 0 gives neutral colours and
        // "AUTO", 1 gives green and "LEGGI", 2 gives the accent colour and "SCRIVI"; another value
        // would be lit in green but read "AUTO".
        const auto mode = live.autoMode.load();
        const auto on = mode != 0;
        const auto m = mode == 2 ? c.accent : c.green;
        const auto fill = on ? m.withAlpha (0.28f) : c.panelHiAlt;
        const auto outline = on ? m.withAlpha (0.9f) : c.border;
        smallButton (view.autoLaneButtonBounds (i), on, fill, outline, automationLaneName (live.view.autoParam.load()), 10.0f);
        smallButton (view.autoModeButtonBounds (i), on, fill, outline,
                     mode == 2 ? TRANS ("SCRIVI") : mode == 1 ? TRANS ("LEGGI") : juce::String ("AUTO"), 10.0f);
    }

    if ((mask & TimelineContext::inputBit) != 0)
    {
        // The input button is lit by the arm state, not by the monitor state, which has its own
        // button. Its label also depends on the engine's default input, which is why headerKey
        // adds that value.
        const auto armed = live.armed.load();
        smallButton (view.inputButtonBounds (i), armed, armed ? c.accent.withAlpha (0.22f) : c.panelHiAlt,
                     armed ? c.accent.withAlpha (0.7f) : c.border,
                     inputLabel (live.inputMode.load(), view.engine.defaultInput()), 10.5f);
        paintHeaderButton (g, view.monitorButtonBounds (i), "I", live.monitor.load(), cyan);
    }
}

//==============================================================================
void HeaderPainter::paintHeaderMeter (juce::Graphics& g, int i, bool frame, bool levels)
{
    // Frame and levels can be painted in separate calls: HeaderLayer keeps the frame in a track's
    // picture and draws the levels over it. Both calls take their geometry from meterBounds, so
    // they line up.
    const auto& c = theme::colourTable;
    const auto r = view.meterBounds (i).toFloat();
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), mh = r.getHeight();

    // With an index outside the list, or a track that has no meter entry yet, the levels stay at
    // -100, which draws neither bars nor marks.
    auto left = -100.0f, right = -100.0f, hold = -100.0f;
    if (juce::isPositiveAndBelow (i, (int) view.project.session().tracks.size()))
    {
        const auto found = view.meterStates().find (view.project.session().tracks[(size_t) i].id);
        if (found != view.meterStates().end())
        {
            left = found->second.left;
            right = found->second.right;
            hold = found->second.peakHold;
        }
    }

    // The scale is linear in dB: -60 gives 0, -30 gives 0.5 and 0 gives 1. The limit keeps levels
    // above 0 dB inside the meter.
    const auto pos = [] (float d) { return juce::jlimit (0.0f, 1.0f, (d + 60.0f) / 60.0f); };
    const auto b = mh >= 20.0f ? 5.0f : 3.5f;
    // Two bars, a gap of 1 px between them and a margin of 1 px above and below.
    const auto full = 2.0f * b + 3.0f;

    if (frame)
    {
        g.setColour (c.bgDeep);
        g.fillRoundedRectangle (x - 1.0f, y - 1.0f, w + 2.0f, full, 2.5f);
    }

    // The bars and marks lie inside the frame.
    if (levels)
    {
        // The gradient spans the meter's whole width rather than the bar's length, so a colour
        // stands for a level: green up to 0.7 (-18 dB), amber at 0.9 (-6 dB) and red at the right
        // end. A short bar stays green.
        juce::ColourGradient gradient (juce::Colour (0xff3fbf6au), x, 0.0f, juce::Colour (0xffe8473cu), x + w, 0.0f, false);
        gradient.addColour (0.7, juce::Colour (0xff3fbf6au));
        gradient.addColour (0.9, amber);
        g.setGradientFill (gradient);
        // Levels of -59.5 dB and below would fill less than one percent of the width and are left
        // out.
        if (left > -59.5f)
            g.fillRect (juce::Rectangle<float> (x, y, w * pos (left), b));
        if (right > -59.5f)
            g.fillRect (juce::Rectangle<float> (x, y + b + 1.0f, w * pos (right), b));

        if (hold > -59.0f)
        {
            g.setColour (hold >= -0.5f ? c.accent : juce::Colours::white.withAlpha (0.9f));
            g.fillRect (juce::Rectangle<float> (x + w * pos (hold) - 1.0f, y - 1.0f, 1.5f, full));
        }
        // This block at the right end follows the hold and not the bars, so it stays lit after a
        // short peak until the hold has fallen below -0.5 dB.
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
        // Labels run from 0 dB to the left, and one closer than 15 px to the last drawn label is
        // skipped while its tick stays. At a width of 120 the ticks of 0, -6 and -12 lie at 120,
        // 108 and 96, so -6 gets no label. The start value lets the first label through.
        auto lastLabelled = -1000.0f;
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

//==============================================================================
void HeaderPainter::paintGroupHeaders (juce::Graphics& g)
{
    // A group row lies directly above the track whose groupHeaderHeight is positive. Its
    // background runs on across the lanes, while the name and buttons keep to the header's width.
    // State shown here also has to enter HeaderLayer::addGroupRows, or the column picture keeps
    // the old row.
    const auto& c = theme::colourTable;
    const auto& tracks = view.project.session().tracks;
    const auto lanes = view.laneArea();
    const auto wh = headerWidth;
    const auto right = view.laneRight();

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (0, lanes.getY(), right, lanes.getHeight());

    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        if (view.groupHeaderHeight (i) <= 0)
            continue;

        const auto top = view.trackTop (i);
        const auto groupId = tracks[(size_t) i].group;
        const auto* group = view.project.findGroup (groupId);
        // top is the lower edge of the group row, so the row is skipped when it ends above the
        // lanes or starts below them. An unknown group id is skipped too, which makes the pointer
        // valid from here on.
        if (top < lanes.getY() || top - TimelineContext::groupHeaderSize > lanes.getBottom() || group == nullptr)
            continue;

        const auto rowTop = top - TimelineContext::groupHeaderSize;
        g.setGradientFill (juce::ColourGradient::vertical (c.panelHi, (float) rowTop, c.panelTop, (float) top));
        g.fillRect (0, rowTop, right, TimelineContext::groupHeaderSize);
        g.setColour (c.blue.withAlpha (0.85f));
        g.fillRect (0, rowTop, 4, TimelineContext::groupHeaderSize);
        g.setColour (c.border);
        g.fillRect (0, top - 1, right, 1);

        const auto cy = (float) top - 12.0f;
        juce::Path triangle;
        // The triangle points right for a collapsed group and down for an open one.
        if (group->collapsed)
            triangle.addTriangle (11.0f, cy - 5.0f, 11.0f, cy + 5.0f, 18.0f, cy);
        else
            triangle.addTriangle (9.0f, cy - 3.0f, 19.0f, cy - 3.0f, 14.0f, cy + 4.0f);
        g.setColour (c.text);
        g.fillPath (triangle);

        // Counts over the whole track list without looking at the hidden flag, so hidden members
        // are included.
        const auto members = (int) std::count_if (tracks.begin(), tracks.end(),
                                                   [groupId] (const Track& t) { return t.group == groupId; });
        g.setFont (boldFont (11.5f));
        // The text starts at 26 and ends at wh - 74, which is 8 px before the M button.
        g.drawText (group->name.toUpperCase() + "   (" + juce::String (members) + ")", 26, rowTop, wh - 100,
                    TimelineContext::groupHeaderSize, juce::Justification::centredLeft, true);

        g.setFont (boldFont (10.5f));
        // M comes first, from wh - 66 to wh - 40, then S from wh - 36 to wh - 10.
        for (const auto solo : { false, true })
        {
            const auto active = view.groupAllFlag (groupId, solo);
            const juce::Rectangle<float> r ((float) (wh - (solo ? 36 : 66)), (float) top - 21.0f, 26.0f, 18.0f);
            g.setColour (active ? (solo ? amber : c.accent) : c.panel);
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (active ? juce::Colours::black : c.dim);
            g.drawText (solo ? "S" : "M", r, juce::Justification::centred, true);
        }
    }
}

// HeaderLayer does not call this, so the corner is in neither of its pictures and its state needs
// no entry in their keys.
void HeaderPainter::paintCorner (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto wh = headerWidth;

    g.setGradientFill (juce::ColourGradient::vertical (c.panelTop, 0.0f, c.panel, (float) TimelineContext::rulerBottom));
    g.fillRect (0, 0, wh, TimelineContext::rulerBottom);
    g.setColour (c.border);
    g.fillRect (0, TimelineContext::rulerBottom - 1, wh, 1);
    g.fillRect (wh - 1, 0, 1, TimelineContext::rulerBottom);

    g.setColour (c.dim);
    g.setFont (boldFont (10.0f));
    // The title ends at wh - 104, exactly where paintCornerButton places the first button.
    g.drawText (TRANS ("Tracce").toUpperCase(), 16, 0, wh - 120, TimelineContext::rulerBottom, juce::Justification::centredLeft, true);

    const auto& tracks = view.project.session().tracks;
    // One hidden track is enough to light the V button; an empty track list leaves it off.
    const auto anyHidden = std::any_of (tracks.begin(), tracks.end(), [] (const Track& t) { return t.hidden; });
    paintCornerButton (g, 0, "M", view.project.tracks().anyMute(), c.muteCol);
    paintCornerButton (g, 1, "S", view.project.tracks().anySolo(), c.soloCol);
    paintCornerButton (g, 2, "V", anyHidden, c.blue);
}

} // namespace vesk
