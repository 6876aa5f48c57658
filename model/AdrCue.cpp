/*
 * Looks up a cue status in a fixed table of Italian labels, which also serve as translation keys.
 */
#include "model/AdrCue.h"

namespace vesk
{

juce::String CueStatus::label (int status)
{
    return juce::translate (text (status));
}

const char* CueStatus::text (int status)
{
    static constexpr const char* texts[] = { "Da registrare", "Registrato", "Approvato", "Da rifare" };
    return texts[juce::jlimit (0, 3, status)];
}

} // namespace vesk
