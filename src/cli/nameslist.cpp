// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/nameslist.h"

#include "core/filepath.h"
#include "core/posixfile.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Upper bound in milliseconds on one wait for input, and so on how long a stop request can go
// unnoticed while the source is silent.
constexpr int PollSliceMs = 100;

// Moves the finished names out of pending and leaves an unfinished tail for the next call: "a\nb"
// gives "a" and keeps "b", which a later "c\n" turns into "bc". With atEnd the tail counts as a
// name too.
void takeNames(QByteArray &pending, char separator, bool atEnd, QStringList &names)
{
    qsizetype start = 0;
    for (;;) {
        qsizetype end = pending.indexOf(separator, start);
        if (end < 0) {
            if (!atEnd || start == pending.size())
                break;
            end = pending.size();
        }
        QByteArrayView name(pending.constData() + start, end - start);
        if (separator == '\n' && name.endsWith('\r'))
            name.chop(1);
        if (!name.isEmpty())
            names.append(PathFromBytes(name));
        start = end + 1;
        // Only an unterminated last name gets here: its end is the size, so start lands one past
        // it, which the min below brings back into range.
        if (start > pending.size())
            break;
    }
    pending.remove(0, std::min(start, pending.size()));
}

} // namespace

NamesList ReadNamesList(const QString &source, bool nullSeparated, const std::function<bool()> &stop)
{
    NamesList list;
    // Owns the descriptor until the return; standard input is only borrowed and stays open.
    FileDescriptor opened;
    int fd = STDIN_FILENO;
    if (source != QLatin1String("-")) {
        // Not blocking while it opens: a FIFO without a writer would hold
        // the open for good.
        opened = FileDescriptor::Open(PathBytes(source), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (!opened.isOpen()) {
            list.error = errno;
            return list;
        }
        fd = opened.get();
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    const char separator = nullSeparated ? '\0' : '\n';
    QByteArray pending;
    char buffer[65536];
    for (;;) {
        if (stop && stop())
            return list;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, PollSliceMs);
        if (ready < 0 && errno != EINTR) {
            list.error = errno;
            return list;
        }
        // A timeout or an interrupting signal: back to the top, where stop is asked again.
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            list.error = errno;
            return list;
        }
        if (got == 0)
            break;
        pending.append(buffer, qsizetype(got));
        takeNames(pending, separator, false, list.names);
    }
    // The last name may lack its separator. A stop or an error returns earlier, so a half-read
    // name is never listed.
    takeNames(pending, separator, true, list.names);
    return list;
}
