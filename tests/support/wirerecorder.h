// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Starts support/wirerecorder.py: an HTTP peer of the tests' own, sharing
// nothing with the stand-in service, that answers from the test's script
// and records every request byte for byte with the connection it came on.

#include "support/peerprocess.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#ifndef PARCELO_SOURCE_DIR
#error "PARCELO_SOURCE_DIR must name the source folder"
#endif

class WireRecorder
{
public:
    struct Request
    {
        int n = 0;    // in the order the requests ended, from 1
        int conn = 0; // the connection, numbered in the order they were accepted
        QString method;
        QString target;
        QMap<QString, QString> headers; // names in lower case
        qint64 bodyLength = 0;
        bool complete = false;
        // Requests begun and not yet answered when this one had been read
        // whole, itself included.
        int underWay = 0;
        QByteArray raw; // the bytes as they came

        QString line() const { return method + QLatin1Char(' ') + target.section(QLatin1Char('?'), 0, 0); }
    };

    WireRecorder() = default;
    WireRecorder(const WireRecorder &) = delete;
    WireRecorder &operator=(const WireRecorder &) = delete;
    ~WireRecorder() { StopPeer(process); }

    // rules: the script's rules (see wirerecorder.py). False, with the
    // reason in error(), when it does not come up. address: where it
    // listens, 127.0.0.1 when empty; inChild runs in its process before it
    // starts (to enter a network namespace, say).
    bool start(const QJsonArray &rules, const QString &address = {}, std::function<void()> inChild = {})
    {
        QFile script(folder.filePath(QStringLiteral("script.json")));
        if (!folder.isValid() || !script.open(QIODevice::WriteOnly)
            || script.write(QJsonDocument(QJsonObject{{QStringLiteral("rules"), rules}}).toJson()) < 0) {
            Error = QStringLiteral("cannot write the script");
            return false;
        }
        script.close();
        QStringList arguments{QStringLiteral(PARCELO_SOURCE_DIR "/tests/support/wirerecorder.py"), script.fileName(),
                              folder.path()};
        if (!address.isEmpty())
            arguments << address;
        Address = address.isEmpty() ? QStringLiteral("127.0.0.1") : address;
        if (!StartPeer(process, QStringLiteral("/usr/bin/python3"), arguments, Error, std::move(inChild)))
            return false;
        QByteArray line;
        while (!line.contains('\n')) {
            if (!process.waitForReadyRead(10000)) {
                Error = QStringLiteral("no port announced: ") + process.errorString();
                return false;
            }
            line += process.readAllStandardOutput();
        }
        Port = line.trimmed().toInt();
        if (Port <= 0)
            Error = QStringLiteral("bad port line: ") + QString::fromUtf8(line);
        return Port > 0;
    }

    QString host() const { return Address + QLatin1Char(':') + QString::number(Port); }
    int port() const { return Port; }
    // Ends the recorder: nothing listens at its port any more.
    void stop() { StopPeer(process); }
    QString error() const { return Error; }

    // The requests recorded so far, in the order they ended.
    QList<Request> requests() const
    {
        QList<Request> list;
        QFile log(folder.filePath(QStringLiteral("requests.log")));
        if (!log.open(QIODevice::ReadOnly))
            return list;
        for (const QByteArray &text : log.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(text).object();
            if (o.isEmpty())
                continue;
            Request r;
            r.n = o.value(QStringLiteral("n")).toInt();
            r.conn = o.value(QStringLiteral("conn")).toInt();
            r.method = o.value(QStringLiteral("method")).toString();
            r.target = o.value(QStringLiteral("target")).toString();
            const QJsonObject headers = o.value(QStringLiteral("headers")).toObject();
            for (auto it = headers.begin(); it != headers.end(); ++it)
                r.headers.insert(it.key(), it.value().toString());
            r.bodyLength = qint64(o.value(QStringLiteral("body_length")).toDouble());
            r.complete = o.value(QStringLiteral("complete")).toBool();
            r.underWay = o.value(QStringLiteral("under_way")).toInt();
            QFile raw(folder.filePath(QString::number(r.n) + QStringLiteral(".req")));
            if (raw.open(QIODevice::ReadOnly))
                r.raw = raw.readAll();
            list.append(r);
        }
        return list;
    }

    // "METHOD /path" of each request, in order.
    QStringList lines() const
    {
        QStringList out;
        for (const Request &r : requests())
            out << r.line();
        return out;
    }

private:
    QTemporaryDir folder;
    QProcess process;
    int Port = 0;
    QString Address;
    QString Error;
};

// A rule of the recorder's script.
inline QJsonObject WireRule(const QString &match, QJsonObject rule = {})
{
    rule.insert(QStringLiteral("match"), match);
    return rule;
}
