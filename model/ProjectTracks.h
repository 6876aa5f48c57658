#pragma once

#include "model/ProjectContext.h"
#include "model/StemResult.h"

#include <utility>
#include <vector>

namespace vesk
{

/** The tracks of a project's session with their groups, versions and lanes, reached as
    project.tracks(). Each edit is one undo step of the project unless its note says
    otherwise. Message thread. */
class ProjectTracks
{
public:
    // Tracks
    /** Appends a new default track; no undo step, nothing published, no change message. */
    int createTrack() { return context.createTrack(); }
    int addTrack();
    int createCurrentTrack();
    int addRoleTrack (const juce::String& name, int role, juce::Colour colour, int outBus);
    void removeTrack (int id);
    void moveTrack (int from, int to);
    void duplicateTrack (int id);
    void renameTrack (int id, const juce::String& name);
    void setTrackRole (int id, int role);
    void setTracksLocked (const std::vector<int>& ids, bool locked);
    void setTracksHidden (const std::vector<int>& ids, bool hidden);
    void setTracksReference (const std::vector<int>& ids, bool reference);

    // Groups
    int addGroup (const juce::String& name);
    void groupTracks (const std::vector<int>& trackIds, int groupId);
    void setTrackGroup (int trackId, int groupId);
    void renameGroup (int id, const juce::String& name);
    void removeGroup (int id);
    void setGroupCollapsed (int id, bool collapsed);
    void setGroupMuteSolo (int groupId, bool solo, bool on);

    // Batch renaming; returns how many tracks changed
    int renameTracks (const std::vector<std::pair<int, juce::String>>& names);

    // Tracks from analyses
    struct VoiceSet
    {
        juce::int64 clipId = 0;
        std::vector<voices::Segment> segments;   // over the clip's own range
    };
    int splitVoices (const std::vector<VoiceSet>& sets, bool muteOriginals);
    int addStemTracks (const std::vector<stems::ClipResult>& results, bool twoStems, bool muteOriginals);

    // Characters of the cue list
    int addCharacterTracks (const std::vector<AdrCue>& cues);

    // Track versions and lanes. A locked or frozen track refuses every version operation
    // but renaming; a refused one changes nothing and leaves no undo step.
    /** Returns the new version's id, or 0 when refused. */
    int newVersion (int trackId, const juce::String& name, bool copyClips);
    void selectVersion (int trackId, int versionId);
    void renameVersion (int trackId, int versionId, const juce::String& name);
    void deleteVersion (int trackId, int versionId);
    /** Returns the number of clips added to the track, or 0 when refused. */
    int versionsToLanes (int trackId);
    /** Returns the number of versions made beyond the first, or 0 when refused. */
    int lanesToVersions (int trackId);
    /** Solos a lane, or unsolos it when it is the soloed one: published, no undo step. */
    void toggleSoloLane (int trackId, int lane);
    /** Shows or hides the lanes of the tracks: view state, nothing published. */
    void setTracksLanes (const std::vector<int>& trackIds, bool on);

    //==============================================================================
    // Small track operations. Mutes and solos write the live strips with one atomic store
    // a value: no undo step, nothing published.

    void showAllTracks();
    void hideEmptyTracks();
    bool isTrackLocked (int trackId) const { return context.isTrackLocked (trackId); }
    bool anyMute() const;
    bool anySolo() const;
    void clearMutes();
    void clearSolos();
    void setTrackColour (int trackId, juce::Colour colour);
    void setTracksIcon (const std::vector<int>& trackIds, int icon, const juce::Image& picture);

private:
    friend class Project;
    explicit ProjectTracks (ProjectContext& c) noexcept : context (c) {}

    ProjectContext& context;

    JUCE_DECLARE_NON_COPYABLE (ProjectTracks)
};

} // namespace vesk
