/*
 * Lays out a mixer strip and paints what its child controls do not draw themselves. resized moves
 * a cursor down from the top, reserving blocks that depend on the height tier and the kind of
 * strip, and gives the height left above the name plate to the fader and meter. On the way it
 * records rectangles for section bars, read-outs and panels. paint and its two helpers draw from
 * these and skip the empty ones, so the layout alone decides which of them appear. Values are read
 * at paint time from the live strip, the send knobs or the strip's own fields.
 */
#include "ui/mixer/ChannelStrip.h"

#include "model/TrackLive.h"
#include "ui/look/Painting.h"
#include "ui/look/Theme.h"
#include "ui/look/TrackIcons.h"

namespace vesk
{

namespace
{
// Values outside 1..4 get the dim colour; paint asks only for roles above 0.
juce::Colour roleColour (int role)
{
    switch (role)
    {
        case 1: return juce::Colour (0xff4aa8ffu);
        case 2: return juce::Colour (0xffb58cffu);
        case 3: return juce::Colour (0xffffc94du);
        case 4: return juce::Colour (0xff6fbf73u);
        default: return theme::colourTable.dim;
    }
}

/** A rectangle whose negative sizes are taken as 0. */
juce::Rectangle<int> area (int x, int y, int w, int h)
{
    // Widths below are often differences that go negative on a narrow strip. With an inner width
    // of 20 the output button would get 20 - 20 - 3 = -3, which becomes 0.
    return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
}
} // namespace

//==============================================================================
void ChannelStrip::resized()
{
    const int x = 0, y = 0, w = getWidth(), h = getHeight();
    const int x0 = x + 4;
    // The inner width leaves 4 px on each side and never goes below 0: a strip 80 px wide has 72,
    // one of 8 px has none.
    const int o = w < 9 ? 0 : w - 8;
    const bool full = h >= fullTierHeight;
    const bool compact = ! full && h >= compactTierHeight;
    const bool minimal = ! full && ! compact;

    // Cleared first because the code below sets only what the current tier shows. A rectangle left
    // from a taller layout would still be painted.
    for (auto* r : { &panTextArea, &ceilingTextArea, &grArea, &faderPanel, &namePlate, &sendTextArea[0], &sendTextArea[1],
                     &auxBox[0], &auxBox[1], &sectionArea[0], &sectionArea[1], &sectionArea[2] })
        *r = {};
    for (auto& title : sectionTitle)
        title.clear();

    // A control is never wider than the inner width, so a very narrow strip has none.
    auto place = [o] (juce::Component& c, juce::Rectangle<int> r, bool visible = true) {
        c.setBounds (visible ? r.withWidth (juce::jmin (r.getWidth(), o)) : juce::Rectangle<int>());
        c.setVisible (visible);
    };

    // Anchored to the bottom edge, not to the cursor, since the fader panel is later fitted
    // between the two.
    namePlate = area (x + 2, y + h - 20, w - 4, 18);
    int cursor = y + 18;
    auto beginSection = [&] (int index, const juce::String& title) {
        sectionArea[(size_t) index] = area (x + 1, cursor, w - 2, 12);
        sectionTitle[(size_t) index] = title;
        // A 12 px title bar and a 2 px gap.
        cursor += 14;
    };

    // A knob centred over its read-out; both absent in the minimal tier.
    auto knobWithReadout = [&] (juce::Slider& knob, int left, int width, int height, juce::Rectangle<int>& readout,
                                int readoutHeight) {
        // In the minimal tier the cursor stays put and the read-out stays empty, so the space goes
        // to what follows.
        place (knob, area (left, cursor, width, height), ! minimal);
        if (minimal)
            return;
        cursor += height;
        readout = area (x0, cursor, o, readoutHeight);
        cursor += readoutHeight;
    };

    if (isTrack())
    {
        if (full)
        {
            beginSection (0, TRANS ("INGRESSO"));
            const int eqWidth = juce::jmin (o, 34);
            place (eqButton, area (x0, cursor, eqWidth, 19));
            // Takes what the EQ button leaves. At an inner width of 72, EQ spans 4 to 38 and this
            // one 41 to 76, ending flush with the inner edge.
            place (outButton, area (x0 + eqWidth + 3, cursor, o - eqWidth - 3, 19));
            cursor += 21;
            const int ceilingWidth = juce::jmin (o, 24);
            place (limButton, area (x0, cursor, o - 24 - 2, 19));
            place (ceilingButton, area (x0 + o - ceilingWidth, cursor, ceilingWidth, 19));
            cursor += 21 + 2;
        }
        else
        {
            for (auto* c : { &eqButton, &outButton, &limButton, &ceilingButton })
                place (*c, {}, false);
        }
    }

    if (isMaster)
    {
        // Not tied to a tier: the limiter, MONO and DIM buttons stay in all three, and only the
        // ceiling knob drops out when minimal.
        beginSection (0, "LIMITER");
        place (masterLimiterButton, area (x0, cursor + 1, o, 22));
        cursor += 24;
        // Two halves with a 4 px gap: 72 gives 34 + 4 + 34.
        const int monoWidth = juce::jmax (0, juce::jmin (o, o / 2 - 2));
        place (monoButton, area (x0, cursor, monoWidth, 20));
        place (dimButton, area (x0 + monoWidth + 4, cursor, o - monoWidth - 4, 20));
        cursor += 22;
        // The +4 centres the 44 px knob in a span computed for 52: at width 80 it starts at 18 and
        // ends at 62, leaving 18 on each side.
        knobWithReadout (ceilingKnob, x + (w - 52) / 2 + 4, 44, 44, ceilingTextArea, 13);
        cursor += 2;
    }

    if (full)
    {
        beginSection (1, TRANS ("INSERTI"));
        for (auto& button : insertButtons)
        {
            place (button, area (x0, cursor, o, 17));
            cursor += 18;
        }
        cursor += 2;
    }
    else
    {
        for (auto& button : insertButtons)
            place (button, {}, false);
    }

    if (isTrack())
    {
        if (! minimal)
        {
            beginSection (2, TRANS ("MANDATE"));
            // Each send gets half the inner width, and its box, knob and read-out are all placed
            // from this split.
            const int a = juce::jmin (o, o / 2);
            auxBox[0] = area (x + 7, cursor, a - 6, 13);
            auxBox[1] = area (x + 7 + a, cursor, w - 14 - a, 13);
            cursor += 14;
            // The knobs are square and at most 46 px, so a narrower strip also uses less height
            // here and leaves more to the fader.
            const int v = juce::jmin (o / 2, 46);
            place (sendKnob[0], area (x + 4 + (a - v) / 2, cursor, v, v));
            place (sendKnob[1], area (x + 4 + a + (o - a - v) / 2, cursor, v, v));
            cursor += v;
            sendTextArea[0] = area (x0, cursor, a, 11);
            sendTextArea[1] = area (x + 4 + a, cursor, o - a, 11);
            cursor += 11 + 2;
        }
        else
        {
            for (auto& knob : sendKnob)
                place (knob, {}, false);
        }
    }

    // Taken before the cursor moves on, so the panel also lies behind the pan knob and the buttons
    // below. If the sections above have used up the height, it becomes empty and paint skips it.
    faderPanel = area (x + 1, cursor, w - 2, namePlate.getY() - cursor);
    cursor += 3;

    if (isTrack())
    {
        knobWithReadout (panKnob, x + (w - 60) / 2 + 4, 52, 48, panTextArea, 10);
        const int buttonWidth = juce::jmax (0, juce::jmin (o, (o - 8) / 3));
        place (muteButton, area (x0, cursor + 1, buttonWidth, 20));
        place (soloButton, area (x0 + buttonWidth + 4, cursor + 1, buttonWidth, 20));
        // The last button takes the rounding remainder: an inner width of 72 gives 21, 21 and 22
        // px with 4 px gaps.
        place (phaseButton, area (x0 + 2 * (buttonWidth + 4), cursor + 1, o - 2 * (buttonWidth + 4), 20));
        cursor += 22 + 2;
    }
    else if (isReturn)
    {
        place (muteButton, area (x + 8, cursor + 1, w - 16, 22));
        cursor += 24 + 2;
    }

    // About 46 % of the inner width, held between 38 and 48 but never wider than the strip allows:
    // 72 gives 33, raised to 38, and 100 gives 46.
    const int meterWidth = juce::jmin (o, juce::jlimit (38, 48, (int) (o * 0.46)));
    const int meterHeight = faderPanel.getBottom() - 4 - cursor;
    place (meter, area (x + w - 4 - meterWidth, cursor, meterWidth, meterHeight));
    // JUCE does not paint the parent behind an opaque child, so the meter has to fill its own
    // background. It is given the panel's gradient colours at its top and bottom edges to blend
    // in.
    meter.setOpaque (true);
    const auto& colours = theme::colourTable;
    auto panelColourAt = [&] (int py) {
        // An empty panel has no height to divide by, so it yields the top colour.
        const float t = faderPanel.getHeight() > 0 ? (float) (py - faderPanel.getY()) / (float) faderPanel.getHeight() : 0.0f;
        return colours.stripFixedA.interpolatedWith (colours.stripFixedB, juce::jlimit (0.0f, 1.0f, t));
    };
    // Must follow the placing of the meter, whose new bounds are read here.
    meter.backgroundTop = panelColourAt (meter.getY());
    meter.backgroundBottom = panelColourAt (meter.getBottom());

    int faderLeft = x0;
    int faderWidth = meter.getX() - 2 - x0;
    if (isMaster)
    {
        // The 39 px kept free are 19 above for the figure and 20 below for the GR label. A meter
        // of 39 px or less leaves the area empty, and paintMasterReadouts then draws no gain
        // reduction.
        grArea = area (x0 + 4, cursor + 19, 12, juce::jmax (0, meterHeight) - 39);
        // Makes room for the gain-reduction bar: it spans 8 to 20, and the fader starts at 22
        // instead of 4.
        faderLeft += 18;
        faderWidth -= 18;
    }
    place (fader, area (faderLeft, cursor, faderWidth, meterHeight));
}

//==============================================================================
void ChannelStrip::paint (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> body (1.0f, 0.0f, juce::jmax (0.0f, w - 2.0f), h);
    // Clamped because role - 1 indexes the group names further down.
    const int role = juce::jlimit (0, 4, live->trackType.load());

    g.setColour (isCurrent ? colours.panelTop : colours.panel);
    g.fillRect (body);
    g.setColour (isMaster ? colours.accent : colour);
    g.fillRect (body.withHeight (3.0f));

    int tagStart = 4;
    if (isTrack() && trackHasIcon (picture, iconType, role))
    {
        drawTrackIcon (g, picture, iconType, role, { 5.0f, 4.5f, 13.0f, 13.0f }, colour);
        // Moves the tag clear of the icon, which ends at 18.
        tagStart = 20;
    }
    juce::String tag;
    auto tagColour = colours.dim;
    if (isMaster)
        tag = "OUT";
    else if (isReturn)
        tag = "BUS";
    else if (role > 0)
    {
        tag = groupBusNames()[role - 1];
        tagColour = roleColour (role);
    }
    if (tag.isNotEmpty())
    {
        g.setColour (tagColour);
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        // The width shrinks by as much as the start moves, so the right edge stays put: at width
        // 80 the tag spans 4 to 76, or 20 to 76 beside an icon.
        g.drawText (tag, area (tagStart, 3, getWidth() - 8 - (tagStart - 4), 15), juce::Justification::centred, false);
    }

    for (size_t i = 0; i < sectionArea.size(); ++i)
    {
        const auto r = sectionArea[i].toFloat();
        if (r.isEmpty())
            continue;
        g.setColour (colours.bgDeep.interpolatedWith (colours.panel, 0.35f));
        g.fillRect (r);
        // A faint light line on top and a dark one at the bottom make the bar look raised.
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (r.withHeight (1.0f));
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRect (r.withTop (r.getBottom() - 1.0f));
        g.setColour (colours.dim);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText (sectionTitle[i], r, juce::Justification::centred, false);
    }

    if (isTrack())
        for (size_t i = 0; i < auxBox.size(); ++i)
        {
            const auto r = auxBox[i].toFloat();
            if (r.isEmpty())
                continue;
            g.setColour (colours.bgDeep);
            g.fillRoundedRectangle (r, 2.0f);
            const auto underline = juce::Rectangle<float> (r.getX() + 2.0f, r.getBottom() - 2.0f, juce::jmax (0.0f, r.getWidth() - 4.0f), 2.0f);
            g.setColour (i == 0 ? colours.yellow : colours.blue);
            g.fillRect (underline);
            g.setColour (colours.text);
            g.setFont (juce::Font (9.0f, juce::Font::bold));
            // The text box stops at the underline so the label is centred in the space above it.
            g.drawText (i == 0 ? "AUX A" : "AUX B", r.withBottom (underline.getY()), juce::Justification::centred, false);
        }

    if (! faderPanel.isEmpty())
    {
        const auto r = faderPanel.toFloat();
        // The same two colours over the same height as panelColourAt in resized. Change one
        // without the other and the meter shows up as a patch on the panel.
        g.setGradientFill (juce::ColourGradient::vertical (colours.stripFixedA, r.getY(), colours.stripFixedB, r.getBottom()));
        g.fillRect (r);
        // The shadow under the panel's top edge is 8 px high, or less on a shorter panel.
        const auto shade = r.withHeight (juce::jmin (8.0f, r.getHeight()));
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.3f), shade.getY(),
                                                           juce::Colours::transparentBlack, shade.getBottom()));
        g.fillRect (shade);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (r.withHeight (1.0f));
    }

    if (! namePlate.isEmpty())
    {
        g.setColour (colours.stripFixedC);
        g.fillRect (namePlate);
        g.setColour (colours.controlDark);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (isMaster ? juce::String ("MASTER") : name, namePlate.reduced (3, 0), juce::Justification::centred, true);
    }

    // Drawn after the fills, which would otherwise cover the frame; the current-track frame then
    // goes over this one.
    g.setColour (colours.border);
    g.drawRect (body, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.fillRect (juce::Rectangle<float> (2.0f, 3.0f, 1.0f, juce::jmax (0.0f, h - 3.0f)));
    if (isCurrent)
    {
        g.setColour (colours.blue.withAlpha (0.9f));
        g.drawRect (body, 1.5f);
    }

    if (isMaster)
        paintMasterReadouts (g);
    if (isTrack())
        paintTrackReadouts (g);
}

void ChannelStrip::paintMasterReadouts (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    if (! ceilingTextArea.isEmpty())
    {
        g.setColour (colours.dim);
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        // Shows the ceiling only while the limiter is on, so a change of either value needs a
        // repaint of this area.
        g.drawText (live->limiter.load() ? juce::String (live->ceiling.load(), 1) + " dB" : juce::String ("OFF"),
                    ceilingTextArea, juce::Justification::centred, false);
    }

    if (grArea.isEmpty())
        return;

    const auto r = grArea.toFloat();
    g.setColour (colours.bgDeep);
    g.fillRoundedRectangle (r, 2.0f);
    const auto inner = r.reduced (1.0f);
    g.setColour (colours.yellow);
    // The bar hangs from the top and is full at 12 dB: 6 dB of reduction fills half, and 15 dB
    // looks the same as 12.
    g.fillRect (inner.withHeight (inner.getHeight() * juce::jlimit (0.0f, 1.0f, grShown / 12.0f)));

    g.setColour (colours.controlDark.withAlpha (0.7f));
    // Marks at 3, 6, 9 and 12 dB on the bar's own scale; the half pixel centres each line on its
    // value.
    for (int db = 3; db <= 12; db += 3)
        g.fillRect (juce::Rectangle<float> (r.getRight(), inner.getY() + inner.getHeight() * (float) db / 12.0f - 0.5f, 3.0f, 1.0f));

    drawSmallBoldText (g, "GR", grArea.withY (grArea.getBottom()).withHeight (12).expanded (6, 0),
                       juce::Justification::centred, colours.controlDark);

    // The minus sign appears only above 0.05, so a tiny value such as 0.04 reads "0.0" and not
    // "-0.0".
    const auto readout = grReadout > 0.05f ? "-" + juce::String (grReadout, 1) : juce::String (grReadout, 1);
    g.setColour (grReadout > 0.1f ? juce::Colour (0xff8a5a00u) : colours.controlDark.withAlpha (0.8f));
    g.setFont (juce::Font (9.0f, juce::Font::bold));
    // Sits in the 19 px that resized keeps free above the bar.
    g.drawText (readout, juce::Rectangle<int> (grArea.getX() - 3, grArea.getY() - 14, 30, 12), juce::Justification::centredLeft, false);
}

void ChannelStrip::paintTrackReadouts (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    const int param = live->view.autoParam.load();
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    for (int i = 0; i < (int) sendTextArea.size(); ++i)
    {
        const auto& r = sendTextArea[(size_t) i];
        if (r.isEmpty())
            continue;
        const float value = (float) sendKnob[(size_t) i].getValue();
        // The automation lane's colour wins over the level: a send that is off still shows yellow
        // while it is the chosen lane.
        g.setColour (param == i + 2 ? colours.yellow : value > -59.5f ? colours.blue.brighter (0.3f) : colours.dim);
        g.drawText (sendText (i, value), r, juce::Justification::centred, false);
    }

    if (! panTextArea.isEmpty())
    {
        g.setColour (colours.controlDark);
        // Reads the stored pan, not the knob, so panMoved has to store the value before it
        // repaints. The font is the one set before the loop.
        g.drawText (panText (live->pan.load()), panTextArea, juce::Justification::centred, false);
    }
}

} // namespace vesk
