/*
 * Finds children of this process by reading the stat entry of each numbered folder in /proc and
 * comparing parent id and program name.
 */
#include "support/ChildProcesses.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vesk::test
{

std::vector<int> childProcesses (const juce::String& name)
{
    std::vector<int> pids;
    const auto self = getpid();

    // Processes come and go while the list is read: one that is gone is skipped.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator ("/proc", error))
    {
        // atoi gives 0 for entries such as "self" or "meminfo", which the next test drops.
        const auto pid = std::atoi (entry.path().filename().c_str());
        if (pid <= 0)
            continue;

        // pid (comm) state ppid ...
        char text[512] = {};
        const int fd = ::open ((entry.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const auto n = ::read (fd, text, sizeof (text) - 1);
        ::close (fd);
        if (n <= 0)
            continue;

        const std::string stat (text, (size_t) n);
        // The name may hold parentheses itself, so it ends at the last one: "7 (a) b) S 3" gives
        // the name "a) b", state S and parent 3.
        const auto open = stat.find ('('), close = stat.rfind (')');
        if (open == std::string::npos || close == std::string::npos)
            continue;

        char state = 0;
        int ppid = 0;
        // Linux cuts this name to 15 characters, so a longer one passed in never matches.
        if (std::sscanf (stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == self
            && stat.substr (open + 1, close - open - 1) == name.toStdString())
            pids.push_back (pid);
    }
    return pids;
}

} // namespace vesk::test
