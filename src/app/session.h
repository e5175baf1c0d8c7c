// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/actionstates.h"
#include "app/sessionsetup.h"
#include "core/historyplace.h"
#include "core/writeerror.h"
#include "storage/windowlayout.h"
#include "upload/uploadview.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class FileIntake;
class HandOverInbox;
class HistoryModel;
class HistoryJournal;
class HistoryReader;
class HistoryViewModel;
class INetworkReachability;
class LogindWatcher;
class QueueEditor;
class QueueFileReader;
class QueueModel;
class SingleInstance;
class TerminationWatcher;
class TThreadUpload;
class TransferDisplay;
class TransferProgress;
class WorkerLink;
struct UpdateOffer;

// One run of the program with its window, without the window: the queue
// and the history with their models, the upload worker and its start and
// stop, the stored files it loads and saves, the close sequence, the
// session's requests to end (SIGTERM, SIGINT, SIGHUP, logind's shutdown
// announcement, which run the close without a question), the command
// lines of this start and of later ones, the queue's editing, the
// history's actions and the states of the window's actions. It tells the
// window what changed through its signals and asks the user through
// Prompt(); the worker reports here (WorkerLink). User-interface thread
// only.
class Session : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Session)

public:
    enum class Phase {
        Creating, // until the window has been made and the stored files loaded
        Running,  // the event loop runs; also after a refused or failed close
        Closing,  // the close sequence is under way
        Closed,   // the state is saved; the program ends
    };

    // What the worker is about to change: the queue (a file sent leaves it)
    // or the history (a row for every file that ends).
    enum class WorkerChange { Queue, History };
    Q_ENUM(WorkerChange)

    // Begins reading the stored queue, which start() takes.
    explicit Session(SessionSetup setup, QObject *parent = nullptr);
    // Lets the upload worker go: it is waited for a moment, and never
    // destroyed while it still runs.
    ~Session() override;

    QueueModel &queue() const noexcept { return *queueRows; }
    HistoryModel &history() const noexcept { return *historyRows; }
    // The history as its grid shows it: filtered and sorted.
    HistoryViewModel &historyView() const noexcept { return *historyShown; }
    TransferDisplay &transfer() const noexcept { return *display; }

    // The run's part of the window's creation: the background checks, the
    // upload worker, the settings (the stored language comes through
    // languageLoaded), the queue and the history, and this start's command
    // line. Each step reports its own failure and stops no other.
    void start();
    // The window is ready: running from now on. A termination that came
    // meanwhile, and the hand-overs, are taken up by the event loop.
    void creationFinished();
    Phase phase() const noexcept { return current; }
    // Told to end, or ended: nothing new is taken in any more.
    bool ending() const noexcept { return terminationRequested || current == Phase::Closed; }
    // The window's layout the settings held; the defaults before the load.
    const WindowLayout &storedLayout() const noexcept { return layoutLoaded; }
    // The layout to store with the settings, none when it is as the start
    // left it; the window sets it when aboutToSave is emitted.
    void setLayoutToStore(std::optional<WindowLayout> layout) { layoutToStore = std::move(layout); }

    // Takes over the listening socket; what it receives is taken once the
    // window is ready, and saved with the queue should the program end first.
    void adoptSingleInstance(std::unique_ptr<SingleInstance> instance);

    // A close request for the window (its close box, "&Konec", the
    // application): "Přerušit přenos?" during a transfer, then the worker
    // stopped and the state saved. True when the window may close.
    bool requestClose();
    // The session ends (a signal, X11 session management, logind): the
    // close without a question, once the load and any open box are done;
    // closed is emitted then, and the window goes.
    void requestTermination();

    // Start / Stop: asks "Přerušit přenos?" while the switch is on and the
    // queue holds files.
    void toggleSending();
    // "Po přenosu vypnout".
    void toggleShutdownAfter();
    // The user chose a language ("cs", "sk", "en"; empty for the system's).
    void chooseLanguage(const QString &code);

    // The queue, rows numbered from 1 as the user sees them. Edits take a
    // set of rows, in any order; each row is handled by the rules of
    // QueueEditor.
    void addPaths(const QStringList &paths);
    void removeRows(std::vector<int> rows);
    // The rows the moved files stand in now; none when nothing moved.
    std::vector<int> moveRowsUp(std::vector<int> rows);
    std::vector<int> moveRowsDown(std::vector<int> rows);
    // After "Chcete vyprázdnit frontu souborů?"; true when emptied.
    bool clearQueue();
    // The paths of the rows (0-based), in the queue's order; the empty row
    // has none.
    QStringList queuedPaths(std::vector<int> rows) const;

    // The history, rows 0-based in its own order, -1 for the empty row.
    // The addresses, each followed by LineBreak.
    QString addresses(const std::vector<int> &rows) const;
    // Whether the row's transfer failed or was stopped.
    bool mayBeSentAgain(int row) const;
    // Queues the files of the rows that may be sent again, each once and
    // none that waits in the queue already, after the hand-over's question.
    // True when the queue has them now (or had them already).
    bool sendAgain(const std::vector<int> &rows);
    // After "Chcete smazat záznam o přenosu?"; true when cleared.
    bool clearHistory();
    // The rows the history's grid shows, as a CSV file at the path, after
    // asking to replace one that exists; a failure is shown. False when the
    // user would not have the file replaced.
    bool exportHistory(const QString &path);

    ActionStates actionStates(const ViewState &view) const;

    // Tests watch the worker's passes; null without a worker.
    const TThreadUpload *uploadWorker() const noexcept { return worker.get(); }

Q_SIGNALS:
    // The settings held this language: the window applies it.
    void languageLoaded(const QString &code);
    // The settings are about to be saved: the window hands its layout.
    void aboutToSave();
    // The close sequence has ended; the program should end with the status.
    void closed(int exitStatus);
    // A hand-over wants the window in front, with the desktop's token.
    void raiseRequested(const QString &activationToken);
    // A newer version is there: shown while the update check waits.
    void updateOffered(const UpdateOffer &offer);
    // Sending was switched on or off (by the user or by the worker).
    void sendingSwitched();
    // ShutdownAfter has changed.
    void shutdownRequestChanged(bool requested);
    // Before the worker changes the queue or the history.
    void workerChanging(Session::WorkerChange change);
    // What the desktop hears of the sending.
    void fileStarting(const QString &path, int64_t size);
    void fileEnded(const QString &path, const QString &url, IUploadView::FileEnd end, int64_t size);
    void loginRefused();
    void queueSent();

private:
    friend class WorkerLink;

    // "Přerušit přenos?" with Yes and No; true only for Yes.
    static bool confirmAbortTransfer();

    void createUploadWorker();
    void startUploadWorker();
    void stopUploadWorker();
    void releaseUploadWorker();
    void wakeUploadWorker();
    void sizeLimitSettled();

    void loadStoredFiles();
    // A long stored history is read after the window is shown: its rows
    // arrive by the event loop, or here, at once, for whatever needs the
    // whole history now (the close, the clearing, the export).
    void finishHistoryLoad();
    // History rows handed over by runs without a window join the history,
    // once it has been loaded.
    void takeHandedHistoryRows();
    void takeCommandLine();
    // The command lines later starts handed over, as the user answers for them.
    void takeHandOvers();
    // Tells of a failed "cmdline" entry of the activity log, once in a run.
    void commandLineLogged(const WriteError &failure);

    // The close sequence: true when the window may close.
    bool closeSequence(bool askFirst);
    WriteError saveState();
    void runPendingTermination();

    // What the worker does here, on this thread. Its row is stored already,
    // at `place`: one whose place went with a clear it did not see is
    // stored again.
    void workerAppendsHistoryRow(const THistoryRow &row, const QString &reason, const HistoryFilePlace &place);
    // The rows waiting in the journal, or the whole history after a clear
    // that could not be stored; before the queue is saved.
    WriteError storeHistory();
    void workerRemovesHeadRow(const QString &path);
    void workerSwitchedSendingOff();
    // The worker's thread, with QueueLock held.
    QString headRowPath() const;

    const SessionSetup setup;
    QueueModel *queueRows = nullptr;
    HistoryModel *historyRows = nullptr;
    HistoryViewModel *historyShown = nullptr;
    std::unique_ptr<FileIntake> intake;
    std::unique_ptr<QueueEditor> editor;
    std::unique_ptr<HandOverInbox> handOvers;
    // The stored queue being read, until start() takes it.
    std::unique_ptr<QueueFileReader> storedQueue;
    std::unique_ptr<HistoryReader> historyReader;
    // log.dat, appended to as each file ends; shared with the worker's link.
    std::shared_ptr<HistoryJournal> journal;
    // The history file and how much of it the history holds from the load
    // (or from the last clear); rows of another run beyond it are shown once.
    HistoryFilePlace historyKnown;
    std::set<int64_t> placesShown;
    // What the last clear replaced, and the rows that waited then.
    HistoryFilePlace clearedFile;
    std::vector<THistoryRow> clearedWaiting;
    bool rewriteHistory = false;
    std::shared_ptr<TransferProgress> progress;
    TransferDisplay *display = nullptr;
    TerminationWatcher *terminationWatcher = nullptr;
    LogindWatcher *logindWatcher = nullptr;
    SingleInstance *singleInstance = nullptr;
    std::shared_ptr<WorkerLink> link;
    std::unique_ptr<TThreadUpload> worker;

    Phase current = Phase::Creating;
    // Requested by the session; carried out once the load and any open box
    // have finished.
    bool terminationRequested = false;
    int exitStatus = 0;
    // Only a file loaded in this run is saved over: a run that never read
    // one cannot overwrite it with defaults.
    struct
    {
        bool settings = false;
        bool queue = false;
        bool history = false;
    } loaded;
    WindowLayout layoutLoaded;
    std::optional<WindowLayout> layoutToStore;
    bool takingHandOvers = false;
    bool logFailureShown = false;
};
