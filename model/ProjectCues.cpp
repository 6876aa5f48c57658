/*
 * Edits a session's cues and the takes recorded for them. A take is not stored as an object: it is
 * the clips that share a cueId and takeNo, and takes() gathers it from takesForCue() at each call.
 * What plays is held twice, in the cue's activeTake and in its clips' muted flags, so a change of
 * active take must write both within one edit. Take changes check for the cue or its clips, open
 * an EditScope, call change() and only then write. The cue list is kept in order of in point, so
 * adding cues or editing one ends with a sort.
 */
#include "model/ProjectCues.h"

#include <algorithm>

namespace vesk
{

namespace
{
// Stable, so cues with the same in point keep the order they had among themselves.
void sortByIn (std::vector<AdrCue>& cues)
{
    std::stable_sort (cues.begin(), cues.end(), [] (const AdrCue& a, const AdrCue& b) { return a.in < b.in; });
}

// Trimmed values in order, without empty ones and without repeats (ignoring case).
juce::String joinDistinct (const std::vector<juce::String>& values, const juce::String& separator)
{
    // The first spelling met is the one kept: "Anna", " anna " and "" give just "Anna".
    juce::StringArray kept;
    for (auto& v : values)
    {
        const auto t = v.trim();
        if (t.isNotEmpty() && ! kept.contains (t, true))
            kept.add (t);
    }
    return kept.joinIntoString (separator);
}

// Visits muted and rejected clips too, on whichever track they lie. fn may change a clip but must
// not add or remove clips, which would invalidate the loops.
template <typename Fn>
void forEachClipOfCue (Session& current, int cueId, Fn&& fn)
{
    for (auto& track : current.tracks)
        for (auto& clip : track.clips)
            if (clip.cueId == cueId)
                fn (clip);
}

bool anyClip (const Session& current, const std::function<bool (const Clip&)>& test)
{
    for (auto& track : current.tracks)
        for (auto& clip : track.clips)
            if (test (clip))
                return true;
    return false;
}

// Returns the number of clips, not of takes: a take cut into three pieces counts three. Pointers
// and references to clips of the tracks are not valid across this call.
int removeClips (Session& current, const std::function<bool (const Clip&)>& test)
{
    int removed = 0;
    for (auto& track : current.tracks)
    {
        const auto before = track.clips.size();
        track.clips.erase (std::remove_if (track.clips.begin(), track.clips.end(), test), track.clips.end());
        removed += (int) (before - track.clips.size());
    }
    return removed;
}
} // namespace

// Only the active take sounds, and only when it is not rejected.
static void applyPlayingTake (Session& current, const AdrCue& cue)
{
    // Sets the flag on each clip of the cue, so a mute set before on the active take is lifted as
    // well. With activeTake 0, the takes numbered from 1 are all silent.
    forEachClipOfCue (current, cue.id, [&] (Clip& c) { c.muted = c.rejected || c.takeNo != cue.activeTake; });
}

// The chosen take is restored and sounds; every other take of the cue is muted.
static void activateTake (Session& current, AdrCue& cue, int take)
{
    forEachClipOfCue (current, cue.id, [take] (Clip& c)
    {
        // Here the choice overrides a rejection, which applyPlayingTake would respect. The other
        // takes are only muted: their rejected flags stay, so a later choice of replacement still
        // passes over them.
        if (c.takeNo == take)
            c.rejected = c.muted = false;
        else
            c.muted = true;
    });
    cue.activeTake = take;
}

// The take that best replaces one given up: highest rating, then the higher take number.
static int bestRemainingTake (const std::vector<ProjectCues::Take>& takes, int givenUp)
{
    // A rating of 0 must still beat the start value, hence -1. A result of 0 means that no usable
    // take is left.
    int best = 0, bestRating = -1;
    for (auto& r : takes)
    {
        if (r.rejected || r.take == givenUp)
            continue;
        // Equal ratings replace the earlier find, which relies on takes() giving ascending
        // numbers: takes 1, 2 and 3 rated 3, 5 and 5 give take 3.
        if (r.rating >= bestRating)
        {
            best = r.take;
            bestRating = r.rating;
        }
    }
    return best;
}

//==============================================================================
int ProjectCues::addCue (const AdrCue& cue)
{
    EditScope edit (context.frame);
    edit.change();

    AdrCue added = cue;
    // An id set by the caller is overwritten, while a number above 0 is kept as given.
    added.id = context.nextCueId++;
    if (added.number <= 0)
    {
        int highest = 0;
        for (auto& c : context.session.adrCues)
            highest = std::max (highest, c.number);
        added.number = highest + 1;
    }

    context.session.adrCues.push_back (added);
    sortByIn (context.session.adrCues);
    return added.id;
}

// Works in list order, and a number already given raises the count for those after it: with
// replace, the numbers 0, 7, 0 become 1, 7, 8.
void ProjectCues::numberNewCues (std::vector<AdrCue>& cues, bool replace) const
{
    int highest = 0;
    if (! replace)
        for (auto& c : context.session.adrCues)
            highest = std::max (highest, c.number);

    for (auto& cue : cues)
    {
        if (cue.number <= 0)
            cue.number = ++highest;
        else
            highest = std::max (highest, cue.number);
    }
}

int ProjectCues::setCues (std::vector<AdrCue> cues, bool replace)
{
    // Has to come before the loop below, which copies the cues into the session: numbering them
    // later would not reach those copies.
    numberNewCues (cues, replace);

    EditScope edit (context.frame);
    edit.change();
    if (replace)
        context.session.adrCues.clear();

    for (auto& cue : cues)
    {
        // Fresh ids even when replacing, so that clips still carrying the id of a replaced cue do
        // not attach to one of the new cues.
        cue.id = context.nextCueId++;
        context.session.adrCues.push_back (cue);
    }

    sortByIn (context.session.adrCues);
    return (int) cues.size();
}

void ProjectCues::removeCues (const std::vector<int>& ids)
{
    auto listed = [&ids] (const AdrCue& c) { return std::find (ids.begin(), ids.end(), c.id) != ids.end(); };
    auto& cues = context.session.adrCues;
    // Leaves before an edit is opened when none of the ids is in the list.
    if (std::none_of (cues.begin(), cues.end(), listed))
        return;

    EditScope edit (context.frame);
    edit.change();
    cues.erase (std::remove_if (cues.begin(), cues.end(), listed), cues.end());
}

int ProjectCues::mergeCues (const std::vector<int>& ids)
{
    // Copies, because the cues themselves are erased and moved further down. Walking the session's
    // list rather than ids makes unknown and repeated ids harmless.
    std::vector<AdrCue> merged;
    for (auto& c : context.session.adrCues)
        if (std::find (ids.begin(), ids.end(), c.id) != ids.end())
            merged.push_back (c);

    if (merged.size() < 2)
        return 0;

    std::stable_sort (merged.begin(), merged.end(), [] (const AdrCue& a, const AdrCue& b) { return a.in < b.in; });

    auto field = [&merged] (juce::String AdrCue::*member, const char* separator)
    {
        std::vector<juce::String> values;
        for (auto& c : merged)
            values.push_back (c.*member);
        return joinDistinct (values, separator);
    };

    // The earliest cue survives: its id, number and active take carry over, and only the fields
    // set below are combined from the whole group.
    AdrCue result = merged.front();
    result.character = field (&AdrCue::character, " / ");
    result.scene = field (&AdrCue::scene, " / ");
    result.reel = field (&AdrCue::reel, " / ");
    result.dialogue = field (&AdrCue::dialogue, " ");
    result.notes = field (&AdrCue::notes, " | ");
    for (auto& c : merged)
    {
        // The result spans the whole group: cues at 100 to 200 and 150 to 300 give 100 to 300. The
        // lowest status value among them wins.
        result.in = std::min (result.in, c.in);
        result.out = std::max (result.out, c.out);
        result.status = std::min (result.status, c.status);
    }

    std::set<int> removed;
    // Starts at 1 to spare the survivor at index 0, which findCue must still find after the erase.
    for (size_t i = 1; i < merged.size(); ++i)
        removed.insert (merged[i].id);

    EditScope edit (context.frame);
    edit.change();
    auto& cues = context.session.adrCues;
    cues.erase (std::remove_if (cues.begin(), cues.end(), [&] (const AdrCue& c) { return removed.count (c.id) != 0; }),
                cues.end());
    *findCue (result.id) = result;

    // Only the survivor keeps its takes. Clips of the absorbed cues stay on their tracks as clips
    // without a cue; moved over with their old take numbers, they could fuse with takes of the
    // survivor.
    for (auto& track : context.session.tracks)
        for (auto& clip : track.clips)
            if (removed.count (clip.cueId) != 0)
            {
                clip.cueId = 0;
                clip.takeNo = 0;
            }

    // The current cue must not name an id that has just been removed.
    if (removed.count (context.selection.currentCue) != 0)
        context.selection.currentCue = result.id;

    sortByIn (cues);
    return result.id;
}

void ProjectCues::editCue (int id, const std::function<void (AdrCue&)>& change)
{
    if (findCue (id) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    // The callback may move the in point, so the list is sorted after it. It must not keep the
    // reference, since sorting moves cues about in the vector.
    change (*findCue (id));
    sortByIn (context.session.adrCues);
}

void ProjectCues::sortCues() { sortByIn (context.session.adrCues); }

int ProjectCues::setCuesDone (const std::vector<int>& ids, bool approved)
{
    const int target = approved ? CueStatus::Approved : CueStatus::Recorded;

    std::vector<int> noted;
    // Passes over unknown ids, cues already at the target, cues without takes and repeated ids, so
    // the result counts the cues that really change.
    for (auto id : ids)
        if (auto* cue = findCue (id); cue != nullptr && cue->status != target && countTakes (id) > 0
                                      && std::find (noted.begin(), noted.end(), id) == noted.end())
            noted.push_back (id);

    if (noted.empty())
        return 0;

    EditScope edit (context.frame);
    edit.change();
    for (auto id : noted)
        findCue (id)->status = target;
    return (int) noted.size();
}

AdrCue* ProjectCues::findCue (int id)
{
    for (auto& c : context.session.adrCues)
        if (c.id == id)
            return &c;
    return nullptr;
}

const AdrCue* ProjectCues::findCue (int id) const
{
    return const_cast<ProjectCues*> (this)->findCue (id);
}

//==============================================================================
std::vector<ProjectCues::Take> ProjectCues::takes (int cueId) const
{
    std::vector<Take> result;
    for (auto& row : takesForCue (cueId))
    {
        // The rows come in ascending take number: a take's pieces follow each other.
        if (result.empty() || result.back().take != row.take)
            result.push_back ({ row.take, row.rating, row.rejected, row.active });
        // Folds each further piece into its take: pieces rated 2 and 4, one of them rejected, make
        // one take rated 4 that is not rejected. The active flag needs no folding, as it depends
        // on the take number alone.
        auto& take = result.back();
        take.rating = std::max (take.rating, row.rating);
        take.rejected = take.rejected && row.rejected;
    }
    return result;
}

int ProjectCues::countTakes (int cueId) const
{
    return (int) takes (cueId).size();
}

int ProjectCues::nextTakeNumber (int cueId) const
{
    // Gaps are not filled: takes 1 and 3 give 4, and a cue without takes gives 1. Rejected and
    // muted clips count too, so their numbers are not handed out again.
    int highest = 0;
    for (auto& track : context.session.tracks)
        for (auto& clip : track.clips)
            if (clip.cueId == cueId)
                highest = std::max (highest, clip.takeNo);
    return highest + 1;
}

std::vector<ProjectCues::TakeInfo> ProjectCues::takesForCue (int cueId) const
{
    std::vector<TakeInfo> rows;
    // A cueId of 0 marks clips that belong to no cue, so they must not be listed as takes.
    if (cueId == 0)
        return rows;

    const auto* cue = findCue (cueId);
    // The floor of 1 keeps the division into seconds defined when the session's rate is 0.
    const auto rate = std::max (1.0, context.session.sampleRate);

    for (auto& track : context.session.tracks)
        for (auto& clip : track.clips)
            if (clip.cueId == cueId)
                rows.push_back ({ clip.takeNo, clip.id, clip.rating, clip.rejected,
                                  cue != nullptr && clip.takeNo == cue->activeTake, (double) clip.length / rate });

    std::stable_sort (rows.begin(), rows.end(), [] (const TakeInfo& a, const TakeInfo& b) { return a.take < b.take; });
    return rows;
}

std::vector<juce::int64> ProjectCues::takeClipIds (int cueId) const
{
    std::vector<juce::int64> ids;
    for (auto& row : takesForCue (cueId))
        ids.push_back (row.clipId);
    return ids;
}

int ProjectCues::countUndecidedCues() const
{
    int count = 0;
    for (auto& cue : context.session.adrCues)
    {
        const auto cueTakes = takes (cue.id);
        // Counts takes rather than clips, so a single take cut into pieces does not make its cue
        // undecided.
        if (std::count_if (cueTakes.begin(), cueTakes.end(), [] (const Take& t) { return ! t.rejected; }) > 1)
            ++count;
    }
    return count;
}

//==============================================================================
void ProjectCues::setActiveTake (int cueId, int take)
{
    if (findCue (cueId) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    activateTake (context.session, *findCue (cueId), take);
}

void ProjectCues::setTakeApproved (int cueId, int take, bool approve)
{
    // The take must exist as at least one clip, so a cue cannot be approved on a take that has
    // none.
    if (findCue (cueId) == nullptr || take < 1
        || ! anyClip (context.session, [&] (const Clip& c) { return c.cueId == cueId && c.takeNo == take; }))
        return;

    EditScope edit (context.frame);
    edit.change();
    // Approving also makes the take the active one. Withdrawing approval only sets the status back
    // and leaves what plays alone.
    if (approve)
    {
        activateTake (context.session, *findCue (cueId), take);
    }
    findCue (cueId)->status = approve ? CueStatus::Approved : CueStatus::Recorded;
}

void ProjectCues::deleteTake (int cueId, int take)
{
    if (findCue (cueId) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    removeClips (context.session, [&] (const Clip& c) { return c.cueId == cueId && c.takeNo == take; });

    auto& cue = *findCue (cueId);
    if (cue.activeTake == take)
    {
        // Read after the clips are gone, so the choice is among what is left. Deleting a take that
        // was not active skips this and leaves the cue as it was.
        cue.activeTake = bestRemainingTake (takes (cueId), take);
        applyPlayingTake (context.session, cue);
        // No usable take remains, so a recorded cue is due for recording again; other statuses are
        // left alone.
        if (cue.activeTake == 0 && cue.status == CueStatus::Recorded)
            cue.status = CueStatus::ToRecord;
    }
}

void ProjectCues::setTakeRating (int cueId, int take, int rating)
{
    if (! anyClip (context.session, [&] (const Clip& c) { return c.cueId == cueId && c.takeNo == take; }))
        return;

    EditScope edit (context.frame);
    edit.change();
    // Held to 0 to 5: -2 is stored as 0 and 9 as 5.
    const int stored = rating < 0 ? 0 : std::min (rating, 5);
    forEachClipOfCue (context.session, cueId, [&] (Clip& c)
    {
        if (c.takeNo == take)
            c.rating = stored;
    });
}

void ProjectCues::setTakeRejected (int cueId, int take, bool rejected)
{
    if (findCue (cueId) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    forEachClipOfCue (context.session, cueId, [&] (Clip& c)
    {
        if (c.takeNo != take)
            return;
        // Lifting a rejection does not unmute by itself: the take stays silent unless it becomes
        // the active one below.
        c.rejected = rejected;
        if (rejected)
            c.muted = true;
    });

    auto& cue = *findCue (cueId);
    // The flags are already set on the clips, so takes() sees the rejection when the replacement
    // is chosen.
    if (rejected && cue.activeTake == take)
    {
        cue.activeTake = bestRemainingTake (takes (cueId), take);
        applyPlayingTake (context.session, cue);
        if (cue.activeTake == 0 && cue.status == CueStatus::Recorded)
            cue.status = CueStatus::ToRecord;
    }
    else if (! rejected && cue.activeTake == 0)
    {
        // With nothing active, the restored take steps in; with another take active, that one goes
        // on playing.
        cue.activeTake = take;
        applyPlayingTake (context.session, cue);
        if (cue.status == CueStatus::ToRecord || cue.status == CueStatus::ToRedo)
            cue.status = CueStatus::Recorded;
    }
}

void ProjectCues::keepTake (int cueId, int take)
{
    if (findCue (cueId) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    forEachClipOfCue (context.session, cueId, [take] (Clip& c)
    {
        // Takes that are not kept remain in the session, rejected and muted, until
        // deleteRejectedTakes removes them.
        const bool kept = c.takeNo == take;
        c.rejected = ! kept;
        c.muted = ! kept;
    });

    auto& cue = *findCue (cueId);
    cue.activeTake = take;
    if (cue.status == CueStatus::ToRecord || cue.status == CueStatus::ToRedo)
        cue.status = CueStatus::Recorded;
}

int ProjectCues::deleteRejectedTakes (int cueId)
{
    // Tests clip by clip, so a rejected piece goes even if the rest of its take is kept. Rejected
    // clips without a cue stay, also when cueId 0 asks for every cue.
    auto doomed = [cueId] (const Clip& c) { return c.rejected && c.cueId != 0 && (cueId == 0 || c.cueId == cueId); };
    if (! anyClip (context.session, doomed))
        return 0;

    EditScope edit (context.frame);
    edit.change();
    const auto removed = removeClips (context.session, doomed);
    return removed;
}

//==============================================================================
int ProjectCues::trackForCharacter (const AdrCue& cue) const
{
    const auto name = cue.character.trim();
    // Without this, a cue with no character would match a track with a blank name.
    if (name.isEmpty())
        return -1;

    // If several tracks bear the name, the first in track order is taken.
    for (auto& t : context.session.tracks)
        if (t.name.trim().equalsIgnoreCase (name))
            return t.id;
    return -1;
}

} // namespace vesk
