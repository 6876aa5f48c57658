/*
 * Passes job queries and new work on to the context, reading the status text under its lock.
 */
#include "model/Project.h"

namespace vesk
{

juce::String Project::getJobStatus() const
{
    const juce::ScopedLock sl (context.jobLock);
    return context.jobStatus;
}

int Project::getRunningJobs() const
{
    return context.runningJobs();
}

void Project::runAsync (JobLauncher::Work work)
{
    context.runAsync (std::move (work));
}

} // namespace vesk
