#include "model/Project.h"

#include "model/EditScope.h"

namespace vesk
{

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

//==============================================================================
bool Project::anyMute() const
{
    return std::any_of (context.session.tracks.begin(), context.session.tracks.end(), [] (const Track& t) { return t.live->mute.load(); });
}

bool Project::anySolo() const
{
    return std::any_of (context.session.tracks.begin(), context.session.tracks.end(), [] (const Track& t) { return t.live->solo.load(); });
}

void Project::clearMutes()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& track : context.session.tracks)
        track.live->mute.store (false);
    markModified();
}

void Project::clearSolos()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& track : context.session.tracks)
        track.live->solo.store (false);
    markModified();
}

} // namespace vesk
