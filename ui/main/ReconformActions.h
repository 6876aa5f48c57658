#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

class MainUi;
class Project;

/** ReConform from the main window: the run behind the dialog's preview and apply, and the
    dialog itself. An apply repaints the timeline and has the picture's cue overlay built
    again, since cues may have moved. Message thread. */
class ReconformActions
{
public:
    ReconformActions (Project& project, MainUi& ui);
    ~ReconformActions();

    /** The text the ReConform window shows; with apply false nothing changes. */
    juce::String reconform (const juce::File& oldEdl, const juce::File& newEdl, bool addMarkers, bool saveVersionFirst,
                            bool apply);

    /** The ReConform window; its run reaches this room while it exists, else gets "". */
    void reconformDialog();

private:
    Project& project;
    MainUi& ui;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ReconformActions)
    JUCE_DECLARE_NON_COPYABLE (ReconformActions)
};

} // namespace vesk
