#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

class Project;
class ProjectContext;

/** Publishes a job's status text and progress (0..1) for the main window's overlay;
    an empty text with -1 means the job has finished. Any thread. */
void setJobStatus (Project& project, const juce::String& text, float fraction);
void setJobStatus (ProjectContext& context, const juce::String& text, float fraction);

} // namespace vesk
