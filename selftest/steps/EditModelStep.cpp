// The steps that drive the session model's editing: insert silence and remove time across
// tracks with markers, cues and automation following; track groups, the empty session and
// the track selection rules; visibility configurations and view presets through a save and
// reload; and zoom that keeps the playhead in the middle of the lanes.

#include "selftest/SelfTest.h"
#include "selftest/steps/StepHelpers.h"

#include "ui/timeline/HeaderWidth.h"
#include "ui/timeline/TimelineView.h"

#include <algorithm>
#include <cmath>

using namespace vesk;
using namespace vesk::steps;

namespace
{
constexpr double testSampleRate = 48000.0;

// Takes the clips by value, so sorting doesn't reorder the model's own list.
std::vector<Clip> sortedByStart (std::vector<Clip> clips)
{
    std::sort (clips.begin(), clips.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
    return clips;
}

std::vector<int> trackIds (const Project& p)
{
    std::vector<int> ids;
    for (auto& t : p.session().tracks)
        ids.push_back (t.id);
    return ids;
}
} // namespace

// Two tracks carry clips, and a marker, a cue and an automation point sit at known places.
// Inserting and then removing time must shift all of them by the same amount, each edit as one
// undo step; the edits return an empty string on success and a message when refused.
void SelfTest::stepTimeEdit()
{
    Project p (formatManager, testSampleRate);
    auto asset = std::make_shared<Asset>();
    asset->name = "x";
    asset->buffer.setSize (1, 96000);
    asset->buffer.clear();

    p.tracks().addTrack();
    auto& tracks = p.session().tracks;
    p.clips().replaceTrackClips (0, { clipOf (1, asset, 0, 48000), clipOf (2, asset, 60000, 30000) });
    p.clips().replaceTrackClips (1, { clipOf (3, asset, 20000, 20000) });
    p.markers().addMarker (50000, "M");
    AdrCue cue;
    cue.in = 62000;
    cue.out = 80000;
    p.cues().addCue (cue);
    p.automation().addAutomationPoint (tracks[0].id, 70000, -3.0f);

    // These readers look the value up on each call, since undo and the edits change the lists, and
    // return -1 when a list is empty, so that a lost item fails a check instead of being read out
    // of range.
    const auto markerAt = [&p] { return p.session().markers.empty() ? (juce::int64) -1 : p.session().markers.front().pos; };
    const auto cueIn = [&p] { return p.session().adrCues.empty() ? (juce::int64) -1 : p.session().adrCues.front().in; };
    const auto cueOut = [&p] { return p.session().adrCues.empty() ? (juce::int64) -1 : p.session().adrCues.front().out; };
    const auto pointAt = [&p] { return p.session().tracks[0].volAuto.empty() ? (juce::int64) -1 : p.session().tracks[0].volAuto.front().time; };

    expect (p.timeEdits().insertTime (24000, 10000).isEmpty(), "inserisci silenzio: eseguito");
    {
        const auto a = sortedByStart (p.session().tracks[0].clips);
        // The insert at 24000 falls inside the clip at 0-48000. Its left part keeps 24000 samples,
        // and its right part starts at 24000 + 10000 = 34000 but still reads the file from 24000.
        // The second clip only moves, from 60000 to 70000.
        expect (a.size() == 3 && a[0].start == 0 && a[0].length == 24000 && a[1].start == 34000 && a[1].offset == 24000 && a[2].start == 70000,
                "inserisci silenzio: il clip a cavallo si divide, il resto scivola in avanti");
        // Clip 3 runs from 20000 to 40000 and is divided as well. This list isn't sorted first, so
        // the check also relies on the right part being stored after the left one.
        const auto& b = p.session().tracks[1].clips;
        expect (b.size() == 2 && b[1].start == 34000, "inserisci silenzio: vale su tutte le tracce");
        expect (markerAt() == 60000 && cueIn() == 72000 && cueOut() == 90000 && pointAt() == 80000,
                "inserisci silenzio: marker, cue e automazione si spostano");
    }
    p.undo();
    expect (p.session().tracks[0].clips.size() == 2 && markerAt() == 50000 && cueIn() == 62000,
            "inserisci silenzio: un solo undo ripristina tutto");

    // The arguments are the two ends of the range, so 20000 samples go. Clip 1 keeps 0-10000, and
    // its part from 30000 to 48000 closes up to 10000 with a length of 18000; everything later
    // moves back by 20000, for example the marker from 50000 to 30000.
    expect (p.timeEdits().removeTime (10000, 30000).isEmpty(), "rimuovi tempo: eseguito");
    {
        const auto a = sortedByStart (p.session().tracks[0].clips);
        expect (a.size() == 3 && a[0].length == 10000 && a[1].start == 10000 && a[1].length == 18000 && a[2].start == 40000,
                "rimuovi tempo: il tratto sparisce e il resto torna indietro");
        expect (markerAt() == 30000 && cueIn() == 42000 && pointAt() == 50000, "rimuovi tempo: marker, cue e automazione si spostano");
    }

    // Refused values change nothing.
    const auto before = p.session().tracks[0].clips;
    const auto markerBefore = markerAt();
    // One range has its end before its start, the other edit has zero length. Both must return a
    // message and leave clips and marker alone.
    const bool refused = p.timeEdits().removeTime (500, 400).isNotEmpty() && p.timeEdits().insertTime (0, 0).isNotEmpty();
    expect (refused && sameClips (before, p.session().tracks[0].clips) && markerAt() == markerBefore, "tempo: valori non validi rifiutati");
}

// Part A builds a group whose membership, order and collapsed state parts B and C leave untouched,
// because they work on projects of their own; part D then saves and dissolves that same group.
void SelfTest::stepTrackGroups()
{
    // Part A: a group, its members kept together, moves in and out of it, collapse and mute.
    Project p (formatManager, testSampleRate);
    for (int i = 0; i < 4; ++i)
        p.tracks().addTrack();
    // The ids are noted in their starting order. Moves change a track's index but not its id, so
    // the checks can tell which track ended up where.
    const auto t = trackIds (p);
    const auto at = [&p] (size_t i) -> const Track& { return p.session().tracks[i]; };

    // Group ids start at 1, because 0 marks a track without a group. A name that differs only in
    // case must return the existing group and not create a second one.
    const int e = p.tracks().addGroup ("Dialoghi");
    const bool same = e >= 1 && p.tracks().addGroup ("dialoghi") == e && p.session().trackGroups.size() == 1;
    expect (same, "Gruppi: stesso nome = stesso gruppo");

    // The first track to join stays at index 3. The second is taken from index 1 and placed right
    // after it, which pushes the first back to index 2: the order becomes t0, t2, t3, t1.
    p.tracks().setTrackGroup (t[3], e);
    p.tracks().setTrackGroup (t[1], e);
    expect (at (2).id == t[3] && at (3).id == t[1] && at (2).group == e && at (3).group == e && at (0).group == 0,
            "Gruppi: una traccia entra nel gruppo accanto alle altre");

    p.tracks().moveTrack (3, 2);
    expect (at (2).group == e && at (3).group == e, "Gruppi: spostare dentro il gruppo lo mantiene");
    // Track t0 goes past the group to index 3 and then back to index 0. After the round trip the
    // two members are at 2 and 3 again, where part D expects them.
    p.tracks().moveTrack (0, 3);
    expect (at (3).id == t[0], "Gruppi: sposta la traccia");
    p.tracks().moveTrack (3, 0);
    expect (at (0).group == 0, "Gruppi: fuori dal gruppo resta senza gruppo");

    p.tracks().setGroupCollapsed (e, true);
    const auto* group = p.session().trackGroups.empty() ? nullptr : &p.session().trackGroups.front();
    expect (group != nullptr && group->collapsed, "Gruppi: compresso");
    // The check counts mutes over all tracks, so 2 proves both that the members were muted and
    // that no other track was.
    p.tracks().setGroupMuteSolo (e, false, true);
    int muted = 0;
    for (auto& track : p.session().tracks)
        muted += track.live->mute.load() ? 1 : 0;
    expect (muted == 2, "Gruppi: muto del gruppo = solo le sue tracce (" + juce::String (muted) + ")");

    // Part B: the empty session.
    {
        Project q (formatManager, testSampleRate);
        // This call leaves the project without tracks, and the current track must then be -1,
        // since no track can be meant.
        q.newSession (false);
        expect (q.session().tracks.empty() && q.selection().currentTrack == -1, "Sessione vuota: nessuna traccia all'avvio");
        const int added = q.tracks().addTrack();
        q.tracks().removeTrack (added);
        expect (q.session().tracks.empty(), "Sessione vuota: si puo' eliminare anche l'ultima traccia");
        const auto file = tempFile ("selftest_vuota.qly");
        juce::String error;
        const bool saved = q.files().save (file, error);
        // The tracks key has to be in the file even when the list is empty.
        expect (saved && file.loadFileAsString().contains ("\"tracks\""), "Sessione vuota: si salva " + error);
        file.deleteFile();
    }

    // Part C: the track selection rules and grouping the selected tracks.
    {
        Project r (formatManager, testSampleRate);
        for (int i = 0; i < 5; ++i)
            r.tracks().addTrack();
        const auto ids = trackIds (r);
        r.selector().selectTrack (ids[0]);
        r.selector().toggleTrackSelection (ids[2]);
        r.selector().toggleTrackSelection (ids[4]);
        // The comparison is between whole vectors, so an extra id, a missing one or a different
        // order fails it.
        expect (r.selector().selectedTrackIds() == std::vector<int> { ids[0], ids[2], ids[4] }, "Selezione tracce: Cmd+clic ne aggiunge");
        r.selector().toggleTrackSelection (ids[2]);
        expect (r.selector().selectedTrackIds() == std::vector<int> { ids[0], ids[4] } && ! r.selector().isTrackSelected (ids[2]),
                "Selezione tracce: Cmd+clic su una selezionata la toglie");
        // The single selection sets the starting point of the range. Both ends belong to the
        // range, so 1 to 3 selects three tracks.
        r.selector().selectTrack (ids[1]);
        r.selector().selectTrackRange (ids[3]);
        expect (r.selector().selectedTrackIds() == std::vector<int> { ids[1], ids[2], ids[3] }, "Selezione tracce: Maiusc+clic seleziona l'intervallo");
        r.selector().setCurrentTrack (ids[0]);
        expect (r.selector().selectedTrackIds() == std::vector<int> { ids[0] }, "Selezione tracce: cambiando traccia principale resta quella sola");

        const int g = r.tracks().addGroup ("Dialoghi");
        // The group is collapsed beforehand, so that the check at the end can show that adding
        // tracks opens it again.
        r.tracks().setGroupCollapsed (g, true);
        // The ids are given as 4, 1, 3, but the tracks must end up in their existing order,
        // gathered at the place of the first one: 0, 1, 3, 4, 2.
        r.tracks().groupTracks ({ ids[4], ids[1], ids[3] }, g);
        int inGroup = 0;
        for (auto& track : r.session().tracks)
            inGroup += track.group == g ? 1 : 0;
        const auto order = trackIds (r);
        const bool together = order.size() >= 5 && order[0] == ids[0] && order[1] == ids[1] && order[2] == ids[3] && order[3] == ids[4]
                              && order[4] == ids[2];
        // Starts as false, so a group that has disappeared counts as a failure and not as an open
        // one.
        bool open = false;
        for (auto& tg : r.session().trackGroups)
            if (tg.id == g)
                open = ! tg.collapsed;
        expect (inGroup == 3 && together && open, "Gruppo con tracce selezionate: tutte dentro, accanto tra loro, gruppo aperto");
        // Grouping changed membership, order and the collapsed state in one call, so a single undo
        // must leave no track in a group.
        r.undo();
        bool none = true;
        for (auto& track : r.session().tracks)
            none = none && track.group == 0;
        expect (none && r.session().tracks.size() > 1 && r.session().tracks[1].id == ids[1],
                "Gruppo con tracce selezionate: un solo passo di undo le riporta com'erano");
    }

    // Part D: the groups saved, dissolved and brought back.
    const auto file = tempFile ("selftest_gruppi.qly");
    juce::String error;
    const bool saved = p.files().save (file, error);
    expect (saved, "Gruppi: sessione salvata " + error);
    const auto text = file.loadFileAsString();
    // Part A left the group collapsed, so the file must hold that state together with the name.
    expect (saved && text.contains ("\"collapsed\"") && text.contains ("Dialoghi"), "Gruppi: il file della sessione contiene i gruppi");
    file.deleteFile();

    // Dissolving removes only the group: its tracks stay at their places with group 0, and the
    // undo must bring back the group as well as the membership.
    p.tracks().removeGroup (e);
    expect (p.session().trackGroups.empty() && at (2).group == 0 && at (3).group == 0, "Gruppi: sciogliere il gruppo lascia le tracce");
    p.undo();
    expect (p.session().trackGroups.size() == 1 && at (2).group == e, "Gruppi: undo dello scioglimento");
}

// The ids up to index 3 are used without adding tracks, so this step relies on a new project
// starting with at least four. The last check runs later, in the load callback.
void SelfTest::stepViews()
{
    Project p (formatManager, testSampleRate);
    const auto ids = trackIds (p);
    // Two different states are stored: only track 1 hidden, then only tracks 2 and 3. Applying the
    // first must therefore hide one track and also show two others again; a version that only
    // hides would fail.
    p.tracks().setTracksHidden ({ ids[1] }, true);
    const int first = p.presets().storeVisConfig ("Solo dialoghi");
    p.tracks().setTracksHidden ({ ids[1] }, false);
    p.tracks().setTracksHidden ({ ids[2], ids[3] }, true);
    p.presets().storeVisConfig ("Altre");
    p.presets().applyVisConfig (first);

    const auto& t = p.session().tracks;
    expect (! t[0].hidden && t[1].hidden && ! t[2].hidden && ! t[3].hidden, "visibilita': la configurazione ripristina quali tracce si vedono");

    p.presets().addViewPreset ({ "Dettaglio", 12.5, 180 });
    const auto file = tempFile ("selftest-views.qly");
    juce::String error;
    p.files().save (file, error);

    // The reload prints its line whenever the load ends, before the run's last line.
    viewsProject = std::make_shared<Project> (formatManager, testSampleRate);
    // Taken before the load starts and given back by release() in the callback, so the run can't
    // finish while the result is outstanding.
    hold();
    // The shared flag is captured as a copy, so the callback can find out that the self-test has
    // gone without touching it. The project is captured weakly, because a strong reference held by
    // its own callback could keep it alive.
    viewsProject->files().loadSession (file, [this, flag = alive, weak = std::weak_ptr<Project> (viewsProject), file] (juce::String loadError)
    {
        if (! flag->load())
            return;
        // Stays false if the project no longer exists, so a reload that can't be inspected is
        // reported as failed.
        bool ok = false;
        if (auto q = weak.lock())
        {
            const auto& presets = q->presets().getViewPresets();
            const auto& configs = q->presets().getVisConfigs();
            // Sizes are tested before elements are read, so a load that brought back nothing fails
            // the check instead of reading past the end. The scale is a double and is compared
            // with a tolerance after its trip through text.
            ok = loadError.isEmpty() && presets.size() == 1 && presets[0].name == "Dettaglio" && presets[0].h == 180
                 && std::abs (presets[0].spp - 12.5) <= 1.0e-9 && configs.size() == 2 && configs[0].name == "Solo dialoghi"
                 && configs[0].hidden.size() > 1 && configs[0].hidden[1];
        }
        expect (ok, "vista: preset e configurazioni salvati e ricaricati con la sessione " + loadError);
        // The file can be deleted only here, since the load reads it after stepViews has returned.
        file.deleteFile();
        release();
    });
}

// A view of known width is zoomed several times while the playhead stays still, and after each
// change the playhead must be within one pixel of the middle of the lanes.
void SelfTest::stepZoom()
{
    Project p (formatManager, testSampleRate);
    p.tracks().addTrack();
    AudioEngine zoomEngine (1);
    // The view refers to the project and the engine. Locals are destroyed in reverse order, so it
    // must be declared after both in order to go first.
    TimelineView view (p, zoomEngine);
    view.setSize (1400, 500);

    constexpr juce::int64 playhead = 2880000;
    AudioEngine::TestSeam::setPlayPosition (zoomEngine, playhead);
    // The middle is measured from the left edge of the lanes, not of the window: the header width
    // and 12 more pixels are taken off the 1400 before halving. The positions below are distances
    // from the view start and so use the same origin.
    const double centre = (1400 - 12 - trackHeaderWidth) / 2.0;

    juce::String xs;
    bool centred = true;
    // Collects every position in the message and keeps the overall result, so that one failing
    // zoom isn't hidden by a later good one and the text shows which it was.
    const auto measure = [&]
    {
        const auto x = (playhead - view.getViewStart()) / view.getSamplesPerPixel();
        xs << juce::String (x, 1) << " ";
        centred = centred && std::abs (x - centre) < 1.0;
    };
    // Factors above and below 1 are mixed, so both directions are covered. The first four multiply
    // to 1, and the last leaves a scale different from the starting one.
    for (const double factor : { 2.0, 1.5, 0.6666666666666666, 0.5, 4.0 })
    {
        view.zoomBy (factor, -1.0f);
        measure();
    }
    // Setting the scale directly is a second way to zoom and must keep the playhead centred just
    // as zoomBy does.
    view.setSamplesPerPixel (view.getSamplesPerPixel() * 3.0);
    measure();

    expect (centred, "zoom: la testina resta al centro della vista (" + xs + "px, centro " + juce::String (centre, 1) + ")");
    zoomEngine.shutdown();
}
