#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vesk
{

/** A stereo peak meter with fall-back, peak hold and the highest level seen since the
    last reset. The owner reads the audio thread's peaks on its timer and hands them to
    setLevels; the meter repaints only when a shown value moved visibly. Two looks: the
    plain one of the main window's input meter (-60 to +6 dB) and the strip look of the
    mixer (a clip lamp, a scale of twelve points down to -60 dB and a caption box).

    The owner writes classicLook, the background colours, caption and the opaque flag
    directly and repaints. Message thread only. */
class LevelMeter : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    /** The level that stands for silence, dB. */
    static constexpr float floorDb = -80.0f;

    LevelMeter() = default;

    /** The linear peaks (full scale 1.0) of each channel since the previous call. */
    void setLevels (float leftPeak, float rightPeak);
    /** Starts again after a pause: level and hold drop to the floor, and the peaks of the
        pause count only toward the maximum. */
    void restart (float leftPeak, float rightPeak);

    void paint (juce::Graphics& g) override;

    /** Any click forgets the maximum. */
    void mouseDown (const juce::MouseEvent& e) override;

    std::array<float, 2> levelDb { floorDb, floorDb };
    std::array<float, 2> holdDb { floorDb, floorDb };
    std::array<int, 2> holdCount { 0, 0 };
    bool classicLook = false;
    float maxDb = floorDb;

    std::array<float, 2> paintedLevel { 1.0e9f, 1.0e9f };
    std::array<float, 2> paintedHold { 1.0e9f, 1.0e9f };
    float paintedMax = 1.0e9f;

    juce::Colour backgroundTop { juce::Colours::transparentBlack };
    juce::Colour backgroundBottom { juce::Colours::transparentBlack };
    juce::String caption;

    /** Where a level lies on the strip look's scale: 0 at full scale, 1 at -60 dB and below. */
    static float stripScalePosition (float db);

private:
    void paintPlain (juce::Graphics& g);
    void paintStrip (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace vesk
