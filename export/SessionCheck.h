#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{
class Project;
}

namespace vesk::check
{

/** One finding of the session check: how serious it is, the sentence shown (translated),
    and the cue or track it is about (0 for none). */
struct Issue
{
    int severity = 0;   // 0 information, 1 warning, 2 error
    juce::String text;
    int cueId = 0;
    int trackId = 0;
};

/** Checks the session before a delivery: empty session, missing files and video, tracks
    outside their role's bus, without a role or muted, cues to redo, recorded without takes,
    undecided, still to record or not yet approved, a video whose rate or offset does not
    match. The findings come in rule order, then stably sorted by severity, highest first;
    never empty ("Nessun problema trovato." when nothing fires). Reads only. Message thread. */
std::vector<Issue> run (const Project& project);

} // namespace vesk::check
