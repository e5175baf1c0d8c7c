// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A full disk for the test process itself: while a FileSizeLimit lives, no
// file may grow past the limit, and a write past it fails (EFBIG) as one on
// a full disk does (ENOSPC), instead of ending the process with SIGXFSZ.

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit lower = saved;
        lower.rlim_cur = limit;
        active = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
        oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active = false;

private:
    rlimit saved{};
    sighandler_t oldHandler = SIG_DFL;
};
