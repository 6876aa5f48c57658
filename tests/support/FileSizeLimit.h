#pragma once

#include <csignal>
#include <sys/resource.h>

namespace vesk::test
{

/** Limits the size of files this process may write, for as long as it lives, so that a
    test can make a write fail half-way as a full disk would. SIGXFSZ is ignored meanwhile
    (the write then fails with EFBIG instead of killing the process). */
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        active = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
    bool active = false;
};

} // namespace vesk::test
