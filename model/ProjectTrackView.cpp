/*
 * Changes how tracks are shown and marked, and reads or clears their mutes and solos. Hidden flags
 * are followed by commitViewState, while colours and icons are set inside an EditScope. Mute and
 * solo are atomic flags on the live strip, written directly and followed by markModified.
 */
#include "model/ProjectTracks.h"

#include "model/EditScope.h"

namespace vesk
{

void ProjectTracks::showAllTracks()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& track : context.session.tracks)
        track.hidden = false;
    context.frame.commitViewState();
}

void ProjectTracks::hideEmptyTracks()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& track : context.session.tracks)
        if (track.clips.empty())
            track.hidden = true;
    context.frame.commitViewState();
}

void ProjectTracks::setTrackColour (int trackId, juce::Colour colour)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (context.findTrack (trackId) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    context.findTrack (trackId)->colour = colour;
}

void ProjectTracks::setTracksIcon (const std::vector<int>& trackIds, int icon, const juce::Image& picture)
{
    JUCE_ASSERT_MESSAGE_THREAD

    EditScope edit (context.frame);
    edit.change();
    // Ids without a track are skipped. A juce::Image is a shared handle, so the tracks refer to
    // the same pixels.
    for (auto id : trackIds)
        if (auto* track = context.findTrack (id))
        {
            track->icon = icon;
            track->image = picture;
        }
}

//==============================================================================
bool ProjectTracks::anyMute() const
{
    // Hidden tracks count too, so this can be true with no muted track in view.
    return std::any_of (context.session.tracks.begin(), context.session.tracks.end(), [] (const Track& t) { return t.live->mute.load(); });
}

bool ProjectTracks::anySolo() const
{
    return std::any_of (context.session.tracks.begin(), context.session.tracks.end(), [] (const Track& t) { return t.live->solo.load(); });
}

void ProjectTracks::clearMutes()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& track : context.session.tracks)
        track.live->mute.store (false);
    context.frame.markModified();
}

void ProjectTracks::clearSolos()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& track : context.session.tracks)
        track.live->solo.store (false);
    context.frame.markModified();
}

} // namespace vesk
