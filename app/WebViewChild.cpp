#include "app/WebViewChild.h"

#include <csignal>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace webViewChild
{

namespace
{
/** The program file a process runs, without the mark of a file replaced since it started. */
std::string programOf (const std::string& process)
{
    char path[4096];
    const auto length = ::readlink (("/proc/" + process + "/exe").c_str(), path, sizeof (path) - 1);
    if (length <= 0)
        return {};
    std::string program (path, (size_t) length);
    const std::string replaced = " (deleted)";
    if (program.size() > replaced.size() && program.compare (program.size() - replaced.size(), replaced.size(), replaced) == 0)
        program.resize (program.size() - replaced.size());
    return program;
}
} // namespace

bool isChild (int argc, const char* const* argv)
{
    return argc >= 2 && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0;
}

void endWithParent()
{
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);

    // A parent that died before that leaves the child to another process: no program to
    // serve.
    const auto parent = programOf (std::to_string (::getppid()));
    if (parent.empty() || parent != programOf ("self"))
        ::_exit (0);
}

} // namespace webViewChild
