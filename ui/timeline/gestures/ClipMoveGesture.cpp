/*
 * Drags a group of clips by one shared time shift and one shared track shift, both worked out from
 * the positions recorded in begin. Each step limits the time shift, lets the grabbed clip snap,
 * limits the track shift, moves the clips and then hands the list of moves to the automation.
 * Since the record and the automation snapshot both date from the press, a step replaces the
 * result of the one before instead of adding to it. The new track is made only in release.
 */
#include "ui/timeline/gestures/ClipMoveGesture.h"

#include "model/EditMode.h"
#include "ui/look/Theme.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

// The result runs in track order, not selection order, and is empty when no wanted clip lies on an
// editable track. The pressed clip is included even if it isn't selected.
std::vector<ClipOriginal> captureClipOriginals (const Project& project, juce::int64 pressedClip)
{
    std::vector<ClipOriginal> originals;
    const auto& tracks = project.session().tracks;
    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        if (! tracks[(size_t) i].isEditable())
            continue;
        for (auto& clip : tracks[(size_t) i].clips)
            if (clip.id == pressedClip || project.selection().clips.count (clip.id) > 0)
                originals.push_back ({ clip.id, clip.start, clip.offset, clip.length, clip.fadeIn, clip.fadeOut, i });
    }
    return originals;
}

namespace
{
// A clip looked for on the likely tracks first, then on every track as findClip does.
const Clip* findDragged (const Project& project, juce::int64 id, std::initializer_list<int> likely, int& trackIndex)
{
    // Likely indices outside the session are skipped, so callers may pass a guess such as -1
    // unchecked. trackIndex is reset to -1 before the full search.
    const auto& tracks = project.session().tracks;
    for (auto t : likely)
        if (juce::isPositiveAndBelow (t, (int) tracks.size()))
            for (auto& c : tracks[(size_t) t].clips)
                if (c.id == id)
                {
                    trackIndex = t;
                    return &c;
                }

    trackIndex = -1;
    return project.findClip (id, &trackIndex);
}
} // namespace

ClipMoveGesture::ClipMoveGesture (TimelineContext& v, juce::Point<int> down, juce::int64 grabbedClip)
    : TimelineGesture (v, Mode::moveClips, down, { 3, true }), grabbed (grabbedClip)
{
}

bool ClipMoveGesture::begin (const juce::MouseEvent&)
{
    // Both snapshots must be taken before the first step moves a clip, as the later steps measure
    // from them.
    clips = captureClipOriginals (project, grabbed);
    autoFollow = project.clips().captureAutoFollow();
    view.buildSnapPoints (true);
    return true;
}

void ClipMoveGesture::step (const juce::MouseEvent& e, int)
{
    const auto found = std::find_if (clips.begin(), clips.end(), [this] (const ClipOriginal& o) { return o.clipId == grabbed; });
    if (found == clips.end())
        return;

    int grabbedTrack = -1;
    const auto* clip = findDragged (project, grabbed, { found->trackIndex }, grabbedTrack);
    if (clip == nullptr)
        return;

    const auto first = beginUndoStep();
    const auto& original = *found;
    const auto delta = (juce::int64) std::llround ((e.getPosition().x - downPos.x) * view.samplesPerPixel);
    const auto s0 = original.start, o0 = original.offset, l0 = original.length;

    // The earliest start in the group limits how far left it may go: with starts at 1000 and 300,
    // a drag of -500 becomes -300, giving 700 and 0, so the spacing is kept.
    juce::int64 smallest = s0;
    for (auto& o : clips)
        smallest = std::min (smallest, o.start);

    auto d = std::max (delta, -smallest);

    // Start, end and sync point are snap candidates, each proposing a start for the grabbed
    // clip; the smallest correction wins, the sync point's only when strictly smaller than
    // both others', the end's only when strictly smaller than the start's.
    struct Candidate
    {
        bool snaps = false;
        juce::int64 correction = 0;
    };
    const auto base = s0 + d;
    // position is the point tested for snapping and fromStart its distance from the clip's start.
    // With base 1000 and length 400, an end at 1400 that snaps to 1390 proposes a start of 990, a
    // correction of -10.
    const auto candidate = [this, base] (juce::int64 position, juce::int64 fromStart) {
        auto snappedPosition = position;
        Candidate c;
        c.snaps = view.snapSample (position, snappedPosition);
        c.correction = snappedPosition - fromStart - base;
        return c;
    };

    const auto start = candidate (base, 0);
    const auto end = candidate (base + l0, l0);
    Candidate sync;
    // The sync point is counted in the source, so the offset is taken off: start 1000, offset 200
    // and sync 300 put it at 1100 on the timeline, 100 after the clip's start.
    if (clip->syncPointInside())
        sync = candidate (s0 - o0 + clip->sync + d, clip->sync - o0);

    // A candidate that doesn't snap is beaten by any that does, whatever its correction.
    const auto smaller = [] (const Candidate& a, const Candidate& b) {
        return ! b.snaps || std::abs (a.correction) < std::abs (b.correction);
    };
    const Candidate* winner = nullptr;
    if (sync.snaps && smaller (sync, start) && smaller (sync, end))
        winner = &sync;
    else if (end.snaps && smaller (end, start))
        winner = &end;
    else if (start.snaps)
        winner = &start;

    // The limit is applied again because a snap may pull left: with smallest at 300, d at -300 and
    // a correction of -20, d stays -300.
    if (winner != nullptr)
        d = std::max (d + winner->correction, -smallest);

    // Tracks: every dragged clip stays within the session's tracks
    const auto count = (int) project.session().tracks.size();
    const auto row = view.trackIndexAt (e.getPosition().y);
    auto k = juce::jlimit (-1000, 1000, row - view.trackIndexAt (downPos.y));
    bool oneTrack = true;
    for (auto& o : clips)
    {
        // Each clip's range includes 0, so a later clip can only pull k closer to 0 and never
        // breaks an earlier limit. With clips on tracks 0 and 2 of 4, a k of 3 passes the first
        // and becomes 1 at the second.
        k = juce::jlimit (-o.trackIndex, count - 1 - o.trackIndex, k);
        oneTrack = oneTrack && o.trackIndex == clips.front().trackIndex;
    }

    // The hint uses the raw row, as k has already been held to the existing tracks. A group spread
    // over several tracks doesn't get it.
    const auto hint = oneTrack && row >= count;
    if (hint != newTrackHint)
    {
        newTrackHint = hint;
        view.requestRepaint();
    }

    // The tracks this step changes: where the clips were and are, and the lanes written.
    std::vector<int> changed;
    const auto& tracks = project.session().tracks;
    // Ids are stored instead of indices, and an index outside the session, such as the -1 of a
    // clip not found, is dropped.
    const auto note = [&] (int index) {
        if (juce::isPositiveAndBelow (index, (int) tracks.size()))
            changed.push_back (tracks[(size_t) index].id);
    };

    std::vector<ProjectClips::ClipMove> moves;
    moves.reserve (clips.size());
    for (auto& o : clips)
    {
        int before = -1;
        // The track is looked up before the move, since afterwards the lane the clip left could no
        // longer be told. After an earlier step the clip is probably on the shifted track, so that
        // one is tried first.
        if (findDragged (project, o.clipId, { o.trackIndex + k, o.trackIndex }, before) == nullptr)
            continue;

        project.clips().dragClip (o.clipId, o.trackIndex + k, o.start + d);
        int now = -1;
        // The clip is looked up again so that the automation gets the track and start it really
        // has after dragClip, not the ones asked for.
        if (const auto* moved = findDragged (project, o.clipId, { o.trackIndex + k, before }, now))
            moves.push_back ({ o.clipId, o.trackIndex, o.start, o.start + o.length, now, moved->start });
        note (before);
        note (now);
    }
    // This runs after the loop because it needs the complete list of moves.
    for (auto index : project.clips().dragAutomationWithClips (autoFollow, moves))
        note (index);

    // The first step compares every track, catching what changed before the press.
    if (first)
        project.commit();
    else
        project.commitTracks (changed);
}

void ClipMoveGesture::release (const juce::MouseEvent&)
{
    if (! hasMoved())
        return;

    // The new track comes before the shuffle, so that overlaps are resolved with the clips on
    // their final tracks.
    if (newTrackHint)
    {
        moveToNewTrack();
        newTrackHint = false;
        view.requestRepaint();
    }
    if (project.selection().editMode == editShuffle)
        project.clips().shuffleOverlaps();
}

void ClipMoveGesture::moveToNewTrack()
{
    project.tracks().createCurrentTrack();
    // Read after the track is created, so it is the index of the last track in the enlarged
    // session.
    const auto last = (int) project.session().tracks.size() - 1;

    std::vector<ProjectClips::ClipMove> moves;
    for (auto& original : clips)
    {
        const auto* clip = project.findClip (original.clipId);
        if (clip == nullptr)
            continue;

        // The steps have already shifted and snapped the clip in time, so its present start is
        // kept and only the track changes.
        const auto start = clip->start;
        project.clips().dragClip (original.clipId, last, start);
        // The move is recorded from the press position, not from the last step, to match the
        // automation snapshot.
        moves.push_back ({ original.clipId, original.trackIndex, original.start, original.start + original.length, last, start });
    }

    // The snapshot was taken before the new track existed: at that time it had no lanes.
    auto snapshot = autoFollow;
    // Resizing a copy adds an empty entry for the new index and leaves the press snapshot as it
    // was.
    snapshot.trackLanes.resize (project.session().tracks.size());
    project.clips().moveAutomationWithClips (snapshot, moves);
    project.commit();
}

void ClipMoveGesture::paint (juce::Graphics& g)
{
    if (! newTrackHint)
        return;

    const auto& c = theme::colourTable;
    const auto lanes = view.laneArea().toFloat();
    const auto tracksEnd = (float) view.trackTop ((int) project.session().tracks.size());
    // The strip is up to 70 pixels high and cut to the lanes: tracks ending at 500 with lanes down
    // to 540 leave 40. If the tracks end below the visible lanes, the height is negative and
    // nothing is drawn.
    const auto y1 = std::max (tracksEnd, lanes.getY()), y2 = std::min (lanes.getBottom(), tracksEnd + 70.0f);
    const juce::Rectangle<float> hint (lanes.getX(), y1, lanes.getWidth(), y2 - y1);
    if (hint.getWidth() <= 0.0f || hint.getHeight() <= 0.0f)
        return;

    g.setColour (c.blue.withAlpha (0.12f));
    g.fillRect (hint);
    g.setColour (c.blue.withAlpha (0.8f));
    g.drawRect (hint, 1.0f);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (TRANS ("Rilascia qui per creare una nuova traccia"), hint, juce::Justification::centred, true);
}

} // namespace vesk
