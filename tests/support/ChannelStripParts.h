/*
 * Gives tests a view of a channel strip's own controls, read-outs and layout areas.
 * ChannelStripParts binds references and copies nothing, so it must not outlive the strip it was
 * made from. stripOf walks a component tree and uses that view to tell which strip belongs to a
 * given set of live values.
 */
#pragma once

#include "ui/mixer/ChannelStrip.h"

namespace vesk::test
{

/** What the tests read and press of a channel strip's insides: its controls, read-outs
    and layout areas, by reference. */
struct ChannelStripParts
{
    explicit ChannelStripParts (ChannelStrip& s)
        : id (s.id), live (s.live), name (s.name), picture (s.picture), panKnob (s.panKnob), fader (s.fader),
          muteButton (s.muteButton), soloButton (s.soloButton), phaseButton (s.phaseButton), monoButton (s.monoButton),
          dimButton (s.dimButton), eqButton (s.eqButton), limButton (s.limButton), ceilingButton (s.ceilingButton),
          outButton (s.outButton), meter (s.meter), panTextArea (s.panTextArea), ceilingTextArea (s.ceilingTextArea),
          grArea (s.grArea), faderPanel (s.faderPanel), namePlate (s.namePlate), sectionArea (s.sectionArea),
          sectionTitle (s.sectionTitle), sendKnob (s.sendKnob), insertButtons (s.insertButtons),
          masterLimiterButton (s.masterLimiterButton), ceilingKnob (s.ceilingKnob), grShown (s.grShown),
          grReadout (s.grReadout), limLit (s.limLit), onEq (s.onEq)
    {
    }

    const int& id;
    const std::shared_ptr<TrackLive>& live;
    const juce::String& name;
    const juce::Image& picture;
    juce::Slider &panKnob, &fader;
    juce::TextButton &muteButton, &soloButton, &phaseButton, &monoButton, &dimButton, &eqButton, &limButton,
        &ceilingButton, &outButton;
    LevelMeter& meter;
    const juce::Rectangle<int> &panTextArea, &ceilingTextArea, &grArea, &faderPanel, &namePlate;
    const std::array<juce::Rectangle<int>, 3>& sectionArea;
    const std::array<juce::String, 3>& sectionTitle;
    std::array<juce::Slider, 2>& sendKnob;
    std::array<InsertButton, 4>& insertButtons;
    juce::TextButton& masterLimiterButton;
    juce::Slider& ceilingKnob;
    // References follow the strip: a test that keeps this object reads the value of the moment,
    // not the one at construction.
    const float &grShown, &grReadout;
    const bool& limLit;
    std::function<void()>& onEq;
};

inline ChannelStripParts parts (ChannelStrip& strip)
{
    return ChannelStripParts (strip);
}

/** The strip of a track's, bus's or the master's live values among root's components, or null. */
inline ChannelStrip* stripOf (juce::Component& root, const TrackLive* live)
{
    // Live values are matched by address, not by content, so two strips with equal settings are
    // still told apart. The root itself is tested first and may be the strip.
    if (auto* strip = dynamic_cast<ChannelStrip*> (&root); strip != nullptr && parts (*strip).live.get() == live)
        return strip;
    // Depth first, and the first match ends the search. Visibility is not asked, so a hidden strip
    // is found too.
    for (auto* child : root.getChildren())
        if (auto* strip = stripOf (*child, live))
            return strip;
    return nullptr;
}

} // namespace vesk::test
