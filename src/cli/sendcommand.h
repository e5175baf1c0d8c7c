// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/historyplace.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class BatchSender;
class CommandLine;
class TerminalOutput;
class TransferProgress;
struct NamedFile;

// The --send form: sends the named files and folders (and those of a list,
// --files-from) without a window, each file once, with the program
// folder's settings, login, proxy and speed cap, and stores their history
// rows; a password the settings hold in the clear is sealed first. A dry
// run only says what would be sent. Never asks a question. SIGINT and
// SIGTERM break the upload under way off and end the run. Run on the main
// thread; the sending runs on a thread of its own.
class SendCommand
{
public:
    // The exit statuses of the form; a signal gives 128 and its number.
    enum Status {
        AllSent = 0,
        SomeFailed = 1, // a file failed, was missing or too large, the login could not be made, or an
                        // address line could not be written
        UsageError = 2,
        NoLogin = 3,
        LoginRefused = 4,
    };

    explicit SendCommand(const CommandLine &commandLine);
    ~SendCommand();
    SendCommand(const SendCommand &) = delete;
    SendCommand &operator=(const SendCommand &) = delete;

    // Runs the form in the application object that exists; the exit status.
    int Run();

private:
    // On the sending thread: the size limit, the files, the login, each file.
    int sendAll();
    // One upload after another on one connection, taking the next file
    // not yet taken until none is left; the sending thread runs the first,
    // a thread of its own each further one.
    struct Lane;
    struct Batch;
    void runLane(Lane &lane, Batch &batch);
    void stopAll();
    // On the sending thread, as each upload ends: its row into log.dat, and
    // a window on the folder told of it.
    void storeRow(const THistoryRow &row);
    // The line (or JSON object) for one file; attempts: how many uploads of
    // it the service may have seen.
    void report(const NamedFile &file, const QString &result, const QString &url, double seconds,
                const QString &reason, int attempts = 0);
    // What a dry run would send, each file with its size; the exit status.
    int reportDryRun(const std::vector<const NamedFile *> &files, bool failed);
    // The name as given, for a line of standard output.
    QByteArray shownName(const NamedFile &file) const;
    // A password the settings hold in the clear, sealed while no window runs.
    void sealClearPasswords(const QString &settingsPath);
    void drawProgress();
    // The line for several uploads at once: their count and their sum.
    void drawLanesProgress();

    const QStringList Names;
    const QString ListSource;
    const bool NullSeparated;
    const bool Json;
    const bool DryRun;
    const bool Verbose;
    std::unique_ptr<TerminalOutput> Output;
    std::shared_ptr<TransferProgress> Progress;
    std::unique_ptr<BatchSender> Sender;
    // The uploads going beside Sender's, each with its own sender and
    // counts; made before the sending thread starts.
    std::vector<std::unique_ptr<Lane>> MoreLanes;
    // The file being sent, for the progress line; set and read under its lock.
    struct CurrentFile;
    std::unique_ptr<CurrentFile> Current;
    std::atomic<int> signalNumber{0};
    // Another run appends to the history: the progress line says so.
    std::atomic<bool> waitingForHistory{false};
    std::atomic<bool> historyFailed{false};
    // Stored rows that a window on the folder has not been told of yet; the
    // sending thread's, read by Run once it has ended. A window that did not
    // answer in time is told again only at the end, so that it does not
    // hold up every file.
    // Held while a row is stored: several uploads may end at once.
    std::mutex storeLock;
    std::vector<PlacedHistoryRow> untold;
    bool windowSlow = false;
};
