// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/actionstates.h"
#include "app/sessionsetup.h"
#include "core/historyplace.h"
#include "core/writeerror.h"
#include "storage/windowlayout.h"
#include "upload/uploadview.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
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
struct QueueEdit;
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

    // Where a note of the session belongs: the status bar, or the status bar
    // only while the queue is not shown (news of the queue the user sees
    // there anyway).
    enum class NoteScope { Always, QueueHidden };
    Q_ENUM(NoteScope)

    // The queue. The edits take the rows the user picked, 0-based, in any
    // order (a grid's selection); each follows the rules of QueueEditor. The
    // files in transfer among them stay where they are: when they are all
    // that was picked the busy warning says so, otherwise the others are
    // edited and a note says what stayed.
    void addPaths(const QStringList &paths);
    // Files dropped on the queue: those added stand before the row that is
    // `destination` now (count() and beyond: at the end).
    void addPathsAt(const QStringList &paths, int destination);
    // The row (0-based) that took the place of the first file removed, for
    // the grid to pick next; -1 when none was removed.
    int removeRows(const std::vector<int> &rows);
    void moveRowsUp(const std::vector<int> &rows);
    void moveRowsDown(const std::vector<int> &rows);
    // Rows dragged within the queue, to stand before the row that is
    // `destination` now.
    void moveRowsTo(const std::vector<int> &rows, int destination);
    // "Odložit": the files go to the end of the queue.
    void postponeRows(const std::vector<int> &rows);
    // "Přeskočit": the files being sent are broken off without a history
    // row and go to the end of the queue; the next file follows.
    void skipTransfer();
    // After "Chcete vyprázdnit frontu souborů?"; true when emptied.
    bool clearQueue();
    // The paths of the rows (0-based), in the queue's order; the empty row
    // has none.
    QStringList queuedPaths(std::vector<int> rows) const;
    // "Zkopírovat cestu": the paths, one a line, for the clipboard, and a note.
    void copyQueuedPaths(const std::vector<int> &rows);

    // The history, rows 0-based in its own order, -1 for the empty row.
    // The addresses, each followed by LineBreak.
    QString addresses(const std::vector<int> &rows) const;
    // "Zkopírovat URL": the addresses the rows have, each followed by
    // LineBreak, for the clipboard, and a note that counts them (or says
    // that none of the rows has one).
    void copyAddresses(const std::vector<int> &rows);
    // The addresses of the rows to open in the browser, each once; asked
    // first when there are many, a note when there are none.
    QStringList addressesToOpen(const std::vector<int> &rows);
    // The files of the rows, each once, in the order given.
    QStringList historyPaths(const std::vector<int> &rows) const;
    void copyHistoryPaths(const std::vector<int> &rows);
    // The files whose folders to open, asked first when they lie in many
    // folders; none when the user would not have them opened.
    QStringList foldersToOpen(const QStringList &files);
    // Whether the row's transfer failed or was stopped.
    bool mayBeSentAgain(int row) const;
    // Queues the files of the rows that may be sent again, each once and
    // none that waits in the queue already (a note counts those), after
    // the hand-over's question. True when files were added.
    bool sendAgain(const std::vector<int> &rows);
    // After "Chcete smazat %d záznam o přenosu?"; true when removed.
    bool removeHistoryRows(const std::vector<int> &rows);
    // After "Chcete smazat záznam o přenosu?"; true when cleared.
    bool clearHistory();
    // The rows the history's grid shows, as a CSV file at the path, after
    // asking to replace one that exists; a failure is shown. False when the
    // user would not have the file replaced.
    bool exportHistory(const QString &path);

    ActionStates actionStates(const ViewState &view) const;

    // The launcher's bar: the share of this stretch of sending that has
    // gone, from the files finished in it and the part of the file in
    // transfer that has been sent, against what the queue still holds.
    double stretchShare(uint64_t sentOfFirst) const;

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
    // reason: why a failed file failed, as its history row's tooltip says.
    void fileEnded(const QString &path, const QString &url, IUploadView::FileEnd end, int64_t size,
                   const QString &reason);
    void loginRefused();
    void queueSent();
    // A short word for the status bar about what has just been done.
    void noted(const QString &text, Session::NoteScope scope);
    // Text the user wants on the clipboard.
    void clipboardWanted(const QString &text);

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
    void workerRequeuesHeadRow(const QString &path);
    // Several uploads at once: the rows the worker takes and lets go.
    QString workerClaimsRow();
    int claimedRow(const QString &path) const;
    void workerRemovesClaimedRow(const QString &path);
    void workerRequeuesClaimedRow(const QString &path);
    void workerReleasesClaimedRow(const QString &path);
    // The counts of one of several uploads at once have moved.
    void workerFileProgress(const QString &path, TransferProgress &counts, bool phaseEnded);
    void workerStartsFile(const QString &path, int64_t size);
    void workerEndedFile(const QString &path, const QString &url, IUploadView::FileEnd end, int64_t size);
    // What stayed of a selection because it is in transfer, and the warning
    // when that was all of it.
    void noteBusyLeft(const QueueEdit &edit, bool moved);
    // Files appended to the queue by the work, as the intake adds them.
    uint64_t appendedBy(const std::function<void()> &work);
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
    // The files the worker is sending now, from their start to their end.
    QStringList inTransfer;
    // The files the worker's uploads have taken from the queue (several at
    // once only); changed with QueueLock held.
    QStringList claimed;
    // Why each file that failed in this run failed, until the desktop hears it.
    QHash<QString, QString> failureReasons;
    // The bytes of the files finished since the queue was last empty.
    uint64_t stretchDone = 0;
    // How many stored rows a history read after the start has put before
    // the rows of this run.
    int olderRowsTaken = 0;
};
