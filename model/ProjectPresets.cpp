#include "model/Project.h"

#include "model/StripVar.h"
#include "model/VarFields.h"

namespace vesk
{

juce::var Project::trackPresetToVar (int trackId) const
{
    const auto* track = findTrack (trackId);
    if (track == nullptr)
        return {};

    return stripPresetToVar (track->name, *track->live);
}

int Project::applyTrackPreset (const std::vector<int>& trackIds, const juce::var& preset)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isObjectValue (preset))
        return 0;

    int changed = 0;
    for (auto id : trackIds)
        if (auto* track = findTrack (id))
        {
            applyStripPreset (preset, *track->live);
            ++changed;
        }

    if (changed > 0)
        markModified();
    return changed;
}

} // namespace vesk
