#pragma once

#include "base/JobLauncher.h"
#include "ui/dialogs/Dialogs.h"

#include <functional>
#include <memory>

namespace vesk
{

/** What the main window's controllers ask of the screen: the questions, boxes, forms and
    file choosers they show, and the few changes of the window that follow their work.

    The main window implements it. This base shows the dialogs through the question helper
    (so a test answers them through dialogs::TestSeam) centred on no window, and changes
    no window: a controller's test builds its controller on a plain MainUi, or on one of
    its own that counts the changes. Message thread. */
class MainUi
{
public:
    MainUi();
    virtual ~MainUi();

    //==============================================================================
    // Questions, boxes, forms and choosers; each returns at once.

    /** The warning box titled "Quillory". */
    virtual void warn (const juce::String& message);
    /** A one-button box; overWindow centres it on the window instead of the screen. */
    virtual void tell (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                       bool overWindow = false);
    virtual void ask (const dialogs::Question& question, std::function<void (int)> onAnswer, bool overWindow = false);
    virtual void form (const dialogs::Form& request, std::function<void (const dialogs::FormValues&)> onConfirm);
    /** A text prompt; onOk gets the text only when "OK" was pressed. */
    virtual void prompt (const dialogs::Prompt& request, std::function<void (const juce::String&)> onOk);
    /** One chooser at a time: a new one ends the one open. */
    virtual void chooseFiles (const dialogs::FileRequest& request, std::function<void (const juce::Array<juce::File>&)> done);
    /** Opens target (a page, or a file's folder) with the desktop's opener; when none can
        open it, warns with failure (which says where the file lies), unless this has gone. */
    void openOrSayWhere (const juce::File& target, const juce::String& failure);
    /** Shows content in a modal dialog window centred on the window (dialogs::launchWindow). */
    virtual juce::DialogWindow* launchDialog (std::unique_ptr<juce::Component> content, const juce::String& title,
                                              bool resizable = false);

    //==============================================================================
    // The window's share of a controller's work; nothing in this base.

    /** A recording started or ended: the cue overlay and the display follow. */
    virtual void recordingChanged() {}
    /** A recording shows the docked picture when it is hidden. */
    virtual void showVideoPane() {}
    /** The picture's countdown to the cue at cueSeconds with that many beeps; a negative
        time clears it. */
    virtual void showCountdown (double cueSeconds, int beeps) { juce::ignoreUnused (cueSeconds, beeps); }
    /** LOOP and PRE follow the engine and the session. */
    virtual void transportTogglesChanged() {}
    /** An audition started or ended. */
    virtual void auditionChanged() {}
    /** Playback starts: the meters' peak holds start afresh. */
    virtual void resetPeakHolds() {}
    /** The timeline shows that range of the session. */
    virtual void revealRange (juce::int64 start, juce::int64 end) { juce::ignoreUnused (start, end); }
    virtual void repaintTimeline() {}
    /** The timeline shows the whole session. */
    virtual void zoomToFit() {}
    /** A new session replaced the old one: the next layout fits the track heights. */
    virtual void sessionReplaced() {}
    /** Opens the ZEV window, or brings it to the front. */
    virtual void showAdrWindow() {}
    /** Runs the command that looks for the session's missing media in a chosen folder. */
    virtual void relinkMedia() {}
    /** Cues moved under the picture: its cached overlay text is built again. */
    virtual void cueOverlayChanged() {}

protected:
    /** The window that boxes asked over it are centred on; none in this base. */
    virtual juce::Component* window() { return nullptr; }

private:
    std::unique_ptr<dialogs::Chooser> chooser;
    JobLauncher jobs { [] { return JobStamp {}; } };   // the openers run here

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainUi)
    JUCE_DECLARE_NON_COPYABLE (MainUi)
};

} // namespace vesk
