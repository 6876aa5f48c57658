/*
 * Maps an edit mode number to a label passed through the translation table.
 */
#include "model/EditMode.h"

namespace vesk
{

juce::String editModeName (int mode)
{
    switch (mode)
    {
        case editRipple:  return TRANS ("RIPPLE");
        case editShuffle: return TRANS ("SHUFFLE");
        default:          return TRANS ("NORMALE");
    }
}

} // namespace vesk
