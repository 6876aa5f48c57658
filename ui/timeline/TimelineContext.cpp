// What the timeline's parts share of their view that needs no geometry: the dialogue stem
// test and the group rows' flags.

#include "ui/timeline/TimelineContext.h"

namespace vesk
{

bool isSeparatedDialogue (const Clip& clip)
{
    return clip.asset != nullptr && clip.asset->file.getFileName().endsWithIgnoreCase ("_dialoghi.wav");
}

bool TimelineContext::groupAllFlag (int groupId, bool solo) const
{
    bool any = false;
    for (auto& track : project.session().tracks)
    {
        if (track.group != groupId)
            continue;
        any = true;
        if (! (solo ? track.live->solo.load() : track.live->mute.load()))
            return false;
    }
    return any;
}

} // namespace vesk
