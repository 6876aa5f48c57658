#include "model/AdrCue.h"

namespace vesk
{

juce::String CueStatus::label (int status)
{
    switch (status)
    {
        case Recorded: return TRANS ("Registrato");
        case Approved: return TRANS ("Approvato");
        case ToRedo:   return TRANS ("Da rifare");
        default:       return TRANS ("Da registrare");
    }
}

const char* CueStatus::text (int status)
{
    static constexpr const char* texts[] = { "Da registrare", "Registrato", "Approvato", "Da rifare" };
    return texts[juce::jlimit (0, 3, status)];
}

} // namespace vesk
