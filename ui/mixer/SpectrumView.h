#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vesk
{

/** Samples an analysis takes and the bins it gives (0 .. fftSize / 2). */
constexpr int spectrumFftSize = 8192;
constexpr int spectrumBins = spectrumFftSize / 2 + 1;

/** Level in dB of every bin of a Hann-windowed 8192-point FFT of samples (8192 values):
    |X[k]| / 2048, so a full-scale sine reads 0 dB; at least -90. out gets spectrumBins
    values. Any thread. */
void computeSpectrumDb (const float* samples, std::vector<float>& out);

/** "440 Hz" below 1000 Hz, else kHz with two decimals: "1.25 kHz". */
juce::String formatFrequency (float hz);

/** The real-time spectrum of the master mix: 30 times a second while it shows, the newest
    8192 samples, optionally tilted by +4.5 dB per octave around 1 kHz, smoothed (instant
    rise, exponential fall), one value per pixel column on a logarithmic 20 Hz - 20 kHz
    axis, with a peak hold per column and a read-out of the loudest peak or of the
    frequency under the mouse. Message thread only. */
class SpectrumView : public juce::Component,
                     private juce::Timer
{
public:
    SpectrumView (std::function<void (float*, int)> pullSamples, std::function<double()> sampleRate);
    ~SpectrumView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** One analysis and repaint; nothing while the view is not on screen. */
    void timerCallback() override;

    /** The plot area in local coordinates. */
    juce::Rectangle<int> plotArea() const;
    /** Pixel x of a frequency and frequency at a pixel x, on the plot's log axis. */
    float xForFrequency (float hz) const;
    float frequencyAtX (float x) const;

    /** Hold ticks before a column's hold falls, and its fall per tick. */
    static constexpr int holdTicks = 45;
    static constexpr float holdFallDb = 0.6f;
    static constexpr float floorDb = -90.0f;

    std::function<void (float*, int)> pullSamples;
    std::function<double()> sampleRate;
    std::vector<float> samples;
    std::vector<float> spectrum;
    std::vector<float> smoothed;
    std::vector<float> columns;
    std::vector<float> peakHold;
    std::vector<int> holdAge;
    juce::Path linePath, fillPath;
    juce::TextButton tiltButton, peaksButton;
    float peakFrequency = 0.0f;
    float peakDb = -120.0f;
    int hoverX = -1;
    bool tilt = false;
    bool showPeaks = true;

private:
    void resizeHolds (int count);
    float columnValue (float lo, float hi, double binWidth) const;
    float yForDb (float db) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};

} // namespace vesk
