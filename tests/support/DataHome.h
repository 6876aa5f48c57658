#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace vesk::test
{

/** XDG_DATA_HOME set to value while it lives (unset for null), as it was afterwards. */
struct DataHome
{
    explicit DataHome (const char* value)
    {
        if (const char* old = std::getenv ("XDG_DATA_HOME"))
            previous = old;
        if (value != nullptr)
            ::setenv ("XDG_DATA_HOME", value, 1);
        else
            ::unsetenv ("XDG_DATA_HOME");
    }

    ~DataHome()
    {
        if (previous.isNotEmpty())
            ::setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_DATA_HOME");
    }

    juce::String previous;

    JUCE_DECLARE_NON_COPYABLE (DataHome)
};

} // namespace vesk::test
