/*
 * Fills a strip with predictable values and reports which settings do not hold them. The strip
 * table is flattened once into a list of settings, each with its limits, the lists it belongs to
 * and a getter and setter. Writing and checking both walk that list and compute the value anew
 * from the setting's index and the seed, so nothing is stored between the two calls, and a check
 * must be given the seed used to write.
 */
#include "support/StripFieldValues.h"

#include "model/StripFields.h"

#include <cmath>
#include <functional>
#include <vector>

namespace vesk::test
{

namespace
{
// One setting of a strip, as the strip table and its records give it.
struct Setting
{
    juce::String name;
    ValueKind kind;
    double fallback, lo, hi;
    bool file, preset, snapshot, copy;
    std::function<double (const TrackLive&)> get;
    std::function<void (TrackLive&, double)> set;
};

// Turns each table row into one or more settings: a value or view row gives one, a compressor row
// one per compressor field, and an eq row its switch plus the fields of four bands. A row of
// another kind adds nothing.
std::vector<Setting> allSettings()
{
    std::vector<Setting> list;

    for (auto& f : stripFields)
    {
        // Membership comes from the row, so the compressor and eq settings made from one row are
        // all in the same lists.
        const bool file = f.file != StripField::notSaved, preset = f.presetOrder > 0, snapshot = f.snapshotOrder > 0;

        auto add = [&] (juce::String name, ValueKind kind, double fallback, double lo, double hi,
                        std::function<double (const TrackLive&)> get, std::function<void (TrackLive&, double)> set)
        {
            list.push_back ({ std::move (name), kind, fallback, lo, hi, file, preset, snapshot, f.copied, std::move (get),
                              std::move (set) });
        };

        if (f.kind == StripField::value)
        {
            // The accessors are copied into the lambdas, because these live on in the list after
            // the loop has ended.
            const auto m = f.member;
            add (f.key, m.kind(), f.fallback, f.lo, f.hi,
                 [m] (const TrackLive& s) { return m.get (s); }, [m] (TrackLive& s, double v) { m.set (s, v); });
        }
        else if (f.kind == StripField::view)
        {
            const auto m = f.viewMember;
            add (f.key, m.kind(), f.fallback, f.lo, f.hi, [m] (const TrackLive& s) { return m.get (s.view); },
                 [m] (TrackLive& s, double v) { m.set (s.view, v); });
        }
        else if (f.kind == StripField::compressor)
        {
            for (auto& c : compressorFields)
            {
                const auto m = c.member;
                add (juce::String (f.key) + "." + c.key, m.kind(), c.fallback, c.lo, c.hi,
                     [m] (const TrackLive& s) { return m.get (s.comp); }, [m] (TrackLive& s, double v) { m.set (s.comp, v); });
            }
        }
        else if (f.kind == StripField::eq)
        {
            const auto on = eqSwitch.member;
            add (juce::String (f.key) + "." + eqSwitch.key, on.kind(), eqSwitch.fallback, eqSwitch.lo, eqSwitch.hi,
                 [on] (const TrackLive& s) { return on.get (s.eq); }, [on] (TrackLive& s, double v) { on.set (s.eq, v); });

            for (size_t b = 0; b < 4; ++b)
                for (auto& e : eqBandFields)
                {
                    const auto m = e.member;
                    add (juce::String (f.key) + ".bands[" + juce::String ((int) b) + "]." + e.key, m.kind(), e.fallback, e.lo, e.hi,
                         [m, b] (const TrackLive& s) { return m.get (s.eq.bands[b]); },
                         [m, b] (TrackLive& s, double v) { m.set (s.eq.bands[b], v); });
                }
        }
    }
    return list;
}

// Built on first use and then kept unchanged; a setting's index serves as its salt, so the order
// must be the same when values are written and when they are checked.
const std::vector<Setting>& settings()
{
    static const auto list = allSettings();
    return list;
}

bool inList (const Setting& s, StripList list)
{
    switch (list)
    {
        case StripList::file:     return s.file;
        case StripList::preset:   return s.preset;
        case StripList::snapshot: return s.snapshot;
        case StripList::copy:     return s.copy;
        case StripList::all:      break;
    }
    return true;
}

bool selected (const Setting& s, StripSelection selection)
{
    // The inequality inverts the match when outside is set; StripList::all combined with outside
    // therefore selects nothing.
    return inList (s, selection.list) != selection.outside;
}

// The salt (the setting's place in the table) keeps two settings from sharing a value.
double valueFor (const Setting& s, int salt, int seed)
{
    // An odd seed gives the opposite of the fallback and an even seed the fallback itself: with
    // fallback 0, seed 1 gives 1 and seed 2 gives 0.
    if (s.kind == ValueKind::flag)
        return (seed % 2 != 0) == (s.fallback == 0.0) ? 1.0 : 0.0;

    auto lo = s.lo, hi = s.hi;
    if (hi - lo > 1.0e6)   // a number without limits
    {
        lo = s.fallback - 1000.0;
        hi = s.fallback + 1000.0;
    }

    const auto mix = seed * 37 + salt * 11;

    if (s.kind == ValueKind::number)
    {
        // Moves 1 to range - 1 places on from the fallback and wraps around, so it cannot land on
        // the fallback again. With limits 0 to 10, fallback 3, seed 1 and salt 2, mix is 59 and
        // the range 11; the offset is 1 + 9, and (3 + 10) % 11 gives 2.
        const auto range = (juce::int64) (hi - lo) + 1;
        const auto fromFallback = (juce::int64) (s.fallback - lo);
        return lo + (double) ((fromFallback + 1 + mix % (range - 1)) % range);
    }

    // Steps of 1/64, which a float and the file's text hold exactly; 89 places across the
    // range, far enough apart to stay apart after rounding.
    constexpr double step = 1.0 / 64.0;
    // The fraction runs from 1/91 to 89/91, so it stays off both limits before rounding. For
    // limits 0 to 1 and a mix of 59 it is 60/91, about 0.659, which rounds to 42/64 = 0.65625.
    const auto fraction = (double) (mix % 89 + 1) / 91.0;
    auto v = juce::jlimit (lo, hi, std::round ((lo + (hi - lo) * fraction) / step) * step);
    // Rounding can hit the fallback, and a setting that was lost would then look as if it had been
    // kept; one step up, or down at the upper limit, tells them apart.
    if (v == s.fallback)
        v += v + step <= hi ? step : -step;
    return v;
}
} // namespace

void setStripFields (TrackLive& strip, StripSelection selection, int seed)
{
    const auto& all = settings();
    // The index counts through the whole table, not just the selected settings, so a setting gets
    // the same value for a seed whichever list selects it. Settings that are not selected keep
    // what they held.
    for (size_t i = 0; i < all.size(); ++i)
        if (selected (all[i], selection))
            all[i].set (strip, valueFor (all[i], (int) i, seed));
}

juce::String differingStripFields (const TrackLive& strip, StripSelection selection, int seed)
{
    juce::StringArray differing;
    const auto& all = settings();
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (! selected (all[i], selection))
            continue;

        const auto found = all[i].get (strip);
        // Compared without a tolerance, so even a small rounding on the way through a file or a
        // copy is reported.
        if (found != valueFor (all[i], (int) i, seed))
            differing.add (all[i].name + "=" + juce::String (found));
    }
    return differing.joinIntoString (", ");
}

// Needs no seed, as the expected values are read from the reference; each entry names the strip's
// value first and the reference's after "not".
juce::String differingStripFields (const TrackLive& strip, StripSelection selection, const TrackLive& reference)
{
    juce::StringArray differing;
    for (auto& s : settings())
        if (selected (s, selection) && s.get (strip) != s.get (reference))
            differing.add (s.name + "=" + juce::String (s.get (strip)) + " not " + juce::String (s.get (reference)));
    return differing.joinIntoString (", ");
}

} // namespace vesk::test
