#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesk
{

/** Track icons: 0 none, 1 "Voice-over" (a microphone), 2 "Musica" (a note), 3 "Effetti"
    (an eight-pointed star), 4 "Cuffie" (headphones). Any other number names and draws
    nothing. A track with icon 0 shows the icon of its role (dialogue 1, M&E 2, effects 3,
    guide 4), unless it has a picture. Track pictures in the session file are
    model/TrackPicture.h's. Message thread (painting). */

/** The translated name of a track icon; empty for any number but 1..4. */
juce::String trackIconName (int icon);

/** The icon a track shows: its own when not 0 (a negative one is none), else its role's
    when the role is 1..4, else 0. */
int effectiveTrackIcon (int icon, int role);

/** Whether a track shows an emblem: a picture, or an effective icon. */
bool trackHasIcon (const juce::Image& picture, int icon, int role);

/** Draws a vector icon scaled to area in colour; strokes are 9 % of the area's width
    thick, at least 1.2 px. */
void drawIcon (juce::Graphics& g, int icon, juce::Rectangle<float> area, juce::Colour colour);

/** Draws a track's emblem: its picture, filling area with rounded corners and a thin
    frame in colour; without a picture the effective icon, 8 % of the width in from every
    side. */
void drawTrackIcon (juce::Graphics& g, const juce::Image& picture, int icon, int role,
                    juce::Rectangle<float> area, juce::Colour colour);

/** Side of a track picture. */
inline constexpr int trackPictureSide = 96;

/** The track picture made from an image file (PNG or JPEG): its centred square scaled to
    96 x 96. A null image when the file cannot be read or decoded. */
juce::Image squareTrackPicture (const juce::File& file);

} // namespace vesk
