/*
 * Numbers each noted end and keeps the newest named ones with their track ids, so that
 * changedSince can answer while an unbroken run of them leads up to now.
 */
#include "model/ChangeLog.h"

#include <algorithm>

namespace vesk
{

void ChangeLog::note (const std::vector<int>* trackIds)
{
    ++changes;
    if (trackIds == nullptr)
    {
        named.clear();
        return;
    }

    named.emplace_back (changes, *trackIds);
    if (named.size() > maxNamed)
        named.erase (named.begin());
}

std::optional<std::vector<int>> ChangeLog::changedSince (juce::uint64 since) const
{
    if (since == changes)
        return std::vector<int>();

    // Every end after `since` must be a named one still kept.
    if (since > changes || named.empty() || named.front().first > since + 1 || named.back().first != changes)
        return std::nullopt;

    // With ends 5, 6 and 7 kept, since 4 is answered from all three; since 3 has returned nothing
    // above, as end 4 is gone.
    std::vector<int> ids;
    for (auto& [at, tracks] : named)
        if (at > since)
            ids.insert (ids.end(), tracks.begin(), tracks.end());
    std::sort (ids.begin(), ids.end());
    ids.erase (std::unique (ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace vesk
