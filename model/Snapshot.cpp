/*
 * Converts a strip's snapshot values to a keyed object and back, walking the same row list both
 * ways.
 */
#include "model/Snapshot.h"

#include "model/StripFields.h"

namespace vesk
{

juce::var StripValues::toVar (const StripValues& v)
{
    auto* o = new juce::DynamicObject();
    for (auto* f : snapshotStripFields())
        o->setProperty (f->snapshotKey, valueToVar (f->snapshotMember, v));
    return juce::var (o);
}

StripValues StripValues::fromVar (const juce::var& value)
{
    StripValues v;
    for (auto* f : snapshotStripFields())
    {
        const auto& m = f->snapshotMember;
        // v still holds its defaults here, so a missing "s0" reads as -80.
        m.set (v, readValue (m.kind(), value, f->snapshotKey, m.get (v), f->lo, f->hi));
    }
    return v;
}

} // namespace vesk
