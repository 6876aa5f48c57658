// Benchmarks run with JUCE's message manager in place, as the program does, and with a
// per-user cache folder of their own, removed at the end, so that the audio they decode
// never lands in the real one.

#include <juce_events/juce_events.h>


#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace juce
{
int juce_gtkWebkitMain (int argc, const char* argv[]);
}

namespace
{
// Benchmarks that open windows need an X error handler: JUCE sets one only for a real
// application, and Xlib's default ends the process at a harmless missing atom under Xvfb.
void ignoreXErrors()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto setHandler = (void* (*) (int (*) (void*, void*))) dlsym (x11, "XSetErrorHandler"))
            setHandler ([] (void*, void*) { return 0; });
}

// $XDG_CACHE_HOME pointed at a new temporary folder for as long as the benchmarks run.
struct PrivateCacheHome
{
    PrivateCacheHome()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("quillory-bench-cache-XXXXXX").getFullPathName().toStdString();
        if (mkdtemp (pattern.data()) != nullptr)
        {
            folder = juce::File (juce::String (pattern));
            setenv ("XDG_CACHE_HOME", pattern.c_str(), 1);
        }
    }

    ~PrivateCacheHome() { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace

int main (int argc, char** argv)
{
    // A web view's own process, started by running this binary anew.
    if (argc >= 2 && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0)
        return juce::juce_gtkWebkitMain (argc, const_cast<const char**> (argv));

    ignoreXErrors();
    const PrivateCacheHome cacheHome;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
