#pragma once

#include "model/ClipAction.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

class Project;
struct Clip;
struct Track;

/** The clip property a condition of the logical editor reads. */
enum LogicalField
{
    fieldFileName,        // text: the display name of the clip's audio file
    fieldTrackName,       // text: the name of the clip's track
    fieldCharacter,       // text: the character of the clip's ZEV cue
    fieldDuration,        // number: seconds
    fieldGain,            // number: dB
    fieldMuted,           // number: 1 muted, 0 not
    fieldRating,          // number: stars 0..5
    fieldPosition,        // number: start in seconds
    numLogicalFields
};

/** How a condition compares the property with its value. */
enum LogicalOp
{
    opContains,
    opEquals,
    opGreater,
    opLess,
    numLogicalOps
};

/** The display names of the fields, operators and actions, in the order of their enums. */
juce::StringArray logicalFieldNames();
juce::StringArray logicalOperatorNames();
juce::StringArray logicalActionNames();

/** One condition on a clip's properties: a field, an operator and the text typed as the
    value. Text properties compare ignoring case; "contains" with an empty value always
    holds. Number properties read the value with ',' or '.' as the decimal point (text
    that starts with no number reads as 0) and "contains" and "is equal to" hold within
    0.0005. A text property is never greater or less; a field or operator out of range never
    holds. */
struct LogicalCondition
{
    int field = fieldFileName;
    int op = opContains;
    juce::String value;

    /** Whether the clip of that track meets the condition. */
    bool matches (const Project& project, const Track& track, const Clip& clip) const;
};

/** The ids of every clip of the session, tracks and clips in session order (locked, frozen
    and hidden tracks included), that meets every condition; with none, every clip. */
std::vector<juce::int64> findClipsMatching (const Project& project, const std::vector<LogicalCondition>& conditions);

} // namespace vesk
