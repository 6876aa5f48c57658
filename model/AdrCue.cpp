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

} // namespace vesk
