/*
 * Turns a change to a strip into a store on that strip, a raised revision and, if asked, a
 * modified mark. The overloads taking only an id look the strip up through findStrip and pass it
 * to those that take the strip itself. begin and end keep the list of open gestures, which set
 * consults to decide whether a value also goes into an automation lane.
 */
#include "model/StripControl.h"

#include "model/Project.h"

#include <algorithm>
#include <cstring>

namespace vesk
{

namespace
{
constexpr int writeMode = 2;   // autoMode: 0 off, 1 read, 2 write

// What a key the table lacks gets: a row that no set writes.
constexpr StripField noRow = stripRecord ("", StripField::inserts);
} // namespace

// Compares the text of the keys, not their addresses, in table order. For a key the table lacks,
// noRow's inserts kind makes set return early.
const StripField& stripRow (const char* key) noexcept
{
    for (auto& f : stripFields)
        if (std::strcmp (f.key, key) == 0)
            return f;
    jassertfalse;
    return noRow;
}

// Compares member pointers, so a row's lane does not depend on its key. Switch and whole-number
// rows hold a null levelMember and fall through to -1.
int StripControl::laneOf (const StripField& field) noexcept
{
    if (field.kind != StripField::value)
        return -1;
    const auto level = field.member.levelMember;
    if (level == &TrackLive::volumeDb) return 0;
    if (level == &TrackLive::pan)      return 1;
    if (level == &TrackLive::sendA)    return 2;
    if (level == &TrackLive::sendB)    return 3;
    return -1;
}

StripControl::StripControl (Project& projectToChange) : project (projectToChange) {}

TrackLive* StripControl::findStrip (int stripId) const
{
    auto& session = project.session();
    if (stripId == -1)
        return session.master.get();
    // Ids count down while indexes count up: -3 gives aux[1], and in the group range below -13
    // gives groups[3]. Ids between the two ranges go on to the track lookup.
    if (stripId <= -2 && stripId > -2 - Session::numAuxBuses)
        return session.aux[(size_t) (-2 - stripId)].get();
    if (stripId <= -10 && stripId > -10 - Session::numGroupBuses)
        return session.groups[(size_t) (-10 - stripId)].get();
    if (auto* track = project.findTrack (stripId))
        return track->live.get();
    return nullptr;
}

// The reverse of findStrip, matching by address: a copy of a strip with equal values yields
// noStrip.
int StripControl::idOf (const TrackLive& strip) const
{
    const auto& session = project.session();
    if (session.master.get() == &strip)
        return -1;
    for (size_t i = 0; i < session.aux.size(); ++i)
        if (session.aux[i].get() == &strip)
            return -2 - (int) i;
    for (size_t i = 0; i < session.groups.size(); ++i)
        if (session.groups[i].get() == &strip)
            return -10 - (int) i;
    for (auto& track : session.tracks)
        if (track.live.get() == &strip)
            return track.id;
    return noStrip;
}

void StripControl::changed (int stripId, Marking marking)
{
    project.raiseStripRevision (stripId);
    if (marking == Marking::markModified)
        project.markModified();
}

//==============================================================================
void StripControl::begin (TrackLive&, int stripId, const StripField& field)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::pair<int, const StripField*> gesture { stripId, &field };
    // A repeated begin adds no second entry. The row's address is part of the pair, so begin, set
    // and end must be given the same table row, not a copy of it.
    if (std::find (gestures.begin(), gestures.end(), gesture) == gestures.end())
        gestures.push_back (gesture);
}

void StripControl::set (TrackLive& strip, int stripId, const StripField& field, double value, Marking marking)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (field.kind == StripField::value)
        field.member.set (strip, value);
    else if (field.kind == StripField::view)
        field.viewMember.set (strip.view, value);
    else
        return;

    // Only value and view rows get this far; for a record row the method has returned, raising no
    // revision.
    const auto lane = laneOf (field);
    const auto* transport = project.transportView();
    const bool inGesture = std::find (gestures.begin(), gestures.end(), std::make_pair (stripId, &field)) != gestures.end();
    // stripId >= 0 keeps the buses out of the lanes. The lane takes the value read back after the
    // store, so it matches the float the strip holds.
    if (lane >= 0 && inGesture && stripId >= 0 && strip.autoMode.load() == writeMode && transport != nullptr
        && transport->isPlaying())
        project.automation().writeAutomation (stripId, lane, transport->nextPosition(), (float) field.member.get (strip));

    changed (stripId, marking);
}

void StripControl::end (TrackLive&, int stripId, const StripField& field)
{
    JUCE_ASSERT_MESSAGE_THREAD
    gestures.erase (std::remove (gestures.begin(), gestures.end(), std::make_pair (stripId, &field)), gestures.end());
    if (laneOf (field) >= 0)
        project.automation().endAutomationWrite();
}

void StripControl::begin (int stripId, const StripField& field)
{
    if (auto* strip = findStrip (stripId))
        begin (*strip, stripId, field);
}

void StripControl::set (int stripId, const StripField& field, double value, Marking marking)
{
    if (auto* strip = findStrip (stripId))
        set (*strip, stripId, field, value, marking);
}

void StripControl::end (int stripId, const StripField& field)
{
    if (auto* strip = findStrip (stripId))
        end (*strip, stripId, field);
}

//==============================================================================
void StripControl::setCompressor (TrackLive& strip, int stripId, const RecordField<CompressorSettings>& field, double value)
{
    JUCE_ASSERT_MESSAGE_THREAD
    field.member.set (strip.comp, value);
    changed (stripId, Marking::markModified);
}

void StripControl::setEqOn (TrackLive& strip, int stripId, bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD
    eqSwitch.member.set (strip.eq, on ? 1.0 : 0.0);
    changed (stripId, Marking::markModified);
}

void StripControl::setBand (TrackLive& strip, int stripId, int band, const RecordField<TrackEq::Band, BandRoleValues>& field,
                            double value)
{
    // A band outside the array returns before the store, so no revision is raised either.
    JUCE_ASSERT_MESSAGE_THREAD
    if (! juce::isPositiveAndBelow (band, (int) strip.eq.bands.size()))
        return;
    field.member.set (strip.eq.bands[(size_t) band], value);
    changed (stripId, Marking::markModified);
}

void StripControl::applyRolePreset (TrackLive& strip, int stripId, int role)
{
    // The vesk:: prefix is needed: inside the class the plain name finds this method, which hides
    // the free function.
    JUCE_ASSERT_MESSAGE_THREAD
    vesk::applyRolePreset (strip, role);
    changed (stripId, Marking::markModified);
}

void StripControl::setListening (TrackLive& strip, int stripId, Listening which, bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD
    (which == Listening::mono ? strip.mono : strip.dim).store (on);
    // The revision still rises, though the session stays unmarked.
    changed (stripId, Marking::leaveUnmarked);
}

} // namespace vesk
