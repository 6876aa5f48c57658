/*
 * Walks the strip tables to list the preset and snapshot rows, copy one strip to another and apply
 * role presets, and converts single values to and from their stored form. Values pass between
 * records as doubles through each row's member, so one loop serves levels, whole numbers and
 * switches alike.
 */
#include "model/StripFields.h"

#include "model/VarFields.h"

#include <algorithm>

namespace vesk
{

namespace
{
// Leaves out rows whose order is 0 and sorts the rest by it: mute stands third in the table but,
// at snapshot order 7, comes after delay at 6. The pointers stay valid because the table has
// static storage.
std::vector<const StripField*> rowsInOrder (int StripField::* order)
{
    std::vector<const StripField*> rows;
    for (auto& f : stripFields)
        if (f.*order > 0)
            rows.push_back (&f);

    std::stable_sort (rows.begin(), rows.end(), [order] (auto* a, auto* b) { return a->*order < b->*order; });
    return rows;
}
} // namespace

const std::vector<const StripField*>& presetStripFields()
{
    static const auto rows = rowsInOrder (&StripField::presetOrder);
    return rows;
}

const std::vector<const StripField*>& snapshotStripFields()
{
    static const auto rows = rowsInOrder (&StripField::snapshotOrder);
    return rows;
}

juce::var valueToVar (ValueKind kind, double value)
{
    switch (kind)
    {
        // Narrowing to float first gives the number a level member can hold.
        case ValueKind::level:  return (double) (float) value;
        case ValueKind::number: return (int) value;
        case ValueKind::flag:   break;
    }
    return value != 0.0;
}

double readValue (ValueKind kind, const juce::var& object, const char* key, double fallback, double lo, double hi)
{
    switch (kind)
    {
        case ValueKind::level:  return levelField (object, key, (float) fallback, (float) lo, (float) hi);
        case ValueKind::number: return intField (object, key, (int) fallback, (int) lo, (int) hi);
        case ValueKind::flag:   break;
    }
    return boolField (object, key, fallback != 0.0) ? 1.0 : 0.0;
}

void copyStripSettings (TrackLive& to, const TrackLive& from) noexcept
{
    for (auto& f : stripFields)
    {
        if (! f.copied)
            continue;

        if (f.kind == StripField::value)
        {
            f.member.set (to, f.member.get (from));
        }
        else if (f.kind == StripField::view)
        {
            f.viewMember.set (to.view, f.viewMember.get (from.view));
        }
        else if (f.kind == StripField::compressor)
        {
            for (auto& c : compressorFields)
                c.member.set (to.comp, c.member.get (from.comp));
        }
        else if (f.kind == StripField::eq)
        {
            eqSwitch.member.set (to.eq, eqSwitch.member.get (from.eq));
            for (size_t b = 0; b < to.eq.bands.size(); ++b)
                for (auto& e : eqBandFields)
                    e.member.set (to.eq.bands[b], e.member.get (from.eq.bands[b]));
        }
    }
}

void applyRolePreset (TrackLive& strip, int role) noexcept
{
    // The clamp bounds each role index below: role 9 becomes 4, the guide, and a negative role
    // becomes 0.
    const auto r = (size_t) std::clamp (role, 0, 4);

    // Rows without role values, such as pan and mute, keep their setting.
    for (auto& f : stripFields)
        if (f.roles != nullptr)
            f.member.set (strip, (*f.roles)[r]);

    for (auto& c : compressorFields)
        c.member.set (strip.comp, c.roles[r]);

    eqSwitch.member.set (strip.eq, eqSwitch.roles[r]);
    // Values are indexed by role, then band: role 1 sets the freq of band 1 to 250.
    for (size_t b = 0; b < strip.eq.bands.size(); ++b)
        for (auto& e : eqBandFields)
            e.member.set (strip.eq.bands[b], e.roles[r][b]);
}

} // namespace vesk
