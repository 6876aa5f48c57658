#pragma once

#include "ui/timeline/TimelineContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vesk
{

/** The timeline's context menus: track, group, record input, track visibility, header
    controls, clip, marker and ruler, export bar.

    Each is built when it opens from what the session holds then and shown asynchronously,
    targeted at the view; the choice comes back to apply with a safe pointer to the view and
    what the menu captured, and is applied only while the view exists, by looking every
    track, clip, marker, group and cue up again by id. Items that hand their work to the
    main window appear only while their action is set.

    The view owns one; a menu still open when it goes is dismissed with no choice, so that
    a menu goes with the window of its timeline. It reaches the view through its context
    only: the project, the engine, the actions, the view operations and the dialogs. Message thread only. */
class TimelineMenus
{
public:
    enum class Kind : int { track, group, input, visibility, controls, clip, marker, exportBar };

    /** What a menu captured when it opened. */
    struct Context
    {
        int trackId = -1;              // track, input: the track; -1 for none
        std::vector<int> targets;      // track: the tracks the group-wide items act on
        std::vector<int> groupIds;     // track: the groups listed, by item
        std::vector<int> versionIds;   // track: the versions listed, by item
        std::vector<int> trackIds;     // visibility: the tracks listed, by item
        int groupId = 0;               // group menu
        juce::int64 clipId = 0;        // clip menu
        int markerId = 0;              // marker menu, 0 for the ruler
        juce::int64 playhead = 0;      // marker menu: the playhead at opening
        int cueId = 0;                 // export bar: the current cue at opening
    };

    /** A menu as it opens: its items and what it captured. Nothing opens when it is empty. */
    struct Menu
    {
        Kind kind = Kind::track;
        juce::PopupMenu menu;
        Context context;
    };

    // Ids of the track menu's generated items, apart from its fixed ids (1..720): item
    // base + n stands for the n-th group or version the menu listed.
    static constexpr int groupItemBase = 10000;
    static constexpr int versionItemBase = 20000;
    static constexpr int generatedItemSpan = 10000;

    explicit TimelineMenus (TimelineContext& view) : view (view) {}
    /** Dismisses the menus still open, with no choice. */
    ~TimelineMenus();

    /** The track menu of a track (-1: the area below the last track). */
    Menu trackMenu (int trackId) const;
    /** Empty when the group does not exist. */
    Menu groupMenu (int groupId) const;
    /** Opens an input on the engine first, so that the channel count is current. Empty
        when the track does not exist. */
    Menu inputMenu (int trackId) const;
    Menu visibilityMenu() const;
    Menu controlsMenu() const;
    /** Makes an unselected clip the only selected one first (with a change message). */
    Menu clipMenu (juce::int64 clipId) const;
    Menu markerMenu (int markerId) const;
    Menu exportBarMenu() const;

    /** Applies a menu's result; nothing for 0 or when the view has gone. */
    static void apply (TimelineContext::SafePointer view, Kind kind, const Context& context, int result);

    /** Shows a menu at the mouse, targeted at the view; its choice goes to apply. Nothing
        opens for an empty menu. */
    void show (Menu built);

private:
    TimelineContext& view;
    /** The windows of the menus shown, while they are open. */
    std::vector<juce::Component::SafePointer<juce::Component>> shown;

    JUCE_DECLARE_NON_COPYABLE (TimelineMenus)
};

} // namespace vesk
