#pragma once

#include "ui/look/TabFocusRing.h"
#include "ui/timeline/ChangedRows.h"
#include "ui/timeline/TimelineContext.h"
#include "ui/timeline/layers/HeaderLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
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

/** The main editing surface: ruler, export-range bar, optional video lane, one row per
    track (header at the left, lane with clips, take lanes and automation at the right), the
    cue strip and two scroll bars.

    The view keeps no session data between gestures: what it shows is read from the
    project, through pictures kept per layer (gestures/ and layers/ beside this file) that
    are painted again when the project's revision counters or the view's own state say
    they changed, and it changes the session only through the project. It is the context
    (TimelineContext) its layers, gestures and menus work in, whose view state (zoom,
    scroll, tool, snapping, follow) only they and the view change; a press makes at most
    one gesture object, which owns its state until the release. It reaches the main window
    only through its Actions.

    Message thread only. The engine's transport fields are read atomically once per use;
    the view moves the playhead only by storing into the engine's pending locate. */
class TimelineView : public juce::Component,
                     public juce::ScrollBar::Listener,
                     public juce::Timer,
                     public juce::ChangeListener,
                     public juce::FileDragAndDropTarget,
                     public TimelineContext
{
public:
    //==============================================================================
    /** Keeps both references for the view's whole life; registers with the project and
        starts the 30 Hz timer. */
    TimelineView (Project& project, AudioEngine& engine);
    ~TimelineView() override;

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
        /** The lane layer from now on paints its rows with this many threads beside the
            message thread (its pictures start again). */
        static void rowHelpers (TimelineView& v, int helpers);
    };

    //==============================================================================
    // View operations

    void zoomBy (double factor, float anchorX) override;
    void setSamplesPerPixel (double spp);
    /** Scrolls, and zooms out when needed, so that start..end shows with a margin. */
    void revealRange (juce::int64 start, juce::int64 end);
    void zoomToFit();
    /** Every track's live height, limited to 48..400 px; view state, never undone. */
    void setAllTrackHeights (int px);
    void fitTrackHeights() override;
    int averageTrackHeight() const;
    void setTool (Tool newTool);
    void setHeaderControls (int mask) override;

    //==============================================================================
    // Hover feedback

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
    TimelineGesture* currentGesture() const noexcept override { return gesture.get(); }
    DragMode dragMode() const noexcept override;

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
    TimelineDialogs& dialogs() noexcept override { return *dialogBoxes; }
    /** The context menus, which a right click opens. */
    TimelineMenus& menus() noexcept { return *contextMenus; }

    //==============================================================================
    // Scrolling
    void clampScroll();
    void updateScrollBars() override;

    //==============================================================================
    // Painting: the layers (layers/) paint what the view shows from its geometry and state.

    /** The layers, each from its picture where nothing it shows changed: lanes, header
        column, the strip above the tracks, then the overlay. */
    void paint (juce::Graphics& g) override;
    const LaneLayer& laneLayer() const noexcept { return *lanes; }
    const HeaderLayer& headerLayer() const noexcept { return *headers; }
    const RulerLayer& rulerLayer() const noexcept { return *ruler; }
    const OverlayLayer& overlayLayer() const noexcept { return *overlay; }
    /** A ring along the view's edge while Tab gave it the focus. */
    void paintOverChildren (juce::Graphics& g) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    /** The timer's meter step: takes each track's peaks since the last tick, lets the bars
        fall 2 dB a tick and the hold 1 dB a tick after 45 ticks, and repaints a header's
        meter strip only when something moved by more than 0.2 dB. */
    void updateMeters();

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
    // The context's services
    int viewWidth() const override { return getWidth(); }
    int viewHeight() const override { return getHeight(); }
    juce::Component& component() override { return *this; }
    void requestRepaint() override { repaint(); }
    void requestRepaint (juce::Rectangle<int> area) override { repaint (area); }
    void showCursor (const juce::MouseCursor& cursor) override { setMouseCursor (cursor); }
    void paintClipWaveform (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> area) override;
    const std::map<int, MeterState>& meterStates() const noexcept override;

    juce::ScrollBar hScroll { false };
    juce::ScrollBar vScroll { true };

    std::unique_ptr<TimelineGesture> gesture;
    std::unique_ptr<LaneLayer> lanes;
    std::unique_ptr<HeaderLayer> headers;
    std::unique_ptr<RulerLayer> ruler;
    std::unique_ptr<OverlayLayer> overlay;
    std::unique_ptr<TimelineDialogs> dialogBoxes;
    std::unique_ptr<TimelineMenus> contextMenus;
    std::unique_ptr<Hover> hover;
    ChangedRows changedRows;
    theme::TabFocusRing focusRing;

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
    /** Drops the lane layouts of tracks the session no longer has. */
    void forgetGoneTracks();
    /** Repaints when the engine's loop range or switch is not what was last painted. */
    void followLoop();

    struct LoopShown
    {
        juce::int64 start = 0, end = 0;
        bool on = false;
    };
    LoopShown loopShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineView)
};

} // namespace vesk
