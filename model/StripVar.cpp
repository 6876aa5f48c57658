#include "model/StripVar.h"

#include "model/StripRanges.h"
#include "model/VarFields.h"

namespace vesk
{

using R = StripRanges;

juce::var compressorToVar (const CompressorSettings& c)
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

void readCompressor (const juce::var& c, CompressorSettings& comp)
{
    comp.on.store (boolField (c, "on", false));
    comp.thr.store (levelField (c, "thr", -18.0f, R::thrMin, R::thrMax));
    comp.ratio.store (levelField (c, "ratio", 3.0f, R::ratioMin, R::ratioMax));
    comp.atk.store (levelField (c, "atk", 10.0f, R::atkMin, R::atkMax));
    comp.rel.store (levelField (c, "rel", 120.0f, R::relMin, R::relMax));
    comp.knee.store (levelField (c, "knee", 6.0f, R::kneeMin, R::kneeMax));
    comp.makeup.store (levelField (c, "makeup", 0.0f, R::makeupMin, R::makeupMax));
}

void readEq (const juce::var& e, TrackEq& eq)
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

} // namespace vesk
