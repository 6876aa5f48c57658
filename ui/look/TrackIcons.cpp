/*
 * Decides which emblem a track shows, paints it, and makes the square picture that can stand in
 * for an icon. A valid picture wins; otherwise the track's own icon number, or failing that its
 * role, selects a vector shape. The shapes are laid out in a unit square and stretched to the
 * target area when painted, so they hold no pixel sizes.
 */
#include "ui/look/TrackIcons.h"

#include "media/ImageDecoder.h"

namespace vesk
{

juce::String trackIconName (int icon)
{
    switch (icon)
    {
        case 1: return TRANS ("Voice-over");
        case 2: return TRANS ("Musica");
        case 3: return TRANS ("Effetti");
        case 4: return TRANS ("Cuffie");
        default: return {};
    }
}

int effectiveTrackIcon (int icon, int role)
{
    // A negative icon suppresses the role's: icon -1 with role 2 gives 0, while icon 0 with role 2
    // gives 2.
    if (icon != 0)
        return juce::jmax (icon, 0);
    return role >= 1 && role <= 4 ? role : 0;
}

bool trackHasIcon (const juce::Image& picture, int icon, int role)
{
    return picture.isValid() || effectiveTrackIcon (icon, role) >= 1;
}

void drawIcon (juce::Graphics& g, int icon, juce::Rectangle<float> area, juce::Colour colour)
{
    constexpr auto pi = juce::MathConstants<float>::pi;
    juce::Path filled, stroked;

    switch (icon)
    {
        case 1:
            filled.addRoundedRectangle (0.36f, 0.06f, 0.28f, 0.50f, 0.14f);
            // JUCE measures arc angles clockwise from the top, so this runs from the right through
            // the bottom to the left: a cradle whose lowest point, 0.28 + 0.46 = 0.74, is where
            // the stem begins.
            stroked.addArc (0.22f, 0.28f, 0.56f, 0.46f, pi / 2.0f, 3.0f * pi / 2.0f, true);
            stroked.startNewSubPath (0.50f, 0.74f);
            stroked.lineTo (0.50f, 0.92f);
            stroked.startNewSubPath (0.34f, 0.92f);
            stroked.lineTo (0.66f, 0.92f);
            break;
        case 2:
            filled.addEllipse (0.18f, 0.60f, 0.32f, 0.26f);
            filled.addRectangle (0.44f, 0.14f, 0.07f, 0.58f);
            stroked.startNewSubPath (0.50f, 0.15f);
            stroked.quadraticTo (0.62f, 0.40f, 0.82f, 0.46f);
            break;
        case 3:
            filled.addStar ({ 0.5f, 0.5f }, 8, 0.17f, 0.46f, 0.0f);
            break;
        case 4:
            filled.addRoundedRectangle (0.10f, 0.44f, 0.18f, 0.34f, 0.06f);
            filled.addRoundedRectangle (0.72f, 0.44f, 0.18f, 0.34f, 0.06f);
            // From left over the top to right: the band ends at height 0.12 + 0.34 = 0.46, inside
            // the two ear cups, which start at 0.44.
            stroked.addArc (0.16f, 0.12f, 0.68f, 0.68f, -pi / 2.0f, pi / 2.0f, true);
            break;
        default:
            return;
    }

    // The paths are scaled before stroking, so an area that is not square stretches the shapes but
    // not the line thickness.
    const auto toArea = juce::AffineTransform::scale (area.getWidth(), area.getHeight()).translated (area.getPosition());
    filled.applyTransform (toArea);
    stroked.applyTransform (toArea);

    g.setColour (colour);
    g.fillPath (filled);
    if (! stroked.isEmpty())
        g.strokePath (stroked, juce::PathStrokeType (juce::jmax (area.getWidth() * 0.09f, 1.2f),
                                                     juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawTrackIcon (juce::Graphics& g, const juce::Image& picture, int icon, int role,
                    juce::Rectangle<float> area, juce::Colour colour)
{
    const auto w = area.getWidth();

    if (picture.isValid())
    {
        // Restores the caller's clip region, opacity and colour on return.
        const juce::Graphics::ScopedSaveState saved (g);
        const auto corner = 0.2f * w;
        juce::Path clip;
        clip.addRoundedRectangle (area, corner);
        // fillDestination covers the whole area and may reach beyond it; this clip cuts the
        // overhang as well as the corners.
        g.reduceClipRegion (clip);
        // Images are drawn with the current opacity, which a translucent colour set earlier would
        // have lowered.
        g.setOpacity (1.0f);
        g.drawImage (picture, area, juce::RectanglePlacement::fillDestination);
        g.setColour (colour.withAlpha (0.8f));
        // Half a pixel in, the 1 px line lies wholly inside the area: a width of 24 gives a frame
        // 23 wide.
        g.drawRoundedRectangle ({ area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (w - 1.0f, 0.0f),
                                  juce::jmax (area.getHeight() - 1.0f, 0.0f) }, corner, 1.0f);
        return;
    }

    // The width sets the margin on both axes, so a very flat area could go below zero height
    // without the limit below.
    const auto inset = 0.08f * w;
    drawIcon (g, effectiveTrackIcon (icon, role),
              { area.getX() + inset, area.getY() + inset, juce::jmax (w - 2.0f * inset, 0.0f),
                juce::jmax (area.getHeight() - 2.0f * inset, 0.0f) },
              colour);
}

juce::Image squareTrackPicture (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};

    // Through our own decoder: JUCE's loaders crash the process on damaged files.
    const auto image = decodeImage (bytes.getData(), bytes.getSize());
    if (! image.isValid())
        return {};

    const auto side = juce::jmin (image.getWidth(), image.getHeight());
    // A 640 x 480 image gives side 480 taken from x = 80, y = 0; an odd surplus leaves its extra
    // pixel on the right or bottom.
    const auto square = image.getClippedImage ({ (image.getWidth() - side) / 2, (image.getHeight() - side) / 2, side, side });

    // Scaled as juce::Image::rescaled does, but into a cleared image: rescaled leaves an
    // opaque image's memory uninitialised, and the edge pixels, which the scaled square
    // covers only almost completely, would take in some of it.
    juce::Image picture (image.getFormat(), trackPictureSide, trackPictureSide, true);
    juce::Graphics g (picture);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // A side of 480 is scaled by 0.2; one below 96 is enlarged.
    g.drawImageTransformed (square, juce::AffineTransform::scale ((float) trackPictureSide / (float) side), false);
    return picture;
}

} // namespace vesk
