#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vesk
{

class Project;
struct Clip;

/** The clip info line: the numbers of the selected clip with the smallest id (start and
    end as time code, length and file offset in seconds, gain in dB, fades in ms) and its
    mute and phase switches, each editable. Every edit of a field is one undoable clip edit;
    every change message of the project refreshes the fields, never overwriting an editor
    that has the keyboard focus. Message thread. */
class InfoLinePanel : public juce::Component,
                      public juce::ChangeListener
{
public:
    static constexpr int numFields = 7;
    enum Field { startTc, endTc, lengthSeconds, offsetSeconds, gain, fadeInMs, fadeOutMs, muteToggle, invertToggle };

    explicit InfoLinePanel (Project& project);
    ~InfoLinePanel() override;

    /** Fills the controls from the shown clip; a focused editor keeps what it holds. */
    void refresh();
    /** Sends the edit of one field (0..6 an editor, 7 MUTE, 8 FASE INVERTITA). */
    void commit (int field);

    juce::Label& titleLabel() noexcept { return title; }
    juce::Label& fieldLabel (int field) noexcept { return labels[(size_t) field]; }
    juce::TextEditor& editor (int field) noexcept { return editors[(size_t) field]; }
    juce::ToggleButton& muteButton() noexcept { return mute; }
    juce::ToggleButton& invertButton() noexcept { return invert; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    /** The selected clip with the smallest id, null when none. */
    const Clip* shownClip() const;
    juce::String fieldText (int field, const Clip& clip) const;
    /** refresh(), writing field forced even when its editor has the focus (-1: none). */
    void fill (int forced);

    Project& project;
    bool refreshing = false;

    juce::Label title;
    std::array<juce::Label, numFields> labels;
    std::array<juce::TextEditor, numFields> editors;
    juce::ToggleButton mute { "MUTE" }, invert;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoLinePanel)
};

} // namespace vesk
