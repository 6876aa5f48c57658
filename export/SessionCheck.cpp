/*
 * Runs a fixed series of rules over the session and collects what they find as translated
 * sentences with a severity. The rules go from the whole session to its media, its tracks, its
 * cues and its video, each appending through one small lambda, and none stops the others. A track
 * or cue can therefore appear in several findings. The closing steps depend on this order: the
 * all-clear is added only if the list is still empty, and the sort comes last.
 */
#include "export/SessionCheck.h"
#include "base/Plural.h"

#include "dsp/Timecode.h"
#include "model/Project.h"
#include "model/RelinkSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vesk::check
{

namespace
{
// Clamped so that a value outside the table still reads a valid entry: 7 would show as "Guida", -1
// as "Nessuno".
juce::String roleName (int role)
{
    static const char* const names[] = { "Nessuno", "Dialoghi", "M&E", "Effetti", "Guida" };
    return TRANS (names[std::clamp (role, 0, 4)]);
}

juce::String quoted (const juce::String& name)
{
    return "\"" + name + "\"";
}

/** Milliseconds in general notation, at most six significant digits (12.5, 40). */
juce::String milliseconds (double seconds)
{
    // The input is in seconds: an offset of 0.0125 prints as "12.5" and 0.04 as "40", with no
    // trailing zeros.
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", seconds * 1000.0);
    return text;
}
} // namespace

std::vector<Issue> run (const Project& project)
{
    const auto& session = project.session();
    std::vector<Issue> found;
    // The cue and track ids default to 0, so findings about the session as a whole can leave them
    // out.
    auto add = [&found] (int severity, const juce::String& text, int cueId = 0, int trackId = 0) {
        found.push_back ({ severity, text, cueId, trackId });
    };

    const bool anyClip = std::any_of (session.tracks.begin(), session.tracks.end(), [] (const Track& t) { return ! t.clips.empty(); });
    if (! anyClip && session.adrCues.empty())
        add (1, TRANS ("La sessione e' vuota: nessun clip e nessun cue."));

    for (const auto& asset : relink::missingAssets (session))
        add (2, TRANS ("File mancante: ") + asset->file.getFullPathName() + TRANS ("  (File > Ricollega i media)"));

    // Both conditions are needed: a remembered missing path is no error while the session has a
    // video.
    if (project.files().getMissingVideoPath().isNotEmpty() && session.video == nullptr)
        add (2, TRANS ("Video mancante: ") + project.files().getMissingVideoPath() + TRANS ("  (File > Ricollega i media)"));

    for (const auto& track : session.tracks)
    {
        // A track without clips has nothing to deliver, so its role, bus and mute are not looked
        // at.
        if (track.clips.empty())
            continue;
        const int role = track.live->trackType.load();
        if (role == 0)
        {
            add (1, TRANS ("La traccia ") + quoted (track.name)
                        + TRANS (" ha dei clip ma nessun ruolo (Dialoghi, M&E, Effetti o Guida): non finisce negli stem."),
                 0, track.id);
        }
        else
        {
            // Roles 1 to 4 use the bus of the same number: a track with role 2 is expected on bus
            // 2. A role outside that range expects bus 0.
            const int ownBus = role >= 1 && role <= 4 ? role : 0;
            if (track.live->outBus.load() != ownBus)
                add (0, TRANS ("La traccia ") + quoted (track.name) + TRANS (" non e' sul bus del suo ruolo (") + roleName (role)
                            + TRANS ("): negli stem non compare."),
                     0, track.id);
        }
        // Outside the role branches, so a muted track is reported even when it already has a
        // finding for its role or bus.
        if (track.live->mute.load())
            add (0, TRANS ("La traccia ") + quoted (track.name) + TRANS (" e' in mute."), 0, track.id);
    }

    for (const auto& cue : session.adrCues)
        if (cue.status == CueStatus::ToRedo)
            add (1, TRANS ("Cue ") + juce::String (cue.number) + " (" + cue.character + TRANS (") da rifare."), cue.id);

    // Status and takes are kept apart, so a cue can be marked recorded or approved while the count
    // of its takes is 0.
    for (const auto& cue : session.adrCues)
        if ((cue.status == CueStatus::Recorded || cue.status == CueStatus::Approved) && project.cues().countTakes (cue.id) == 0)
            add (1, TRANS ("Cue ") + juce::String (cue.number) + TRANS (" segnato come registrato ma senza take."), cue.id);

    if (const int undecided = project.cues().countUndecidedCues(); undecided > 0)
        add (1, counted (undecided, TRANS (" cue ha piu' di un take: scegli il migliore e scarta gli altri (finestra ZEV > TIENI QUESTO)."),
                         TRANS (" cue hanno piu' di un take: scegli il migliore e scarta gli altri (finestra ZEV > TIENI QUESTO).")));

    // One pass counts both states. The cue kept is the first in list order, not the one with the
    // lowest number, and it gives the grouped finding its number and id.
    const AdrCue* firstToRecord = nullptr;
    int toRecord = 0, recorded = 0;
    for (const auto& cue : session.adrCues)
    {
        if (cue.status == CueStatus::ToRecord)
        {
            ++toRecord;
            if (firstToRecord == nullptr)
                firstToRecord = &cue;
        }
        if (cue.status == CueStatus::Recorded)
            ++recorded;
    }
    if (firstToRecord != nullptr)
        add (1, counted (toRecord, TRANS (" cue ancora da registrare (e' il "), TRANS (" cue ancora da registrare (il primo e' il "))
                    + juce::String (firstToRecord->number) + ").",
             firstToRecord->id);
    if (recorded > 0)
        add (0, counted (recorded, TRANS (" cue registrato ma non ancora approvato."), TRANS (" cue registrati ma non ancora approvati.")));

    if (const auto video = session.video)
    {
        // The stored index is clamped to the table before use, so an out-of-range setting picks
        // the nearest end instead of reading past it.
        const auto& format = timecodeFormats[(size_t) std::clamp (project.settings().tcFormat, 0, (int) timecodeFormats.size() - 1)];
        // The margin lets near-equal rates pass: 23.976 against 24 differs by 0.024 and is
        // accepted, while 24 against 25 gives the warning.
        if (std::abs (video->fps - format.fps) > 0.1)
            add (1, TRANS ("Il video e' a ") + juce::String (video->fps, 3) + TRANS (" fps ma il timecode della sessione e' ")
                        + format.label + TRANS (": i timecode non corrisponderanno al video."));
        // Offsets up to one microsecond count as none, which keeps rounding residue out of the
        // report.
        if (const double offset = video->offset.load(); std::abs (offset) > 1.0e-6)
            add (0, TRANS ("Il video e' spostato di ") + milliseconds (offset) + TRANS (" ms rispetto all'audio."));
    }

    // Role 4 is the guide. Its absence matters only when there are cues, so a session without any
    // gets no notice.
    const bool guide = std::any_of (session.tracks.begin(), session.tracks.end(), [] (const Track& t) { return t.live->trackType.load() == 4; });
    if (! session.adrCues.empty() && ! guide)
        add (0, TRANS ("Non c'e' una traccia Guida: Allinea alla guida non e' disponibile."));

    if (found.empty())
        add (0, TRANS ("Nessun problema trovato."));

    // Stability keeps the rule order among equal severities: findings of severity 1, 2, 0, 2 come
    // out as the two errors in the order found, then the warning, then the information.
    std::stable_sort (found.begin(), found.end(), [] (const Issue& a, const Issue& b) { return a.severity > b.severity; });
    return found;
}

} // namespace vesk::check
