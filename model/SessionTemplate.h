#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

class Project;

/** A built-in session template: the tracks a new session of that kind starts with. */
struct SessionTemplate
{
    struct TemplateTrack
    {
        juce::String name;
        int role = 0;
    };

    juce::String id;
    juce::String name;
    juce::String description;
    std::vector<TemplateTrack> tracks;
};

/** The three built-in templates ("dubbing", "adr", "mix"), built once. Any thread. */
const std::vector<SessionTemplate>& sessionTemplates();

/** Starts a new session holding the template's tracks, each on its role's bus. Message thread. */
void applySessionTemplate (Project& project, const SessionTemplate& sessionTemplate);

} // namespace vesk
