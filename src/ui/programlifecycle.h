// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/writeerror.h"
#include "storage/settingsfile.h"
#include "storage/windowlayout.h"
#include "ui/mainformuploadview.h"
#include "upload/transferlimits.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class FileIntake;
class HistoryReader;
class QueueFileReader;
class HandOverInbox;
class INetworkReachability;
class LogindWatcher;
class QWidget;
class TerminationWatcher;
class TThreadUpload;

// The program's run, from the main window's creation to its end: the phase
// it is in, the upload worker's life, the stored files it loaded and saves,
// the close sequence, and the session's requests to end (SIGTERM, SIGINT,
// SIGHUP, X11 session management, logind's shutdown announcement), which
// run the close without a question. Owned by the main window; user-interface
// thread only.
class ProgramLifecycle : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgramLifecycle)

public:
    enum class Phase {
        Creating, // until the end of FormCreate
        Running,  // the event loop runs; also after a refused or failed close
        Closing,  // FormClose is under way
        Closed,   // the state is saved; the program ends
    };

    // What the run works on; the window owns all of it and outlives this.
    struct Parts
    {
        QWidget *Window = nullptr;
        FileIntake *Intake = nullptr;
        // Command lines handed over and not answered for yet: saved with the
        // queue; history rows handed over: taken into the history.
        HandOverInbox *HandOvers = nullptr;
        // What the upload worker is given of the window.
        MainFormUploadView::Parts View;
        // The window's layout to store with the settings: none when it is
        // as the start left it, so a run that changed nothing writes nothing.
        std::function<std::optional<WindowLayout>()> LayoutToStore;
    };

    // The upload worker: the service host it talks to (ApiHost() when
    // empty), or none at all for a window that must not send.
    struct WorkerSetup
    {
        bool Enabled = true;
        QString ServiceHost;
        // What the worker hears of the network; the desktop's word when none.
        std::shared_ptr<const INetworkReachability> Network;
        // The waits before its retries; the standard ones when none.
        std::optional<std::vector<std::chrono::milliseconds>> RetryWaits;
        // How long its exchanges may take; the ones in force when none.
        std::optional<TransferLimits> Limits;
    };

    ProgramLifecycle(Parts parts, WorkerSetup worker);
    // Lets the upload worker go: it is waited for a moment, and never
    // destroyed while it still runs.
    ~ProgramLifecycle() override;

    Phase phase() const noexcept { return current; }
    // Told to end, or ended: nothing new is taken in any more.
    bool ending() const noexcept { return terminationRequested || current == Phase::Closed; }

    // The steps of FormCreate that belong to the run. The worker is created
    // suspended and started separately, so the startup check starts between.
    void createUploadWorker();
    void startUploadWorker();
    // Settings (applying the stored language), then queue and history; the
    // queue from the reader when one was begun.
    void loadStoredFiles(const ApplyLanguageFunction &applyLanguage, std::unique_ptr<QueueFileReader> queueRead = {});
    // The window's layout the settings held; the defaults before the load.
    const WindowLayout &storedLayout() const noexcept { return layoutLoaded; }
    // A long stored history is read after the window is shown: its rows
    // arrive by the event loop, or here, at once, for whatever needs the
    // whole history now (the close, the clearing). Nothing when it is in.
    void finishHistoryLoad();

    // FormCreate has ended: running from now on, and a termination that came
    // meanwhile is carried out by the event loop.
    void creationFinished();

    // History rows handed over by runs without a window join the history,
    // once it has been loaded (before, the load would replace them).
    void takeHandedHistoryRows();

    // A close request for the window (its close box, "&Konec", the
    // application): true when the window may close.
    bool closeRequested();

    // "Přerušit přenos?" with Yes and No; true only for Yes.
    static bool ConfirmAbortTransfer();

    // Writes the status panels again, in the language now in force, once
    // the worker reports there.
    void retranslateUploadStatus();

    // Something that may give the worker work has changed (sending switched
    // on or off, the queue, the switch-off request): its wait ends at once.
    void wakeUploadWorker();

    // Tests watch the worker's passes; null without a worker.
    const TThreadUpload *uploadWorker() const noexcept { return worker.get(); }

Q_SIGNALS:
    // The close sequence has ended; the program should end with the status.
    void closed(int exitStatus);

private:
    // The close sequence: true when the window may close.
    bool FormClose(bool askFirst);
    WriteError saveState();
    void requestTermination();
    void runPendingTermination();

    void stopUploadWorker();
    void releaseUploadWorker();

    Parts parts;
    const WorkerSetup workerSetup;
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
    std::unique_ptr<HistoryReader> historyReader;

    TerminationWatcher *terminationWatcher = nullptr;
    LogindWatcher *logindWatcher = nullptr;
    std::shared_ptr<MainFormUploadView> uploadView;
    std::unique_ptr<TThreadUpload> worker;
};
