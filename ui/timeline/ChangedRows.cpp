/*
 * Works out how little of the timeline a change message needs repainted. takeRevision moves the
 * pair of remembered revisions on, then rowsToRepaint compares a fresh snapshot of the rows'
 * surroundings with the kept one. A difference asks for the whole view; otherwise the tracks with
 * a revision above the older remembered one give their rows. For each message takeRevision must
 * therefore come first.
 */
#include "ui/timeline/ChangedRows.h"

#include "ui/timeline/TimelineContext.h"

#include <cstdint>

namespace vesk
{

bool ChangedRows::takeRevision (juce::uint64 latest)
{
    // Going from 7 to 9 leaves since at 7, so tracks at revision 8 or 9 count as changed.
    since = seenRevision;
    seenRevision = latest;
    return latest != since;
}

juce::RectangleList<int> ChangedRows::rowsToRepaint (const TimelineContext& view, bool wholeView)
{
    auto now = surroundings (view);
    // The first call asks for the whole view: the default-made seen has no rows, while a snapshot
    // holds at least two entries.
    const auto whole = wholeView || ! (now == seen);
    seen = std::move (now);
    if (whole)
        return {};

    const auto& project = view.getProject();
    const auto& tracks = project.session().tracks;
    const auto area = juce::Rectangle<int> (0, view.trackAreaTop(), view.viewWidth(), view.trackAreaHeight());
    juce::RectangleList<int> rows;
    // Rows scrolled out of the track area intersect to nothing and are not added; if none is left,
    // the empty list means the whole view.
    for (int i = 0; i < (int) tracks.size(); ++i)
        if (project.revisions().track (tracks[(size_t) i].id) > since)
            rows.add (juce::Rectangle<int> (0, view.trackTop (i), view.viewWidth(), view.trackHeight (i)).getIntersection (area));
    return rows;
}

ChangedRows::Surroundings ChangedRows::surroundings (const TimelineContext& view)
{
    Surroundings now;
    const auto& project = view.getProject();
    const auto& tracks = project.session().tracks;
    now.rows.reserve (tracks.size() * 4 + 2);
    now.rows.push_back (view.trackAreaTop());
    now.rows.push_back (view.contentHeight());
    auto top = view.trackAreaTop() - view.getScrollY();
    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        // A group header pushes its track down: from top 100, a 20 px header and a 60 px row give
        // top 120, and the next track starts from 180.
        top += view.groupHeaderHeight (i);
        const auto h = view.trackHeight (i);
        now.rows.insert (now.rows.end(), { tracks[(size_t) i].id, top, h, tracks[(size_t) i].clips.empty() ? 0 : 1 });
        top += h;
    }

    const auto& transport = view.getEngine().transport;
    const auto& settings = project.settings();
    now.view = { view.getViewStart(), view.getSamplesPerPixel(), (double) view.getScrollY(), (double) view.viewWidth(),
                 (double) view.viewHeight(), (double) transport.loopStart(), (double) transport.loopEnd(),
                 transport.isLooping() ? 1.0 : 0.0, (double) project.selection().currentTrack,
                 settings.rulerTimecode ? 1.0 : 0.0, (double) settings.tcFormat, (double) settings.tcStart,
                 (double) reinterpret_cast<std::uintptr_t> (project.session().video.get()) };

    const auto& revisions = project.revisions();
    now.counters = { revisions.markers(), revisions.cues(), revisions.ranges() };
    for (auto& track : tracks)
        now.counters.push_back (revisions.strip (track.id));
    return now;
}

} // namespace vesk
