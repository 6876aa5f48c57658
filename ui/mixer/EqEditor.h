#pragma once

#include "model/StripControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace vesk
{

class Project;
struct TrackLive;

/** The EQ and compressor editor of one strip: a response graph with a draggable node per
    band (drag: frequency and gain; wheel: Q; double-click: gain to zero), four band
    panels, the compressor panel and the track type, whose choice applies the role preset.

    Every control writes the live values at once, one atomic store a field, and marks the
    session modified; nothing is undoable. The editor does not follow changes made
    elsewhere until its own next edit, but the graph is painted from the live values.
    Message thread only. */
class EqEditor : public juce::Component
{
public:
    EqEditor (Project& project, std::shared_ptr<TrackLive> live, std::function<double()> sampleRate);
    ~EqEditor() override;

    /** Copies the live values into every control (their callbacks do nothing meanwhile). */
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** The controls of one band. */
    struct BandControls
    {
        juce::ComboBox typeBox;
        juce::ToggleButton onButton;
        juce::Slider freqSlider, gainSlider, qSlider;
        juce::Label freqLabel, gainLabel, qLabel;
        juce::Rectangle<int> area;
    };

    /** The graph: x 46 .. width - 20, y 96 .. 326, 20 Hz .. 20 kHz on a log axis and
        -18 .. +18 dB. Values outside the axes are drawn at their ends. */
    static constexpr int graphLeft = 46, graphTop = 96, graphBottom = 326, graphRightMargin = 20;
    static constexpr float zeroDbY = 211.0f;
    static float xForFrequency (double hz, int width);
    static double frequencyForX (float x, int width);
    static float yForGain (double db);
    static double gainForY (float y);

    /** Where band's node is drawn: its frequency and gain (0 dB for the pass types). */
    juce::Point<float> nodePosition (int band) const;
    /** The band whose node is nearest to a point and closer than 16 px (the lower band
        on a tie), or -1. */
    int nodeAt (juce::Point<float> position) const;

    /** The description shown for a track type (that of type 0 for an unknown one). */
    static juce::String typeDescription (int trackType);

    /** Band colours, 1 to 4. */
    static juce::Colour bandColour (int band);

    Project& project;
    const std::shared_ptr<TrackLive> live;
    const std::function<double()> sampleRate;

    juce::ToggleButton eqOnButton;
    juce::Label typeLabel, descriptionLabel;
    juce::ComboBox typeBox;
    juce::ToggleButton compOnButton;
    std::array<juce::Slider, 5> compSliders;
    std::array<juce::Label, 5> compLabels;
    juce::Rectangle<int> compArea;
    juce::TextButton resetButton;
    std::array<BandControls, 4> bands;
    int draggedNode = -1;
    bool updating = false;

private:
    /** The common end of every EQ edit: switches the EQ on, enables the gain sliders of
        the bands that have a gain, marks the session modified and repaints. */
    void commit();
    void enableGainSliders();
    void dragNodeTo (juce::Point<float> position);
    void buildBand (int index);
    void buildCompressor();
    void paintGraph (juce::Graphics& g);
    void paintPanels (juce::Graphics& g);
    /** Sets a setting of a band through the door. */
    void setBand (int band, const char* key, double value);

    StripControl door { project };
    const int stripId = door.idOf (*live);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqEditor)
};

} // namespace vesk
