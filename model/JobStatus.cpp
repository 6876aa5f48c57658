#include "model/JobStatus.h"

#include "model/Project.h"

namespace vesk
{

void setJobStatus (Project& project, const juce::String& text, float fraction)
{
    {
        const juce::ScopedLock sl (project.jobLock);
        project.jobStatus = text;
    }
    project.jobProgress.exchange (fraction);
}

} // namespace vesk
