// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The real program, run by tests and benchmarks: offscreen, on a throwaway
// home and program folder of its own, with no reachable servers and no
// desktop session, its message boxes answered from a script.

#include "support/peerprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

#ifndef PARCELO_BIN_DIR
#error "PARCELO_BIN_DIR must name the folder of the built programs"
#endif

class ProgramHome
{
public:
    // Everything lives under the root folder; the user's runtime folder is
    // shared, as in one desktop session.
    ProgramHome(const QString &root, const QString &runtimeFolder) : root(root), runtime(runtimeFolder)
    {
        QDir().mkpath(root + QStringLiteral("/home"));
        setAnswers({});
    }

    // A runtime folder of its own under the root, private as the user's is.
    static QString OwnRuntime(const QString &root)
    {
        const QString runtime = root + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return runtime;
    }

    QString programFolder() const { return root + QStringLiteral("/program"); }
    QString programFile(const char *name) const { return programFolder() + QLatin1Char('/') + QLatin1String(name); }
    QString answersFile() const { return root + QStringLiteral("/answers"); }

    // The answers to the boxes to come, in order: "Yes", "No" or "OK".
    bool setAnswers(const QStringList &answers) const
    {
        QFile file(answersFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray text = "parcelo-uploader test answers\n" + answers.join(QLatin1Char('\n')).toUtf8() + '\n';
        return file.write(text) == text.size();
    }

    // The boxes shown so far, one "<kind> <answer> <text>" line each.
    QStringList shownBoxes() const
    {
        QFile log(answersFile() + QStringLiteral(".log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        lines.removeLast(); // after the last line end, or an unfinished line
        return lines;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PARCELO_UPLOADER_HOME"), programFolder());
        env.insert(QStringLiteral("PARCELO_UPLOADER_TEST_ANSWERS"), answersFile());
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/home/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("PARCELO_API_HOST"), QStringLiteral("127.0.0.1:9"));
        env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), QStringLiteral("127.0.0.1:9"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
            env.remove(QLatin1String(name));
        return env;
    }

    // Starts the program with the arguments in the folder (the root when empty).
    // inChild runs in the new process before the program does (limits, a
    // user to run as); it must only make system calls.
    void start(QProcess &program, const QStringList &arguments, const QString &workingFolder = {},
               const QProcessEnvironment &env = {}, std::function<void()> inChild = {}) const
    {
        program.setProcessEnvironment(env.isEmpty() ? environment() : env);
        program.setWorkingDirectory(workingFolder.isEmpty() ? root : workingFolder);
        EndPeerWithTest(program, std::move(inChild));
        program.start(executable, arguments);
    }

    const QString root;
    const QString runtime;
    // The program started; a test may point it at a copy.
    QString executable = QStringLiteral(PARCELO_BIN_DIR "/parcelo-uploader");
};

// What a run of the program printed, and how it ended.
struct ProgramOutput
{
    int status = -1; // -1: it did not end by itself in time, or crashed
    QString out;
    QString err;
};

// Waits for the program to end and takes what it printed.
inline ProgramOutput FinishedOutput(QProcess &program, int timeoutMs)
{
    ProgramOutput result;
    if (!program.waitForFinished(timeoutMs) || program.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = program.exitCode();
    result.out = QString::fromUtf8(program.readAllStandardOutput());
    result.err = QString::fromUtf8(program.readAllStandardError());
    return result;
}
