/*
 * Paints the video pane from state set elsewhere; the cached dialogue layout is all that painting
 * itself changes. The pane is built up from back to front: background, header strip, picture frame
 * or a message, cue band, pre-roll count, bottom bar. The cue band gives the room between its
 * header line and its progress bar to the dialogue, first narrowed on both sides to clear the
 * seconds at the right. Streamer, progress and blink are computed from the stored session time, so
 * they need no timer here and stand still when that time does.
 */
#include "ui/look/Painting.h"
#include "ui/look/Theme.h"
#include "ui/video/VideoViewer.h"

#include <cmath>

namespace vesk
{

namespace
{
const juce::Colour amber { 0xffffc94du };

// A text keeps its colour where that stands out from what lies under it; elsewhere (the
// amber and red of the band on a light theme) it is darkened just enough to be read.
juce::Colour on (juce::Colour background, juce::Colour ink)
{
    // The arguments change places: here the background comes first, in readableOn the ink.
    return theme::readableOn (ink, background);
}
}

void VideoViewer::paint (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const int w = getWidth();

    g.fillAll (c.bgDeep);

    // Header strip
    g.setGradientFill (juce::ColourGradient::vertical (c.panelTop, 0.0f, c.panel, (float) headerHeight));
    g.fillRect (0, 0, w, headerHeight);
    g.setColour (c.border);
    g.fillRect (0, headerHeight - 1, w, 1);
    g.setColour (c.blueShade);
    g.fillRoundedRectangle (12.0f, 11.0f, 4.0f, 12.0f, 2.0f);
    g.setColour (c.text);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("VIDEO", 24, 0, 60, headerHeight, juce::Justification::centredLeft, false);
    if (video != nullptr)
    {
        // The strip is a gradient, so the ink is fitted to its lower colour first and the result
        // to its upper one.
        g.setColour (on (c.panelTop, on (c.panel, c.dim)));
        g.setFont (juce::Font (11.0f));
        // The text starts at 78 and is w - 290 wide, which leaves 212 pixels free at the right: in
        // a pane 800 wide it ends at 588. Below 290 the width stays at zero instead of going
        // negative.
        g.drawText (video->file.getFileName() + "   " + juce::String (video->width) + "x" + juce::String (video->height)
                        + "   " + juce::String (video->fps, 3) + " fps",
                    78, 0, juce::jmax (0, w - 290), headerHeight, juce::Justification::centredLeft, true);
    }

    // Picture frame
    const auto picture = pictureArea();
    g.setFont (juce::Font (13.0f));
    if (video != nullptr)
    {
        g.setColour (juce::Colours::black);
        // One pixel larger than the picture on each side, so that the border line runs around the
        // picture and not over its edge.
        g.fillRect (picture.expanded (1));
        g.setColour (c.border);
        g.drawRect (picture.expanded (1));
        if (! videoReady)
        {
            g.setColour (on (juce::Colours::black, c.dim));
            g.drawText (TRANS ("Caricamento video..."), picture, juce::Justification::centred, false);
        }
    }
    else
    {
        g.setColour (on (c.bgDeep, c.dim));
        g.drawText (TRANS ("Nessun video"), picture, juce::Justification::centred, false);
    }

    if (showCueOverlay)
        paintCueBand (g, cueBandArea());

    // Pre-roll
    if (const int n = remainingCountdown(); n > 0)
    {
        g.setColour (on (c.panelTop, on (c.panel, amber)));
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        g.drawText ("PREROLL  " + juce::String (n), juce::Rectangle<int> (200, headerHeight).withCentre ({ w / 2, headerHeight / 2 }),
                    juce::Justification::centred, false);
    }

    paintBottomBar (g);
}

// Lays the band out from both ends: with a height of 120 the header line takes 6 to 22, the bar 98
// to 114, and the dialogue gets 26 to 98. The clamps keep sizes from going negative when the band
// is very small or empty.
void VideoViewer::paintCueBand (juce::Graphics& g, juce::Rectangle<int> band)
{
    const auto& c = theme::colourTable;
    const int h = band.getHeight();

    g.setColour (c.bgDeep);
    g.fillRect (band);
    g.setColour (recordingCue ? c.accent : c.border);
    g.fillRect (band.getX(), band.getY(), band.getWidth(), 1);

    const auto inner = band.reduced (juce::jmin (12, band.getWidth() / 2), 0);
    const int left = inner.getX(), textWidth = inner.getWidth();

    const auto headerLine = juce::Rectangle<int> (left, band.getY() + 6, textWidth, juce::jmin (16, juce::jmax (0, h - 6)));
    g.setColour (on (c.bgDeep, recordingCue ? c.accent : amber));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (cueHeader, headerLine, juce::Justification::centredLeft, true);

    const int barBottom = band.getBottom() - 6;
    const int barHeight = juce::jmin (16, juce::jmax (0, barBottom - band.getY()));
    const auto bar = juce::Rectangle<int> (left, barBottom - barHeight, textWidth, barHeight).toFloat();
    g.setColour (c.bgDeep.brighter (0.08f));
    g.fillRoundedRectangle (bar, 4.0f);

    const double in = cueInSeconds, out = cueOutSeconds;
    // At least one second, since the streamer's position is divided by it.
    const double lead = juce::jmax (1, streamerSeconds);
    if (showStreamer && transportPlaying && time >= in - lead && time < in)
    {
        // With the cue in at 10 s and a lead of 3 s, time 8.5 gives 1.5 / 3, so the head stands
        // halfway along the bar; it reaches the right end as the cue begins.
        const float head = (float) (left + (time - (in - lead)) / lead * textWidth);
        g.setColour (amber.withAlpha (0.55f));
        g.fillRoundedRectangle (bar.withRight (head), 4.0f);
        g.setColour (juce::Colours::white);
        g.fillRect (juce::Rectangle<float> (head - 2.0f, bar.getY() - 3.0f, 4.0f, bar.getHeight() + 6.0f));

        g.setColour (on (c.bgDeep, amber));
        g.setFont (juce::Font ((float) juce::jmax (0.55 * h, 30.0), juce::Font::bold));
        // Rounded up, so 1.5 s left reads 2 and the count ends on 1: at the cue's start this
        // branch no longer applies.
        g.drawText (juce::String ((int) std::ceil (in - time)), inner.withLeft (inner.getRight() - juce::jmin (secondsBoxWidth, textWidth)),
                    juce::Justification::centredRight, false);
    }
    else if (showStreamer && time >= in && time <= out && out > in)
    {
        // Unlike the streamer, the progress also shows while the transport is stopped inside the
        // cue. The condition out > in keeps the division below from meeting a zero length.
        g.setColour ((recordingCue ? c.accent : c.green).withAlpha (0.95f));
        g.fillRoundedRectangle (bar.withWidth ((float) ((time - in) / (out - in)) * bar.getWidth()), 4.0f);
        if (recordingCue)
        {
            g.setColour (on (c.bgDeep, juce::Colours::white));
            g.setFont (juce::Font ((float) juce::jmax (0.36 * h, 22.0), juce::Font::bold));
            g.drawText (juce::String (out - time, 1) + " s", inner.withLeft (inner.getRight() - juce::jmin (recordingSecondsBoxWidth, textWidth)),
                        juce::Justification::centredRight, false);
        }
    }

    const int spaceTop = headerLine.getBottom() + 4;
    const int clear = secondsLeftClearance (h, textWidth);
    // The same clearance comes off both sides, though the seconds stand only at the right, so that
    // the line stays centred in the band.
    paintDialogue (g, juce::Rectangle<int> (left + clear, spaceTop, textWidth - 2 * clear, juce::jmax (0, (int) bar.getY() - spaceTop)));

    if (recordingCue)
    {
        // Half-second phases of session time: 10.0 to 10.5 gives 20, even and bright; 10.5 to 11.0
        // gives 21, odd and dim.
        g.setColour (c.accent.withAlpha (((int) (time * 2.0)) % 2 != 0 ? 0.45f : 0.95f));
        g.drawRect (getLocalBounds().withTrimmedBottom (bottomBarHeight), 3);
    }
}

int VideoViewer::secondsLeftClearance (int bandHeight, int textWidth) const
{
    // Both places that write seconds need showStreamer, so without it the line may use the full
    // width.
    if (! showStreamer)
        return 0;

    // The widest the seconds can read: the streamer's whole length, and while recording the
    // whole cue. Kept for as long as they may show, so that the line does not jump when they
    // come and go.
    const juce::Font streamerFont ((float) juce::jmax (0.55 * bandHeight, 30.0), juce::Font::bold);
    int widest = juce::jmin (secondsBoxWidth, juce::roundToInt (std::ceil (
                                 streamerFont.getStringWidthFloat (juce::String (juce::jmax (1, streamerSeconds))))));
    if (recordingCue && cueOutSeconds > cueInSeconds)
    {
        const juce::Font progressFont ((float) juce::jmax (0.36 * bandHeight, 22.0), juce::Font::bold);
        widest = juce::jmax (widest, juce::jmin (recordingSecondsBoxWidth, juce::roundToInt (std::ceil (
                                         progressFont.getStringWidthFloat (juce::String (cueOutSeconds - cueInSeconds, 1) + " s")))));
    }
    // The line keeps at least a third of the band.
    return juce::jlimit (0, juce::jmax (0, textWidth / 3), widest + secondsGap);
}

void VideoViewer::paintDialogue (juce::Graphics& g, juce::Rectangle<int> space)
{
    // Each line-break character becomes a space, so the line wraps by width alone.
    const auto text = cueDialogue.replaceCharacters ("\r\n", "  ");
    const auto colour = on (theme::colourTable.bgDeep, theme::colourTable.text);
    // The colour is part of the key: a new theme lays the line out again in its colour.
    const auto key = text + "|" + juce::String (dialogueFontPx) + "|" + juce::String (space.getWidth()) + "x"
                     + juce::String (space.getHeight()) + "|" + colour.toString();
    // Repaints come often while time runs; the fitting below is repeated only when text, font
    // size, space or colour differ. Anything new that affects the layout must join the key.
    if (key != dialogueLayoutKey)
    {
        dialogueLayoutKey = key;
        float size = (float) dialogueFontPx;
        // Tries whole sizes downwards until the text fits or the size is 10 or less, so it ends
        // even when nothing fits: from 30 that is at most 21 layouts.
        for (;;)
        {
            juce::AttributedString attributed;
            attributed.setJustification (juce::Justification::centredTop);
            attributed.setWordWrap (juce::AttributedString::byWord);
            attributed.append (text, juce::Font (size), colour);
            dialogueLayout.createLayout (attributed, (float) space.getWidth());
            if (dialogueLayout.getHeight() <= (float) space.getHeight() || size <= 10.0f)
                break;
            size -= 1.0f;
        }
        dialogueLayoutSize = size;
    }

    // Centres the line vertically: 40 high in a space of 72 leaves 16 above and below. A text
    // still too tall at the least size sticks out equally at both ends.
    const float top = (float) space.getY() + ((float) space.getHeight() - dialogueLayout.getHeight()) * 0.5f;
    dialogueLayout.draw (g, juce::Rectangle<float> ((float) space.getX(), top, (float) space.getWidth(), dialogueLayout.getHeight()));
}

void VideoViewer::paintBottomBar (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const auto bar = bottomBarArea();

    g.setGradientFill (juce::ColourGradient::vertical (c.panel, (float) bar.getY(), c.panelTop, (float) bar.getBottom()));
    g.fillRect (bar);
    g.setColour (c.border);
    g.fillRect (bar.getX(), bar.getY(), bar.getWidth(), 1);

    const auto box = juce::Rectangle<int> (12, bar.getY() + 10, 150, juce::jmax (0, bar.getHeight() - 20));
    g.setColour (c.bgDeep);
    g.fillRoundedRectangle (box.toFloat(), 6.0f);
    g.setColour (on (c.bgDeep, c.playhead));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 18.0f, juce::Font::bold));
    // Zeros stand in until a time code has been written.
    g.drawText (shownTimecode.isEmpty() ? juce::String ("00:00:00:00") : shownTimecode, box, juce::Justification::centred, false);

    drawSmallBoldText (g, TRANS ("Offset video"), juce::Rectangle<int> (getWidth() - 12 - 244, bar.getY() + 6, 244, 12),
                       juce::Justification::centredRight, c.dim);
}

} // namespace vesk
