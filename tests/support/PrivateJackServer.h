#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

// Header only and free of GoogleTest, so that the benchmarks use it too.

namespace vesk::test
{

/** A JACK server with the dummy driver of the caller's own, under a unique name, stopped
    when the object goes. `running` tells whether it answered within 15 s. */
struct PrivateJackServer
{
    PrivateJackServer (const juce::String& prefix, int rate, int period, int captures, int playbacks)
        : name (prefix + "-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                + juce::String (juce::Random::getSystemRandom().nextInt (1000000)))
    {
        std::vector<std::string> args { "jackd", "-n", name.toStdString(), "-r", "-d", "dummy",
                                        "-r", std::to_string (rate), "-p", std::to_string (period),
                                        "-C", std::to_string (captures), "-P", std::to_string (playbacks) };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp (&pid, "jackd", &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);

        juce::ChildProcess wait;
        running = pid > 0 && wait.start (juce::StringArray { "jack_wait", "-s", name, "-w", "-t", "15" })
                  && wait.waitForProcessToFinish (20000) && wait.getExitCode() == 0;
    }

    ~PrivateJackServer()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            int status = 0;
            waitpid (pid, &status, 0);
        }
    }

    juce::String name;
    pid_t pid = -1;
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE (PrivateJackServer)
};

} // namespace vesk::test
