// Opening a written page: the openers are stand-ins on a PATH of the test's own, which
// record the argument they were given.

#include "support/ChildProcesses.h"
#include "support/MediaFiles.h"
#include "video/OpenDocument.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <future>

using namespace vesk;

namespace
{
/** A stand-in that appends its first argument (and its pid) to its record, then ends with code,
    or keeps running when code is negative. */
void standIn (const juce::File& folder, const juce::String& name, int code)
{
    const auto script = folder.getChildFile (name);
    const auto record = folder.getChildFile (name + ".log").getFullPathName();
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record + "'\necho $$ > '" + record
                                         + ".pid'\n" + (code < 0 ? "exec /bin/sleep 30\n" : "exit " + juce::String (code) + "\n"),
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));
}

/** Runs openDocument and waits for its answer: 1 opened, 0 not, -1 no answer in 10 s. */
int openAndWait (JobLauncher& jobs, const juce::File& page)
{
    auto answer = std::make_shared<std::promise<bool>>();
    auto future = answer->get_future();
    video::openDocument (jobs, page, [answer] (bool opened) { answer->set_value (opened); });
    if (future.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        return -1;
    return future.get() ? 1 : 0;
}
} // namespace

TEST (OpenDocument, TriesTheOpenersInTurnAndSaysWhenNoneWorks)
{
    const auto page = test::scratchFolder().getChildFile ("foglio cue; $(rm -rf x) 'a'.html");
    ASSERT_TRUE (page.replaceWithText ("<html></html>"));

    struct Case { const char* name; std::vector<std::pair<const char*, int>> openers; int expected; const char* opener; };
    const Case cases[] = {
        { "no opener at all", {}, 0, nullptr },
        { "xdg-open works", { { "xdg-open", 0 }, { "firefox", 0 } }, 1, "xdg-open" },
        { "xdg-open finds no browser: the next", { { "xdg-open", 3 }, { "firefox", 0 } }, 1, "firefox" },
        { "every opener fails", { { "xdg-open", 3 }, { "sensible-browser", 1 }, { "chromium", 2 } }, 0, nullptr },
        { "a browser that keeps running has opened it", { { "x-www-browser", -1 } }, 1, "x-www-browser" },
    };
    for (const auto& c : cases)
    {
        const auto folder = test::scratchFolder();
        for (const auto& [name, code] : c.openers)
            standIn (folder, name, code);
        {
            const test::PathOf path (folder);
            JobLauncher jobs ([] { return JobStamp {}; });
            EXPECT_EQ (openAndWait (jobs, page), c.expected) << c.name;
        }
        for (const auto& [name, code] : c.openers)
        {
            const auto record = folder.getChildFile (juce::String (name) + ".log");
            if (c.opener == nullptr)
                EXPECT_TRUE (record.existsAsFile()) << c.name << ": " << name << " was tried";
            else if (juce::String (name) == c.opener)
                EXPECT_EQ (record.loadFileAsString(), page.getFullPathName() + "\n") << c.name << ": one argument, as it stands";
            if (code < 0)
            {
                const int pid = folder.getChildFile (juce::String (name) + ".log.pid").loadFileAsString().getIntValue();
                ASSERT_GT (pid, 0);
                EXPECT_EQ (::kill (pid, 0), 0) << c.name << ": the opener outlives the job that waited for it";
                // The opener was left running as this process's child: end it and reap it, so
                // that no later test of this process finds it among its children.
                ::kill (pid, SIGTERM);
                ::waitpid (pid, nullptr, 0);
            }
        }
    }
}
