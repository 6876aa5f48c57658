#include "model/ProjectContext.h"

#include <algorithm>

namespace vesk
{

ProjectContext::ProjectContext (EditFrame& f, juce::AudioFormatManager& fm, double rate, ProjectLinks l)
    : frame (f), formatManager (fm), sampleRate (rate), links (l),
      jobs (std::make_unique<JobLauncher> ([this] { return JobStamp { generation, sampleRate }; }))
{
    session.sampleRate = rate;
}

ProjectContext::~ProjectContext()
{
    stopJobs();
}

void ProjectContext::stopJobs()
{
    alive->store (false);
    jobs.reset();
}

//==============================================================================
void ProjectContext::runAsync (JobLauncher::Work work)
{
    jassert (work != nullptr);
    jassert (jobs != nullptr);

    ++pendingJobs;
    frame.announceChange();

    jobs->launch ([this, work = std::move (work)] (const JobStamp& stamp) -> JobLauncher::Completion
    {
        auto completion = work (stamp);
        // The completion may end the project (a caller's next step can drop it), so
        // nothing here touches the context after it.
        return [this, completion = std::move (completion)] (JobFate fate)
        {
            --pendingJobs;
            frame.announceChange();   // delivered later, after the completion's change
            if (completion)
                completion (fate);
        };
    });
}

JobFate ProjectContext::fateOf (const JobStamp& stamp) const
{
    return jobs != nullptr ? jobs->fateOf (stamp) : JobFate::otherSession;
}

int ProjectContext::runningJobs() const
{
    return jobs != nullptr ? jobs->running() : 0;
}

void ProjectContext::advanceGeneration()
{
    const std::lock_guard<std::mutex> hold (gate->lock);
    gate->generation = ++generation;
}

void ProjectContext::keepAutoModeForUndo (int trackId, int mode)
{
    jassert (! undoStack.empty());
    if (undoStack.empty())
        return;

    // The first note of a track in one step holds the mode from before the step.
    auto& noted = undoStack.back().autoModesToRestore;
    if (std::none_of (noted.begin(), noted.end(), [trackId] (const auto& m) { return m.first == trackId; }))
        noted.emplace_back (trackId, mode);
}

void ProjectContext::applyDefaultFades (Clip& clip) const
{
    auto fade = [this, &clip] (int takeMs)
    {
        auto samples = [this] (int ms) { return (juce::int64) ((double) ms * sampleRate / 1000.0); };
        if (takeMs >= 1)
            return std::min (clip.length / 2, samples (takeMs));
        if (selection.autoFadeMs >= 1)
            return std::min (clip.length / 4, samples (selection.autoFadeMs));
        return (juce::int64) 0;
    };

    clip.fadeIn = fade (selection.takeFadeInMs);
    clip.fadeOut = fade (selection.takeFadeOutMs);
}

//==============================================================================
int ProjectContext::trackIndex (int id) const
{
    for (size_t i = 0; i < session.tracks.size(); ++i)
        if (session.tracks[i].id == id)
            return (int) i;
    return -1;
}

Track* ProjectContext::findTrack (int id)
{
    const auto index = trackIndex (id);
    return index >= 0 ? &session.tracks[(size_t) index] : nullptr;
}

const Track* ProjectContext::findTrack (int id) const
{
    const auto index = trackIndex (id);
    return index >= 0 ? &session.tracks[(size_t) index] : nullptr;
}

Clip* ProjectContext::findClip (juce::int64 id, int* trackIndexOut)
{
    for (size_t t = 0; t < session.tracks.size(); ++t)
        for (auto& c : session.tracks[t].clips)
            if (c.id == id)
            {
                if (trackIndexOut != nullptr)
                    *trackIndexOut = (int) t;
                return &c;
            }
    return nullptr;
}

TrackGroup* ProjectContext::findGroup (int id)
{
    for (auto& g : session.trackGroups)
        if (g.id == id)
            return &g;
    return nullptr;
}

} // namespace vesk
