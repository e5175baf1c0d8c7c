// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The later start's side of the single-instance socket, for tests that talk
// to a running instance themselves.

#include "core/handover.h"
#include "core/posixfile.h"
#include "core/singleinstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

// A connection to the socket at the path; not open when none can be made.
inline FileDescriptor ConnectToInstance(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return {};
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.isOpen() && ::connect(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        fd.reset();
    return fd;
}

// Hands the request to the program running for the program folder, found
// through the folder's lock file, and waits for its answer: true once it
// acknowledged the request, which only a program whose event loop runs
// does. A program that does not listen yet (still starting) is waited for
// within the same time.
inline bool InstanceAcknowledges(const QString &programFolder, const HandOverRequest &request = {},
                                 int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    FileDescriptor fd = ConnectToInstance(SingleInstance::RecordedSocket(programFolder));
    while (!fd.isOpen() && !deadline.hasExpired()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        fd = ConnectToInstance(SingleInstance::RecordedSocket(programFolder));
    }
    const QByteArray frame = HandOverFrame::Encode(request);
    if (!fd.isOpen() || ::send(fd.get(), frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) != frame.size())
        return false;
    pollfd waiting{fd.get(), POLLIN, 0};
    char answer = 0;
    return ::poll(&waiting, 1, int(deadline.remainingTime())) == 1 && ::recv(fd.get(), &answer, 1, 0) == 1
           && answer == HandOverFrame::Acknowledgement;
}
