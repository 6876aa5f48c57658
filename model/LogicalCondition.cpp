/*
 * Tests the clips of the session against typed conditions and collects the ids of those that pass.
 * The field number sends a condition down one of two paths: text fields are read by textOf and
 * compared ignoring case, the others become a double in numberOf and are compared with the parsed
 * value. A property that has no text to offer fails its condition.
 */
#include "model/LogicalCondition.h"

#include "base/TypedNumber.h"
#include "model/Project.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vesk
{

namespace
{
// A missing asset or cue gives nullopt, not an empty string, so matches() can turn the clip down
// even for "contains" with an empty value.
std::optional<juce::String> textOf (const Project& project, const Track& track, const Clip& clip, int field)
{
    switch (field)
    {
        case fieldFileName:
            if (clip.asset == nullptr)
                return std::nullopt;
            return clip.asset->name;
        case fieldTrackName:
            return track.name;
        case fieldCharacter:
            if (clip.cueId != 0)
                if (const auto* cue = project.cues().findCue (clip.cueId))
                    return cue->character;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Lengths and positions are held in samples, so dividing by the session's rate gives seconds:
// 72000 samples at 48000 Hz read as 1.5. The position is the default case.
double numberOf (const Project& project, const Clip& clip, int field)
{
    const auto rate = project.session().sampleRate;
    switch (field)
    {
        case fieldDuration: return (double) clip.length / rate;
        case fieldGain:     return (double) clip.gainDb;
        case fieldMuted:    return clip.muted ? 1.0 : 0.0;
        case fieldRating:   return (double) clip.rating;
        default:            return (double) clip.start / rate;
    }
}
} // namespace

juce::StringArray logicalFieldNames()
{
    return { TRANS ("Nome del file"), TRANS ("Nome della traccia"), TRANS ("Personaggio del cue"), TRANS ("Durata (s)"),
             TRANS ("Guadagno (dB)"), TRANS ("Silenziato (1 si, 0 no)"), TRANS ("Stelle del take"), TRANS ("Posizione (s)") };
}

juce::StringArray logicalOperatorNames()
{
    return { TRANS ("contiene"), TRANS ("e' uguale a"), TRANS ("e' maggiore di"), TRANS ("e' minore di") };
}

juce::StringArray logicalActionNames()
{
    return { TRANS ("Seleziona"), TRANS ("Silenzia"), TRANS ("Riattiva"), TRANS ("Elimina"), TRANS ("Imposta il guadagno (dB)"),
             TRANS ("Aggiungi al guadagno (dB)"), TRANS ("Imposta le dissolvenze (ms)"), TRANS ("Valuta con N stelle"),
             TRANS ("Scarta il take") };
}

bool LogicalCondition::matches (const Project& project, const Track& track, const Clip& clip) const
{
    if (field < 0 || field >= numLogicalFields || op < 0 || op >= numLogicalOps)
        return false;

    // Relies on the enum's order: the text fields come first and fieldCharacter is the last of
    // them.
    if (field <= fieldCharacter)
    {
        const auto text = textOf (project, track, clip, field);
        if (! text.has_value())
            return false;
        switch (op)
        {
            case opContains: return value.isEmpty() || text->containsIgnoreCase (value);
            case opEquals:   return text->equalsIgnoreCase (value);
            default:         return false;
        }
    }

    const auto property = numberOf (project, clip, field);
    const auto wanted = readTypedNumber (value);
    switch (op)
    {
        case opGreater: return property > wanted;
        case opLess:    return property < wanted;
        // Both opContains and opEquals end here. A typed 1.5 matches 1.5004 but not 1.501.
        default:        return std::abs (property - wanted) < 0.000500001;
    }
}

std::vector<juce::int64> findClipsMatching (const Project& project, const std::vector<LogicalCondition>& conditions)
{
    std::vector<juce::int64> found;
    // all_of holds for an empty list, which is how no conditions select every clip.
    for (const auto& track : project.session().tracks)
        for (const auto& clip : track.clips)
            if (std::all_of (conditions.begin(), conditions.end(),
                             [&] (const LogicalCondition& c) { return c.matches (project, track, clip); }))
                found.push_back (clip.id);
    return found;
}

} // namespace vesk
