#include "model/Project.h"

#include "model/StripRanges.h"
#include "model/StripVar.h"
#include "model/VarFields.h"

namespace vesk
{

namespace
{
using R = StripRanges;

// Every top-level key takes its default when missing; comp and eq are applied only when
// they are objects, so a preset without them leaves the dynamics and the EQ alone.
void applyPreset (const juce::var& p, TrackLive& strip)
{
    strip.volumeDb.store (levelField (p, "volumeDb", 0.0f, R::faderMin, R::faderMax));
    strip.pan.store (levelField (p, "pan", 0.0f, R::panMin, R::panMax));
    strip.trim.store (levelField (p, "trim", 0.0f, R::trimMin, R::trimMax));
    strip.delayMs.store (levelField (p, "delayMs", 0.0f, R::delayMin, R::delayMax));
    strip.invert.store (boolField (p, "invert", false));
    strip.outBus.store (intField (p, "outBus", 0, R::outBusMin, R::outBusMax));
    strip.trackType.store (intField (p, "trackType", 0, R::roleMin, R::roleMax));
    strip.sendA.store (levelField (p, "sendA", -80.0f, R::sendMin, R::sendMax));
    strip.sendB.store (levelField (p, "sendB", -80.0f, R::sendMin, R::sendMax));
    strip.limiter.store (boolField (p, "limiter", false));
    strip.ceiling.store (levelField (p, "ceiling", -1.0f, R::trackCeilingMin, R::trackCeilingMax));

    const auto comp = fieldValue (p, "comp");
    if (isObjectValue (comp))
        readCompressor (comp, strip.comp);

    const auto eq = fieldValue (p, "eq");
    if (isObjectValue (eq))
        readEq (eq, strip.eq);
}
} // namespace

juce::var Project::trackPresetToVar (int trackId) const
{
    const auto* track = findTrack (trackId);
    if (track == nullptr)
        return {};

    const auto& s = *track->live;
    auto* o = new juce::DynamicObject();
    o->setProperty ("name", track->name);
    o->setProperty ("volumeDb", (double) s.volumeDb.load());
    o->setProperty ("pan", (double) s.pan.load());
    o->setProperty ("trim", (double) s.trim.load());
    o->setProperty ("delayMs", (double) s.delayMs.load());
    o->setProperty ("invert", s.invert.load());
    o->setProperty ("outBus", s.outBus.load());
    o->setProperty ("trackType", s.trackType.load());
    o->setProperty ("sendA", (double) s.sendA.load());
    o->setProperty ("sendB", (double) s.sendB.load());
    o->setProperty ("limiter", s.limiter.load());
    o->setProperty ("ceiling", (double) s.ceiling.load());
    o->setProperty ("comp", compressorToVar (s.comp));
    o->setProperty ("eq", eqToVar (s.eq));
    return juce::var (o);
}

int Project::applyTrackPreset (const std::vector<int>& trackIds, const juce::var& preset)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isObjectValue (preset))
        return 0;

    int changed = 0;
    for (auto id : trackIds)
        if (auto* track = findTrack (id))
        {
            applyPreset (preset, *track->live);
            ++changed;
        }

    if (changed > 0)
        markModified();
    return changed;
}

} // namespace vesk
