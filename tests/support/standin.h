// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Starts the project's stand-in service (build/bin/parcelo-standin) on a
// free port of 127.0.0.1 with a storage folder of its own, and stops it by
// its process id when it goes out of scope.

#include "support/peerprocess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

class StandIn
{
public:
    // One stored upload: what the stand-in recorded of the request, and the
    // file it received.
    struct Upload
    {
        QMap<QString, QByteArray> meta; // field, filename, content_type, size, tmp_sid, user_id, cookie, ...
        QString dataPath;
        QByteArray data() const
        {
            QFile f(dataPath);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }
    };

    StandIn() = default;
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;
    ~StandIn() { stop(); }

    // False, with the reason in error(), when it does not come up.
    bool start(const QStringList &arguments = {})
    {
        if (!folder.isValid()) {
            Error = QStringLiteral("no temporary folder");
            return false;
        }
        if (!StartPeer(process, QStringLiteral(PARCELO_BIN_DIR "/parcelo-standin"),
                       QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--storage"), storage(),
                                   QStringLiteral("--request-log"), requestLog()}
                           + arguments,
                       Error))
            return false;
        QByteArray line;
        while (!line.contains('\n')) {
            if (!process.waitForReadyRead(10000)) {
                Error = QStringLiteral("no port announced");
                stop();
                return false;
            }
            line += process.readAllStandardOutput();
        }
        bool ok = false;
        Port = line.trimmed().toInt(&ok);
        if (!ok || Port <= 0) {
            Error = QStringLiteral("bad port line: ") + QString::fromUtf8(line);
            stop();
            return false;
        }
        return true;
    }

    void stop() { StopPeer(process); }

    int port() const { return Port; }
    QString host() const { return QStringLiteral("127.0.0.1:") + QString::number(Port); }
    QString url(const QString &path) const { return QStringLiteral("http://") + host() + path; }
    QString storage() const { return folder.filePath(QStringLiteral("storage")); }
    QString error() const { return Error; }

    // The requests that have reached it so far, "METHOD /path" each, also
    // those still waiting for an answer; kept across restarts.
    QStringList requests() const
    {
        QFile log(requestLog());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        lines.removeLast(); // after the last line end, or a line still being written
        return lines;
    }

    // The uploads stored so far, oldest first.
    QList<Upload> uploads() const
    {
        QDir dir(storage());
        QStringList metas = dir.entryList({QStringLiteral("*.meta")}, QDir::Files);
        std::sort(metas.begin(), metas.end(), [](const QString &a, const QString &b) {
            return a.section(QLatin1Char('-'), 0, 0).toInt() < b.section(QLatin1Char('-'), 0, 0).toInt();
        });
        QList<Upload> list;
        for (const QString &name : metas) {
            Upload upload;
            upload.dataPath = dir.filePath(name.chopped(5) + QStringLiteral(".data"));
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : f.readAll().split('\n')) {
                    const qsizetype eq = line.indexOf('=');
                    if (eq > 0)
                        upload.meta.insert(QString::fromLatin1(line.left(eq)),
                                           QByteArray::fromPercentEncoding(line.mid(eq + 1)));
                }
            }
            list.append(upload);
        }
        return list;
    }

private:
    QString requestLog() const { return folder.filePath(QStringLiteral("requests.log")); }

    QTemporaryDir folder;
    QProcess process;
    int Port = 0;
    QString Error;
};
