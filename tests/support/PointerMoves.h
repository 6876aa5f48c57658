#pragma once

#include "support/DisplayInput.h"
#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{

/** Hears the pointer's moves anywhere on the desktop: once the program has handled a move
    sent after some clicks and keys, it has handled those too, and every event the display
    sent it before them. */
class PointerMoves : private juce::MouseListener
{
public:
    PointerMoves() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~PointerMoves() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

    /** Waits until the program has handled a move of the pointer, sent through the display, to
        a point of a window (its top-level component): a move there in the window, wherever
        the window manager has meanwhile put it, or at that point of the screen in whatever
        window of the program lies over it. JUCE reads the display's events when its
        connection has new ones, so events that came in while it waited for an answer stay
        unread until the next: a further step of one pixel, down and back, is sent while none
        has come. */
    bool reached (juce::Component& window, juce::Point<int> inWindow)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return false;
        const auto id = juce::String ((juce::pointer_sized_uint) peer->getNativeHandle());
        const auto at = [&] (juce::Point<int> p) {
            return (lastWindow == &window && lastInWindow == p) || last == window.localPointToGlobal (p);
        };
        for (int nudge = 0; nudge < 20; ++nudge)
        {
            if (runMessageLoopUntil ([&] { return at (inWindow) || at (inWindow.translated (0, 1)); }, 500))
                return true;
            sendDisplayInput ({ "mousemove", "--window", id, juce::String (inWindow.x), juce::String (inWindow.y + 1),
                                "mousemove", "--window", id, juce::String (inWindow.x), juce::String (inWindow.y) });
        }
        return false;
    }

    /** Moves the pointer to a point of a window (its top-level component) and waits until the
        program has handled the move, as reached does. */
    bool moveTo (juce::Component& window, juce::Point<int> inWindow)
    {
        auto* peer = window.getPeer();
        return peer != nullptr
               && sendDisplayInput ({ "mousemove", "--window", juce::String ((juce::pointer_sized_uint) peer->getNativeHandle()),
                                      juce::String (inWindow.x), juce::String (inWindow.y) })
               && reached (window, inWindow);
    }

private:
    void mouseMove (const juce::MouseEvent& e) override { heard (e); }
    void mouseDrag (const juce::MouseEvent& e) override { heard (e); }
    void heard (const juce::MouseEvent& e)
    {
        last = e.getScreenPosition();
        lastWindow = e.eventComponent != nullptr ? e.eventComponent->getTopLevelComponent() : nullptr;
        lastInWindow = lastWindow != nullptr ? e.getEventRelativeTo (lastWindow).getPosition() : juce::Point<int>();
    }

    juce::Point<int> last { -1, -1 };
    juce::Component* lastWindow = nullptr;
    juce::Point<int> lastInWindow;
};

} // namespace vesk::test
