#pragma once

#include "support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <mutex>

namespace vesk::test
{

/** Collects what is written to JUCE's log while it lives (from any thread); a thread about
    to be killed still fails the test (checkForThreadKill). */
struct LogLines : juce::Logger
{
    LogLines() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogLines() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            lines.add (message);
        }
        checkForThreadKill (message);
    }

    juce::StringArray take()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return std::exchange (lines, {});
    }

private:
    juce::Logger* previous;
    std::mutex lock;
    juce::StringArray lines;
};

} // namespace vesk::test
