#include "model/Project.h"

namespace vesk
{

juce::String Project::getJobStatus() const
{
    const juce::ScopedLock sl (jobLock);
    return jobStatus;
}

int Project::getRunningJobs() const
{
    return jobs->running();
}

void Project::runAsync (JobLauncher::Work work)
{
    jassert (work != nullptr);

    ++pendingJobs;
    sendChangeMessage();

    jobs->launch ([this, work = std::move (work)] (const JobStamp& stamp) -> JobLauncher::Completion
    {
        auto completion = work (stamp);
        return [this, completion = std::move (completion)] (JobFate fate)
        {
            --pendingJobs;
            if (completion)
                completion (fate);
            sendChangeMessage();
        };
    });
}

} // namespace vesk
