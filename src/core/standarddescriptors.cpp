// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/standarddescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool closedAtStart[3] = {false, false, false};

} // namespace

void OpenClosedStandardDescriptors() noexcept
{
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        closedAtStart[fd] = true;
        // The lowest free number is this one: those below are open by now.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool StandardDescriptorWasClosed(int fd) noexcept
{
    return fd >= 0 && fd < 3 && closedAtStart[fd];
}
