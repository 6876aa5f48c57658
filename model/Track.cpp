#include "model/Track.h"

namespace vesk
{

namespace
{
// No piece made by a cut is this long or shorter.
constexpr juce::int64 edgeGuard = 16;
} // namespace

bool Track::splitAt (juce::int64 p, juce::int64& nextClipId)
{
    bool cut = false;
    const auto existing = clips.size();

    for (size_t i = 0; i < existing; ++i)
    {
        auto& clip = clips[i];
        if (! (clip.start + edgeGuard < p && p < clip.end() - edgeGuard))
            continue;

        const auto k = p - clip.start;
        auto right = clip;
        right.id = nextClipId++;
        right.start = p;
        right.offset = clip.offset + k;
        right.length = clip.length - k;
        right.fadeIn = 0;
        right.fadeOut = std::min (right.length, clip.fadeOut);

        clip.length = k;
        clip.fadeOut = 0;
        clip.fadeIn = std::min (k, clip.fadeIn);

        clips.push_back (std::move (right));   // may move the list: clip is not used after this
        cut = true;
    }

    return cut;
}

} // namespace vesk
