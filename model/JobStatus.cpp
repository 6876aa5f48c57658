#include "model/JobStatus.h"

#include "model/Project.h"

namespace vesk
{

void setJobStatus (Project& project, const juce::String& text, float fraction)
{
    {
        const juce::ScopedLock sl (project.context.jobLock);
        project.context.jobStatus = text;
    }
    project.context.jobProgress.exchange (fraction);
}

} // namespace vesk
