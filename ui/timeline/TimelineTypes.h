#pragma once

#include "dsp/Warp.h"
#include "ui/timeline/Tool.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

/** The small types the timeline's view, layers, gestures and menus share. */
namespace vesk::timeline
{

/** The gesture a mouse press starts. */
enum class DragMode : int
{
    none = 0,
    moveClips,
    trimStart,
    trimEnd,
    fadeIn,
    fadeOut,
    marquee,
    locate,
    loopRegion,
    exportRange,
    stretch,
    trimKnob,
    automationSegment,
    trackHeight,
    videoOffset,
    slip,
    hand,
    zoomArea,
    trackReorder,
    marker,
    automationPoint,
    cueIn,
    cueOut,
    cueMove,
    range,
    comp,
    warpPoint,
    scrub,
    envelopePoint,
    clipGain
};

/** What lies under a point of the view. */
enum class HitKind : int
{
    none = 0,
    exportBar,
    ruler,
    marker,
    videoLane,
    header,
    headerBody,
    automationMode,
    automationLane,
    trimKnob,
    mute,
    solo,
    recordArm,
    monitor,
    input,
    trackBorder,
    clipBody,
    clipStart,
    clipEnd,
    fadeInHandle,
    fadeOutHandle,
    emptyLane,
    groupHeader,
    lock,
    clearMutes,
    clearSolos,
    visibilityMenu
};

struct Hit
{
    HitKind kind = HitKind::none;
    int trackId = -1;
    int trackIndex = -1;
    juce::int64 clipId = 0;
    int markerId = 0;
    int groupId = 0;
    int part = 0;   // group header button: 0 none, 1 mute, 2 solo
};

/** A cue part under a point: the cue's id and DragMode::cueIn, cueOut or cueMove for
    its in edge, out edge or body; id 0 and none when there is no cue part. */
struct CueHit
{
    int cueId = 0;
    DragMode part = DragMode::none;
};

/** The take lanes of one track, cached behind a signature of its clips. */
struct LaneLayout
{
    juce::int64 signature = 0;
    int laneCount = 1;
    std::map<juce::int64, int> lanes;   // clip id -> lane
};

/** The stretch preview, from the Stretch tool's press until the render it started is in. */
struct StretchState
{
    juce::int64 clipId = 0;
    juce::int64 pendingClipId = 0;   // the clip whose stretch render is in flight
    juce::int64 startAtDown = 0, lengthAtDown = 0;
    juce::int64 previewStart = 0, previewLength = 0;
    bool leftEdge = false;
    juce::Image preview;
};

/** The blade tool's guide where a cut would go. */
struct BladeGuide
{
    int x = 0, top = 0;
    bool visible = false;
    int height = 0;
};

/** The header meter of one track. */
struct MeterState
{
    float left = -100.0f, right = -100.0f, peakHold = -100.0f;
    int holdTicks = 0;
};

/** The header controls' bits in the view's header controls mask. */
enum HeaderBit
{
    lockBit = 1,
    recordBit = 2,
    muteBit = 4,
    soloBit = 8,
    trimBit = 16,
    meterBit = 32,
    automationBit = 64,
    inputBit = 128
};

/** What the view hands to the main window; an empty member is never called, and the
    menu items that hand their work over appear only while theirs is set. */
struct Actions
{
    std::function<void()> viewChanged;
    std::function<void (Tool)> toolChanged;
    std::function<void()> importAudio;
    std::function<void (const juce::File&)> cueListDropped;
    std::function<void()> togglesChanged;
    std::function<void()> videoOffsetChanged;
    std::function<void (const juce::File&)> videoDropped;
    std::function<void()> joinClips;
    std::function<void (int operation)> processClips;
    std::function<void()> stripSilence;
    std::function<void()> separateStems;
    std::function<void()> exportClips;
    std::function<void()> exportOriginals;
    std::function<void()> splitVoices;
    std::function<void()> crossfade;
    std::function<void (const std::vector<int>& trackIds)> levelTracks;
    std::function<void (const std::vector<int>& trackIds)> freezeTracks;
    std::function<void (bool toCueLength)> timeStretch;
    std::function<void (juce::int64 clipId, double ratio, juce::int64 newStart)> stretchClip;
    std::function<void (juce::int64 clipId, std::vector<warp::Anchor>)> warpClip;
    std::function<void (juce::int64 clipId)> openSampleEditor;
    /** The export range's "Esporta l'intervallo...". */
    std::function<void()> exportRange;
    /** Called by setHeaderControls; the main window stores the mask as "trackControls". */
    std::function<void()> trackControlsChanged;
};

} // namespace vesk::timeline
