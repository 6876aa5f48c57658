/*
 * Previews a new length for a clip and asks for the stretch at the release. The state lives in
 * view.stretch rather than here: the press fills it, the steps change the previewed start and
 * length, and the clip itself stays untouched until the action runs. A clipId of 0 there means no
 * stretch is shown, and step and release then do nothing.
 */
#include "ui/timeline/gestures/StretchGesture.h"

#include <cmath>

namespace vesk
{

StretchGesture::StretchGesture (TimelineContext& v, juce::Point<int> down, int track, juce::int64 clip)
    : TimelineGesture (v, Mode::stretch, down, {}), trackIndex (track), clipId (clip)
{
}

bool StretchGesture::begin (const juce::MouseEvent& e)
{
    const auto* clip = project.findClip (clipId);
    if (clip == nullptr || ! juce::isPositiveAndBelow (trackIndex, (int) project.session().tracks.size()))
        return false;

    auto& s = view.stretch;
    const auto r = view.clipBounds (trackIndex, *clip);
    s.clipId = clip->id;
    s.pendingClipId = 0;
    s.startAtDown = s.previewStart = clip->start;
    s.lengthAtDown = s.previewLength = clip->length;
    s.leftEdge = (float) e.getPosition().x < r.getCentreX();
    view.buildSnapPoints (true);
    s.preview = makePreview (project.session().tracks[(size_t) trackIndex], *clip);
    return true;
}

void StretchGesture::step (const juce::MouseEvent& e, int)
{
    auto& s = view.stretch;
    if (s.clipId == 0)
        return;

    const auto h = snapped (sampleAt (e.getPosition().x));
    const auto len = s.lengthAtDown;
    // A clip of 48000 samples can go from 12000 to 192000; the floor of 64 keeps very short clips
    // from shrinking to nothing.
    const auto minimum = std::max<juce::int64> (len / 4, 64);
    const auto maximum = 4 * len;

    if (s.leftEdge)
    {
        // The end stays put. For a clip at 10000 of length 48000 it is 58000, so a pointer at
        // 50000 is held at 46000, which leaves the minimum of 12000.
        const auto end = s.startAtDown + len;
        s.previewStart = h < end - maximum ? end - maximum : std::min (end - minimum, h);
        s.previewLength = end - s.previewStart;
    }
    else
    {
        s.previewStart = s.startAtDown;
        s.previewLength = h - s.startAtDown < minimum ? minimum : std::min (maximum, h - s.startAtDown);
    }
    view.requestRepaint();
}

void StretchGesture::release (const juce::MouseEvent&)
{
    auto& s = view.stretch;
    if (s.clipId == 0)
        return;

    // Avoids a division by zero for an empty clip.
    const auto len = s.lengthAtDown < 2 ? 1 : s.lengthAtDown;
    const auto ratio = (double) s.previewLength / (double) len;
    // A change of 0.2% or less counts as none, and the preview just goes away.
    if (std::abs (ratio - 1.0) > 0.002 && view.actions.stretchClip)
    {
        // Set before the action, and taken back if no job is pending after it, since the preview
        // would then have nothing to wait for.
        s.pendingClipId = s.clipId;
        view.actions.stretchClip (s.clipId, ratio, s.previewStart);
        if (project.getPendingJobs() == 0)
            s.pendingClipId = 0;
    }
    if (s.pendingClipId == 0)
        restore();
    view.requestRepaint();
}

void StretchGesture::restore()
{
    view.stretch.clipId = 0;
    view.stretch.preview = {};
}

juce::Image StretchGesture::makePreview (const Track& track, const Clip& clip) const
{
    const auto r = view.clipBounds (trackIndex, clip);
    // The image width is capped, so the transform below squeezes a wider clip to fit: 32000 px are
    // drawn at half scale.
    const auto width = juce::jlimit (16, 16000, (int) std::ceil (r.getWidth()));
    const auto height = std::max (8, (int) r.getHeight() - 24);

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (-r.getX(), 0.0f)
                        .scaled ((float) width / std::max (r.getWidth(), 1.0f), 1.0f));
    g.setColour (track.colour.brighter (0.8f).withAlpha (0.92f));
    const juce::Rectangle<float> area (r.getX(), 0.0f, r.getWidth(), (float) height);
    view.paintClipWaveform (g, clip, area);
    return image;
}

} // namespace vesk
