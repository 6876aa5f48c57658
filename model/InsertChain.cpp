/*
 * Reads an insert's state from its processor once ready, otherwise from the stored text.
 */
#include "model/InsertChain.h"

namespace vesk
{

juce::String InsertSlot::currentState() const
{
    if (! ready.load() || processor == nullptr)
        return pendingState;

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return block.toBase64Encoding();
}

} // namespace vesk
