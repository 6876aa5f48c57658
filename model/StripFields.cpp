#include "model/StripFields.h"

#include "model/VarFields.h"

#include <algorithm>

namespace vesk
{

namespace
{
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

} // namespace vesk
