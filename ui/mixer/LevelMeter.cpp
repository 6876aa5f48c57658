/*
 * Turns two linear channel peaks into decibel levels that rise at once and fall slowly, and draws
 * them as a pair of bars in one of two looks. setLevels, restart and mouseDown change the state;
 * painting just reads it, so a change reaches the screen through repaint. The painted values
 * record what the last repaint asked for by setLevels or restart was to show, and setLevels
 * compares against them to skip invisible changes. Levels and holds come down by themselves as
 * quieter peaks arrive, while the maximum waits for a click.
 */
#include "ui/mixer/LevelMeter.h"

#include "ui/look/Theme.h"

#include <cmath>

namespace vesk
{

namespace
{
// Hold and fall are counted in calls of setLevels, so their real speed depends on the owner: at 30
// calls a second, 45 updates last 1.5 s and 1.6 dB per update makes 48 dB a second.
constexpr int holdUpdates = 45;
constexpr float fallPerUpdate = 1.6f;
constexpr float holdFallPerUpdate = 1.0f;
// Lower levels are compared and recorded as this value. It lies just under the -60 dB where both
// scales end, so movement further down causes no repaint.
constexpr float repaintFloorDb = -61.0f;
constexpr float levelThreshold = 0.25f;
constexpr float maxThreshold = 0.05f;

// The strip look's scale: dB below full scale at its twelve points, each interval 1/11 of the column.
constexpr std::array<float, 12> stripPoints { 0.0f, 3.0f, 6.0f, 9.0f, 12.0f, 15.0f, 18.0f, 21.0f, 27.0f, 36.0f, 46.0f, 60.0f };

float peakToDb (float peak)
{
    // Negated so that NaN ends here too, together with zero and negative peaks; none of them may
    // reach the logarithm.
    if (! (peak > 0.0f))
        return LevelMeter::floorDb;
    return juce::jmax (LevelMeter::floorDb, 20.0f * std::log10 (peak));
}

bool movedBy (float a, float b, float threshold)
{
    return std::abs (a - b) > threshold;
}
} // namespace

void LevelMeter::setLevels (float leftPeak, float rightPeak)
{
    const float peaks[2] = { leftPeak, rightPeak };
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const float db = peakToDb (peaks[ch]);
        // A louder peak is taken at once; a quieter one lets the level down by at most
        // fallPerUpdate. From -10 dB, a peak of -30 dB gives -11.6 dB, and one of -10.5 dB gives
        // -10.5 dB.
        levelDb[ch] = db > levelDb[ch] ? db : juce::jmax (db, levelDb[ch] - fallPerUpdate);

        if (db >= holdDb[ch])
        {
            holdDb[ch] = db;
            holdCount[ch] = holdUpdates;
        }
        else
        {
            // The counter is read before it is decremented: a fresh hold stands still for 44
            // quieter updates while it runs from 45 to 1, and from the 45th on the mark loses 1 dB
            // each time.
            if (holdCount[ch] <= 1)
                holdDb[ch] = juce::jmax (floorDb, holdDb[ch] - holdFallPerUpdate);
            holdCount[ch] = juce::jmax (0, holdCount[ch] - 1);   // stays put once the hold falls
        }

        maxDb = juce::jmax (maxDb, db);
    }

    bool moved = movedBy (maxDb, paintedMax, maxThreshold);
    for (size_t ch = 0; ch < 2; ++ch)
        moved = moved || movedBy (juce::jmax (repaintFloorDb, levelDb[ch]), paintedLevel[ch], levelThreshold)
                      || movedBy (juce::jmax (repaintFloorDb, holdDb[ch]), paintedHold[ch], levelThreshold);
    if (! moved)
        return;

    // Recorded only when a repaint is requested. Doing it on each call would compare neighbouring
    // values, and a slow drift would never be drawn.
    for (size_t ch = 0; ch < 2; ++ch)
    {
        paintedLevel[ch] = juce::jmax (repaintFloorDb, levelDb[ch]);
        paintedHold[ch] = juce::jmax (repaintFloorDb, holdDb[ch]);
    }
    paintedMax = maxDb;
    repaint();
}

void LevelMeter::restart (float leftPeak, float rightPeak)
{
    levelDb.fill (floorDb);
    holdDb.fill (floorDb);
    holdCount.fill (0);
    maxDb = juce::jmax (maxDb, peakToDb (leftPeak), peakToDb (rightPeak));

    // The painted values take the clamped floor, matching what setLevels computes for silence, so
    // silence after a restart counts as no movement.
    paintedLevel.fill (repaintFloorDb);
    paintedHold.fill (repaintFloorDb);
    paintedMax = maxDb;
    repaint();
}

void LevelMeter::mouseDown (const juce::MouseEvent&)
{
    maxDb = floorDb;
    repaint();
}

// Finds the interval of stripPoints that holds the level and interpolates inside it, so narrow and
// wide dB intervals get equal height. For -24 dB the interval is 21 to 27, i is 8 and the result
// is (7 + 3/6) / 11, about 0.68.
float LevelMeter::stripScalePosition (float db)
{
    const float below = juce::jlimit (0.0f, 60.0f, -db);
    const float step = 1.0f / (float) (stripPoints.size() - 1);
    for (size_t i = 1; i < stripPoints.size(); ++i)
        if (below <= stripPoints[i])
            return ((float) (i - 1) + (below - stripPoints[i - 1]) / (stripPoints[i] - stripPoints[i - 1])) * step;
    return 1.0f;
}

void LevelMeter::paint (juce::Graphics& g)
{
    // JUCE paints nothing behind an opaque component, so it has to cover its whole area. Both
    // looks have rounded corners, and this fill is what shows there.
    if (isOpaque())
    {
        g.setGradientFill (juce::ColourGradient::vertical (backgroundTop, 0.0f, backgroundBottom, (float) getHeight()));
        g.fillAll();
    }

    if (classicLook)
        paintStrip (g);
    else
        paintPlain (g);
}

void LevelMeter::paintPlain (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (colours.bgDeep);
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (colours.border);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);

    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const float barWidth = (w - 4.0f) / 2.0f;
    const float top = y + 1.5f;
    const float travel = h - 3.0f;
    if (barWidth <= 0.0f || travel <= 0.0f)
        return;

    const auto positionOf = [&] (float db) {
        // The 66 dB from -60 to +6 are spread evenly and levels outside stick to the ends. 0 dB
        // gives t = 60/66, about 9% down from the top.
        const float t = juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 66.0f);
        return top + travel * (1.0f - t);
    };

    // The gradient spans the full travel, not the bar, so a colour belongs to a level. A stop at p
    // stands for 6 - 66p dB: 0.1 is -0.6 dB, 0.2 is -7.2 dB and 0.42 about -21.7 dB.
    juce::ColourGradient gradient (colours.accent, 0.0f, top, colours.green, 0.0f, top + travel, false);
    gradient.addColour (0.1, colours.accent);
    gradient.addColour (0.2, colours.yellow);
    gradient.addColour (0.42, colours.green);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        const float barX = x + 1.5f + (float) ch * (barWidth + 1.0f);
        const float levelY = positionOf (levelDb[ch]);
        g.setGradientFill (gradient);
        g.fillRect (juce::Rectangle<float> (barX, levelY, barWidth, top + travel - levelY));

        g.setColour (colours.text);
        g.fillRect (juce::Rectangle<float> (barX, positionOf (holdDb[ch]) - 1.0f, barWidth, 1.5f));
    }

    for (const float db : { 0.0f, -6.0f, -12.0f, -24.0f, -48.0f })
    {
        const float lineY = positionOf (db);
        if (db == 0.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (0.4f));
            g.fillRect (juce::Rectangle<float> (x, lineY, w, 1.0f));
        }
        else
        {
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.fillRect (juce::Rectangle<float> (x + 1.0f, lineY, w - 2.0f, 1.0f));
        }
    }
}

void LevelMeter::paintStrip (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const juce::Rectangle<float> inner (x + 1.0f, y + 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));

    // Shadow and face.
    g.setColour (juce::Colours::black.withAlpha (0.12f));
    g.fillRoundedRectangle (inner.translated (0.0f, 2.0f), 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.24f));
    g.fillRoundedRectangle (inner.translated (0.0f, 1.0f), 4.0f);
    g.setColour (juce::Colour (0xff2e302eu));
    g.fillRoundedRectangle (inner, 5.0f);
    g.setColour (juce::Colour (0xff747474u));
    g.drawRoundedRectangle (inner.reduced (0.75f), 5.0f, 1.5f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (inner.reduced (2.75f), 4.0f, 1.0f);

    // Working area: caption box at the bottom, then lamp, gap and bar column from the top.
    const float left = x + 6.0f;
    const float width = juce::jmax (0.0f, w - 12.0f);
    const float top = y + 7.0f;
    const float areaHeight = juce::jmax (0.0f, h - 14.0f);

    const float captionHeight = juce::jmin (areaHeight, 17.0f);
    const juce::Rectangle<float> captionBox (left, top + areaHeight - captionHeight, width, captionHeight);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawText (caption, captionBox, juce::Justification::centred, false);

    g.setColour (juce::Colours::white.withAlpha (0.25f));
    const float dotsY = captionBox.getY() - 3.0f;
    for (float dotX = left; dotX < left + width; dotX += 3.0f)
        g.fillRect (juce::Rectangle<float> (dotX, dotsY, 1.0f, 1.0f));

    // Each part takes at most what is left, so nothing turns negative and the column shrinks
    // first. A height of 114 gives an area of 100; caption 17, gap 4, lamp 5 and gap 3 leave a
    // column of 71.
    float rest = areaHeight - captionHeight;
    rest -= juce::jmin (4.0f, rest);
    const float lampHeight = juce::jmin (5.0f, rest);
    const float lampGap = juce::jmin (3.0f, rest - lampHeight);
    const float columnHeight = rest - lampHeight - lampGap;
    const float columnWidth = juce::jmin (0.4f * width, 12.0f, width);

    // A peak of exactly full scale leaves the lamp dark. Once lit it stays lit until a click, as
    // new peaks can only raise maxDb.
    g.setColour (maxDb > 0.0f ? theme::colourTable.accent : juce::Colour (0xff3a1d1bu));
    g.fillRoundedRectangle (juce::Rectangle<float> (left, top, columnWidth, lampHeight), 1.0f);

    const juce::Rectangle<float> column (left, top + lampHeight + lampGap, columnWidth, columnHeight);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRect (column.expanded (1.0f), 1.0f);

    const auto positionOf = [&] (float db) { return column.getY() + stripScalePosition (db) * column.getHeight(); };
    const float step = column.getHeight() / 11.0f;

    juce::ColourGradient gradient (juce::Colour (0xffff4a3au), 0.0f, column.getY(),
                                   juce::Colour (0xff36c24au), 0.0f, column.getBottom(), false);
    // The stops sit on scale points: 1/11 is -3 dB, 3/11 is -9 dB and 6/11 is -18 dB, below which
    // the colour no longer changes.
    gradient.addColour (1.0 / 11.0, juce::Colour (0xffffc23au));
    gradient.addColour (3.0 / 11.0, juce::Colour (0xff9fdc3cu));
    gradient.addColour (6.0 / 11.0, juce::Colour (0xff36c24au));

    const float barWidth = (columnWidth - 1.0f) / 2.0f;
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const juce::Rectangle<float> bar (left + (float) ch * (barWidth + 1.0f), column.getY(), juce::jmax (0.0f, barWidth), column.getHeight());
        g.setColour (juce::Colour (0xff1d2b1du));
        g.fillRect (bar);

        if (levelDb[ch] > -60.0f)
        {
            g.setGradientFill (gradient);
            g.fillRect (bar.withTop (positionOf (levelDb[ch])));
        }
        // Without this test the mark would stay on the bottom edge in silence, as it does in the
        // plain look.
        if (holdDb[ch] > -60.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (0.85f));
            g.fillRect (bar.withY (positionOf (holdDb[ch]) - 1.0f).withHeight (1.5f));
        }
    }

    // Scale marks and labels at the right of the column. A label is drawn whole or not at
    // all: where the widest one does not fit its box, the box takes the gaps beside it up
    // to the face's edge; a label that does not fit even so, or that would touch the last
    // one drawn above it, is left out.
    const float tickX = column.getRight() + 3.0f;
    const juce::Font labelFont (9.0f);
    float labelX = tickX + 3.0f + 4.0f;
    float labelWidth = juce::jmax (0.0f, left + width - labelX - 4.0f);
    // A strip 42 px wide has a first box of 4 px; 3 px more on the left and 6 on the right make it
    // 13.
    if (labelWidth < labelFont.getStringWidthFloat ("60"))
    {
        labelX = tickX + 3.0f + 1.0f;
        labelWidth = juce::jmax (0.0f, x + w - 4.0f - labelX);
    }

    g.setFont (labelFont);
    float lastLabelY = -1.0e9f;
    for (size_t i = 0; i < stripPoints.size(); ++i)
    {
        const float markY = column.getY() + (float) i * step;
        g.setColour (juce::Colour (0xff8e938eu));
        g.fillRect (juce::Rectangle<float> (tickX, markY, 3.0f, 1.0f));
        if (i + 1 < stripPoints.size())
            g.fillRect (juce::Rectangle<float> (tickX + 1.0f, markY + step * 0.5f, 1.0f, 1.0f));

        const juce::String label ((int) stripPoints[i]);
        // The distance runs from the last label drawn, not the last mark. With marks 6.5 px apart
        // and text 9 px high, every second label that fits appears: 0, 6, 12 and so on.
        if (markY - lastLabelY < labelFont.getHeight() || labelFont.getStringWidthFloat (label) > labelWidth)
            continue;
        lastLabelY = markY;
        g.setColour (juce::Colour (0xff9da29du));
        g.drawText (label, juce::Rectangle<float> (labelX, markY - 6.0f, labelWidth, 12.0f), juce::Justification::centredLeft, false);
    }
}

} // namespace vesk
