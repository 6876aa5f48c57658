#pragma once

#include <juce_events/juce_events.h>

namespace vesk::test
{

/** While it lives, a web view's process starts as it does in the program: JUCE forks and,
    in an application, runs the binary anew (main answers the child's arguments); in a test
    binary it would go on in the forked copy of a process full of threads, which can hang
    on a lock some other thread held at the fork. Made once the test's window is on screen,
    so nothing else is set up as for an application. */
struct WebViewChildByExec
{
    WebViewChildByExec() : previous (juce::JUCEApplicationBase::createInstance)
    {
        juce::JUCEApplicationBase::createInstance = &noApplication;
    }
    ~WebViewChildByExec() { juce::JUCEApplicationBase::createInstance = previous; }
    static juce::JUCEApplicationBase* noApplication() { return nullptr; }
    juce::JUCEApplicationBase::CreateInstanceFunction previous;
};

} // namespace vesk::test
