#include "support/DisplayInput.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace vesk::test
{

namespace
{
/** Runs xdotool while the message loop runs, so that the program handles each event as it
    comes, as it does a user's. */
bool runXdotool (juce::StringArray arguments)
{
    arguments.insert (0, "xdotool");
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdErr))
        return false;
    const bool finished = runMessageLoopUntil ([&process] { return ! process.isRunning(); }, 30000);
    const auto errors = process.readAllProcessOutput();
    if (! finished || process.getExitCode() != 0)
    {
        ADD_FAILURE_AT (__FILE__, __LINE__) << arguments.joinIntoString (" ") << ": " << errors;
        return false;
    }
    return true;
}

juce::StringArray held (const juce::String& down, const juce::String& up, const juce::String& what)
{
    return { down, what, "sleep", "0.05", up, what };
}
} // namespace

bool pressKeys (const juce::StringArray& keys)
{
    juce::StringArray arguments;
    for (const auto& key : keys)
        arguments.addArray (held ("keydown", "keyup", key));
    return runXdotool (arguments);
}

bool typeText (const juce::String& text)
{
    // type takes every word after it as text, so the tap is a command of its own
    return runXdotool ({ "type", "--delay", "20", text }) && runXdotool (held ("keydown", "keyup", "shift"));
}

bool clickOn (const juce::Component& component, juce::Point<int> localPoint)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
    {
        ADD_FAILURE() << "the component to click is on no window";
        return false;
    }
    const auto inWindow = peer->getComponent().getLocalPoint (&component, localPoint).toFloat()
                          * juce::Desktop::getInstance().getGlobalScaleFactor();
    const auto window = juce::String ((juce::pointer_sized_uint) peer->getNativeHandle());
    const auto p = inWindow.roundToInt();
    // --sync waits for the pointer to move, for long when it is there already: a step
    // beside the point first makes the move to it a real one.
    juce::StringArray arguments { "mousemove", "--window", window, juce::String (p.x + 1), juce::String (p.y),
                                  "mousemove", "--sync", "--window", window, juce::String (p.x), juce::String (p.y) };
    arguments.addArray (held ("mousedown", "mouseup", "1"));
    return runXdotool (arguments);
}

bool sendDisplayInput (const juce::StringArray& xdotoolCommands)
{
    return runXdotool (xdotoolCommands);
}

bool clickOn (const juce::Component& component)
{
    return clickOn (component, component.getLocalBounds().getCentre());
}

} // namespace vesk::test
