// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Mounts support/stallfs.cpp, a FUSE file system whose files stall the way a
// dead network mount does, on a folder of its own; unmounts it when it goes
// out of scope.

#include "support/peerprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <sys/mount.h>

class StallFs
{
public:
    StallFs() = default;
    StallFs(const StallFs &) = delete;
    StallFs &operator=(const StallFs &) = delete;
    ~StallFs() { stop(); }

    // A FUSE device to mount with: without one the tests that need it skip.
    static bool available() { return QFileInfo::exists(QStringLiteral("/dev/fuse")); }

    // False, with the reason in error(), when it is not mounted.
    bool start()
    {
        if (!folder.isValid()) {
            Error = QStringLiteral("no temporary folder");
            return false;
        }
        QDir().mkpath(mountPoint());
        if (!StartPeer(process, QStringLiteral(PARCELO_BIN_DIR "/stallfs"), {mountPoint()}, Error))
            return false;
        const QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(path("reads-then-stall.bin"))) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning) {
                Error = QStringLiteral("not mounted");
                stop();
                return false;
            }
            QThread::msleep(10);
        }
        return true;
    }

    // reads-then-stall.bin: read to 64 KiB, then a read never returns;
    // open-stalls.bin: opening it never returns; dead/...: every look-up
    // below never returns. Each is 4 MiB large.
    QString path(const char *name) const { return mountPoint() + QLatin1Char('/') + QLatin1String(name); }
    QString error() const { return Error; }

    // The calls that have begun to wait in it so far, "open /open-stalls.bin".
    // Waits a little for what the file system may still be telling.
    QStringList stalledCalls()
    {
        process.waitForReadyRead(100);
        told += process.readAllStandardOutput();
        QStringList calls;
        for (const QByteArray &line : told.split('\n'))
            if (line.startsWith("stalled "))
                calls << QString::fromUtf8(line.mid(8));
        return calls;
    }

    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        // Calls still waiting in it fail once it is gone.
        StopPeer(process);
        ::umount2(QFile::encodeName(mountPoint()).constData(), MNT_DETACH);
    }

private:
    QString mountPoint() const { return folder.filePath(QStringLiteral("mnt")); }

    QTemporaryDir folder;
    QProcess process;
    QByteArray told;
    QString Error;
};
