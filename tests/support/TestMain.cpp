// Main of every test binary: a private HOME, an X error handler, JUCE's message
// manager on this thread, then GoogleTest.

#include "base/Settings.h"
#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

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

bool& keepHome()
{
    static bool keep = false;
    return keep;
}

// Settings and per-user folders must never touch the real home. A test that starts this
// binary again as a second process (vesk::test::runChildTest) hands its own temporary
// HOME down, so that both processes share the same per-user files.
void makePrivateHome()
{
    if (std::getenv (vesk::test::childProcessVariable) != nullptr)
    {
        homeFolder() = juce::File (juce::String (std::getenv ("HOME")));
        keepHome() = true;
        return;
    }

    // mkdtemp, because test processes start side by side and a name chosen by looking
    // for a free one can be chosen twice (then one process deletes the other's home).
    auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto pattern = base.getChildFile ("quillory-test-home-XXXXXX").getFullPathName().toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        std::exit (2);
    }
    const juce::File folder { juce::String (pattern) };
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

JackTestLock::JackTestLock()
    : lock ("quillory-jack-" + juce::File::createLegalFileName (jackServerName()))
{
    held = lock.enter (120000);
}

JackTestLock::~JackTestLock()
{
    if (held)
        lock.exit();
}

bool isChildProcess()
{
    return std::getenv (childProcessVariable) != nullptr;
}

juce::String runChildTest (const juce::String& testName)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    setenv (childProcessVariable, "1", 1);
    juce::ChildProcess child;
    const bool started = child.start (juce::StringArray { self.getFullPathName(), "--gtest_filter=" + testName },
                                      juce::ChildProcess::wantStdOut);
    unsetenv (childProcessVariable);

    if (! started)
        return {};
    auto output = child.readAllProcessOutput();   // returns when the child ends
    child.waitForProcessToFinish (10000);
    return output;
}
} // namespace vesk::test

namespace juce
{
int juce_gtkWebkitMain (int argc, const char* argv[]);
}

int main (int argc, char** argv)
{
    // A web view's own process, started by running this binary anew (see WebViewChildByExec).
    if (argc >= 2 && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0)
        return juce::juce_gtkWebkitMain (argc, const_cast<const char**> (argv));

    makePrivateHome();
    installXErrorHandler();
    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    // The settings store outlives main; with nothing left to write it will not bring the
    // deleted home back when it is destroyed.
    vesk::getSettings()->saveIfNeeded();

    if (! keepHome())
        homeFolder().deleteRecursively();
    return result;
}
