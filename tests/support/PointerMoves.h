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

    /** Waits until the program has handled a move of the pointer to screen, the point
        (x, y) of the window in xdotool's terms. JUCE reads the display's events when its
        connection has new ones, so events that came in while it waited for an answer stay
        unread until the next: a further step of one pixel, down and back, is sent while
        none has come. */
    bool reached (juce::Point<int> screen, const juce::String& window, juce::Point<int> inWindow)
    {
        for (int nudge = 0; nudge < 20; ++nudge)
        {
            if (runMessageLoopUntil ([&] { return last == screen || last == screen.translated (0, 1); }, 500))
                return true;
            sendDisplayInput ({ "mousemove", "--window", window, juce::String (inWindow.x), juce::String (inWindow.y + 1),
                                "mousemove", "--window", window, juce::String (inWindow.x), juce::String (inWindow.y) });
        }
        return false;
    }

    /** Moves the pointer to a point of a window (its top-level component) and waits until
        the program has handled the move there, wherever the window manager has meanwhile
        put the window. */
    bool moveTo (const juce::Component& window, juce::Point<int> inWindow)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return false;
        const auto id = juce::String ((juce::pointer_sized_uint) peer->getNativeHandle());
        for (int nudge = 0; nudge < 20; ++nudge)
        {
            const auto step = inWindow.translated (0, nudge % 2);
            if (! sendDisplayInput ({ "mousemove", "--window", id, juce::String (step.x), juce::String (step.y) }))
                return false;
            if (runMessageLoopUntil ([&] { return lastWindow == &window && lastInWindow == step; }, 500))
                return true;
        }
        return false;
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
