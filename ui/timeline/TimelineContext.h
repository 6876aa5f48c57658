#pragma once

#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "ui/timeline/HeaderWidth.h"
#include "ui/timeline/TimelineTypes.h"
#include "ui/timeline/Tool.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

namespace vesk
{

class TimelineGesture;
class TimelineDialogs;

/** True when the clip plays an asset whose file name ends with "_dialoghi.wav" (any case):
    the dialogue stem of a separation, which the voice split works on. */
bool isSeparatedDialogue (const Clip& clip);

/** What the timeline's layers, gestures and menus know of their view: the project and the
    engine, the view state (zoom, scroll, tool, snapping, the feedback of the pointer and
    the editing that outlives a gesture), the geometry and hit tests computed from them,
    and the services only the view's component can give (its size, repaints, the cursor,
    scroll bars, the gesture in progress, dialogs, the main window's actions).

    The view implements it; its parts take a TimelineContext& and never the view itself.
    The state is kept for the view and the parts named friends below, which read and
    change it as the pointer moves. Message thread only. */
class TimelineContext
{
public:
    using DragMode = timeline::DragMode;
    using HitKind = timeline::HitKind;
    using Hit = timeline::Hit;
    using CueHit = timeline::CueHit;
    using LaneLayout = timeline::LaneLayout;
    using StretchState = timeline::StretchState;
    using BladeGuide = timeline::BladeGuide;
    using Actions = timeline::Actions;
    using HeaderBit = timeline::HeaderBit;
    using MeterState = timeline::MeterState;

    static constexpr HeaderBit lockBit = timeline::lockBit;
    static constexpr HeaderBit recordBit = timeline::recordBit;
    static constexpr HeaderBit muteBit = timeline::muteBit;
    static constexpr HeaderBit soloBit = timeline::soloBit;
    static constexpr HeaderBit trimBit = timeline::trimBit;
    static constexpr HeaderBit meterBit = timeline::meterBit;
    static constexpr HeaderBit automationBit = timeline::automationBit;
    static constexpr HeaderBit inputBit = timeline::inputBit;

    static constexpr double minSamplesPerPixel = 0.05;
    static constexpr double maxSamplesPerPixel = 400000.0;
    static constexpr int scrollBarSize = 12;
    static constexpr int rulerBottom = 44;          // export bar 0..12, ruler 12..44
    static constexpr int videoLaneSize = 66;
    static constexpr int groupHeaderSize = 24;
    static constexpr int defaultTrackHeight = 96;

    /** A pointer to a context that turns null when its view's component is deleted, for
        answers (dialogs, menus) that may come after the view has gone. */
    class SafePointer
    {
    public:
        SafePointer() = default;
        SafePointer (TimelineContext* c) : component (c != nullptr ? &c->component() : nullptr), context (c) {}

        TimelineContext* get() const noexcept { return component != nullptr ? context : nullptr; }
        operator TimelineContext*() const noexcept { return get(); }
        TimelineContext* operator->() const noexcept { return get(); }
        TimelineContext& operator*() const noexcept { return *get(); }

    private:
        juce::Component::SafePointer<juce::Component> component;
        TimelineContext* context = nullptr;
    };

    /** Keeps both references for the context's whole life. */
    TimelineContext (Project& p, AudioEngine& e) : project (p), engine (e) {}
    virtual ~TimelineContext() = default;

    //==============================================================================
    // Services of the view's component

    virtual int viewWidth() const = 0;
    virtual int viewHeight() const = 0;
    /** The component the context belongs to: menus and dialogs are targeted at it. */
    virtual juce::Component& component() = 0;
    virtual void requestRepaint() = 0;
    virtual void requestRepaint (juce::Rectangle<int> area) = 0;
    virtual void showCursor (const juce::MouseCursor& cursor) = 0;
    /** Limits the scroll to what the content reaches and moves the scroll bars there. */
    virtual void updateScrollBars() = 0;
    /** The gesture in progress, null between gestures. */
    virtual TimelineGesture* currentGesture() const noexcept = 0;
    /** The kind of the gesture in progress, none between gestures. */
    virtual DragMode dragMode() const noexcept = 0;
    /** Draws a clip's waveform in area, in the current colour, as the lanes draw it. */
    virtual void paintClipWaveform (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area) = 0;
    /** The header meters' levels by track id. */
    virtual const std::map<int, MeterState>& meterStates() const noexcept = 0;
    /** The name, delay and picture dialogs. */
    virtual TimelineDialogs& dialogs() noexcept = 0;

    /** Divides the samples per pixel by factor (limited to 0.05..400000). The sample under
        anchorX stays there; a negative anchorX puts the playhead at the lane area's centre. */
    virtual void zoomBy (double factor, float anchorX) = 0;
    virtual void fitTrackHeights() = 0;
    virtual void setHeaderControls (int mask) = 0;

    //==============================================================================
    // View state

    double getSamplesPerPixel() const noexcept { return samplesPerPixel; }
    double getViewStart() const noexcept { return viewStart; }
    int getScrollY() const noexcept { return scrollY; }
    Tool getTool() const noexcept { return tool; }
    juce::uint8 getHeaderControls() const noexcept { return headerControls; }
    /** True while Time Warp anchors wait to be applied or cancelled. */
    bool isWarpPending() const noexcept { return warpClipId != 0; }
    bool isSnapEnabled() const noexcept { return snapEnabled; }
    void setSnapEnabled (bool on) noexcept { snapEnabled = on; }
    bool followsPlayhead() const noexcept { return followPlayhead; }
    void setFollowPlayhead (bool on) noexcept { followPlayhead = on; }
    Project& getProject() const noexcept { return project; }
    AudioEngine& getEngine() const noexcept { return engine; }

    /** Replaces every action at once. */
    void setActions (Actions newActions) { actions = std::move (newActions); }
    const Actions& getActions() const noexcept { return actions; }

    //==============================================================================
    // Geometry

    int videoLaneHeight() const;     // 66 with a video, else 0
    int trackAreaTop() const;        // 44 + the video lane
    int trackAreaHeight() const;
    int laneWidth() const;
    /** x of the right end of the lane area (the header width when the view is narrower). */
    int laneRight() const;
    juce::Rectangle<int> laneArea() const;

    /** x of a sample position. */
    float sampleToX (double sample) const;
    juce::int64 sampleAtX (double x) const;
    /** The engine's pending locate when there is one, else its play position. */
    juce::int64 playhead() const;

    int trackHeight (int i) const;
    int laneHeight (int i) const;
    int groupHeaderHeight (int i) const;
    int tracksHeight (int count) const;
    int contentHeight() const;
    int trackTop (int i) const;
    int trackIndexAt (int y) const;
    /** The take lanes of track i; tracks without lanes shown get one lane and no map. */
    const LaneLayout& laneLayout (int i) const;
    /** The lane of a clip in its track's layout, 0 when the clip is not in it. */
    int clipLane (int i, juce::int64 clipId) const;
    juce::Rectangle<float> clipBounds (int i, const Clip& clip) const;
    /** What the horizontal scroll reaches, in samples: 60 s past the end of the clips, cues,
        markers, export range and loop, and never less than 300 s. */
    double timelineLength() const;
    /** Where the last clip ends (muted ones too), kept as the tracks change: a track's
        clips are read again only when its revision moved or its clips were added to or taken
        away from, not on every drag step. */
    juce::int64 contentEnd() const;
    double rulerStep() const;
    static juce::String formatRulerTime (double seconds, double step);

    // Header controls of track i
    juce::Rectangle<int> lockButtonBounds (int i) const;
    juce::Rectangle<int> armButtonBounds (int i) const;
    juce::Rectangle<int> muteButtonBounds (int i) const;
    juce::Rectangle<int> soloButtonBounds (int i) const;
    juce::Rectangle<int> trimKnobBounds (int i) const;
    juce::Rectangle<int> autoModeButtonBounds (int i) const;
    juce::Rectangle<int> autoLaneButtonBounds (int i) const;
    juce::Rectangle<int> monitorButtonBounds (int i) const;
    juce::Rectangle<int> inputButtonBounds (int i) const;
    juce::Rectangle<int> meterBounds (int i) const;

    // Clip controls
    juce::Rectangle<float> envelopeButtonBounds (int i, const Clip& clip) const;
    juce::Rectangle<float> gainHandleBounds (int i, const Clip& clip) const;
    /** The envelope button of a clip drawn at clipRect in a lane whose left edge is at
        laneLeft (empty when the clip shows none), and the gain handle beside a button. */
    juce::Rectangle<float> envelopeButtonIn (const Clip& clip, juce::Rectangle<float> clipRect, float laneLeft) const;
    static juce::Rectangle<float> gainHandleBeside (juce::Rectangle<float> button);

    // Automation of track i: lane 0 volume (dB), 1 pan (-1..+1), 2 and 3 the sends (dB)
    float automationValueToY (int i, int lane, float value) const;
    float automationYToValue (int i, int lane, float y) const;
    /** The first point of the shown lane within 8 px of p; false when none. */
    bool automationPointAt (juce::Point<int> p, int& trackIndex, int& pointId) const;
    /** The first segment of the shown lane whose line passes within 6 px of p. */
    bool automationSegmentAt (juce::Point<int> p, int& trackIndex, int& pointA, int& pointB) const;

    //==============================================================================
    // Hit testing and snapping

    /** What lies under p (view pixels). */
    Hit hitAt (juce::Point<int> p) const;
    /** The cue edge or body under p. Bodies are found only in the cue strip; below it
        edges only, and only when onEmptyLane (hitAt gave an empty lane). */
    CueHit cueHitAt (juce::Point<int> p, bool onEmptyLane) const;
    /** Fills snapPoints, sorted: 0, the playhead, loop, cue ins and outs, the export range
        and every clip's start and end (without the selected clips' when asked). */
    void buildSnapPoints (bool skipSelectedClips);
    /** The snap point within 10 px of pos (the later one on a tie); false when snapping is
        off or none is near. */
    bool snapSample (juce::int64 pos, juce::int64& snapped) const;

    /** True when some track belongs to the group and all of them are muted (or soloed). */
    bool groupAllFlag (int groupId, bool solo) const;

protected:
    friend class TimelineGesture;
    friend class ClipMoveGesture;
    friend class ClipEdgeGesture;
    friend class StretchGesture;
    friend class AreaGesture;
    friend class SelectionGesture;
    friend class TimeRangeGesture;
    friend class MarkerCueGesture;
    friend class WarpGesture;
    friend class PointGesture;
    friend class TrimKnobGesture;
    friend class TrackGesture;
    friend class VideoOffsetGesture;
    friend class ScrubGesture;
    friend class HandGesture;
    friend class Hover;

    friend class LaneLayer;
    friend class HeaderLayer;
    friend class RulerLayer;
    friend class OverlayLayer;
    friend class ClipPainter;
    friend class LanePainter;
    friend class HeaderPainter;

    /** Row of the lock, arm, mute and solo buttons, and the row of the small header buttons. */
    int headerButtonRow (int i) const;
    int smallButtonRow (int i) const;
    bool isGroupCollapsed (int groupId) const;
    /** The lane track i under y shows, with i and the lane's index; null outside the tracks. */
    const std::vector<AutoPoint>* shownAutomationAt (int y, int& i, int& lane) const;

    Project& project;
    AudioEngine& engine;

    // View state
    double samplesPerPixel = 480.0;
    double viewStart = 0.0;
    int scrollY = 0;
    Tool tool = Tool::select;
    bool snapEnabled = true;
    bool followPlayhead = true;
    juce::uint8 headerControls = 255;

    // Hover and drop feedback
    bool fileDragOver = false;
    int hoverBorderTrack = -1;
    BladeGuide bladeGuide;
    /** Where each track's last clip ends, by track id, with the revision and the clips it
        was read from. */
    struct TrackEnd
    {
        juce::uint64 revision = 0;
        const Clip* clips = nullptr;
        size_t count = 0;
        juce::int64 end = 0;
    };
    mutable std::map<int, TrackEnd> trackEnds;

    /** The snap targets of the gesture in progress (see buildSnapPoints). */
    std::vector<juce::int64> snapPoints;
    /** The stretch preview, from the Stretch tool's press until the render it started is in. */
    StretchState stretch;

    // Warp and envelope editing, which outlive a gesture
    juce::int64 warpClipId = 0;
    std::vector<warp::Anchor> warpAnchors;   // sorted by source
    int warpSelected = -1;
    juce::int64 envelopeClipId = 0;

    // Caches
    mutable std::map<int, LaneLayout> laneLayouts;   // by track id
    juce::int64 lastPlayhead = -1;
    float lastPlayheadX = -100.0f;

    Actions actions;

    JUCE_DECLARE_NON_COPYABLE (TimelineContext)
};

} // namespace vesk
