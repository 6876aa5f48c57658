#pragma once

#include "base/JobLauncher.h"

#include <juce_core/juce_core.h>

#include <functional>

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

    /** The same run with the lists read and matched on a job: done gets the text on the
        message thread (never when this room has gone first). */
    void reconformInBackground (const juce::File& oldEdl, const juce::File& newEdl, bool addMarkers, bool saveVersionFirst,
                                bool apply, std::function<void (const juce::String&)> done);

    /** The ReConform window; its run reaches this room while it exists, else gets "". */
    void reconformDialog();

private:
    void repaintAfter (bool apply);

    Project& project;
    MainUi& ui;
    JobLauncher jobs { [] { return JobStamp {}; } };   // the lists' reading; last: it goes first

    JUCE_DECLARE_WEAK_REFERENCEABLE (ReconformActions)
    JUCE_DECLARE_NON_COPYABLE (ReconformActions)
};

} // namespace vesk
