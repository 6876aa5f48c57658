/*
 * Clicks on the free places of a window through the display and checks that each click leaves
 * controls, track values and settings as they were and leaves no control or field with the focus.
 * freePoints picks the places, sweep clicks them, and ControlStates takes the snapshots whose
 * difference is reported as text. sweep carries one snapshot through its loop and replaces it
 * after each click, so a change is reported at the click that made it. A changed control does not
 * stop the sweep, but input that fails does.
 */
#include "support/FocusSweep.h"

#include "base/Settings.h"
#include "model/Project.h"
#include "support/AppWindow.h"
#include "support/DisplayInput.h"
#include "support/MessageLoop.h"
#include "support/PointerMoves.h"
#include "ui/adr/StarRating.h"
#include "ui/mixer/InsertButton.h"
#include "ui/mixer/ResourceMonitor.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace vesk::test
{

namespace
{
// Points start half a step in from the edges: 32, 96, 160 and so on.
constexpr int gridStep = 64;

bool isControl (const juce::Component& c)
{
    return dynamic_cast<const juce::Button*> (&c) != nullptr || dynamic_cast<const juce::ComboBox*> (&c) != nullptr
           || dynamic_cast<const juce::Slider*> (&c) != nullptr;
}

bool isField (const juce::Component& c)
{
    if (dynamic_cast<const juce::TextEditor*> (&c) != nullptr)
        return true;
    // A label that cannot be edited is plain text and counts as free ground.
    auto* label = dynamic_cast<const juce::Label*> (&c);
    return label != nullptr && label->isEditable();
}
} // namespace

// Walks up from the component to its window, because a hit test returns the innermost part: a
// click on an unlisted child of a slider or list still acts on that parent.
bool actsOnAClick (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (isControl (*c) || isField (*c) || dynamic_cast<const juce::ListBox*> (c) != nullptr
            || dynamic_cast<const juce::TreeView*> (c) != nullptr || dynamic_cast<const juce::MenuBarComponent*> (c) != nullptr
            || dynamic_cast<const InsertButton*> (c) != nullptr || dynamic_cast<const StarRating*> (c) != nullptr
            || dynamic_cast<const ResourceMonitor*> (c) != nullptr)
            return true;
    return false;
}

// The same walk over a shorter list. It judges where the focus is, and a list, tree or menu bar
// may hold that without failing the sweep.
bool isControlOrField (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (isControl (*c) || isField (*c))
            return true;
    return false;
}

//==============================================================================
ControlStates::ControlStates (Project& project)
{
    // Only showing windows are read, yet the "desktop" line below counts hidden ones as well, so a
    // window that opens or closes changes that line.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window != nullptr && window->isShowing())
            read (*window, window->getName());

    lines["desktop"] = juce::String (juce::TopLevelWindow::getNumTopLevelWindows()) + " windows, "
                       + juce::String (juce::ModalComponentManager::getInstance()->getNumModalComponents()) + " modal";
    const auto& s = project.session();
    std::vector<std::pair<juce::String, const TrackLive*>> strips { { "master", s.master.get() } };
    for (const auto& track : s.tracks)
        strips.push_back ({ "track " + track.name, track.live.get() });
    // Buses are named from 1 here, while the index into groups starts at 0.
    for (size_t i = 0; i < s.groups.size(); ++i)
        strips.push_back ({ "bus " + juce::String ((int) i + 1), s.groups[i].get() });
    for (const auto& [name, live] : strips)
        lines["model " + name] = juce::String::formatted ("mute %d solo %d invert %d mono %d dim %d limiter %d armed %d monitor %d bus %d",
                                                          (int) live->mute.load(), (int) live->solo.load(), (int) live->invert.load(),
                                                          (int) live->mono.load(), (int) live->dim.load(), (int) live->limiter.load(),
                                                          (int) live->armed.load(), (int) live->monitor.load(), live->outBus.load());
    const auto& stored = getSettings()->getAllProperties();
    for (const auto& key : stored.getAllKeys())
        lines["setting " + key] = "setting " + key + " = " + stored[key];
}

// Reports lines present in both snapshots whose text differs, as "old  ->  new", and settings that
// are new. Components that appeared or went are not reported, nor are settings that were removed.
// An empty string means no reported change.
juce::String ControlStates::changesSince (const ControlStates& before) const
{
    juce::StringArray changes;
    for (const auto& [key, line] : lines)
    {
        if (auto found = before.lines.find (key); found != before.lines.end() && found->second != line)
            changes.add (found->second + "  ->  " + line);
        else if (found == before.lines.end() && key.startsWith ("setting "))
            changes.add ("new " + line);
    }
    return changes.joinIntoString ("\n");
}

void ControlStates::read (juce::Component& component, const juce::String& window)
{
    auto* tip = dynamic_cast<juce::TooltipClient*> (&component);
    const auto where = window + " | " + component.getName() + " " + (tip != nullptr ? tip->getTooltip() : juce::String());
    // The address is the key, so a button whose text or tooltip changes keeps its key and shows up
    // as a changed line instead of as a different component.
    const auto key = juce::String::toHexString ((juce::pointer_sized_int) &component);
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        lines[key] = where + " [" + button->getButtonText() + "] " + (button->getToggleState() ? "on" : "off");
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
        lines[key] = where + " box " + juce::String (box->getSelectedId()) + (box->isPopupActive() ? " open" : "");
    else if (auto* slider = dynamic_cast<juce::Slider*> (&component))
        lines[key] = where + " slider " + juce::String (slider->getValue());
    // Hidden children are skipped with everything inside them.
    for (auto* child : component.getChildren())
        if (child->isVisible())
            read (*child, window);
}

//==============================================================================
std::vector<juce::Point<int>> freePoints (juce::Component& content, std::function<bool (juce::Component&, juce::Point<int>)> alsoFree)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    std::vector<juce::Point<int>> points;
    for (int y = gridStep / 2; y < content.getHeight(); y += gridStep)
        for (int x = gridStep / 2; x < content.getWidth(); x += gridStep)
        {
            // The margin of 2 keeps the point off the screen's edge, where the pointer would have
            // no room for the one pixel step aside that sweep makes after its click.
            if (! screen.reduced (2).contains (content.localPointToGlobal (juce::Point<int> (x, y))))
                continue;
            auto* part = content.getComponentAt (x, y);
            if (part == nullptr || ! part->isShowing() || actsOnAClick (*part))
                continue;
            // The caller's extra test gets the point in the part's own coordinates, not in those
            // of content.
            if (alsoFree != nullptr && ! alsoFree (*part, part->getLocalPoint (&content, juce::Point<int> (x, y))))
                continue;
            points.push_back ({ x, y });
        }
    return points;
}

// Returns how many points were clicked and checked. It is less than points.size() when input fails
// or the Tabs reach no control, so a caller can compare the two.
int sweep (const char* windowName, juce::Component& content, MainComponent& main, const std::vector<juce::Point<int>>& points,
           const SweepWay& way)
{
    PointerMoves moves;
    auto& project = main.getProject();
    auto* peer = content.getPeer();
    if (peer == nullptr)
    {
        ADD_FAILURE() << windowName << " is on no window";
        return 0;
    }
    const auto window = juce::String ((juce::pointer_sized_uint) peer->getNativeHandle());
    const auto focusedNow = [] {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr ? typeid (*focused).name() + juce::String (" ") + focused->getName() : juce::String ("nothing");
    };

    ControlStates before (project);
    int clicked = 0;
    for (const auto& point : points)
    {
        // xdotool takes positions relative to the window, so the point is moved from content's
        // coordinates to the window's. It is sent unscaled, which fits the global scale factor of
        // 1 that AppWindow sets.
        const auto inWindow = peer->getComponent().getLocalPoint (&content, point);
        auto* part = content.getComponentAt (point);
        auto* holder = part != nullptr ? part->getParentComponent() : nullptr;
        const auto what = juce::String (windowName) + " at " + point.toString() + " on "
                          + (part != nullptr ? typeid (*part).name() + juce::String (" ") + part->getName() : juce::String ("nothing"))
                          + (holder != nullptr ? juce::String (" in ") + typeid (*holder).name() : juce::String());
        SCOPED_TRACE (what.toStdString());
        // One pixel to the right of the point. The pointer's arrival there shows that the events
        // sent before it have been handled.
        const auto aside = inWindow + juce::Point<int> (1, 0);

        // tabsBefore is given the number of clicks done so far, starting at 0, and says how many
        // Tabs come before this one.
        if (const int tabs = way.tabsBefore != nullptr ? way.tabsBefore (clicked) : 0; tabs > 0)
        {
            const auto holdsAControl = [] {
                auto* focused = juce::Component::getCurrentlyFocusedComponent();
                return focused != nullptr && isControlOrField (*focused);
            };
            // The pointer goes to the point first, so that the move aside is a real move even when
            // it already stood aside from the last round.
            const auto pressTabs = [&] (int count) {
                juce::StringArray keys { "mousemove", "--window", window, juce::String (inWindow.x), juce::String (inWindow.y) };
                for (int t = 0; t < count; ++t)
                    keys.addArray ({ "keydown", "Tab", "sleep", "0.05", "keyup", "Tab" });
                keys.addArray ({ "mousemove", "--window", window, juce::String (aside.x), juce::String (aside.y) });
                return sendDisplayInput (keys) && moves.reached (peer->getComponent(), aside);
            };
            const auto from = focusedNow();
            bool pressed = true;
            // The first Tab may land on something that is no control, so Tabs go one at a time, up
            // to 8, until a control or field has the focus. The rest follow in one run. With tabs
            // at 3 and two presses needed to reach a control, 4 are sent; with a control focused
            // already, 2.
            for (int first = 0; first < 8 && pressed && ! holdsAControl(); ++first)
                pressed = pressTabs (1);
            if (pressed && tabs > 1)
                pressed = pressTabs (tabs - 1);
            // Checked again because the later Tabs may have moved the focus off the controls.
            // Without a control in focus the click would have nothing to take the focus from, so
            // the sweep ends here.
            if (! pressed || ! holdsAControl())
            {
                ADD_FAILURE() << tabs << " Tabs from " << from << " put the focus on no control but on " << focusedNow();
                break;
            }
        }

        // The click, Return and a step aside, in one go; the step is the sign that the
        // program has had them all.
        juce::StringArray input { "mousemove", "--window", window, juce::String (inWindow.x), juce::String (inWindow.y),
                                  "mousedown", "1", "sleep", "0.05", "mouseup", "1" };
        if (way.returnAfter)
            input.addArray ({ "keydown", "Return", "sleep", "0.05", "keyup", "Return" });
        input.addArray ({ "mousemove", "--window", window, juce::String (aside.x), juce::String (aside.y) });
        if (! sendDisplayInput (input))
            break;
        EXPECT_TRUE (moves.reached (peer->getComponent(), aside)) << "the program never had the click and Return";
        // Runs before the snapshot, or a change made by a posted message would be blamed on the
        // next point.
        EXPECT_TRUE (runPostedMessageChain());   // what a pressed button posts

        const ControlStates after (project);
        EXPECT_EQ (after.changesSince (before), "") << "the click and Return changed a control";
        before = after;   // one change is told once
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_FALSE (focused != nullptr && isControlOrField (*focused)) << "after the click the focus is on " << focusedNow();

        // With spaceEvery at 4, Space is tried after clicks 1, 5 and 9. At 0 it is not tried, and
        // jmax keeps the remainder from dividing by zero.
        if (++clicked % juce::jmax (1, way.spaceEvery) == 1 && way.spaceEvery > 0)
        {
            // before is by now the state after this click, so playing and stopping must bring the
            // controls back to it.
            EXPECT_TRUE (spacePlaysAndStops (main)) << "Space did not play and stop";
            // The transport's buttons follow at the next tick of the window's timer.
            EXPECT_TRUE (runMessageLoopUntil ([&] { return ControlStates (project).changesSince (before).isEmpty(); }, 10000))
                << "after play and stop the controls show otherwise: " << ControlStates (project).changesSince (before);
        }
    }
    return clicked;
}

// Depth first with the root included. A component that is not showing is passed over, and the
// first match is returned, or null when there is none.
juce::Component* findShowing (juce::Component& root, const std::function<bool (juce::Component&)>& predicate)
{
    if (root.isShowing() && predicate (root))
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findShowing (*child, predicate))
            return found;
    return nullptr;
}

} // namespace vesk::test
