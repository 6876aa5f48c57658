// Main of every test binary: a private HOME, an X error handler, JUCE's message
// manager on this thread, then GoogleTest.

#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace
{
juce::File& homeFolder()
{
    static juce::File folder;
    return folder;
}

// JUCE installs its X error handler only for a real application; without one, the first
// harmless X error (a missing window-manager atom under Xvfb) makes Xlib exit the process.
void installXErrorHandler()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
    {
        using Handler = int (*) (void*, void*);
        if (auto init = (int (*)()) dlsym (x11, "XInitThreads"))
            init();
        if (auto set = (Handler (*) (Handler)) dlsym (x11, "XSetErrorHandler"))
            set ([] (void*, void*) { return 0; });
    }
}

// Settings and per-user folders must never touch the real home.
void makePrivateHome()
{
    // mkdtemp creates the folder atomically: test processes run in parallel.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("quillory-test-home-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        std::exit (2);
    }
    const juce::File folder (pattern);
    homeFolder() = folder;
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", folder.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);
}
} // namespace

namespace vesk::test
{
juce::File testHome() { return homeFolder(); }

bool servicesRequired()
{
    return juce::SystemStats::getEnvironmentVariable ("QUILLORY_TEST_SERVICES", {}) == "1";
}

bool displayAvailable()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

juce::String jackServerName()
{
    return juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {});
}
} // namespace vesk::test

int main (int argc, char** argv)
{
    makePrivateHome();
    installXErrorHandler();
    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    homeFolder().deleteRecursively();
    return result;
}
