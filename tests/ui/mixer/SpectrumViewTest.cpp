// The spectrum: the analysis's scaling, the frequency texts, the tilt, the per-column hold
// and what the view paints and reads out.

#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/TestEnvironment.h"
#include "ui/look/Theme.h"
#include "ui/mixer/SpectrumView.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Fills exactly one analysis frame, starting at phase zero. A frequency that lies on a bin
// completes whole cycles in it.
std::vector<float> sine (double hz, double rate, float amplitude = 1.0f)
{
    std::vector<float> s ((size_t) spectrumFftSize);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate);
    return s;
}

/** A view whose pull function hands out `signal` (newest last) at `rate`. */
struct Analyser
{
    explicit Analyser (double rateIn = 48000.0)
        : rate (rateIn),
          view ([this] (float* dest, int count) {
                    ++pulls;
                    // The signal is not used up: every pull hands out the same frame, so a tone
                    // keeps its level from tick to tick until a test changes `signal`.
                    for (int i = 0; i < count; ++i)
                        dest[i] = i < (int) signal.size() ? signal[(size_t) i] : 0.0f;
                },
                [this] { return rate; })
    {
        view.setSize (400, 260);
    }

    // The order of these members matters: the view comes last because its callbacks read the
    // others through `this`, so they exist before it and outlive it.
    double rate;
    std::vector<float> signal = std::vector<float> ((size_t) spectrumFftSize, 0.0f);
    int pulls = 0;
    SpectrumView view;
};

// The nearest bin: a tone between two bins is looked up at the closer one.
int bin (double hz, double rate)
{
    return juce::roundToInt (hz * spectrumFftSize / rate);
}
} // namespace

TEST (SpectrumView, FullScaleSineReadsAboutZeroDbAndSilenceTheFloor)
{
    std::vector<float> out;
    computeSpectrumDb (sine (1000.0, 48000.0).data(), out);
    ASSERT_EQ ((int) out.size(), spectrumBins);
    const int k = bin (1000.0, 48000.0);
    EXPECT_GE (out[(size_t) k], -1.5f) << "between bins a sine loses at most about 1.4 dB";
    EXPECT_LE (out[(size_t) k], 0.1f);
    EXPECT_LT (out[(size_t) k + 20], -60.0f) << "the window keeps the tone to its bins";

    // A sine right on a bin reads 0 dB; half scale reads -6 dB.
    const double onBin = 171.0 * 48000.0 / spectrumFftSize;
    // 171 whole cycles fit the frame, so nothing is lost between bins and the level can be checked
    // to 0.01 dB. Half the amplitude is 20 log10 (0.5) = -6.02 dB.
    computeSpectrumDb (sine (onBin, 48000.0).data(), out);
    EXPECT_NEAR (out[171], 0.0f, 0.01f);
    computeSpectrumDb (sine (onBin, 48000.0, 0.5f).data(), out);
    EXPECT_NEAR (out[171], -6.02f, 0.01f);

    const std::vector<float> silence ((size_t) spectrumFftSize, 0.0f);
    // The same vector is used again, so this also shows that the values of the tone before are
    // overwritten.
    computeSpectrumDb (silence.data(), out);
    for (float v : out)
        ASSERT_EQ (v, -90.0f);
}

TEST (SpectrumView, FrequencyTexts)
{
    struct Case { float hz; const char* text; };
    // Below 1000 the text is in whole hertz, so 999.4 gives "999 Hz"; from 1000 up it is in
    // kilohertz with two decimals.
    for (const auto c : { Case { 440.0f, "440 Hz" }, Case { 1250.0f, "1.25 kHz" }, Case { 20.0f, "20 Hz" },
                          Case { 999.4f, "999 Hz" }, Case { 1000.0f, "1.00 kHz" }, Case { 20000.0f, "20.00 kHz" } })
        EXPECT_EQ (formatFrequency (c.hz), juce::String (c.text)) << c.hz;
}

TEST (SpectrumView, TiltRaisesHighTonesAndLowersLowOnes)
{
    // At 32 kHz both tones lie right on a bin.
    struct Case { double hz; float gain; };
    // The tilt is 4.5 dB per octave, pivoting on 1 kHz: 4000 Hz is two octaves above and gains 9
    // dB, 250 Hz is two below and loses 9 dB.
    for (const auto c : { Case { 4000.0, 9.0f }, Case { 250.0, -9.0f }, Case { 1000.0, 0.0f } })
    {
        Analyser a (32000.0);
        a.signal = sine (c.hz, a.rate);
        // The synchronous notification runs the button's handler before the call returns, so
        // `tilt` can be checked on the next line.
        a.view.tiltButton.setToggleState (true, juce::sendNotificationSync);
        ASSERT_TRUE (a.view.tilt);
        OnDesktop shown (a.view);
        a.view.timerCallback();

        const auto k = (size_t) bin (c.hz, a.rate);
        // The tilt goes into the smoothed curve only, and `spectrum` keeps the measured level. One
        // tick is enough for the difference to show the full gain, because the curve rises at
        // once.
        EXPECT_NEAR (a.view.spectrum[k], 0.0f, 0.01f) << c.hz;
        EXPECT_NEAR (a.view.smoothed[k] - a.view.spectrum[k], c.gain, 0.05f) << c.hz;
    }
}

TEST (SpectrumView, CurveRisesAtOnceFallsSmoothlyAndTheHoldWaitsThenFalls)
{
    Analyser a;
    a.signal = sine (1000.0, a.rate);
    OnDesktop shown (a.view);
    a.view.timerCallback();

    // xForFrequency() counts from the view's left edge, while the column arrays start at the
    // plot's, so the plot's x is taken off.
    const int column = juce::roundToInt (a.view.xForFrequency (1000.0f)) - a.view.plotArea().getX();
    const float held = a.view.peakHold[(size_t) column];
    EXPECT_GT (held, -2.0f);
    EXPECT_NEAR (a.view.columns[(size_t) column], held, 1e-4f);
    EXPECT_NEAR (a.view.xForFrequency (a.view.peakFrequency), a.view.xForFrequency (1000.0f), 1.0f)
        << "the peak lies within a column of 1 kHz";

    const auto k = (size_t) bin (1000.0, a.rate);
    std::fill (a.signal.begin(), a.signal.end(), 0.0f);
    float curve = a.view.smoothed[k];
    // The ticks are called by hand with no message loop running, so the view's own timer cannot
    // slip in an extra one and the count stays exact.
    for (int tick = 1; tick <= 60; ++tick)
    {
        a.view.timerCallback();
        // Each tick keeps 82 % of the old level and takes 18 % of the -90 dB floor: from 0 dB the
        // curve goes to -16.2, then to -29.5.
        curve = curve * 0.82f - 90.0f * 0.18f;
        ASSERT_NEAR (a.view.smoothed[k], curve, 1e-3f) << "tick " << tick;
        // The hold stands still for holdTicks ticks, then drops 0.6 dB on each one after that.
        const float expected = tick <= SpectrumView::holdTicks ? held : held - 0.6f * (float) (tick - SpectrumView::holdTicks);
        ASSERT_NEAR (a.view.peakHold[(size_t) column], expected, 1e-3f) << "tick " << tick;
    }

    // At 0.6 dB a tick, 400 ticks would take the hold down by 240 dB, far past the floor, if
    // nothing stopped it.
    for (int tick = 0; tick < 400; ++tick)
        a.view.timerCallback();
    EXPECT_NEAR (a.view.peakHold[(size_t) column], -90.0f, 1e-3f) << "the hold never falls below the floor";
    EXPECT_LT (a.view.peakDb, -89.0f) << "silence leaves no peak to read out";
}

TEST (SpectrumView, NothingIsPulledWhileHidden)
{
    Analyser a;
    // Calling the tick directly shows that the callback itself checks whether the view is showing;
    // a stopped timer alone would not pass this.
    a.view.timerCallback();
    EXPECT_EQ (a.pulls, 0) << "off screen";

    OnDesktop shown (a.view);
    a.view.timerCallback();
    EXPECT_GT (a.pulls, 0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return a.pulls > 3; }, 30000)) << "its own timer pulls while it shows";

    a.view.setVisible (false);
    // Counted after hiding, so pulls made while the view still showed are left out.
    const int before = a.pulls;
    runMessageLoopFor (150);   // what would be ticks of its timer
    a.view.timerCallback();
    EXPECT_EQ (a.pulls, before);
}

TEST (SpectrumView, PaintsTheCurveAtTheTonesLevelAndReadsOutThePeakOrTheHover)
{
    Analyser a;
    a.signal = sine (1000.0, a.rate);
    OnDesktop shown (a.view);
    // Without the peak trace, the topmost blue pixel found below belongs to the curve.
    a.view.peaksButton.setToggleState (false, juce::sendNotificationSync);
    a.view.timerCallback();

    const auto& colours = theme::colourTable;
    const auto plot = a.view.plotArea();
    const auto image = paintedComponent (a.view, colours.bg);

    // The topmost pixel of the curve (blue, where the plot is near black) near a frequency's
    // column lies where its level maps to.
    const auto topOfCurve = [&] (float hz) {
        // Scans downwards over three columns, since a tone's peak is narrow and may be drawn a
        // pixel to the side. With no curve pixel found, the result is the plot's bottom.
        const int x = juce::roundToInt (a.view.xForFrequency (hz));
        for (int y = plot.getY(); y < plot.getBottom(); ++y)
            for (int dx = -1; dx <= 1; ++dx)
                if (const auto p = image.getPixelAt (x + dx, y); p.getBlue() - p.getRed() > 40)
                    return y;
        return plot.getBottom();
    };
    // The plot's height spans 96 dB with -90 at the bottom, so 0 dB lies 90/96 of the way up: 180
    // px in a plot 192 px high.
    const float zeroDbY = (float) plot.getBottom() - (float) plot.getHeight() * 90.0f / 96.0f;
    EXPECT_NEAR ((float) topOfCurve (1000.0f), zeroDbY, 3.0f);
    EXPECT_GE (topOfCurve (100.0f), plot.getBottom() - 2) << "far from the tone the curve lies on -90";

    // The read-out: the loudest peak, replaced by the value under the mouse.
    const auto readoutPixels = [&] {
        // Painted anew on each call, because the levels and the hover position change between the
        // calls.
        const auto painted = paintedComponent (a.view, colours.bg);
        int count = 0;
        for (int y = 34; y < 50; ++y)
            for (int x = a.view.getWidth() - 200; x < a.view.getWidth() - 12; ++x)
                count += coloursNear (painted.getPixelAt (x, y), colours.text, 30) ? 1 : 0;
        return count;
    };
    EXPECT_GT (readoutPixels(), 20) << "the peak read-out";
    std::fill (a.signal.begin(), a.signal.end(), 0.0f);
    // After 80 ticks the factor 0.82 has shrunk the tone's height above the floor to about a
    // ten-millionth, so no peak is left to read out.
    for (int tick = 0; tick < 80; ++tick)
        a.view.timerCallback();
    EXPECT_EQ (readoutPixels(), 0) << "no read-out over silence";
    // With the peak read-out gone, the text pixels counted next can come only from the hover
    // value.
    a.view.hoverX = plot.getCentreX();
    EXPECT_GT (readoutPixels(), 20) << "the value under the mouse";
}
