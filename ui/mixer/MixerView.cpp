/*
 * Builds the mixer from channel strips and keeps them in step with the project. Track and bus
 * strips scroll inside the viewport, while returns, master and the loudness or spectrum panel stay
 * fixed at the right. A project change arrives in changeListenerCallback, which renews strips
 * whose live object was replaced, lays out again where visibility changed, and then refreshes
 * names and controls. The timer runs while the view is visible, moving automated controls during
 * playback and updating the meters. The layout code dereferences the master, return and bus
 * strips, so they have to exist before the first rebuild.
 */
#include "ui/mixer/MixerView.h"

#include "model/Automation.h"
#include "model/Project.h"
#include "ui/look/Theme.h"
#include "ui/mixer/MixerStripWidth.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
const juce::Colour returnColour { 0xff4aa8c9u };
const juce::Colour busColour { 0xffb58cffu };
} // namespace

MixerView::MixerView (Project& projectIn, PluginHost& hostIn, InsertWindows& windowsIn, Loudness::Meter& meter,
                      std::function<void (float*, int)> pullSamples, std::function<double()> sampleRate)
    : project (projectIn),
      host (hostIn),
      insertWindows (windowsIn),
      loudnessPanel (projectIn, meter),
      spectrum (std::move (pullSamples), std::move (sampleRate)),
      loudnessTab ("LOUDNESS"),
      spectrumTab (TRANS ("SPETTRO"))
{
    // The false keeps ownership here: content is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (false, true);
    // The strips' area takes no keys: a click on a part of the mixer hands the focus up to
    // the window's commands, whose Home, End and arrows would otherwise scroll the strips.
    viewport.setWantsKeyboardFocus (false);
    addAndMakeVisible (viewport);

    createMasterStrip();
    addAndMakeVisible (loudnessPanel);
    addChildComponent (spectrum);

    for (auto* tab : { &loudnessTab, &spectrumTab })
    {
        // A click does not flip a tab by itself; showTab sets both states, so exactly one is lit.
        tab->setClickingTogglesState (false);
        tab->setColour (juce::TextButton::buttonOnColourId, theme::colourTable.yellow);
        tab->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        tab->getProperties().set ("square", true);
        addAndMakeVisible (tab);
    }
    loudnessTab.onClick = [this] { showTab (false); };
    spectrumTab.onClick = [this] { showTab (true); };
    showTab (false);

    createReturnStrip (0);
    createReturnStrip (1);
    for (int i = 0; i < (int) busStrips.size(); ++i)
        createBusStrip (i);

    project.addChangeListener (this);
    // Fixed strips come first, because rebuild re-adds the bus strips and calls resized, which
    // places them all. rebuild sets no names, hence the refresh after it.
    rebuild();
    changeListenerCallback (&project);   // names, colours and controls of the strips just made
}

MixerView::~MixerView()
{
    // Both handlers dereference strips, so listening and ticking end before the strips are
    // destroyed.
    project.removeChangeListener (this);
    stopTimer();
    eqWindows.clear();
    for (auto& strip : busStrips)
        strip.reset();
    for (auto& strip : returnStrips)
        strip.reset();
    masterStrip.reset();
    trackStrips.clear();
}

int MixerView::stripWidth()
{
    return mixerStripWidth;
}

juce::String MixerView::eqWindowTitle (const juce::String& trackName)
{
    return trackName + TRANS (" - EQ e compressore");
}

//==============================================================================
void MixerView::showTab (bool showSpectrum)
{
    loudnessPanel.setVisible (! showSpectrum);
    spectrum.setVisible (showSpectrum);
    loudnessTab.setToggleState (! showSpectrum, juce::dontSendNotification);
    spectrumTab.setToggleState (showSpectrum, juce::dontSendNotification);
}

void MixerView::createMasterStrip()
{
    // The old strip leaves the view before the assignment below destroys it. The new one has no
    // bounds yet, so a caller that replaces a strip has to run resized.
    if (masterStrip != nullptr)
        removeChildComponent (masterStrip.get());
    masterStrip = std::make_unique<ChannelStrip> (project, host, insertWindows, project.session().master, -1, true, false);
    addAndMakeVisible (*masterStrip);
}

void MixerView::createReturnStrip (int index)
{
    auto& slot = returnStrips[(size_t) index];
    if (slot != nullptr)
        removeChildComponent (slot.get());
    // Where a track strip gets its track id, the fixed strips get negative numbers: -1 for the
    // master, -2 and -3 for the returns, and -10 downwards for the buses, so these ranges must not
    // meet.
    slot = std::make_unique<ChannelStrip> (project, host, insertWindows, project.session().aux[(size_t) index], -2 - index, false, true);
    slot->setHeader (index == 0 ? "FX A" : "FX B", returnColour, false);
    addAndMakeVisible (*slot);
}

void MixerView::createBusStrip (int index)
{
    auto& slot = busStrips[(size_t) index];
    if (slot != nullptr)
        content.removeChildComponent (slot.get());
    slot = std::make_unique<ChannelStrip> (project, host, insertWindows, project.session().groups[(size_t) index], -10 - index, false, true);
    slot->setHeader (groupBusNames()[index], busColour, false);
    // Bus strips are children of content, not of the view, and therefore scroll with the tracks.
    content.addAndMakeVisible (*slot);
}

void MixerView::rebuild()
{
    // Recreates the track strips but keeps the bus strips, which are just taken out and added
    // again. Hidden tracks get a strip too, so strip i keeps standing for track i.
    trackStrips.clear();

    for (auto& bus : busStrips)
        content.removeChildComponent (bus.get());
    content.removeAllChildren();
    for (auto& bus : busStrips)
        content.addAndMakeVisible (*bus);

    for (const auto& track : project.session().tracks)
    {
        auto strip = std::make_unique<ChannelStrip> (project, host, insertWindows, track.live, track.id, false, false);
        // Captures the id by value; a reference to the track could dangle once the track list
        // changes.
        strip->setEqAction ([this, trackId = track.id] { openEq (trackId); });
        content.addAndMakeVisible (*strip);
        trackStrips.push_back (std::move (strip));
    }
    resized();
}

bool MixerView::isBusVisible (int index) const
{
    // outBus counts buses from 1, so bus index 0 is matched by the value 1.
    for (const auto& track : project.session().tracks)
        if (track.live->outBus.load() == index + 1)
            return true;

    const auto& bus = *project.session().groups[(size_t) index];
    // A bus that no track feeds still shows while it carries settings of its own: a volume more
    // than 0.01 dB from 0, mute, solo or inserts. Otherwise they would act with no strip to change
    // them on.
    if (std::abs (bus.volumeDb.load()) > 0.01f || bus.mute.load() || bus.solo.load() || ! bus.pendingInserts.empty())
        return true;

    const auto chain = bus.currentChain();
    return chain != nullptr && ! chain->slots.empty();
}

int MixerView::busMask() const
{
    int mask = 0;
    // One bit per bus: with buses 0 and 2 visible the mask is 1 + 4 = 5.
    for (int i = 0; i < (int) busStrips.size(); ++i)
        if (isBusVisible (i))
            mask |= 1 << i;
    return mask;
}

uint32_t MixerView::computeHiddenTracksHash() const
{
    // Condenses which positions are hidden into one number. Hidden tracks 0 and 2 give 1, then 1 *
    // 31 + 2 + 1 = 34. The added 1 makes a hidden first track differ from no hidden track, which
    // gives 0.
    uint32_t h = 0;
    const auto& tracks = project.session().tracks;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].hidden)
            h = h * 31u + (uint32_t) i + 1u;
    return h;
}

bool MixerView::tracksMatchStrips() const
{
    // Compares position by position, so a reordered list counts as different. The live object is
    // checked as well as the id, since it can be replaced under the same id.
    const auto& tracks = project.session().tracks;
    if (tracks.size() != trackStrips.size())
        return false;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (trackStrips[i]->stripId() != tracks[i].id || trackStrips[i]->liveStrip() != tracks[i].live)
            return false;
    return true;
}

//==============================================================================
void MixerView::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.bg);
    g.setColour (theme::colourTable.border);
    g.fillRect (0, 0, getWidth(), 1);
}

void MixerView::resized()
{
    // Hands out the width from the right: master, side panel, returns, and what remains to the
    // viewport. Each takes at most what is left, so a narrow window shrinks the scrolling area
    // first.
    const int w = getWidth(), h = getHeight();
    const int W = stripWidth();
    const int stripHeight = juce::jmax (0, h - 5);

    const int m = juce::jmin (w, W + masterExtraWidth);
    int r = w - m;
    masterStrip->setBounds (r + 2, 3, juce::jmax (0, m - 4), stripHeight);

    const int s = juce::jmin (r, sidePanelWidth);
    r -= s;
    const auto side = juce::Rectangle<int> (r + 2, 3, juce::jmax (0, s - 4), stripHeight);
    loudnessPanel.setBounds (side);
    spectrum.setBounds (side);

    const int q = juce::jmax (0, s - 28);
    // The tabs lie over the panel's top 30 px with 4 px between them: q = 200 gives t = 98, and
    // the second tab gets 200 - 98 - 4 = 98.
    const int t = juce::jmax (0, juce::jmin (q, q / 2 - 2));
    loudnessTab.setBounds (r + 14, 9, t, 21);
    spectrumTab.setBounds (r + 18 + t, 9, juce::jmax (0, q - t - 4), 21);

    // Runs backwards because space is taken from the right, which puts the first return left of
    // the second.
    for (int i = 1; i >= 0; --i)
    {
        const int u = juce::jmin (r, W + 4);
        returnStrips[(size_t) i]->setBounds (r + 2 - u, 3, juce::jmax (0, u - 4), stripHeight);
        r -= u;
    }

    viewport.setBounds (0, 1, r, juce::jmax (0, h - 1));
    // Leaves room for the horizontal scroll bar, which would otherwise cover the feet of the
    // strips.
    const int ch = juce::jmax (0, juce::jmax (0, h - 1) - viewport.getScrollBarThickness());

    const auto& tracks = project.session().tracks;
    // Strips and tracks can differ in number until the change callback has run, so an index past
    // the tracks counts as not hidden.
    const auto hidden = [&tracks] (size_t i) { return i < tracks.size() && tracks[i].hidden; };
    int n = 0;
    for (size_t i = 0; i < trackStrips.size(); ++i)
        if (! hidden (i))
            ++n;
    // The hash and the bus mask record what this layout shows. changeListenerCallback compares
    // against them, so leaving either stale would cause needless or missing layouts.
    hiddenTracksHash = computeHiddenTracksHash();
    visibleBusMask = 0;

    int k = 0;
    for (int i = 0; i < (int) busStrips.size(); ++i)
    {
        auto& bus = *busStrips[(size_t) i];
        const bool visible = isBusVisible (i);
        bus.setVisible (visible);
        if (! visible)
            continue;
        visibleBusMask |= 1 << i;
        // Buses follow the n visible tracks after a 12 px gap. With W = 108 and n = 3 the tracks
        // cover 4 to 328 and the first bus starts at 340; k advances for visible buses only, so
        // hidden ones leave no hole.
        bus.setBounds (n * W + 16 + k * W, 0, W, ch);
        ++k;
    }

    content.setSize (juce::jmax (r, (n + k) * W + 24), ch);

    int x0 = 4;
    for (size_t i = 0; i < trackStrips.size(); ++i)
    {
        auto& strip = *trackStrips[i];
        const bool visible = ! hidden (i);
        strip.setVisible (visible);
        if (visible)
        {
            strip.setBounds (x0, 0, W, ch);
            x0 += W;
        }
    }
}

//==============================================================================
void MixerView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto& session = project.session();
    const auto& tracks = session.tracks;

    // rebuild ends in resized, so the cheaper check for hidden tracks is needed only when the
    // strips still match.
    if (! tracksMatchStrips())
        rebuild();
    else if (computeHiddenTracksHash() != hiddenTracksHash)
        resized();

    // Drops the windows whose track has gone, recognised by the live object rather than by name or
    // position.
    eqWindows.erase (std::remove_if (eqWindows.begin(), eqWindows.end(),
                                     [&tracks] (const EqWindowEntry& entry) {
                                         return std::none_of (tracks.begin(), tracks.end(),
                                                              [&entry] (const Track& t) { return t.live == entry.live; });
                                     }),
                     eqWindows.end());

    if (masterStrip->liveStrip() != session.master)
    {
        createMasterStrip();
        resized();
    }

    for (int i = 0; i < (int) returnStrips.size(); ++i)
    {
        if (returnStrips[(size_t) i]->liveStrip() != session.aux[(size_t) i])
        {
            createReturnStrip (i);
            resized();
        }
        returnStrips[(size_t) i]->updateFromTrack();
    }

    for (int i = 0; i < (int) busStrips.size(); ++i)
    {
        if (busStrips[(size_t) i]->liveStrip() != session.groups[(size_t) i])
        {
            createBusStrip (i);
            resized();
        }
        busStrips[(size_t) i]->updateFromTrack();
    }

    // Checked after the bus strips are renewed: a track's new routing or a bus's own settings can
    // show or hide a bus without replacing any strip.
    if (busMask() != visibleBusMask)
        resized();

    masterStrip->updateFromTrack();

    for (size_t i = 0; i < tracks.size() && i < trackStrips.size(); ++i)
    {
        const auto& track = tracks[i];
        auto& strip = *trackStrips[i];
        strip.setHeader (track.name, track.colour, track.id == project.selection().currentTrack);
        strip.setIcon (track.image, track.icon);
        strip.updateFromTrack();
    }
}

void MixerView::timerCallback()
{
    if (const auto* transport = project.transportView(); transport != nullptr && transport->isPlaying())
    {
        const auto position = transport->nextPosition();
        const auto& tracks = project.session().tracks;
        for (size_t i = 0; i < trackStrips.size() && i < tracks.size(); ++i)
        {
            const auto& track = tracks[i];
            // Mode 0 leaves the track's controls alone. In the other modes an empty lane also
            // leaves its control where the user put it.
            if (track.live->autoMode.load() == 0)
                continue;
            auto& strip = *trackStrips[i];
            if (! track.volAuto.empty())
                strip.setFaderValue (automationValueAt (track.volAuto, position));
            if (! track.panAuto.empty())
                strip.setPanValue (automationValueAt (track.panAuto, position));
            if (! track.sendAAuto.empty())
                strip.setSendValue (0, automationValueAt (track.sendAAuto, position));
            if (! track.sendBAuto.empty())
                strip.setSendValue (1, automationValueAt (track.sendBAuto, position));
        }
    }

    forEachStrip ([] (ChannelStrip& strip) { strip.updateMeters(); });
}

void MixerView::visibilityChanged()
{
    if (! isVisible())
    {
        stopTimer();
        return;
    }

    // Strips are restarted before the first tick after a pause, so updateMeters does not run on
    // the state from before hiding.
    forEachStrip ([] (ChannelStrip& strip) { strip.restartMeters(); });
    startTimerHz (30);
}

void MixerView::forEachStrip (const std::function<void (ChannelStrip&)>& action)
{
    // Covers hidden tracks and buses as well, so their meters do not fall behind while they are
    // out of sight.
    for (auto& strip : trackStrips)
        action (*strip);
    for (auto& strip : returnStrips)
        action (*strip);
    for (auto& strip : busStrips)
        action (*strip);
    action (*masterStrip);
}

void MixerView::resetPeakHolds()
{
    forEachStrip ([] (ChannelStrip& strip) {
        strip.resetPeakHold();
    });
}

} // namespace vesk
