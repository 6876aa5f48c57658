/*
 * Chooses which marks of a fader's dB scale have room to be drawn, and computes the ticks of a
 * knob's ring. The fader functions walk fixed tables and ask the caller's rowOf for the row of
 * each level, so table order decides which mark survives when space is short. knobTicks works from
 * angles alone. Nothing is painted here and no state is kept.
 */
#include "ui/look/SliderScales.h"

#include <cmath>

namespace vesk::theme
{
namespace
{
struct ScaleEntry
{
    double db;
    const char* label;
};

// Has to stay in falling order, as each mark is compared only with the last one drawn.
constexpr double darkMinorLevels[] { 5, 4, 3, 2, 1, -1, -2, -3, -4, -6, -7, -8, -9, -12, -14, -16, -18,
                                     -25, -35, -45, -55, -70 };

// Ordered by importance, not by level: on a short fader the later entries are the first to go.
constexpr ScaleEntry darkLabelled[] { { 0, "0" }, { 6, "+6" }, { -10, "-10" }, { -20, "-20" }, { -40, "-40" },
                                      { -5, "-5" }, { -30, "-30" }, { -15, "-15" }, { -60, "-60" }, { -50, "-50" } };

constexpr ScaleEntry lightMarks[] { { 12, "+12" }, { 6, "+6" }, { 0, "0" }, { -6, "-6" }, { -12, "-12" },
                                    { -20, "-20" }, { -32, "-32" }, { -56, "-56" } };

constexpr double silenceDb = -80.0;

bool closerThan (float a, float b, float distance)
{
    // The comparison is strict, so marks exactly the given distance apart are both drawn.
    return std::abs (a - b) < distance;
}
} // namespace

std::vector<FaderMark> darkFaderMinorMarks (const FaderRowOfLevel& rowOf)
{
    std::vector<FaderMark> drawn;
    for (auto db : darkMinorLevels)
    {
        const auto row = rowOf (db);
        // With rows 10, 12 and 13.5 the second is dropped, while the third stays because it is
        // measured from 10, not from 12.
        if (drawn.empty() || ! closerThan (row, drawn.back().row, 3.0f))
            drawn.push_back ({ db, row, {} });
    }
    return drawn;
}

std::vector<FaderMark> darkFaderLabelledMarks (const FaderRowOfLevel& rowOf)
{
    const auto silenceRow = rowOf (silenceDb);
    std::vector<FaderMark> drawn;
    for (const auto& entry : darkLabelled)
    {
        const auto row = rowOf (entry.db);
        bool free = ! closerThan (row, silenceRow, 11.0f);
        // The table is not sorted by level, so every label drawn so far is checked. With 0 at row
        // 100 and -10 at row 118, -5 at row 109 is left out.
        for (const auto& mark : drawn)
            free = free && ! closerThan (row, mark.row, 11.0f);
        if (free)
            drawn.push_back ({ entry.db, row, entry.label });
    }
    drawn.push_back ({ silenceDb, silenceRow, minusInfinityLabel() });
    return drawn;
}

std::vector<FaderMark> lightFaderMarks (const FaderRowOfLevel& rowOf)
{
    std::vector<FaderMark> drawn;
    for (const auto& entry : lightMarks)
    {
        const auto row = rowOf (entry.db);
        if (drawn.empty() || ! closerThan (row, drawn.back().row, 11.0f))
            drawn.push_back ({ entry.db, row, entry.label });
    }
    return drawn;
}

juce::String minusInfinityLabel()
{
    return juce::String::fromUTF8 ("-\xe2\x88\x9e");
}

std::vector<KnobTick> knobTicks (int ticks, int majorEvery, bool centered, bool enabled,
                                 float startAngle, float endAngle, float proportion)
{
    constexpr float tolerance = 0.001f;
    // At least 2 ticks keep the divisor n - 1 above zero; a step of at least 1 keeps the modulo
    // defined.
    const auto n = juce::jmax (ticks, 2);
    const auto every = juce::jmax (majorEvery, 1);
    const auto value = startAngle + proportion * (endAngle - startAngle);
    const auto middle = startAngle + (endAngle - startAngle) / 2.0f;
    const auto litFrom = centered ? juce::jmin (value, middle) : juce::jmin (startAngle, value);
    const auto litTo = centered ? juce::jmax (value, middle) : juce::jmax (startAngle, value);

    std::vector<KnobTick> result;
    result.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        KnobTick tick;
        tick.angle = startAngle + (float) i / (float) (n - 1) * (endAngle - startAngle);
        tick.major = i % every == 0 || i == n - 1;
        // Centred from -2 to 2 with proportion 0.75, the position is 1, so of five ticks those at
        // 0 and 1 are lit.
        tick.lit = enabled && tick.angle >= litFrom - tolerance && tick.angle <= litTo + tolerance
                   && (centered || tick.angle <= value + tolerance);
        result.push_back (tick);
    }
    return result;
}

} // namespace vesk::theme
