#include "model/Snapshot.h"

#include "model/StripRanges.h"
#include "model/VarFields.h"

namespace vesk
{

juce::var StripValues::toVar (const StripValues& v)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("vol", (double) v.vol);
    o->setProperty ("pan", (double) v.pan);
    o->setProperty ("trim", (double) v.trim);
    o->setProperty ("s0", (double) v.s0);
    o->setProperty ("s1", (double) v.s1);
    o->setProperty ("delay", (double) v.delay);
    o->setProperty ("mute", v.mute);
    o->setProperty ("solo", v.solo);
    o->setProperty ("out", v.out);
    return juce::var (o);
}

StripValues StripValues::fromVar (const juce::var& value)
{
    using R = StripRanges;

    StripValues v;
    v.vol = levelField (value, "vol", v.vol, R::faderMin, R::faderMax);
    v.pan = levelField (value, "pan", v.pan, R::panMin, R::panMax);
    v.trim = levelField (value, "trim", v.trim, R::trimMin, R::trimMax);
    v.s0 = levelField (value, "s0", v.s0, R::sendMin, R::sendMax);
    v.s1 = levelField (value, "s1", v.s1, R::sendMin, R::sendMax);
    v.delay = levelField (value, "delay", v.delay, R::delayMin, R::delayMax);
    v.mute = boolField (value, "mute", v.mute);
    v.solo = boolField (value, "solo", v.solo);
    v.out = intField (value, "out", v.out, R::outBusMin, R::outBusMax);
    return v;
}

} // namespace vesk
