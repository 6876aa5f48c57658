#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace vesk
{

class AudioEngine;
class Project;

/** The director's own headphone mix for the actor: a switch that puts it in place of the
    master, and one level per track, taken after the track's fader. The switch is the
    project's `directorMix` flag and the levels are the tracks' `cueDb` (both session
    data); the engine reads them on the audio thread. Message thread. */
class DirectorMixPanel : public juce::Component,
                         public juce::ChangeListener
{
public:
    /** A track's name beside its level slider (-80 .. +6 dB). */
    class Row : public juce::Component
    {
    public:
        Row (int trackId, const juce::String& name, double levelDb);

        void resized() override;

        const int trackId;
        juce::Label name;
        juce::Slider level;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
    };

    DirectorMixPanel (Project& project, AudioEngine& engine);
    ~DirectorMixPanel() override;

    /** Drops every row and makes one per track of the session, in order. */
    void rebuild();

    /** Sizes the content to the rows and places them. */
    void layoutRows();

    /** Rebuilds the rows when the ordered list of track ids has changed or another session
        has replaced the one shown; a new session also sets the switch. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void resized() override;

    Project& project;
    AudioEngine& engine;

    juce::ToggleButton mixSwitch;
    juce::Label explanation;
    juce::Viewport viewport;
    juce::Component content;
    std::vector<std::unique_ptr<Row>> rows;

private:
    juce::uint64 shownGeneration = 0;   // the project's session the rows were made for

    void setTrackLevel (int trackId, double levelDb);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectorMixPanel)
};

} // namespace vesk
