#pragma once

#include "model/ProjectContext.h"

#include <functional>
#include <vector>

namespace vesk
{

/** The ZEV cues of a project's session with their takes and recordings, reached as
    project.cues(). A take of a cue is the set of its clips that share a take number: a
    split, a comp or a phrase alignment cuts a take into pieces and it stays one take. Its
    clips may lie on any track. Each change is one undo step of the project. Message thread. */
class ProjectCues
{
public:
    /** One clip of a cue's takes (a take cut into pieces has a row for each). */
    struct TakeInfo
    {
        int take = 0;
        juce::int64 clipId = 0;
        int rating = 0;
        bool rejected = false;
        bool active = false;
        double seconds = 0.0;
    };

    /** One take of a cue, however many clips it was cut into. */
    struct Take
    {
        int take = 0;
        int rating = 0;         // the highest of its clips'
        bool rejected = false;  // every clip of it rejected: nothing of it plays
        bool active = false;
    };

    int addCue (const AdrCue& cue);
    int setCues (std::vector<AdrCue> cues, bool replace);
    /** Gives the cues without a number (0 or less) the numbers setCues would: each the
        highest so far plus one, counting the session's cues unless they are replaced. */
    void numberNewCues (std::vector<AdrCue>& cues, bool replace) const;
    void removeCues (const std::vector<int>& ids);
    int mergeCues (const std::vector<int>& ids);
    void editCue (int id, const std::function<void (AdrCue&)>& change);
    int setCuesDone (const std::vector<int>& ids, bool approved);
    AdrCue* findCue (int id);
    const AdrCue* findCue (int id) const;
    /** Puts the cues back in order of in point after a drag moved one in place: no undo
        step, nothing published (the gesture ends the edit). */
    void sortCues();
    /** The cue's takes in ascending take number, each once: what every count of takes
        reads. Empty for cue id 0. */
    std::vector<Take> takes (int cueId) const;
    /** The number of the cue's takes (not of their clips); 0 for cue id 0. */
    int countTakes (int cueId) const;
    int nextTakeNumber (int cueId) const;
    /** One row per clip of the cue's takes, in ascending take number: for what acts on clips. */
    std::vector<TakeInfo> takesForCue (int cueId) const;
    std::vector<juce::int64> takeClipIds (int cueId) const;
    /** The number of cues with more than one take that is not rejected. */
    int countUndecidedCues() const;
    void setActiveTake (int cueId, int take);
    void setTakeApproved (int cueId, int take, bool approve);
    void deleteTake (int cueId, int take);
    void setTakeRating (int cueId, int take, int rating);
    void setTakeRejected (int cueId, int take, bool rejected);
    void keepTake (int cueId, int take);
    /** Removes the rejected clips of the cue's takes (of every cue for 0); returns how
        many clips went. */
    int deleteRejectedTakes (int cueId);

    /** The id of the track named after the cue's character (ignoring case), or -1. */
    int trackForCharacter (const AdrCue& cue) const;

    // Recordings and take files become takes (background jobs, one undo step each).
    struct RecItem
    {
        int trackId = 0;
        juce::File file;
        juce::int64 start = 0;      // transport position of the file's first sample
        juce::int64 latency = 0;    // samples the recorded audio lags the transport
        int cueId = 0;
        juce::String name;          // take name with "{take}" still in it; empty for no cue
    };

    struct TakeFile
    {
        int trackId = -1;
        juce::File file;
        juce::int64 start = 0;
        int cueId = 0;
        int takeNo = 1;
        bool best = false;
    };

    /** Places recorded files where they were recorded as the newest, active takes of their
        cues. With convertRate above 0 the job first converts each file in place to that
        rate and bit depth (convertRecordingRate); one that cannot be converted is placed at
        its own rate with a warning. done (may be empty) gets one text for each file that
        could not be converted, loaded or placed. */
    void addRecordings (std::vector<RecItem> items, std::function<void (juce::StringArray)> done,
                        int convertRate = 0, int convertBits = 24);

    /** Places take files found on disk with the take numbers their names carry and settles
        which take of each cue plays. done gets the errors and the number of clips placed. */
    void importTakes (std::vector<TakeFile> items, std::function<void (juce::StringArray, int)> done);

private:
    friend class Project;
    explicit ProjectCues (ProjectContext& c) noexcept : context (c) {}

    ProjectContext& context;

    JUCE_DECLARE_NON_COPYABLE (ProjectCues)
};

} // namespace vesk
