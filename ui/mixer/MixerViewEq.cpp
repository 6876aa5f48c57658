/*
 * Opens, reuses and closes the EQ windows in eqWindows, matching them by TrackLive object rather
 * than by track id. openEq raises the window already paired with the track's TrackLive or builds
 * one. Closing goes through the message loop to closeEqWindows, which erases the entry and with it
 * the window.
 */
#include "ui/mixer/MixerView.h"

#include "model/Project.h"
#include "ui/fx/InsertWindows.h"
#include "ui/look/Theme.h"
#include "ui/mixer/EqEditor.h"

#include <algorithm>

namespace vesk
{

void MixerView::openEq (int trackId)
{
    const auto* track = project.findTrack (trackId);
    if (track == nullptr)
        return;
    const auto live = track->live;
    const auto title = eqWindowTitle (track->name);

    for (auto& entry : eqWindows)
        if (entry.live == live)
        {
            entry.window->setName (title);
            entry.window->toFront (true);
            return;
        }

    auto window = std::make_unique<EqWindow> (title, theme::colourTable.bg);
    // Closing deletes the window later, from the message loop, while the mixer exists.
    window->onClose = [safe = juce::Component::SafePointer<MixerView> (this), live] {
        // Erasing the entry destroys the window and this very callback with it, so that must wait
        // until onClose has returned.
        juce::MessageManager::callAsync ([safe, live] {
            if (safe != nullptr)
                safe->closeEqWindows (live);
        });
    };
    window->setContentOwned (new EqEditor (project, live, [&p = project] { return p.getSampleRate(); }), true);
    if (auto* keys = insertWindows.getCommandKeys())
        window->addKeyListener (keys);
    // The window took its size from the editor above, so centring has to come after the content is
    // set.
    window->centreAroundComponent (this, window->getWidth(), window->getHeight());
    window->setVisible (true);
    eqWindows.push_back ({ live, std::move (window) });
}

void MixerView::closeEqWindows (const std::shared_ptr<TrackLive>& live)
{
    eqWindows.erase (std::remove_if (eqWindows.begin(), eqWindows.end(),
                                     [&live] (const EqWindowEntry& entry) { return entry.live == live; }),
                     eqWindows.end());
}

} // namespace vesk
