/*
 * Turns the most recent audio samples into a smoothed spectrum on a logarithmic frequency axis,
 * with held peaks and a read-out. While the view is visible, a 30 Hz timer pulls a block,
 * transforms it to decibels, smooths each bin and reduces the bins to one value per pixel column.
 * The tick leaves its paths, column values, holds and loudest point in members, and paint only
 * draws them. Both use the same mapping between pixels, frequencies and levels, so grid, curve and
 * read-out agree. peakHold and holdAge must have one entry more than the plot has pixels in width.
 */
#include "ui/mixer/SpectrumView.h"

#include "ui/look/Theme.h"

#include <array>
#include <cmath>
#include <complex>

namespace vesk
{

namespace
{
constexpr int fftOrder = 13;
// The permutation reverses exactly fftOrder bits, so the size has to be 2^13 = 8192.
static_assert ((1 << fftOrder) == spectrumFftSize);

/** The periodic Hann window, the twiddle factors and the bit-reversal permutation,
    built once per process. */
struct FftTables
{
    FftTables()
    {
        const double twoPi = juce::MathConstants<double>::twoPi;
        for (int i = 0; i < spectrumFftSize; ++i)
            window[(size_t) i] = 0.5 - 0.5 * std::cos (twoPi * i / spectrumFftSize);
        for (int k = 0; k < spectrumFftSize / 2; ++k)
            twiddle[(size_t) k] = std::polar (1.0, -twoPi * k / spectrumFftSize);
        for (int i = 0; i < spectrumFftSize; ++i)
        {
            int r = 0;
            // Mirrors the 13 bits of the index: 1 becomes 4096, and 3 becomes 4096 + 2048 = 6144.
            for (int b = 0; b < fftOrder; ++b)
                r |= ((i >> b) & 1) << (fftOrder - 1 - b);
            reversed[(size_t) i] = r;
        }
    }

    std::array<double, spectrumFftSize> window {};
    std::array<std::complex<double>, spectrumFftSize / 2> twiddle {};
    std::array<int, spectrumFftSize> reversed {};
};

const FftTables& tables()
{
    static const FftTables t;
    return t;
}

juce::Font monoFont (float height)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::bold);
}
} // namespace

void computeSpectrumDb (const float* samples, std::vector<float>& out)
{
    const auto& t = tables();
    // One work buffer per thread, allocated at its first call and overwritten in full by the loop
    // below.
    thread_local std::vector<std::complex<double>> x ((size_t) spectrumFftSize);

    // Storing the windowed input in bit-reversed order lets the passes below work in place and
    // leaves the bins in natural order.
    for (int i = 0; i < spectrumFftSize; ++i)
        x[(size_t) t.reversed[(size_t) i]] = { t.window[(size_t) i] * samples[i], 0.0 };

    // Thirteen passes join blocks of 2, 4 and so on up to 8192 values. The twiddle table is made
    // for the full size, so smaller blocks skip through it: size 8 uses every 1024th entry.
    for (int size = 2; size <= spectrumFftSize; size <<= 1)
    {
        const int half = size / 2;
        const int step = spectrumFftSize / size;
        for (int start = 0; start < spectrumFftSize; start += size)
            for (int k = 0; k < half; ++k)
            {
                auto& a = x[(size_t) (start + k)];
                auto& b = x[(size_t) (start + k + half)];
                const auto product = b * t.twiddle[(size_t) (k * step)];
                // b is written first because it needs the old value of a.
                b = a - product;
                a += product;
            }
    }

    out.resize ((size_t) spectrumBins);
    for (int k = 0; k < spectrumBins; ++k)
    {
        // A sine of amplitude 1 centred on a bin sums to 8192 / 2, halved again by the window's
        // mean of 0.5. Dividing by that 2048 puts it at 0 dB.
        const double magnitude = std::abs (x[(size_t) k]) / 2048.0;
        // The logarithm of zero is minus infinity, so an empty bin takes the floor directly.
        out[(size_t) k] = magnitude > 0.0 ? juce::jmax (SpectrumView::floorDb, (float) (20.0 * std::log10 (magnitude)))
                                          : SpectrumView::floorDb;
    }
}

juce::String formatFrequency (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";
    return juce::String (hz / 1000.0f, 2) + " kHz";
}

//==============================================================================
SpectrumView::SpectrumView (std::function<void (float*, int)> pull, std::function<double()> rate)
    : pullSamples (std::move (pull)),
      sampleRate (std::move (rate)),
      samples (16384, 0.0f),
      spectrum ((size_t) spectrumBins, floorDb),
      smoothed ((size_t) spectrumBins, floorDb),
      tiltButton (TRANS ("TILT")),
      peaksButton (TRANS ("PICCHI"))
{
    const auto blue = theme::colourTable.blue;
    for (auto* b : { &tiltButton, &peaksButton })
    {
        b->setClickingTogglesState (true);
        b->setColour (juce::TextButton::buttonOnColourId, blue);
        addAndMakeVisible (b);
    }
    tiltButton.setTooltip (TRANS ("Inclinazione +4,5 dB/ottava (come il rumore rosa appare piatto): rende piu' leggibili le alte frequenze"));
    tiltButton.onClick = [this] { tilt = tiltButton.getToggleState(); };

    peaksButton.setToggleState (true, juce::dontSendNotification);
    peaksButton.setTooltip (TRANS ("Mostra i picchi mantenuti"));
    peaksButton.onClick = [this] { showPeaks = peaksButton.getToggleState(); };

    // Before the first layout there is one column, so the hold vectors are not empty.
    resizeHolds (1);
}

SpectrumView::~SpectrumView()
{
    stopTimer();
}

juce::Rectangle<int> SpectrumView::plotArea() const
{
    // Leaves 32 pixels at the left for level labels, 10 at the right, 36 above for the header and
    // 46 below for frequency labels and buttons. A view 344 wide gets a plot of 302.
    return { 32, 36, juce::jmax (0, getWidth() - 42), juce::jmax (0, getHeight() - 82) };
}

float SpectrumView::xForFrequency (float hz) const
{
    const auto plot = plotArea();
    // The axis runs logarithmically from 20 Hz to 20 kHz, a ratio of 1000. 200 Hz is ten times the
    // start and lies at a third of the width; anything below 20 Hz lands on the left edge.
    return (float) plot.getX() + (float) plot.getWidth() * std::log (juce::jmax (hz, 20.0f) / 20.0f) / std::log (1000.0f);
}

float SpectrumView::frequencyAtX (float x) const
{
    const auto plot = plotArea();
    // The inverse of xForFrequency. The clamp keeps the outer halves of the first and last columns
    // within 20 Hz to 20 kHz, and a plot without width gives 20 Hz.
    const float u = plot.getWidth() > 0 ? juce::jlimit (0.0f, 1.0f, (x - (float) plot.getX()) / (float) plot.getWidth()) : 0.0f;
    return 20.0f * std::pow (1000.0f, u);
}

float SpectrumView::yForDb (float db) const
{
    const auto plot = plotArea().toFloat();
    // The plot spans 96 dB from -90 to +6, so 0 dB lies at 90 / 96, about 94 % of the height.
    // Levels outside stick to the edges.
    return plot.getBottom() - plot.getHeight() * juce::jlimit (0.0f, 1.0f, (db + 90.0f) / 96.0f);
}

void SpectrumView::resizeHolds (int count)
{
    // Levels already held stay in their columns and new columns start at the floor, while all ages
    // restart.
    peakHold.resize ((size_t) count, floorDb);
    holdAge.assign ((size_t) count, 0);
}

void SpectrumView::resized()
{
    const int w = getWidth(), h = getHeight();
    const int top = juce::jmax (0, h - 32);
    const int buttonHeight = juce::jmin (24, h);
    tiltButton.setBounds (12, top, juce::jlimit (0, 56, w - 12), buttonHeight);
    peaksButton.setBounds (74, top, juce::jlimit (0, 72, w - 74), buttonHeight);
    // Both edges of the plot count as columns, hence the width plus one.
    resizeHolds (juce::jmax (1, plotArea().getWidth() + 1));
}

void SpectrumView::visibilityChanged()
{
    if (isVisible())
        startTimerHz (30);
    else
        stopTimer();
}

void SpectrumView::mouseMove (const juce::MouseEvent& e)
{
    hoverX = e.x;
    repaint();
}

void SpectrumView::mouseExit (const juce::MouseEvent&)
{
    // -1 lies left of the plot, which paint takes as no pointer.
    hoverX = -1;
    repaint();
}

//==============================================================================
float SpectrumView::columnValue (float lo, float hi, double binWidth) const
{
    // The column's edges as fractional bin numbers. At 48 kHz a bin is 5.86 Hz wide, so with a
    // plot of 302 pixels a column near 100 Hz covers about 2.3 Hz and is interpolated, while one
    // near 1 kHz covers about 23 Hz and takes the maximum of its bins.
    const double first = lo / binWidth, last = hi / binWidth;
    if (last - first < 1.0)
    {
        // Narrower than a bin: read between the two nearest bins.
        const double position = juce::jlimit (0.0, (double) smoothed.size() - 1.001, (first + last) * 0.5);
        // The upper limit of size - 1.001 keeps i + 1 inside the vector.
        const auto i = (size_t) position;
        const double frac = position - (double) i;
        return (float) (smoothed[i] + (smoothed[i + 1] - smoothed[i]) * frac);
    }

    float value = floorDb;
    // Bin 0, the constant part of the signal, is left out. Taking the maximum keeps a single
    // narrow peak visible in a wide column; a column wholly above the last bin stays at the floor.
    const int from = juce::jmax (1, (int) std::ceil (first));
    const int to = juce::jmin ((int) std::floor (last), spectrumBins - 1);
    for (int k = from; k <= to; ++k)
        value = juce::jmax (value, smoothed[(size_t) k]);
    return value;
}

void SpectrumView::timerCallback()
{
    // The timer follows the view's own visible flag; isShowing also covers a hidden parent, where
    // the work would be wasted.
    if (! isShowing() || pullSamples == nullptr)
        return;

    pullSamples (samples.data(), spectrumFftSize);
    computeSpectrumDb (samples.data(), spectrum);

    // The minimum of 8000 keeps the bin width above zero when the rate is reported as 0.
    const double binWidth = juce::jmax (sampleRate != nullptr ? sampleRate() : 48000.0, 8000.0) / spectrumFftSize;
    for (size_t i = 0; i < spectrum.size(); ++i)
    {
        float value = spectrum[i];
        if (tilt)
            value += (float) (4.5 * std::log2 (juce::jmax ((double) i * binWidth, 1.0) / 1000.0));
        // Rises at once and falls by 18 % of the distance per tick: from -20 towards -60 dB the
        // next value is -27.2.
        smoothed[i] = value > smoothed[i] ? value : smoothed[i] * 0.82f + value * 0.18f;
    }

    const auto plot = plotArea();
    const int n = plot.getWidth();
    if ((int) peakHold.size() != n + 1)
        resizeHolds (n + 1);
    linePath.clear();
    fillPath.clear();
    columns.resize ((size_t) n + 1);
    peakDb = floorDb;

    const float left = (float) plot.getX(), bottom = (float) plot.getBottom();
    // The fill starts and ends on the bottom edge, so closing it runs along the baseline; linePath
    // holds only the curve.
    fillPath.startNewSubPath (left, bottom);
    for (int c = 0; c <= n; ++c)
    {
        const float x = left + (float) c;
        // Each column spans half a pixel to either side, so neighbours meet without a gap.
        const float lo = frequencyAtX (x - 0.5f), hi = frequencyAtX (x + 0.5f);
        const float value = columnValue (lo, hi, binWidth);
        columns[(size_t) c] = value;

        const float y = yForDb (value);
        if (c == 0)
            linePath.startNewSubPath (x, y);
        else
            linePath.lineTo (x, y);
        fillPath.lineTo (x, y);

        // The strict comparison gives equal levels to the lowest frequency.
        if (value > peakDb)
        {
            peakDb = value;
            peakFrequency = (lo + hi) * 0.5f;
        }

        auto& hold = peakHold[(size_t) c];
        auto& age = holdAge[(size_t) c];
        // Reaching the held level restarts its age. Once the age exceeds holdTicks it stays there,
        // so the hold drops by holdFallDb per tick until the signal meets it or it reaches the
        // floor.
        if (value >= hold)
        {
            hold = value;
            age = 0;
        }
        else if (++age > holdTicks)
        {
            hold = juce::jmax (floorDb, hold - holdFallDb);
        }
    }
    fillPath.lineTo (left + (float) n, bottom);
    fillPath.closeSubPath();

    repaint();
}

//==============================================================================
void SpectrumView::paint (juce::Graphics& g)
{
    const auto& colours = theme::colourTable;
    const int w = getWidth(), h = getHeight();
    const auto card = juce::Rectangle<int> (1, 0, juce::jmax (0, w - 2), h);
    const auto plot = plotArea();

    g.setColour (colours.panel);
    g.fillRect (card);
    g.setColour (colours.bgDeep.interpolatedWith (colours.panel, 0.35f));
    g.fillRect (card.withHeight (juce::jmin (30, h)));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (card.getX(), 29, card.getWidth(), 1);
    g.setColour (colours.border);
    g.drawRect (card, 1);
    g.setColour (colours.bgDeep);
    g.fillRect (plot);

    // Frequency grid with labels under the plot.
    struct GridLine { float hz; const char* label; };
    for (const auto line : { GridLine { 30, nullptr }, GridLine { 50, "50" }, GridLine { 100, "100" }, GridLine { 200, nullptr },
                             GridLine { 500, "500" }, GridLine { 1000, "1k" }, GridLine { 2000, nullptr },
                             GridLine { 5000, "5k" }, GridLine { 10000, "10k" } })
    {
        const float x = xForFrequency (line.hz);
        const bool major = line.hz == 100 || line.hz == 1000 || line.hz == 10000;
        g.setColour (colours.grid.withAlpha (major ? 0.9f : 0.5f));
        g.drawVerticalLine ((int) x, (float) plot.getY(), (float) plot.getBottom());
        if (line.label != nullptr)
        {
            g.setColour (colours.dim);
            g.setFont (monoFont (9.5f));
            g.drawText (line.label, juce::Rectangle<float> (x - 18.0f, (float) plot.getBottom() + 2.0f, 36.0f, 12.0f),
                        juce::Justification::centred, false);
        }
    }

    // Level grid labelled at the left.
    for (int db = -80; db <= 0; db += 20)
    {
        const float y = yForDb ((float) db);
        g.setColour (colours.grid.withAlpha (0.7f));
        g.drawHorizontalLine ((int) y, (float) plot.getX(), (float) plot.getRight());
        g.setColour (colours.dim);
        g.setFont (monoFont (9.5f));
        g.drawText (juce::String (db), juce::Rectangle<float> (3.0f, y - 6.0f, 22.0f, 12.0f), juce::Justification::centredRight,
                    false);
    }

    {
        // Confines the curves to the plot; the clip is restored at the end of this block, before
        // the read-out is drawn.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (plot);
        const auto top = (float) plot.getY(), bottom = (float) plot.getBottom();
        g.setGradientFill (juce::ColourGradient (colours.blue.withAlpha (0.55f), 0.0f, top, colours.blue.withAlpha (0.05f), 0.0f,
                                                 bottom, false));
        g.fillPath (fillPath);
        g.setColour (colours.blueShade);
        g.strokePath (linePath, juce::PathStrokeType (1.3f));

        if (showPeaks && ! peakHold.empty())
        {
            juce::Path holdLine;
            holdLine.startNewSubPath ((float) plot.getX(), yForDb (peakHold[0]));
            for (size_t c = 1; c < peakHold.size(); ++c)
                holdLine.lineTo ((float) plot.getX() + (float) c, yForDb (peakHold[c]));
            g.setColour (colours.yellow.withAlpha (0.8f));
            g.strokePath (holdLine, juce::PathStrokeType (1.0f));
        }
    }

    juce::String readout;
    const int column = hoverX - plot.getX();
    if (hoverX >= plot.getX() && hoverX < plot.getRight())
    {
        // Until the first tick columns is empty, and after a resize it may be shorter than the
        // plot, so an index outside it reads as the floor.
        const float value = juce::isPositiveAndBelow (column, (int) columns.size()) ? columns[(size_t) column] : floorDb;
        readout = formatFrequency (frequencyAtX ((float) hoverX)) + "  " + juce::String (value, 1) + " dB";
        g.setColour (colours.dim);
        g.drawVerticalLine (hoverX, (float) plot.getY(), (float) plot.getBottom());
    }
    else if (peakDb > -89.0f)
    {
        // With no pointer over the plot the loudest column of the last tick is shown, and nothing
        // at -89 dB or below.
        readout = TRANS ("picco ") + formatFrequency (peakFrequency) + "  " + juce::String (peakDb, 1) + " dB";
    }

    if (readout.isNotEmpty())
    {
        g.setColour (colours.text);
        g.setFont (monoFont (11.0f));
        g.drawText (readout, juce::Rectangle<int> (32, 34, juce::jmax (0, w - 44), 16), juce::Justification::centredRight, false);
    }
}

} // namespace vesk
