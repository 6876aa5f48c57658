/*
 * Draws the sample editor's view of one clip, or a short notice when there is no clip or asset to
 * draw. The ruler and the waveform or spectrogram go down first, then the selection, attack points
 * and play head over them. These steps share samplesPerPixel and viewStart, in samples counted
 * from the clip's first one; clip.offset turns such a position into one in the asset's buffer, and
 * clip.start relates it to the transport. Only the spectrogram is kept between paints, as an
 * image.
 */
#include "ui/timeline/SampleEditor.h"

#include "dsp/Spectrogram.h"
#include "engine/AudioEngine.h"
#include "ui/look/Theme.h"
#include "ui/timeline/layers/PaintKit.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

void SampleEditor::paint (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    g.fillAll (colours.panel);

    const auto area = displayArea();
    const auto* clip = editedClip();
    // The paint methods below use clip.asset without testing it, so this check must stay ahead of
    // them.
    if (clip == nullptr || clip->asset == nullptr)
    {
        g.setColour (colours.dim);
        g.setFont (juce::Font (14.0f));
        g.drawText (TRANS ("Il clip non c'e' piu'."), area, juce::Justification::centred);
        return;
    }

    const auto rate = project.session().sampleRate;
    g.setColour (colours.bgDeep);
    g.fillRect (area);

    // Clipping keeps marks that fall outside the area, such as a selection edge scrolled out of
    // view, off the rest of the panel. The border follows the restore so that nothing covers it.
    g.saveState();
    g.reduceClipRegion (area);
    if (spectrogram)
    {
        // The picture covers the whole area: the ruler goes on top of it.
        paintSpectrogram (g, area, *clip);
        paintRuler (g, area, rate, true);
    }
    else
    {
        paintRuler (g, area, rate, false);
        paintWaveform (g, area, *clip);
    }
    paintOverlays (g, area, *clip, rate);
    g.restoreState();

    g.setColour (colours.border);
    g.drawRect (area, 1);
}

juce::String SampleEditor::rulerLabel (double seconds, double step)
{
    const auto decimals = step < 0.01 ? 3 : step < 1.0 ? 2 : 1;
    const auto scale = std::pow (10.0, decimals);
    // Rounding comes before the zero test: with a step of 0.2, -0.004 s becomes round (-0.4) /
    // 100, which is a negative zero.
    auto shown = std::round (seconds * scale) / scale;
    if (shown == 0.0)
        shown = 0.0;   // a negative zero reads "-0.0"
    return juce::String (shown, decimals) + " s";
}

void SampleEditor::paintRuler (juce::Graphics& g, juce::Rectangle<int> area, double rate, bool overPicture) const
{
    static constexpr double steps[] = { 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 30, 60 };
    // Takes the smallest step whose marks lie more than 70 pixels apart, room for a 60 pixel
    // label. At 48000 Hz and 100 samples a pixel, 0.1 s gives 48 pixels and 0.2 s gives 96, so 0.2
    // s is used. If none fits, 60 s stays.
    double step = 60.0;
    for (const auto s : steps)
        if (s * rate / samplesPerPixel > 70.0)
        {
            step = s;
            break;
        }

    // Over a picture: a band for the labels and ticks in it, not lines across the picture.
    constexpr int bandHeight = 14;
    const auto& colours = theme::colourTable;
    if (overPicture)
    {
        g.setColour (colours.bgDeep.withAlpha (0.8f));
        g.fillRect (area.withHeight (bandHeight));
    }
    const auto lineBottom = (float) (overPicture ? area.getY() + bandHeight : area.getBottom());
    g.setFont (juce::Font (10.0f));

    // Marks are whole multiples of the step, so they keep their times as the view scrolls. The
    // 1e-9 saves a mark on the left edge: a quotient of 3.0000000000000004 would otherwise round
    // up to 4.
    paintkit::forEachTimeMark (std::ceil (viewStart / rate / step - 1e-9), step * rate / samplesPerPixel, area.getWidth(), [&] (double k)
    {
        const auto seconds = k * step;
        const auto sample = (double) std::llround (seconds * rate);
        const auto x = xOf (sample);
        if (x >= (float) area.getRight())
            return false;

        g.setColour (overPicture ? colours.dim : colours.grid);
        g.drawVerticalLine ((int) std::floor (x), (float) area.getY(), lineBottom);
        g.setColour (overPicture ? colours.text : colours.dim);
        g.drawText (rulerLabel (seconds, step), (int) x + 3, area.getY() + 1, 60, 12, juce::Justification::centredLeft);
        return true;
    });
}

void SampleEditor::paintSpectrogram (juce::Graphics& g, juce::Rectangle<int> area, const Clip& clip)
{
    // Renders again only when zoom, scroll or height changed. The exact comparison of doubles
    // works because the stored values are plain copies of the view's.
    if (spectrogramImage.isNull() || imageSamplesPerPixel != samplesPerPixel || imageViewStart != viewStart
        || imageHeight != area.getHeight())
    {
        // Asks for no more than is left of the clip, and for at least one sample. With 800 pixels,
        // 100 samples a pixel and 50000 samples left, it renders 500 columns, so the picture ends
        // where the clip does.
        const auto visible = std::max ((juce::int64) 1,
                                       std::min ((juce::int64) (area.getWidth() * samplesPerPixel),
                                                 clip.length - (juce::int64) viewStart));
        const auto columns = std::max (1, (int) ((double) visible / samplesPerPixel));
        spectrogramImage = renderSpectrogram (clip.asset->buffer, clip.offset + (juce::int64) viewStart, visible,
                                              project.session().sampleRate, columns, area.getHeight());
        imageSamplesPerPixel = samplesPerPixel;
        imageViewStart = viewStart;
        imageHeight = area.getHeight();
    }
    g.drawImageAt (spectrogramImage, area.getX(), area.getY());
}

void SampleEditor::paintWaveform (juce::Graphics& g, juce::Rectangle<int> area, const Clip& clip) const
{
    const auto& buffer = clip.asset->buffer;
    const auto channels = buffer.getNumChannels();
    const auto available = (juce::int64) buffer.getNumSamples();
    if (channels <= 0)
        return;

    // Each channel gets an equal lane, in which a sample of 1.0 reaches 46 % of the lane's height
    // from the centre.
    const auto laneHeight = (float) area.getHeight() / (float) channels;
    const auto scale = laneHeight * 0.46f;

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto centre = (float) area.getY() + laneHeight * ((float) ch + 0.5f);
        g.setColour (theme::colourTable.grid);
        g.drawHorizontalLine ((int) centre, (float) area.getX(), (float) area.getRight());

        g.setColour (theme::colourTable.green.withAlpha (0.9f));
        const auto* data = buffer.getReadPointer (ch);
        for (int p = 0; p < area.getWidth(); ++p)
        {
            const auto s0 = (juce::int64) (p * samplesPerPixel + viewStart);
            if (s0 >= clip.length)
                break;
            // The extra sample keeps a column from being empty when zoomed in: at 0.5 samples a
            // pixel from view start 0, column 0 reads sample 0. The stride k bounds the work when
            // zoomed out: 1001 samples give k = 15 and 67 reads.
            const auto s1 = std::min ((juce::int64) ((p + 1) * samplesPerPixel + viewStart) + 1, clip.length);
            const auto k = std::max ((juce::int64) 1, (s1 - s0) / 64);

            float low = 0.0f, high = 0.0f;
            for (auto s = s0; s < s1; s += k)
            {
                // Positions of the clip outside the asset's samples are skipped, so they draw as
                // silence.
                const auto index = clip.offset + s;
                if (index < 0 || index >= available)
                    continue;
                low = std::min (low, data[index]);
                high = std::max (high, data[index]);
            }
            const auto x = (float) (area.getX() + p);
            g.drawLine (x + 0.5f, centre - high * scale, x + 0.5f, centre - low * scale + 1.0f);
        }
    }
}

void SampleEditor::paintOverlays (juce::Graphics& g, juce::Rectangle<int> area, const Clip& clip, double rate) const
{
    const auto& colours = theme::colourTable;
    const auto left = (float) area.getX(), right = (float) area.getRight();
    const auto top = (float) area.getY(), bottom = (float) area.getBottom();

    if (selectionStart >= 0 && selectionStart != selectionEnd)
    {
        // The ends may be stored in either order, so they are sorted before the fill and the
        // length are computed.
        const auto from = std::min (selectionStart, selectionEnd), to = std::max (selectionStart, selectionEnd);
        const auto x0 = xOf ((double) from), x1 = xOf ((double) to);
        const auto fillLeft = std::max (left, x0), fillRight = std::min (right, x1);
        if (fillRight > fillLeft)
        {
            g.setColour (colours.blue.withAlpha (0.28f));
            g.fillRect (juce::Rectangle<float> (fillLeft, top, fillRight - fillLeft, bottom - top));
        }
        g.setColour (colours.blueShade);
        g.drawVerticalLine ((int) std::floor (x0), top, bottom);
        g.drawVerticalLine ((int) std::floor (x1), top, bottom);

        g.setColour (colours.text);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        // The label holds to the left edge of the area when the selection starts before the view.
        g.drawText (juce::String ((double) (to - from) / rate, 3) + " s", (int) std::max (left, x0) + 4,
                    area.getBottom() - 16, 120, 14, juce::Justification::centredLeft);
    }

    if (buttons[attacksButton].getToggleState())
    {
        g.setColour (colours.yellow.withAlpha (0.9f));
        for (const auto p : attackPoints)
        {
            const auto x = xOf ((double) p);
            if (x < left || x >= right)
                continue;
            g.drawVerticalLine ((int) std::floor (x), top, bottom);
            g.fillRect (juce::Rectangle<float> (std::floor (x) - 3.0f, top, 7.0f, 4.0f));
        }
    }

    // The transport counts on the timeline, so the clip's start is taken off: position 100800 in a
    // clip starting at 96000 is clip sample 4800.
    const auto head = xOf ((double) (engine.transport.nextPosition() - clip.start));
    if (head >= left && head < right)
    {
        g.setColour (colours.playhead);
        g.drawVerticalLine ((int) std::floor (head), top, bottom);
    }
}

} // namespace vesk
