#include "model/Project.h"

#include "model/StripRanges.h"
#include "model/VarFields.h"

namespace vesk
{

namespace
{
using R = StripRanges;

juce::var compToVar (const CompressorSettings& c)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("on", c.on.load());
    o->setProperty ("thr", (double) c.thr.load());
    o->setProperty ("ratio", (double) c.ratio.load());
    o->setProperty ("atk", (double) c.atk.load());
    o->setProperty ("rel", (double) c.rel.load());
    o->setProperty ("knee", (double) c.knee.load());
    o->setProperty ("makeup", (double) c.makeup.load());
    return juce::var (o);
}

juce::var eqToVar (const TrackEq& eq)
{
    juce::Array<juce::var> bands;
    for (auto& b : eq.bands)
    {
        auto* band = new juce::DynamicObject();
        band->setProperty ("type", b.type.load());
        band->setProperty ("freq", (double) b.freq.load());
        band->setProperty ("gain", (double) b.gain.load());
        band->setProperty ("q", (double) b.q.load());
        band->setProperty ("on", b.on.load());
        bands.add (juce::var (band));
    }

    auto* o = new juce::DynamicObject();
    o->setProperty ("on", eq.enabled.load());
    o->setProperty ("bands", bands);
    return juce::var (o);
}

void applyComp (const juce::var& c, CompressorSettings& comp)
{
    comp.on.store (boolField (c, "on", false));
    comp.thr.store (levelField (c, "thr", -18.0f, R::thrMin, R::thrMax));
    comp.ratio.store (levelField (c, "ratio", 3.0f, R::ratioMin, R::ratioMax));
    comp.atk.store (levelField (c, "atk", 10.0f, R::atkMin, R::atkMax));
    comp.rel.store (levelField (c, "rel", 120.0f, R::relMin, R::relMax));
    comp.knee.store (levelField (c, "knee", 6.0f, R::kneeMin, R::kneeMax));
    comp.makeup.store (levelField (c, "makeup", 0.0f, R::makeupMin, R::makeupMax));
}

// `bands` counts only as an array; its first four entries give the bands of their
// positions and bands without an entry keep their settings.
void applyEq (const juce::var& e, TrackEq& eq)
{
    eq.enabled.store (boolField (e, "on", false));

    const auto bands = fieldValue (e, "bands");
    if (! bands.isArray())
        return;

    const auto count = juce::jmin ((int) eq.bands.size(), bands.size());
    for (int i = 0; i < count; ++i)
    {
        const auto& b = bands[i];
        auto& band = eq.bands[(size_t) i];
        band.type.store (intField (b, "type", 0, R::bandTypeMin, R::bandTypeMax));
        band.freq.store (levelField (b, "freq", 1000.0f, R::freqMin, R::freqMax));
        band.gain.store (levelField (b, "gain", 0.0f, R::bandGainMin, R::bandGainMax));
        band.q.store (levelField (b, "q", 1.0f, R::qMin, R::qMax));
        band.on.store (boolField (b, "on", true));
    }
}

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
        applyComp (comp, strip.comp);

    const auto eq = fieldValue (p, "eq");
    if (isObjectValue (eq))
        applyEq (eq, strip.eq);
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
    o->setProperty ("comp", compToVar (s.comp));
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
