#pragma once

#include "model/Clip.h"
#include "model/TrackLive.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace vesk
{

/** One automation point: a timeline position and a value (dB, or -1..+1 for pan). */
struct AutoPoint
{
    int id = 0;
    juce::int64 time = 0;
    float value = 0.0f;
};

/** A stored playlist of a track. */
struct TrackVersion
{
    int id = 0;
    juce::String name;
    std::vector<Clip> clips;
};

/** A named group of tracks. */
struct TrackGroup
{
    int id = 0;
    juce::String name { "Gruppo" };
    bool collapsed = false;
};

/** A track of the session. Clip lists, versions and automation are copied deeply;
    the frozen render and the live strip are shared by every copy. */
struct Track
{
    int id = 0;
    int group = 0;
    std::vector<TrackVersion> versions;
    int activeVersion = 0;
    int soloLane = -1;
    std::shared_ptr<Asset> frozen;
    bool locked = false;
    bool lanes = false;
    bool reference = false;
    bool hidden = false;
    juce::String name;
    juce::Colour colour;
    int icon = 0;
    juce::Image image;
    std::shared_ptr<TrackLive> live = std::make_shared<TrackLive>();
    std::vector<Clip> clips;
    std::vector<AutoPoint> volAuto;
    std::vector<AutoPoint> panAuto;
    std::vector<AutoPoint> sendAAuto;
    std::vector<AutoPoint> sendBAuto;

    /** Clip edits change only the clips of a track that is neither locked nor frozen. */
    bool isEditable() const noexcept { return ! locked && frozen == nullptr; }

    /** Cuts every clip that crosses position p by more than 16 samples on each side, hard
        (no snap, no new fade): the right piece takes a new id from nextClipId and is
        appended. Pieces made by this call are not cut again. True when something was cut. */
    bool splitAt (juce::int64 p, juce::int64& nextClipId);
};

} // namespace vesk
