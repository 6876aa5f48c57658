#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vesk::theme
{

/** Which marks of a fader's dB scale are drawn and which ticks of a knob's ring are major
    or lit: the rules QuilloryLookAndFeel paints with. */

/** A mark of a fader scale that is drawn: its level, its row (not yet truncated) and its
    label, empty for a minor mark. */
struct FaderMark
{
    double db = 0.0;
    float row = 0.0f;
    juce::String label;
};

/** The row of a level in dB on the fader being painted. */
using FaderRowOfLevel = std::function<float (double db)>;

/** The dark fader's minor marks that are drawn: its table in order, each mark less than
    3 px from the last one drawn left out (the first is always drawn). */
std::vector<FaderMark> darkFaderMinorMarks (const FaderRowOfLevel& rowOf);

/** The dark fader's labelled marks that are drawn: its table in order, each mark less
    than 11 px from the row of -80 dB or from a label drawn before it left out; then
    "-∞" at -80 dB, always. */
std::vector<FaderMark> darkFaderLabelledMarks (const FaderRowOfLevel& rowOf);

/** The light-strip fader's marks that are drawn (labels without a sign): its table in
    order, each mark less than 11 px from the last one drawn left out. The "∞" at the foot
    is not among them. */
std::vector<FaderMark> lightFaderMarks (const FaderRowOfLevel& rowOf);

/** The "-∞" label at the foot of the faders. */
juce::String minusInfinityLabel();

/** A tick of a knob's ring. */
struct KnobTick
{
    float angle = 0.0f;   // radians, JUCE's rotary angles (0 at twelve o'clock, clockwise)
    bool major = false;
    bool lit = false;
};

/** The ticks of a knob at a position (a proportion 0..1 of its travel between the start
    and end angles). Fewer than 2 ticks count as 2 and majorEvery below 1 as 1; every
    majorEvery-th tick and the last are major. A tick is lit only while the knob is
    enabled: between the start and the position, or with `centered` between the centre of
    the travel and the position (0.001 rad of tolerance). */
std::vector<KnobTick> knobTicks (int ticks, int majorEvery, bool centered, bool enabled,
                                 float startAngle, float endAngle, float proportion);

} // namespace vesk::theme
