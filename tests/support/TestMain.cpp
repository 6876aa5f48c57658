// Main of every test binary: a private HOME, an X error handler, a watchdog for hangs, a
// check that no thread is killed, JUCE's message manager on this thread, then GoogleTest.

#include "base/Settings.h"
#include "support/MessageLoop.h"
#include "support/TestEnvironment.h"
#include "support/ThreadStacks.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <typeinfo>
#include <unistd.h>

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

// A process still running QUILLORY_TEST_WATCHDOG seconds after it started (the test command
// sets it below its own time limit) prints every thread's stack to stderr and aborts, so
// that the test's output shows where it hung. The thread only sleeps until then and is
// never joined: a hang in the static destructors is caught too.
void startHangWatchdog()
{
    const char* limit = std::getenv ("QUILLORY_TEST_WATCHDOG");
    const double seconds = limit != nullptr ? std::atof (limit) : 0.0;
    if (! (seconds > 0.0))
        return;

    std::thread ([seconds] {
        std::this_thread::sleep_for (std::chrono::duration<double> (seconds));

        // What the test printed so far, unless a hung thread holds stdout.
        if (ftrylockfile (stdout) == 0)
        {
            fflush_unlocked (stdout);
            funlockfile (stdout);
        }
        char line[160];
        const int length = std::snprintf (line, sizeof (line),
                                          "\nQUILLORY_TEST_WATCHDOG: still running after %g s; "
                                          "the stacks of its threads, then abort:\n", seconds);
        [[maybe_unused]] auto written = write (STDERR_FILENO, line, (size_t) length);
        if (! vesk::test::writeThreadStacks (getpid(), STDERR_FILENO))
        {
            static const char noGdb[] = "(no stacks: gdb could not be run)\n";
            written = write (STDERR_FILENO, noGdb, sizeof (noGdb) - 1);
        }
        std::abort();
    }).detach();
}

// Every test leaves the settings store as it found it, in memory and on disk, so that a
// whole binary runs as each of its tests does alone.
class SettingsKeeper : public testing::EmptyTestEventListener
{
public:
    void OnTestStart (const testing::TestInfo&) override
    {
        auto* store = vesk::getSettings();
        values = store->getAllProperties();
        fileExisted = store->getFile().existsAsFile();
        bytes.reset();
        if (fileExisted)
            store->getFile().loadFileAsData (bytes);
    }

    void OnTestEnd (const testing::TestInfo&) override
    {
        auto* store = vesk::getSettings();
        const auto file = store->getFile();
        juce::MemoryBlock now;
        const bool fileExists = file.existsAsFile() && file.loadFileAsData (now);
        if (store->getAllProperties() == values && fileExists == fileExisted && (! fileExisted || now == bytes))
            return;

        store->clear();
        const auto& keys = values.getAllKeys();
        for (int i = 0; i < keys.size(); ++i)
            store->setValue (keys[i], values[keys[i]]);
        store->save();   // nothing left for the store's own delayed save to write
        if (fileExisted)
            file.replaceWithData (bytes.getData(), bytes.getSize());
        else
            file.deleteFile();
    }

private:
    juce::StringPairArray values;
    bool fileExisted = false;
    juce::MemoryBlock bytes;
};

// Every test leaves the desktop as it found it: no window of its own still on screen and
// no modal component or menu still up (either takes the clicks and keys meant for the next
// tests' windows). A window closed by a message still queued is given the time to go. A
// test that leaves one is named on stderr and fails the run; what it left is closed so that
// the tests after it run as they do alone. The global scale, which the main window sets for
// the screen as the program does once per run, is put back as it was.
class DesktopKeeper : public testing::EmptyTestEventListener
{
public:
    void OnTestStart (const testing::TestInfo&) override
    {
        auto& desktop = juce::Desktop::getInstance();
        before.clear();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            before.add (desktop.getComponent (i));
        scale = desktop.getGlobalScaleFactor();
    }

    void OnTestEnd (const testing::TestInfo& test) override
    {
        auto& desktop = juce::Desktop::getInstance();
        if (desktop.getGlobalScaleFactor() != scale)
            desktop.setGlobalScaleFactor (scale);

        if (vesk::test::runMessageLoopUntil ([this] { return leftovers().isEmpty(); }, 5000))
            return;
        const auto left = leftovers();

        failed() = true;
        const auto text = "\n" + juce::String (test.test_suite_name()) + "." + test.name() + " left behind: "
                          + left.joinIntoString (", ") + "\n";
        [[maybe_unused]] auto written = write (STDERR_FILENO, text.toRawUTF8(), text.getNumBytesAsUTF8());

        juce::PopupMenu::dismissAllActiveMenus();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); ! before.contains (c))
                c->removeFromDesktop();
    }

    static bool& failed()
    {
        static bool f = false;
        return f;
    }

private:
    juce::StringArray leftovers() const
    {
        auto& desktop = juce::Desktop::getInstance();
        juce::StringArray left;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); ! before.contains (c))
                left.add ("a window (" + juce::String (typeid (*c).name()) + " \"" + c->getName() + "\")");
        if (const int modal = juce::ModalComponentManager::getInstance()->getNumModalComponents(); modal > 0)
            left.add (juce::String (modal) + " modal component(s)");
        return left;
    }

    juce::Array<juce::Component*> before;
    float scale = 1.0f;
};

// JUCE logs this line just before it kills a thread that did not stop within its time-out
// (Thread::stopThread). A killed thread leaves locks and objects half-way, and the process
// dies later at random; here the test that got there fails at once instead, by name.
struct ThreadKillCheck : juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        vesk::test::checkForThreadKill (message);
        juce::Logger::outputDebugString (message);
    }
};
} // namespace

namespace vesk::test
{
juce::File testHome() { return homeFolder(); }

void checkForThreadKill (const juce::String& logLine)
{
    if (! logLine.contains (threadKillLine))
        return;
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    const auto text = "\nA thread did not stop in time and is about to be killed by force, in "
                      + (test != nullptr ? juce::String (test->test_suite_name()) + "." + test->name() : juce::String ("no test"))
                      + "\n";
    [[maybe_unused]] auto written = write (STDERR_FILENO, text.toRawUTF8(), text.getNumBytesAsUTF8());
    std::abort();
}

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
    : lock ("quillory-jack-"
            + juce::File::createLegalFileName (juce::SystemStats::getEnvironmentVariable ("QUILLORY_TEST_JACK_SERVER",
                                                                                         jackServerName())))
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

    startHangWatchdog();
    makePrivateHome();
    installXErrorHandler();
    testing::InitGoogleTest (&argc, argv);
    if (! vesk::test::isChildProcess())   // a second process's store is its parent's to judge
    {
        testing::UnitTest::GetInstance()->listeners().Append (new SettingsKeeper());
        if (vesk::test::displayAvailable())
            testing::UnitTest::GetInstance()->listeners().Append (new DesktopKeeper());
    }
    static ThreadKillCheck killCheck;
    juce::Logger::setCurrentLogger (&killCheck);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        if (DesktopKeeper::failed() && result == 0)
            result = 1;
    }

    // The settings store outlives main; with nothing left to write it will not bring the
    // deleted home back when it is destroyed.
    vesk::getSettings()->saveIfNeeded();

    if (! keepHome())
        homeFolder().deleteRecursively();
    return result;
}
