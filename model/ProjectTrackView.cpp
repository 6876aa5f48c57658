#include "model/Project.h"

#include "model/EditScope.h"

namespace vesk
{

int Project::storeVisConfig (const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    VisConfig config;
    config.name = name.trim().isNotEmpty() ? name.trim()
                                           : "Configurazione " + juce::String ((int) context.visConfigs.size() + 1);
    for (auto& track : context.session.tracks)
        config.hidden.push_back (track.hidden);

    context.visConfigs.push_back (std::move (config));
    commitViewState();
    return (int) context.visConfigs.size() - 1;
}

// Flags go by position: after tracks were moved or inserted, whichever tracks now stand at
// the stored positions take them; tracks beyond the stored count are shown.
void Project::applyVisConfig (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (index < 0 || index >= (int) context.visConfigs.size())
        return;

    EditScope edit (*this);
    edit.change();
    const auto& flags = context.visConfigs[(size_t) index].hidden;
    for (size_t i = 0; i < context.session.tracks.size(); ++i)
        context.session.tracks[i].hidden = i < flags.size() && flags[i];
}

void Project::removeVisConfig (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (index < 0 || index >= (int) context.visConfigs.size())
        return;

    context.visConfigs.erase (context.visConfigs.begin() + index);
    commitViewState();
}

void Project::addViewPreset (const ViewPreset& preset)
{
    JUCE_ASSERT_MESSAGE_THREAD

    context.viewPresets.push_back (preset);
    commitViewState();
}

void Project::removeViewPreset (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (index < 0 || index >= (int) context.viewPresets.size())
        return;

    context.viewPresets.erase (context.viewPresets.begin() + index);
    commitViewState();
}

void Project::showAllTracks()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& track : context.session.tracks)
        track.hidden = false;
    commitViewState();
}

void Project::hideEmptyTracks()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& track : context.session.tracks)
        if (track.clips.empty())
            track.hidden = true;
    commitViewState();
}

bool Project::isTrackLocked (int trackId) const
{
    const auto* track = findTrack (trackId);
    return track != nullptr && (track->locked || track->frozen != nullptr);
}

void Project::setTrackColour (int trackId, juce::Colour colour)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (findTrack (trackId) == nullptr)
        return;

    EditScope edit (*this);
    edit.change();
    findTrack (trackId)->colour = colour;
}

void Project::setTracksIcon (const std::vector<int>& trackIds, int icon, const juce::Image& picture)
{
    JUCE_ASSERT_MESSAGE_THREAD

    EditScope edit (*this);
    edit.change();
    for (auto id : trackIds)
        if (auto* track = findTrack (id))
        {
            track->icon = icon;
            track->image = picture;
        }
}

} // namespace vesk
