#pragma once

#include "base/ResourceSampler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace vesk
{

/** The small load display of the main window's toolbar: every 500 ms a reading of the
    computer's and the program's CPU load, memory and disk traffic, shown in one of three
    views chosen by the stacked tabs "CPU", "RAM" and "DISCO" (kept under "resmon.mode"):
    a large figure, a small one and a 30-second graph. Every tenth valid reading, from the
    first, reads the free space of the session's disk again. Message thread only; the
    timer runs for the widget's whole life, hidden or not. */
class ResourceMonitor : public juce::Component,
                        public juce::SettableTooltipClient,
                        private juce::Timer
{
public:
    static constexpr int historySize = 60;

    /** sessionFolder gives the folder whose disk is measured (the home folder stands in
        when it is unset or the folder does not exist). */
    explicit ResourceMonitor (std::function<juce::File()> sessionFolder);
    ~ResourceMonitor() override;

    /** 0 CPU, 1 RAM, 2 DISCO (clamped); stored under "resmon.mode"; repaints. */
    void setMode (int mode);
    int getMode() const noexcept { return mode; }

    /** What a tick does with its reading: an invalid one is only kept as the last; a
        valid one joins the history, every tenth from the first refreshes the free space,
        and the widget repaints. */
    void addSample (const ResourceSample& sample);

    const ResourceSample& lastSample() const noexcept { return last; }
    int historyCount() const noexcept { return count; }
    /** The free space of the session's disk in GiB; negative until it is read. */
    double freeSpaceGb() const noexcept { return freeGb; }

    /** The large and small texts of a view. */
    struct Texts
    {
        juce::String large, small;
    };
    static Texts textsFor (int mode, const ResourceSample& sample, double freeSpaceGb);

    /** The heading line of a monitor that wide: the view's word at the left, the small
        figures right of it in a font made smaller (down to 6.5 points) until they fit, so
        that they never cover the word. */
    struct Heading
    {
        juce::Rectangle<int> word, figures;
        juce::Font wordFont, figuresFont;
    };
    static Heading headingFor (int width, const juce::String& word, const juce::String& figures);

    /** A figure of GB or MB/s: one fixed decimal below 10, else up to six significant
        digits with no trailing zeros ("10.0", "10.4", "12.3457"). */
    static juce::String formatFigure (double value);

    /** The colour of a level: below 60 green, below 85 yellow, else the accent. */
    static juce::Colour levelColour (double percent);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;

    juce::Rectangle<int> tabArea (int index) const { return tabs[(size_t) juce::jlimit (0, 2, index)]; }

private:
    void timerCallback() override;
    void readFreeSpace();
    juce::Colour currentLevelColour() const;

    std::function<juce::File()> sessionFolder;
    ResourceSampler sampler;
    ResourceSample last;
    std::array<std::array<float, historySize>, 3> history {};
    int next = 0, count = 0;
    juce::int64 validReadings = 0;
    double freeGb = -1.0;
    int mode = 0;
    std::array<juce::Rectangle<int>, 3> tabs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResourceMonitor)
};

} // namespace vesk
