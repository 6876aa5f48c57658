/*
 * Shows a loudness meter's readings, coloured by how they compare with the delivery target chosen
 * in the session settings. The timer copies the meter's atomics into the shown fields, and
 * painting works from those, except for the speech mode and share, which it asks of the meter
 * directly. The settings own the choice of target: the selector writes it there and the timer
 * copies it back into the selector. layoutFor computes the geometry without touching the
 * component; resized stores the result, and the paint methods skip the parts it left empty.
 */
#include "ui/mixer/LoudnessPanel.h"

#include "dsp/LoudnessMeter.h"
#include "model/Project.h"
#include "ui/look/Painting.h"
#include "ui/look/Theme.h"
#include "ui/mixer/LoudnessTargets.h"

#include <cmath>

namespace vesk
{

namespace
{
juce::String reading (float value)
{
    return value <= LoudnessPanel::noReading ? juce::String::fromUTF8 ("-\xe2\x88\x9e") : juce::String (value, 1);
}

/** Where a loudness lies on the momentary bar: -50 LUFS at the left edge, -5 at the right. */
float barFraction (double lufs)
{
    // The scale is linear over 45 LU and clamps beyond its ends: -27.5 LUFS lies in the middle and
    // -23 at 27/45 = 0.6.
    return (float) juce::jlimit (0.0, 1.0, (lufs + 50.0) / 45.0);
}

/** A sunken value box: deep fill with a dark line along its top edge. */
void paintWell (juce::Graphics& g, juce::Rectangle<int> box)
{
    g.setColour (theme::colourTable.bgDeep);
    g.fillRoundedRectangle (box.toFloat(), 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (box.withHeight (juce::jmin (1, box.getHeight())));
}
} // namespace

LoudnessPanel::LoudnessPanel (Project& projectIn, Loudness::Meter& meterIn)
    : project (projectIn),
      meter (meterIn),
      resetButton (TRANS ("AZZERA")),
      speechButton (TRANS ("SOLO PARLATO"))
{
    const auto& targets = loudnessTargets();
    // Item ids are the table index plus one, because a ComboBox keeps id 0 for "nothing selected".
    for (int i = 0; i < (int) targets.size(); ++i)
        targetBox.addItem (juce::translate (juce::String::fromUTF8 (targets[(size_t) i].name)), i + 1);
    // Set without notification: otherwise onChange would run and mark the project as modified
    // although the user chose nothing.
    targetBox.setSelectedId (project.settings().loudnessStandard + 1, juce::dontSendNotification);
    targetBox.onChange = [this] {
        auto settings = project.settings();
        settings.loudnessStandard = targetBox.getSelectedId() - 1;
        project.setSettings (settings);
        project.markModified();
        repaint();
    };
    addAndMakeVisible (targetBox);

    resetButton.setTooltip (TRANS ("Azzera la misura integrata, il loudness range e i picchi"));
    resetButton.getProperties().set ("square", true);
    resetButton.onClick = [this] { restartMeasurement(); };
    addAndMakeVisible (resetButton);

    speechButton.getProperties().set ("square", true);
    speechButton.setClickingTogglesState (true);
    speechButton.setTooltip (TRANS ("Misura dialogue-gated: il loudness integrato conta solo i blocchi in cui c'e' parlato (stima per banda 300-3400 Hz). Cambiando modo la misura riparte"));
    speechButton.onClick = [this] {
        // The mode is set before the reset is requested, so the new measurement does not begin in
        // the old mode.
        meter.setSpeechOnly (speechButton.getToggleState());
        restartMeasurement();
    };
    addAndMakeVisible (speechButton);

    startTimerHz (15);
}

LoudnessPanel::~LoudnessPanel()
{
    stopTimer();
}

void LoudnessPanel::restartMeasurement()
{
    meter.requestReset();
    // Blanks the two held readings at once instead of waiting for the audio thread. The other
    // three are left to the next timer tick.
    shownIntegrated = -100.0f;
    shownTruePeak = -100.0f;
    repaint();
}

void LoudnessPanel::timerCallback()
{
    // Follows a change of the setting made elsewhere. Comparing first avoids touching the selector
    // on each tick.
    if (targetBox.getSelectedId() != project.settings().loudnessStandard + 1)
        targetBox.setSelectedId (project.settings().loudnessStandard + 1, juce::dontSendNotification);

    const float tp = meter.truePeak.load();
    // The meter's true peak is linear: 0.5 becomes about -6.0 dB. Zero has no logarithm and gets
    // -100, which lies below noReading and so counts as no reading.
    const float truePeakDb = tp > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (tp)) : -100.0f;
    const float m = meter.momentary.load(), s = meter.shortTerm.load(), i = meter.integrated.load();
    const float range = meter.loudnessRange.load();

    // Exact comparison is enough here, since the same floats come back until the meter publishes
    // new ones. Values are loaded once into locals, so what is compared is also what is stored.
    if (m == shownMomentary && s == shownShortTerm && i == shownIntegrated && range == shownRange && truePeakDb == shownTruePeak)
        return;
    shownMomentary = m;
    shownShortTerm = s;
    shownIntegrated = i;
    shownRange = range;
    shownTruePeak = truePeakDb;
    repaint();
}

//==============================================================================
const LoudnessTarget* LoudnessPanel::target() const
{
    if (project.settings().loudnessStandard < 1)
        return nullptr;
    const auto& targets = loudnessTargets();
    // An index past the end picks the last row: with eight rows, 12 gives row 7. The pointer stays
    // valid because the table is a static that nobody can change.
    return &targets[(size_t) juce::jlimit (0, (int) targets.size() - 1, project.settings().loudnessStandard)];
}

juce::Colour LoudnessPanel::integratedColour() const
{
    const auto& colours = theme::colourTable;
    const auto* t = target();
    if (t == nullptr || shownIntegrated <= noReading)
        return colours.text;
    const double d = std::abs (shownIntegrated - t->target);
    // The deviation counts in both directions. With target -23 and tolerance 0.5, -22.6 is green,
    // -21.5 is yellow because it is within 2.0, and -20.9 takes the accent colour.
    return d <= t->tolerance ? colours.green : d <= t->tolerance + 1.5 ? colours.yellow : colours.accent;
}

juce::Colour LoudnessPanel::truePeakColour() const
{
    const auto& colours = theme::colourTable;
    const auto* t = target();
    if (t != nullptr && shownTruePeak > t->maxTruePeak)
        return colours.accent;
    // Yellow appears only without a target: the table's limits are -1 dBTP or lower, so with a
    // target a peak above -1 has already returned.
    return shownTruePeak > -1.0f ? colours.yellow : colours.text;
}

juce::String LoudnessPanel::targetLine() const
{
    const auto* t = target();
    if (t == nullptr)
        return TRANS ("nessun obiettivo");
    auto line = TRANS ("obiettivo ") + juce::String (t->target) + " LUFS";
    if (shownIntegrated > noReading)
    {
        // Positive means too loud. A negative number brings its own sign, so only the plus has to
        // be added: -24.2 against -23 reads "-1.2 LU".
        const double d = shownIntegrated - t->target;
        line << "   " << (d >= 0.0 ? "+" : "") << juce::String (d, 1) << " LU";
    }
    return line;
}

//==============================================================================
LoudnessPanel::Layout LoudnessPanel::layoutFor (int width, int height)
{
    // Works by cutting strips off inner, so the order of the cuts decides who gets space. At 300 x
    // 400 the part under the tabs is 350 high; buttons and gap take 34, the selector and its gap
    // 34, which leaves a room of 282.
    constexpr int buttonHeight = 28, integratedHeight = 84, leastIntegratedHeight = 64, momentaryHeight = 34,
                  scaleHeight = 10, rowHeight = 24;
    Layout l;
    const int a = juce::jmax (0, width - 20);
    const int b = juce::jmax (0, height - 20);
    auto inner = juce::Rectangle<int> (10, 10, a, b);
    const auto take = [&inner] (int h) { return inner.removeFromTop (juce::jmin (inner.getHeight(), h)); };

    take (30);   // the mixer's tab buttons
    // The buttons are cut from the bottom before anything else is placed, so they keep their row
    // on a short panel. With less than 28 px left they stay empty.
    if (inner.getHeight() >= buttonHeight)
    {
        auto row = inner.removeFromBottom (buttonHeight);
        // Both buttons come out equal with 6 px between them: a = 280 gives r = 137, and 280 - 137
        // - 6 is 137 again.
        const int r = juce::jmax (0, juce::jmin (a, a / 2 - 3));
        l.speechButton = row.removeFromRight (r);
        l.resetButton = row.withWidth (juce::jmax (0, a - r - 6));
        inner.removeFromBottom (juce::jmin (inner.getHeight(), 6));
    }

    l.targetBox = take (26);
    take (8);
    const int momentaryRoom = 8 + momentaryHeight + scaleHeight;
    const int room = inner.getHeight();
    // The momentary part needs 8 + 34 + 10 = 52 px, so both boxes fit from 116 px on. A room of
    // 120 leaves the integrated box 68 px, and from 136 on it has its full 84. Between 64 and 115
    // the integrated box stands alone.
    if (room >= leastIntegratedHeight + momentaryRoom)
    {
        l.integratedBox = take (juce::jmin (integratedHeight, room - momentaryRoom));
        take (8);
        l.momentaryArea = take (momentaryHeight);
        l.momentaryScale = take (scaleHeight);
    }
    else if (room >= leastIntegratedHeight)
    {
        l.integratedBox = take (integratedHeight);
    }

    // The rows and the description, in the card less 12 px, 4 px under what lies above them.
    const auto card = juce::Rectangle<int> (0, 0, width, height).reduced (1, 0).reduced (12);
    // inner now covers what is free between the boxes and the buttons. The limits against the
    // card's top keep the rectangle from turning inside out on a tiny panel.
    auto below = card.withTop (juce::jmax (card.getY(), inner.getY() + 4))
                     .withBottom (juce::jmax (card.getY(), juce::jmin (card.getBottom(), inner.getBottom())));
    for (auto& row : l.rows)
    {
        // Returning here leaves the remaining rows and the description empty, and paintRows relies
        // on that order.
        if (below.getHeight() < rowHeight)
            return l;
        row = below.removeFromTop (rowHeight);
    }
    // The 4 px margins come off the 60, so the text gets at most 52 px, and it needs 20 px of free
    // height to appear.
    l.description = below.removeFromTop (juce::jmin (60, below.getHeight())).reduced (0, 4);
    if (l.description.getHeight() < 12)   // not one line of its text
        l.description = {};
    return l;
}

void LoudnessPanel::resized()
{
    layout = layoutFor (getWidth(), getHeight());
    targetBox.setBounds (layout.targetBox);
    integratedBox = layout.integratedBox;
    momentaryArea = layout.momentaryArea;
    resetButton.setBounds (layout.resetButton);
    speechButton.setBounds (layout.speechButton);
}

void LoudnessPanel::paint (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    const auto card = getLocalBounds().reduced (1, 0);

    g.setColour (colours.panel);
    g.fillRect (card);
    g.setColour (colours.bgDeep.interpolatedWith (colours.panel, 0.35f));
    g.fillRect (card.withHeight (juce::jmin (30, card.getHeight())));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (card.getX(), 29, card.getWidth(), 1);
    g.setColour (colours.border);
    g.drawRect (card, 1);

    const auto* t = target();
    paintIntegrated (g, t);
    paintMomentary (g, t);
    paintRows (g, t);
}

void LoudnessPanel::paintIntegrated (juce::Graphics& g, const LoudnessTarget* t)
{
    const auto& colours = theme::colourTable;
    const auto box = integratedBox;
    if (box.isEmpty())
        return;
    const auto status = integratedColour();

    paintWell (g, box);
    g.setColour (t != nullptr && shownIntegrated > noReading ? status.withAlpha (0.7f) : colours.border);
    g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 2.0f, 1.0f);

    auto title = TRANS ("Integrato (LUFS)");
    // speechShare is a fraction, so 0.4 is shown as 40%.
    if (meter.isSpeechOnly())
        title = TRANS ("Integrato - solo parlato (LUFS)") + "  "
              + juce::String (juce::roundToInt (meter.speechShare.load() * 100.0f)) + "%";
    drawSmallBoldText (g, title, { box.getX() + 12, box.getY() + 4, box.getWidth() - 12, 18 }, juce::Justification::centredLeft,
                       colours.dim);

    g.setColour (status);
    g.setFont (juce::Font (34.0f, juce::Font::bold));
    g.drawText (reading (shownIntegrated), box.getX(), box.getY() + 16, box.getWidth(), juce::jmax (0, box.getHeight() - 34),
                juce::Justification::centred, false);

    g.setColour (colours.dim);
    g.setFont (juce::Font (11.0f));
    g.drawText (targetLine(), box.withTrimmedTop (juce::jmax (0, box.getHeight() - 20)), juce::Justification::centred, false);
}

void LoudnessPanel::paintMomentary (juce::Graphics& g, const LoudnessTarget* t)
{
    const auto& colours = theme::colourTable;
    auto area = momentaryArea;
    if (area.isEmpty())
        return;

    const auto titleRow = area.withHeight (juce::jmin (13, area.getHeight()));
    drawSmallBoldText (g, TRANS ("Momentaneo"), titleRow, juce::Justification::centredLeft, colours.dim);
    g.setColour (colours.dim);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (reading (shownMomentary), titleRow, juce::Justification::centredRight, false);

    // Of the usual 34 px the title takes 14, which leaves a bar 20 px high.
    const auto bar = area.withTrimmedTop (juce::jmin (14, area.getHeight())).toFloat();
    if (bar.isEmpty())
        return;
    g.setColour (colours.bgDeep);
    g.fillRoundedRectangle (bar, 2.0f);
    const auto xAt = [&bar] (double lufs) { return bar.getX() + bar.getWidth() * barFraction (lufs); };

    if (t != nullptr)
    {
        // Drawn before the level, which then lies over the band. For -23 with tolerance 0.5 the
        // band covers 1/45 of the bar, about 6 px of 280.
        const float from = xAt (t->target - t->tolerance), to = xAt (t->target + t->tolerance);
        g.setColour (colours.green.withAlpha (0.22f));
        g.fillRect (juce::Rectangle<float> (from, bar.getY(), to - from, bar.getHeight()));
    }

    if (shownMomentary > noReading)
    {
        // The gradient runs over the whole bar rather than the filled part, so a given loudness
        // keeps its colour.
        g.setGradientFill (juce::ColourGradient (colours.green, bar.getX(), 0.0f, colours.accent, bar.getRight(), 0.0f, false));
        g.fillRect (juce::Rectangle<float> (bar.getX(), bar.getY() + 2.0f, xAt (shownMomentary) - bar.getX(),
                                            juce::jmax (0.0f, bar.getHeight() - 4.0f)));
    }

    // Comes after the level fill so that a loud signal does not cover the target line.
    if (t != nullptr)
    {
        g.setColour (colours.text);
        g.fillRect (juce::Rectangle<float> (xAt (t->target), bar.getY() - 1.0f, 1.5f, bar.getHeight() + 2.0f));
    }

    g.setColour (colours.dim.withAlpha (0.7f));
    g.setFont (juce::Font (8.5f));
    // The numbers are drawn below momentaryArea, in the 10 px that layoutFor sets aside as
    // momentaryScale.
    for (int lufs = -40; lufs <= -10; lufs += 10)
        g.drawText (juce::String (lufs), juce::Rectangle<float> (xAt (lufs) - 10.0f, bar.getBottom(), 20.0f, 10.0f),
                    juce::Justification::centred, false);
}

void LoudnessPanel::paintRows (juce::Graphics& g, const LoudnessTarget* t)
{
    const auto& colours = theme::colourTable;
    struct Row { const char* label; juce::String value; juce::Colour colour; };
    // The loop below indexes this array by layout.rows, so both need the same length and order.
    const Row rows[] = {
        { "Short-term (LUFS)", reading (shownShortTerm), colours.text },
        { "Loudness range (LU)", shownRange > 0.0f ? juce::String (shownRange, 1) : juce::String ("--"), colours.text },
        { "True peak (dBTP)", reading (shownTruePeak), truePeakColour() },
    };
    for (size_t i = 0; i < layout.rows.size(); ++i)
    {
        const auto line = layout.rows[i];
        // Rows are filled from the top, so the first empty one means that the later rows and the
        // description are empty too.
        if (line.isEmpty())
            return;
        drawSmallBoldText (g, rows[i].label, line.withTrimmedRight (90), juce::Justification::centredLeft, colours.dim);

        const int boxWidth = juce::jmin (line.getWidth(), 84);
        const auto box = juce::Rectangle<int> (line.getRight() - boxWidth, line.getY() + 2, boxWidth, 20);
        paintWell (g, box);
        g.setColour (rows[i].colour);
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        g.drawText (rows[i].value, box.withTrimmedRight (6), juce::Justification::centredRight, false);
    }

    if (t == nullptr || layout.description.isEmpty())
        return;
    g.setColour (colours.dim);
    g.setFont (juce::Font (10.0f));
    // Up to four lines; the scale of 1.0 forbids squeezing the letters to fit.
    g.drawFittedText (juce::translate (juce::String::fromUTF8 (t->description)), layout.description,
                      juce::Justification::topLeft, 4, 1.0f);
}

} // namespace vesk
