/*
 * Walks the tracks in order without removing duplicates: an asset that two clips share reaches
 * visit twice.
 */
#include "model/SessionAssets.h"

namespace vesk
{

void forEachAsset (const Session& session, const std::function<void (const std::shared_ptr<Asset>&)>& visit)
{
    for (auto& track : session.tracks)
    {
        for (auto& clip : track.clips)
            visit (clip.asset);
        for (auto& version : track.versions)
            for (auto& clip : version.clips)
                visit (clip.asset);
        // Null unless the track is frozen, so visit must check.
        visit (track.frozen);
    }
}

} // namespace vesk
