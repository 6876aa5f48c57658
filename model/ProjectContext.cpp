/*
 * Keeps the state that the project's parts share: it finds tracks and clips by id, hands out new
 * ids, and runs background jobs. A job goes through runAsync, which counts it, launches it with a
 * stamp of generation and sample rate, and wraps its completion so that the count falls again.
 * advanceGeneration makes earlier stamps out of date, which fateOf lets a completion find out.
 * stopJobs ends all this and runs at the latest in the destructor.
 */
#include "model/ProjectContext.h"

#include "model/TrackColours.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

// The lambda reads generation and sampleRate when it is called, so a stamp holds the values of
// that moment and not those of construction.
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

// The flag falls before the launcher goes, so whoever checks it during the teardown already sees
// false. A second call does no harm, but runAsync may not be called afterwards.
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

    // Raised before the launch, so the job is counted before its completion can lower the number.
    ++pendingJobs;
    frame.announceChange();

    jobs->launch ([this, work = std::move (work)] (const JobStamp& stamp) -> JobLauncher::Completion
    {
        auto completion = work (stamp);
        // The completion may end the project (a caller's next step can drop it), so
        // nothing here touches the context after it.
        return [this, completion = std::move (completion)] (JobFate fate)
        {
            // Lowered for every fate and even when the work returned no completion. A completion
            // that reads pendingJobs no longer finds its own job in it.
            --pendingJobs;
            frame.announceChange();   // delivered later, after the completion's change
            if (completion)
                completion (fate);
        };
    });
}

// Once the launcher is gone each stamp counts as from another session, so a late result is not
// placed.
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
    // The gate's copy is written under its lock, so a thread that reads it under the same lock
    // sees a number in step with this one.
    const std::lock_guard<std::mutex> hold (gate->lock);
    gate->generation = ++generation;
}

// Call it after the undo step has been pushed: the mode is noted in the newest step, and without
// one nothing is kept.
void ProjectContext::keepAutoModeForUndo (int trackId, int mode)
{
    jassert (! undoStack.empty());
    if (undoStack.empty())
        return;

    // The first note of a track in one step holds the mode from before the step.
    auto& noted = undoStack.back().autoModesToRestore;
    // When a track goes from mode 1 to 2 and then to 0 within one step, only the 1 is noted.
    if (std::none_of (noted.begin(), noted.end(), [trackId] (const auto& m) { return m.first == trackId; }))
        noted.emplace_back (trackId, mode);
}

void ProjectContext::applyDefaultFades (Clip& clip) const
{
    // A take fade may fill half the clip, so fade in and fade out never overlap; the automatic one
    // is held to a quarter. At 48 kHz, 20 ms are 960 samples: a clip of 960 gets 480 from the take
    // setting or 240 from the automatic one.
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

// Searches the tracks' current clips, not those in their versions. The pointer holds only until
// clips or tracks are added or removed. When nothing is found trackIndexOut keeps its old value,
// so test the result first.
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

const Clip* ProjectContext::findClip (juce::int64 id, int* trackIndexOut) const
{
    // The cast only shares the search; the other overload changes nothing in the session.
    return const_cast<ProjectContext*> (this)->findClip (id, trackIndexOut);
}

TrackGroup* ProjectContext::findGroup (int id)
{
    for (auto& g : session.trackGroups)
        if (g.id == id)
            return &g;
    return nullptr;
}

const TrackGroup* ProjectContext::findGroup (int id) const
{
    return const_cast<ProjectContext*> (this)->findGroup (id);
}

int ProjectContext::createTrack()
{
    Track track;
    track.id = nextTrackId++;
    // Numbered by the count of tracks, not by id, so a name can occur again after a deletion.
    track.name = "Audio " + juce::String ((int) session.tracks.size() + 1);
    // Colours repeat every eight ids: 1 and 9 both take the first.
    track.colour = theme::trackColours[(size_t) ((track.id - 1) % 8)];
    track.live->limiter.store (false);
    session.tracks.push_back (std::move (track));
    return session.tracks.back().id;
}

// A frozen track counts as locked; an unknown id does not.
bool ProjectContext::isTrackLocked (int trackId) const
{
    const auto* track = findTrack (trackId);
    return track != nullptr && (track->locked || track->frozen != nullptr);
}

// Clips in the versions are renumbered too, and the four lanes draw on one point counter, so no id
// is shared within the track or with its source.
void ProjectContext::giveFreshIds (Track& track)
{
    track.id = nextTrackId++;
    for (auto& clip : track.clips)
        clip.id = nextClipId++;
    for (auto& version : track.versions)
        for (auto& clip : version.clips)
            clip.id = nextClipId++;
    for (auto* lane : { &track.volAuto, &track.panAuto, &track.sendAAuto, &track.sendBAuto })
        for (auto& point : *lane)
            point.id = nextPointId++;
}

const TimecodeFormat& ProjectContext::timecodeFormat() const
{
    // Limited to the table's indices, so a setting out of range still gives a format.
    return timecodeFormats[(size_t) juce::jlimit (0, 7, settings.tcFormat)];
}

juce::int64 ProjectContext::snapToZeroCrossing (const Clip& clip, juce::int64 p) const
{
    if (! selection.snapZero || clip.asset == nullptr || clip.asset->missing)
        return p;

    const auto& buffer = clip.asset->buffer;
    const auto sourceLength = (juce::int64) buffer.getNumSamples();
    // From timeline to source: with the clip at 10000 and offset 500, position 10100 is source
    // sample 600.
    const auto s = p + clip.offset - clip.start;
    const auto w = (juce::int64) (sampleRate * 0.005);

    if (s <= 0 || buffer.getNumChannels() == 0 || s + w + 2 >= sourceLength)
        return p;

    const auto* data = buffer.getReadPointer (0);
    auto best = p;
    // One more than the window, so a crossing right at its edge still counts. The strict
    // comparison below keeps the earlier of two equally near ones.
    auto bestDistance = w + 1;

    for (auto i = -w; i <= w; ++i)
    {
        const auto at = s + i;
        if (at < 0 || at + 1 >= sourceLength)
            continue;

        const auto x = data[at], next = data[at + 1];
        // The cut lands on the sample before the sign change. A run of zeros is no crossing until
        // a nonzero sample follows.
        const bool crossing = (x <= 0.0f && next > 0.0f) || (x >= 0.0f && next < 0.0f);
        if (crossing && std::abs (i) < bestDistance)
        {
            best = p + i;
            bestDistance = std::abs (i);
        }
    }

    // Strictly inside the cut guard, so that no piece is 16 samples or shorter.
    const auto lower = clip.start + cutEdgeGuard + 1, upper = clip.end() - cutEdgeGuard - 1;
    // The limits apply even when no crossing was found. A clip too short to leave room between
    // them gets p back unchanged, as jlimit needs ordered bounds.
    return lower <= upper ? juce::jlimit (lower, upper, best) : p;
}

} // namespace vesk
