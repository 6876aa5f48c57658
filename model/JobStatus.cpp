/*
 * Stores a job's text under the context's lock, then its progress outside it; the Project overload
 * forwards to the context one.
 */
#include "model/JobStatus.h"

#include "model/Project.h"

namespace vesk
{

void setJobStatus (ProjectContext& context, const juce::String& text, float fraction)
{
    {
        const juce::ScopedLock sl (context.jobLock);
        context.jobStatus = text;
    }
    context.jobProgress.exchange (fraction);
}

void setJobStatus (Project& project, const juce::String& text, float fraction)
{
    setJobStatus (project.context, text, fraction);
}

} // namespace vesk
