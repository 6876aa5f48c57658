#pragma once

#include "dsp/Warp.h"
#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "ui/timeline/HeaderWidth.h"
#include "ui/timeline/Tool.h"
#include "ui/timeline/layers/HeaderLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vesk
{

class TimelineGesture;
class LaneLayer;
class HeaderLayer;
class RulerLayer;
class OverlayLayer;
class TimelineDialogs;
class TimelineMenus;
class Hover;

/** True when the clip plays an asset whose file name ends with "_dialoghi.wav" (any case):
    the dialogue stem of a separation, which the voice split works on. */
bool isSeparatedDialogue (const Clip& clip);

/** The main editing surface: ruler, export-range bar, optional video lane, one row per
    track (header at the left, lane with clips, take lanes and automation at the right), the
    cue strip and two scroll bars.

    The view keeps no session data between gestures: what it shows is read from the
    project, through pictures kept per layer (gestures/ and layers/ beside this file) that
    are painted again when the project's revision counters or the view's own state say
    they changed, and it changes the session only through the project. Its view state
    (zoom, scroll, tool, snapping, follow) is private; a press makes at most one gesture
    object, which owns its state until the release. It reaches the main window only
    through its Actions.

    Message thread only. The engine's transport fields are read atomically once per use;
    the view moves the playhead only by storing into the engine's pending locate. */
class TimelineView : public juce::Component,
                     public juce::ScrollBar::Listener,
                     public juce::Timer,
                     public juce::ChangeListener,
                     public juce::FileDragAndDropTarget
{
public:
    //==============================================================================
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

    /** The take lanes of one track, cached behind a signature of its clips. */
    struct LaneLayout
    {
        juce::int64 signature = 0;
        int laneCount = 1;
        std::map<juce::int64, int> lanes;   // clip id -> lane
    };

    struct StretchState
    {
        juce::int64 clipId = 0;
        juce::int64 pendingClipId = 0;   // the clip whose stretch render is in flight
        juce::int64 startAtDown = 0, lengthAtDown = 0;
        juce::int64 previewStart = 0, previewLength = 0;
        bool leftEdge = false;
        juce::Image preview;
    };

    struct BladeGuide
    {
        int x = 0, top = 0;
        bool visible = false;
        int height = 0;
    };

    /** A cue part under a point: the cue's id and DragMode::cueIn, cueOut or cueMove for
        its in edge, out edge or body; id 0 and none when there is no cue part. */
    struct CueHit
    {
        int cueId = 0;
        DragMode part = DragMode::none;
    };

    //==============================================================================
    /** Keeps both references for the view's whole life; registers with the project and
        starts the 30 Hz timer. */
    TimelineView (Project& project, AudioEngine& engine);
    ~TimelineView() override;

    //==============================================================================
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

    /** Replaces every action at once. */
    void setActions (Actions newActions) { actions = std::move (newActions); }
    const Actions& getActions() const noexcept { return actions; }

    //==============================================================================
    static constexpr double minSamplesPerPixel = 0.05;
    static constexpr double maxSamplesPerPixel = 400000.0;
    static constexpr int scrollBarSize = 12;
    static constexpr int rulerBottom = 44;          // export bar 0..12, ruler 12..44
    static constexpr int videoLaneSize = 66;
    static constexpr int groupHeaderSize = 24;
    static constexpr int defaultTrackHeight = 96;

    /** The header controls' bits in headerControls. */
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

    //==============================================================================
    // View state, read by the main window
    double getSamplesPerPixel() const noexcept { return samplesPerPixel; }
    double getViewStart() const noexcept { return viewStart; }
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

    /** The view's private state, for tests that set up or look at what the mouse and the
        timer would. */
    struct TestSeam
    {
        static double& samplesPerPixel (TimelineView& v) noexcept { return v.samplesPerPixel; }
        static double& viewStart (TimelineView& v) noexcept { return v.viewStart; }
        static int& scrollY (TimelineView& v) noexcept { return v.scrollY; }
        static Tool& tool (TimelineView& v) noexcept { return v.tool; }
        static bool& snapEnabled (TimelineView& v) noexcept { return v.snapEnabled; }
        static bool& followPlayhead (TimelineView& v) noexcept { return v.followPlayhead; }
        static juce::uint8& headerControls (TimelineView& v) noexcept { return v.headerControls; }
        static juce::ScrollBar& hScroll (TimelineView& v) noexcept { return v.hScroll; }
        static juce::ScrollBar& vScroll (TimelineView& v) noexcept { return v.vScroll; }
        static bool& fileDragOver (TimelineView& v) noexcept { return v.fileDragOver; }
        static int& hoverBorderTrack (TimelineView& v) noexcept { return v.hoverBorderTrack; }
        static BladeGuide& bladeGuide (TimelineView& v) noexcept { return v.bladeGuide; }
        static std::vector<juce::int64>& snapPoints (TimelineView& v) noexcept { return v.snapPoints; }
        static StretchState& stretch (TimelineView& v) noexcept { return v.stretch; }
        static juce::int64& warpClipId (TimelineView& v) noexcept { return v.warpClipId; }
        static std::vector<warp::Anchor>& warpAnchors (TimelineView& v) noexcept { return v.warpAnchors; }
        static int& warpSelected (TimelineView& v) noexcept { return v.warpSelected; }
        static juce::int64& envelopeClipId (TimelineView& v) noexcept { return v.envelopeClipId; }
        static std::map<int, HeaderLayer::MeterState>& meters (TimelineView& v) noexcept { return v.headers->meterStates(); }
        static juce::int64& lastPlayhead (TimelineView& v) noexcept { return v.lastPlayhead; }
        static float& lastPlayheadX (TimelineView& v) noexcept { return v.lastPlayheadX; }
        static std::map<int, LaneLayout>& laneLayouts (TimelineView& v) noexcept { return v.laneLayouts; }
    };

    //==============================================================================
    // View operations

    /** Divides the samples per pixel by factor (limited to 0.05..400000). The sample under
        anchorX stays there; a negative anchorX puts the playhead at the lane area's centre. */
    void zoomBy (double factor, float anchorX);
    void setSamplesPerPixel (double spp);
    /** Scrolls, and zooms out when needed, so that start..end shows with a margin. */
    void revealRange (juce::int64 start, juce::int64 end);
    void zoomToFit();
    /** Every track's live height, limited to 48..400 px; view state, never undone. */
    void setAllTrackHeights (int px);
    void fitTrackHeights();
    int averageTrackHeight() const;
    void setTool (Tool newTool);
    void setHeaderControls (int mask);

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
    // Hit testing, snapping and hover feedback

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

    /** The hover feedback (gestures/Hover): cursor, border highlight, blade guide. */
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    //==============================================================================
    // Mouse press, tools and double click

    /** Right-click menus, header and clip controls, the active tool's press, then what the
        press lies on; starts the gesture the press picks. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** The press of the active tool (not Selezione); false when the tool does nothing there,
        so that the press reaches what lies under it. */
    bool toolMouseDown (const juce::MouseEvent& e, const Hit& h);
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    /** Leaves Time Warp editing; calls onWarpClip when some anchor has moved. */
    void applyWarp();
    /** Leaves Time Warp editing without applying anything. */
    void cancelWarp();
    //==============================================================================
    // Drags and releases of the gesture a press started

    /** Hands the drag to the gesture in progress. */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** The gesture's release, then no gesture. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Escape during a gesture cancels it; other keys go on to the main window. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** Puts back what the gesture in progress changed and ends it; nothing without one. */
    void cancelGesture();

    /** The gesture in progress, null between gestures. */
    const TimelineGesture* activeGesture() const noexcept { return gesture.get(); }
    /** The kind of the gesture in progress, none between gestures. */
    DragMode dragMode() const noexcept;

    //==============================================================================
    // Wheel and pinch

    /** Trim knob, Ctrl zoom on the playhead, Alt track heights, Shift and plain scrolling. */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    /** Zoom by the pinch's scale around the playhead. */
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;

    /** A demonstration state for window snapshots: 1 a range, 2 Time Warp anchors,
        3 an envelope (2 and 3 on the first clip with audio that is no ZEV take). */
    void showDemoState (int which);

    /** The name, delay and picture dialogs, which the menus, the double click and the main
        window open. */
    TimelineDialogs& dialogs() noexcept { return *dialogBoxes; }
    /** The context menus, which a right click opens. */
    TimelineMenus& menus() noexcept { return *contextMenus; }

    //==============================================================================
    // Scrolling
    void clampScroll();
    void updateScrollBars();

    //==============================================================================
    // Painting: the layers (layers/) paint what the view shows from its geometry and state.

    /** The layers, each from its picture where nothing it shows changed: lanes, header
        column, the strip above the tracks, then the overlay. */
    void paint (juce::Graphics& g) override;
    const LaneLayer& laneLayer() const noexcept { return *lanes; }
    const HeaderLayer& headerLayer() const noexcept { return *headers; }
    const RulerLayer& rulerLayer() const noexcept { return *ruler; }
    const OverlayLayer& overlayLayer() const noexcept { return *overlay; }

    /** The timer's meter step: takes each track's peaks since the last tick, lets the bars
        fall 2 dB a tick and the hold 1 dB a tick after 45 ticks, and repaints a header's
        meter strip only when something moved by more than 0.2 dB. */
    void updateMeters();
    /** True when some track belongs to the group and all of them are muted (or soloed). */
    bool groupAllFlag (int groupId, bool solo) const;

    //==============================================================================
    void resized() override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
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

    Project& project;
    AudioEngine& engine;

    juce::ScrollBar hScroll { false };
    juce::ScrollBar vScroll { true };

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
    std::unique_ptr<TimelineGesture> gesture;
    std::unique_ptr<LaneLayer> lanes;
    std::unique_ptr<HeaderLayer> headers;
    std::unique_ptr<RulerLayer> ruler;
    std::unique_ptr<OverlayLayer> overlay;
    std::unique_ptr<TimelineDialogs> dialogBoxes;
    std::unique_ptr<TimelineMenus> contextMenus;
    std::unique_ptr<Hover> hover;
    /** The newest revision the last change message found: a change message that finds it
        again changed something no revision counts. */
    juce::uint64 seenRevision = 0;

    /** The project's selected clips become exactly this one. */
    void selectClipAlone (juce::int64 clipId);
    /** Sets the tool without the checks of setTool: normal cursor, onToolChanged. */
    void showTool (Tool newTool);
    void clipPress (const juce::MouseEvent& e, const Hit& h);
    void dispatchPress (const juce::MouseEvent& e, const Hit& h);
    /** Makes g the gesture in progress when its press leaves something to drag. */
    bool startGesture (std::unique_ptr<TimelineGesture> g, const juce::MouseEvent& e);
    /** The press of the Automation tool on a row: a point, a segment or a new point. */
    void automationPress (const juce::MouseEvent& e, const Hit& h);
    /** Row of the lock, arm, mute and solo buttons, and the row of the small header buttons. */
    int headerButtonRow (int i) const;
    int smallButtonRow (int i) const;
    bool isGroupCollapsed (int groupId) const;
    /** The lane track i under y shows, with i and the lane's index; null outside the tracks. */
    const std::vector<AutoPoint>* shownAutomationAt (int y, int& i, int& lane) const;
    /** Drops the lane layouts of tracks the session no longer has. */
    void forgetGoneTracks();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineView)
};

} // namespace vesk
