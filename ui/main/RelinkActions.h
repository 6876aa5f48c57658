#pragma once

#include "model/RelinkResult.h"
#include "ui/media/RelinkJob.h"

#include <memory>

namespace vesk
{

class MainUi;
class Project;

/** The command "Ricollega i media mancanti...": a folder chosen, the relink job on a copy
    of the session, and its result applied in one undo step with the report box "Ricollega
    i media". At most one job is held, from the folder's choice until its result has been
    applied. Message thread. */
class RelinkActions
{
public:
    RelinkActions (Project& project, MainUi& ui);
    ~RelinkActions();

    /** Says that nothing is missing, or asks for the folder to search. */
    void relinkMedia();
    /** The chooser's answer: nothing for an empty folder (cancelled), else the job. */
    void startRelinkJob (const juce::File& folder);
    /** The job's result, posted to the message thread; dropped once this room is gone. */
    void onRelinkDone (relink::Result result);
    /** Replaces the found assets (one undo step), relinks a found video and reports. */
    void applyRelinkResult (const relink::Result& result);

    /** The report of a result ("N file ricollegati..."), exposed for tests. */
    static juce::String report (const relink::Result& result);

    RelinkJob* runningJob() const noexcept { return job.get(); }

private:
    Project& project;
    MainUi& ui;
    std::unique_ptr<RelinkJob> job;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RelinkActions)
    JUCE_DECLARE_NON_COPYABLE (RelinkActions)
};

} // namespace vesk
