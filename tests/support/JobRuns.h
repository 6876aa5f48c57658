#pragma once

#include "model/Project.h"

#include <functional>

namespace vesk::test
{

/** Calls launch with a done callback and runs the message loop until done has been
    called and no job of the project is pending (at most 60 s); returns the text done
    got. Fails the test unless done was called exactly once. Message thread. */
juce::String runLauncher (Project& project, const std::function<void (std::function<void (juce::String)>)>& launch);

/** Runs work on a thread of its own, as a job thread runs it, while this thread runs the
    message loop; returns once work has ended and what it posted has been delivered.
    False (and a test failure) when it takes longer than 60 s. Message thread. */
bool runOnJobThread (const std::function<void()>& work);

} // namespace vesk::test
