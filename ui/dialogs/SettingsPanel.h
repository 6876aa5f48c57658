#pragma once

#include "ui/look/QuilloryLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vesk
{

class AudioEngine;
class Project;

/** The preferences in five tabs: the main audio device, the second card, recording and
    editing, appearance, keyboard. Every control acts at once and stores its value in the
    settings (the language only at the next start); there is no cancel. The panel reads the
    values once, when it is built, and does not follow changes made elsewhere while it is
    open. Building it opens the audio input, to list the inputs. Message thread. */
class SettingsPanel : public juce::Component
{
public:
    /** The look-and-feel of the panel's pages of properties: labels take 45 % of a row, at
        most 330 px, and button texts a fixed 12.5-point bold font. It takes the colours of
        the moment when it is built and never becomes QuilloryLookAndFeel::instance, so
        theme changes go on reaching the application's look-and-feel while it lives; the
        panel hands it each new theme's colours itself (lookAndFeelChanged). */
    class WideLabels : public theme::QuilloryLookAndFeel
    {
    public:
        WideLabels();

        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent&) override;
        void drawPropertyComponentLabel (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;

        /** Where a row's name is written: left of its control. */
        juce::Rectangle<int> labelArea (juce::PropertyComponent&);
        /** The font a row's name is written in: JUCE's size for the row, made smaller (down
            to 10 points) until the name fits its area on one line, since a long name (most
            in English) would be cut. */
        juce::Font labelFont (juce::PropertyComponent&);
    };

    /** One bound control's value: every change the control makes calls onChange. */
    struct Bound : juce::Value::Listener
    {
        explicit Bound (std::function<void (const juce::var&)> handler) : onChange (std::move (handler)) {}
        void valueChanged (juce::Value& changed) override { onChange (changed.getValue()); }

        juce::Value value;
        std::function<void (const juce::var&)> onChange;
    };

    /** What the panel reads and changes of the main window; every member is set. */
    struct Actions
    {
        std::function<bool()> returnToStart;
        std::function<void (bool)> setReturnToStart;
        std::function<int()> layoutPreset;
        std::function<void (int)> setLayout;              // 0 compact, 1 standard, 2 large; track heights applied
        std::function<int()> headerControls;              // the timeline's mask of header controls
        std::function<void (int)> setHeaderControls;      // stores it and repaints the timeline
        std::function<void()> repaintTimeline;
        std::function<void()> showSessionSettings;
        std::function<void()> openHeadphonesWindow;
        std::function<void()> openMtcWindow;
        std::function<void()> showKeyEditor;
    };

    /** The track-header controls as (bit of "trackControls", label), in the panel's order. */
    static const std::vector<std::pair<int, const char*>> headerControls;

    SettingsPanel (AudioEngine& engine, Project& project, Actions actions);
    ~SettingsPanel() override;

    /** A value set to initial (without calling onChange) whose later changes call onChange;
        the panel keeps it. */
    juce::Value& bind (const juce::var& initial, std::function<void (const juce::var&)> onChange);

    /** A property row holding one button with text that runs action. */
    static juce::PropertyComponent* button (const juce::String& propertyName, const juce::String& buttonText,
                                            std::function<void()> action);

    /** The items of "Ingresso predefinito" for a device with numInputs inputs (at least two
        are listed): "IN 1".."IN n" with the values 10.., then the stereo pairs with 50, 52, ... */
    static std::vector<std::pair<juce::String, int>> defaultInputItems (int numInputs);
    /** The item value that shows a stored default-input code. */
    static int defaultInputItemFor (int storedCode);

    void resized() override;
    /** A theme change: the pages' look-and-feel and the tabs take the new colours. */
    void lookAndFeelChanged() override;

    juce::TabbedComponent& getTabs() noexcept { return tabs; }

    /** Pictures the whole panel at scale 1 with each tab selected in turn, as
        "settings_0.png", "settings_1.png", ... in folder, which must exist. False when the
        folder is missing (nothing is written) or a picture could not be written (the
        others still are). */
    bool saveTabSnapshots (const juce::File& folder);

private:
    juce::Component* audioPage();
    juce::Component* recordingPage();
    juce::Component* appearancePage();
    juce::Component* keyboardPage();

    AudioEngine& engine;
    Project& project;
    Actions actions;
    WideLabels lookAndFeel;
    std::vector<std::unique_ptr<Bound>> bindings;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };

    JUCE_DECLARE_NON_COPYABLE (SettingsPanel)
};

} // namespace vesk
