// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class FileIntake;
class TMainForm;

namespace bench {

class LatenessProbe;

// The program's main window (offscreen) with its upload worker, pointed at
// a service, logged in as demo with sending switched on: the whole program
// path of the uploads, driven through the queue as a user drives it.
// Message boxes are counted and refused, so that a failure cannot hang the
// benchmark. Ends the process on SIGTERM and SIGINT like the other
// benchmarks (the window's own close sequence is not wanted here).
class ProgramWindow
{
public:
    // Its process is prepared with PrepareWindowProcess (benchsupport.h).
    explicit ProgramWindow(const QString &serviceHost);
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow &) = delete;
    ProgramWindow &operator=(const ProgramWindow &) = delete;

    struct Run
    {
        bool ok = false;         // every file sent, "v pořádku" in its history row
        double fromAdd = 0;      // seconds from adding the files to the last history row
        double fromTake = 0;     // seconds from the worker's taking the first file to the last history row
        double uiCpu = 0;        // processor seconds of the user-interface thread meanwhile
        double processCpu = 0;   // processor seconds of the whole process meanwhile
    };

    // Adds the files to the queue at once and waits until all have gone out
    // and left the queue; the figures end at the last history row. The probe,
    // when given, runs from the adding to the last row.
    Run send(const QStringList &paths, LatenessProbe *probe = nullptr);

    // Adds the files to the queue and returns at once; finished(paths.size())
    // then waits until they have gone.
    int add(const QStringList &paths);
    // Runs the event loop until the history holds that many rows and the
    // queue is empty; true when each of the last count rows says "v pořádku".
    bool finished(int historyRows, int count);

    int unexpectedDialogs() const;

private:
    std::unique_ptr<TMainForm> window;
    std::unique_ptr<FileIntake> intake;
};

} // namespace bench
