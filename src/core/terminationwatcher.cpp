// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/terminationwatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Carries a signal from the handler to the event loop: onSignal writes its number to end 1 of a
// process-wide socket pair, and the watcher's notifier on end 0 runs readSignals, which emits it.
// Bytes written before a watcher exists wait in the pair.
int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    // write may change errno, which the interrupted code may be about to check.
    const int savedErrno = errno;
    const char byte = char(number);
    // Nothing else is allowed in a signal handler; a full pipe loses nothing
    // that matters, one byte is enough to start the close.
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void TerminationWatcher::InstallTerminationHandlers()
{
    if (signalPipe[0] >= 0)
        return;
    // Both ends are non-blocking: the handler must not stall on a full buffer, and the loop in
    // readSignals ends when read fails on an empty one.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

TerminationWatcher::TerminationWatcher(QObject *parent) : QObject(parent)
{
    InstallTerminationHandlers();
    if (signalPipe[0] < 0)
        return;
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationWatcher::readSignals);
}

TerminationWatcher::~TerminationWatcher() = default;

void TerminationWatcher::readSignals()
{
    char buffer[16];
    ssize_t got;
    int last = 0;
    // Drains all that waits, so SIGINT followed by SIGTERM gives one emission, with SIGTERM.
    while ((got = ::read(signalPipe[0], buffer, sizeof buffer)) > 0)
        last = buffer[got - 1];
    if (last)
        Q_EMIT terminationRequested(last);
}
