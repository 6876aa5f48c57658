#pragma once

#include "ui/main/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

namespace vesk
{
class Project;
}

namespace vesk::test
{

/** A part whose click does something of its own: a control, a text field, a table or a tree,
    the menu bar, an insert slot, the stars of a rating, the resource monitor's tabs (or
    anything inside one of them). */
bool actsOnAClick (const juce::Component& component);

/** True when the component is a button, box or slider, or a text field (or a part of one). */
bool isControlOrField (const juce::Component& component);

/** What every control on the desktop shows, by control: a button's toggle, a box's choice
    and list, a slider's value; and a line for the windows and modal components open, for
    every strip's switches in the model and for every stored setting. */
class ControlStates
{
public:
    explicit ControlStates (Project& project);

    /** What differs from an earlier reading, a line each; controls that came or went are
        not compared (a panel may rebuild its rows). */
    juce::String changesSince (const ControlStates& before) const;

private:
    void read (juce::Component& component, const juce::String& window);

    std::map<juce::String, juce::String> lines;
};

/** The parts of a window to click: the points of a grid 64 px apart on its content, on the
    screen, that lie on a part doing nothing of its own on a click (and that alsoFree, when
    given, takes), in the content's coordinates. */
std::vector<juce::Point<int>> freePoints (juce::Component& content,
                                          std::function<bool (juce::Component&, juce::Point<int>)> alsoFree = nullptr);

/** How each point of a sweep goes, besides its click and Return. */
struct SweepWay
{
    /** Before point i's click, Tab is pressed until a control or a text field holds the
        focus, then tabsBefore (i) - 1 times more: the focus is on the first, second... control
        that Tab reaches. No Tab when unset. */
    std::function<int (int)> tabsBefore;
    /** Return after each click; a dialog with a default button sweeps without. */
    bool returnAfter = true;
    /** Space twice (play, stop) after every so many points' Return; never when 0. */
    int spaceEvery = 8;
};

/** Clicks at each point of the window's content through the display, each click followed by
    Return (as the way says); after each, no control and no stored setting may have changed
    and no control or field may hold the focus. Returns how many points it clicked. */
int sweep (const char* windowName, juce::Component& content, MainComponent& main, const std::vector<juce::Point<int>>& points,
           const SweepWay& way = {});

/** The first showing component under root (root included) that predicate takes, or null. */
juce::Component* findShowing (juce::Component& root, const std::function<bool (juce::Component&)>& predicate);

} // namespace vesk::test
