/*
 * Passes the headphone settings between threads through separate atomics instead of a lock, so the
 * order of the stores matters.
 */
#include "engine/CueOutputs.h"

#include <algorithm>

namespace vesk
{

void CueOutputs::setFeed (const Feed& f) noexcept
{
    pair = f.pair;
    levelDb = f.levelDb;
    beepLevelDb = f.beepLevelDb;
    talkbackDb = f.talkbackDb;
    duckDb = f.duckDb;
    talkbackInput = f.talkbackInput;
}

void CueOutputs::setEnabled (bool on) noexcept
{
    if (! on)
        talkbackHeld = false;
    enabled = on;
}

void CueOutputs::setBeeps (const juce::int64* positions, int count) noexcept
{
    // Keeps the copy inside the fixed array: of 10 positions the first 8 are kept, and a negative
    // count leaves no beeps.
    count = std::clamp (count, 0, maxBeeps);
    beepCount = 0;
    for (int b = 0; b < count; ++b)
        beeps[(size_t) b] = positions[b];
    beepCount = count;
}

CueOutputs::Feed CueOutputs::feed() const noexcept
{
    Feed f;
    f.pair = pair.load();
    f.levelDb = levelDb.load();
    f.beepLevelDb = beepLevelDb.load();
    f.talkbackDb = talkbackDb.load();
    f.duckDb = duckDb.load();
    f.talkbackInput = talkbackInput.load();
    return f;
}

} // namespace vesk
