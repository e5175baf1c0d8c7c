#pragma once

#include "core/handover.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <span>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTableView;
class QToolBar;
class SingleInstance;
class LogindWatcher;
class MessageBoxes;
class TerminationWatcher;
class FileDropTarget;
class FileIntake;
class HistoryModel;
class MainFormUploadView;
class QueueEditor;
class QueueModel;
class TThreadUpload;

// The program's only lasting window: the queue and the history on two pages,
// one list of actions shown by the menu bar, the tool bar and two popups, the
// progress bar of the file in transfer and the four-panel status bar.
class TMainForm : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainForm)

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Builds the shared state, starts the threads and loads what was stored.
    // A failure in one step is shown in the standard error box and skips the
    // later steps; the window is usable all the same.
    void FormCreate();

    // "Přerušit přenos?" with Yes and No; true only for Yes.
    bool ConfirmAbortTransfer();

    void PrepareViews();
    void FitColumns();
    void RefreshActionStates();
    void ToggleTransfer();
    // Checks the item of the code ("cs", "sk", "en"; the system's for any
    // other, the empty one included), switches the catalogue to the code as
    // it is, and retranslates the window and prepares its views at once.
    void ApplyLanguage(const QString &code);
    // The size the window opens at: the designed 800 × 600, or as wide as the
    // tool bar needs with every caption of the language in force (the
    // desktop's font may be larger than the one the layout was made for).
    QSize OpeningSize() const;

    // The settings dialog, filled from the settings and copied back on OK;
    // true when it ended with OK. User-interface thread only.
    bool EditSettings();

    // The exit status the process should end with.
    int exitStatus() const noexcept { return processExitStatus; }

    QueueModel *queueModel() const noexcept { return queue; }
    HistoryModel *historyModel() const noexcept { return history; }

    // Runs the close sequence without a question, as for a termination signal.
    void TerminationRequested();

    // The upload worker: the service host it talks to (ApiHost() when
    // empty), or none at all for a window that must not send. Set before
    // FormCreate.
    void setServiceHost(const QString &host) { serviceHost = host; }
    void setUploadWorkerEnabled(bool enabled) noexcept { uploadWorkerEnabled = enabled; }
    const TThreadUpload *uploadWorker() const noexcept { return worker.get(); }

    // Adding files and editing the queue.
    FileIntake &fileIntake() const noexcept { return *intake; }
    void ActionPridatSouborExecute();
    void ActionPridatAdresarExecute();
    void ActionOdstranitSouborExecute();
    void ActionMoveUpExecute();
    void ActionMoveDownExecute();
    void ActionClearFrontExecute();
    // Rows are numbered from 1. The caller holds QueueLock.
    bool RemoveQueueRow(int row, int queueCount, bool topRowAllowed);
    void RemoveFileAt(int row);
    void MoveRowUp();
    void MoveRowDown();
    void WarnBusyFile();

    // The command line of this start: the process's arguments as it got them
    // (its own path first), and the arguments left after the toolkit's options.
    void SetCommandLine(const QStringList &processArguments, const QStringList &arguments);
    // Takes over the listening socket; what it receives once FormCreate has
    // ended is added to the queue.
    void AdoptSingleInstance(std::unique_ptr<SingleInstance> instance);
    // The files of this start's command line, after the loads.
    void TakeCommandLine();
    // The arguments a later start handed over.
    void SingleInstanceCmdLineReceived(const QStringList &arguments);
    // Restores the window if minimised, raises and activates it.
    void BringToFront(const QString &activationToken);

    // The history page and the About box.
    // The addresses of the selected history rows, each followed by LineBreak.
    QString getHistoryURLs() const;
    void ActionCopyURLExecute();
    void ActionShowURLExecute();
    void ActionClearHistoryExecute();
    void ActionAboutExecute();

Q_SIGNALS:
    // The close sequence has ended; the program should end with the status.
    void FormClosed(int exitStatus);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ActionText;
    static std::span<const ActionText> actionTable();

    void createActions();
    void createMenus();
    void createToolBar();
    void createPages();
    void createStatusBar();
    void retranslateUi();
    void fitStatusPanels();

    // The close sequence: true when the window may close.
    bool FormClose(bool askFirst);
    void SaveState();
    void RunPendingTermination();

    // The upload worker's life: created suspended, given the views and
    // started by FormCreate; stopped by the close, which lets it finish its
    // transfer for a few seconds at most; let go by the destructor.
    void CreateUploadWorker();
    void StartUploadWorker();
    void StopUploadWorker();
    void ReleaseUploadWorker();
    void RetranslateUploadStatus();

    void ActionLangExecute(QAction *action);
    void ActionSetupExecute();
    void FocusGridOfPage();

    void createQueueEditing();
    void createHistoryViewing();
    void GridHistoryClick();
    void LoadQueueAndHistory();
    void SaveQueueAndHistory();
    void EnableFileDrops();
    void ShowQueuePage();
    // The current row after a move (1-based; 0 when nothing moved).
    void SelectMovedRow(int row);

    void HandOverReceived(const HandOverRequest &handOver);
    void TakePendingHandOvers();

    int currentQueueRow() const;
    int currentHistoryRow() const;

    // Models
    QueueModel *queue = nullptr;
    HistoryModel *history = nullptr;

    // Controls
    QToolBar *ActionMainToolBar = nullptr;
    QTabWidget *MainPageControl = nullptr;
    QWidget *TabSheetFront = nullptr;
    QWidget *TabSheetLog = nullptr;
    QTableView *GridFiles = nullptr;
    QTableView *GridHistory = nullptr;
    QProgressBar *ProgressBarOneFile = nullptr;
    std::array<QLabel *, 4> StatusPanels{};
    QMenu *MenuSoubor = nullptr;
    QMenu *MenuPrenos = nullptr;
    QMenu *MenuJazyk = nullptr;
    QMenu *MenuNapoveda = nullptr;
    QMenu *PopupMenuGridFiles = nullptr;
    QMenu *PopupMenuGridHistory = nullptr;

    // The action list
    QList<QAction *> MainActionManager;
    QAction *ActionPridatSoubor = nullptr;
    QAction *ActionPridatAdresar = nullptr;
    QAction *ActionOdstranitSoubor = nullptr;
    QAction *ActionClearFront = nullptr;
    QAction *ActionMoveUp = nullptr;
    QAction *ActionMoveDown = nullptr;
    QAction *ActionCopyURL = nullptr;
    QAction *ActionShowURL = nullptr;
    QAction *FileExit = nullptr;
    QAction *ActionUploadSwitch = nullptr;
    QAction *ActionClearHistory = nullptr;
    QAction *ActionSetup = nullptr;
    QAction *ActionShutdownAfter = nullptr;
    QAction *ActionAbout = nullptr;
    QAction *ActionLangSystem = nullptr;
    QAction *ActionLangCS = nullptr;
    QAction *ActionLangSK = nullptr;
    QAction *ActionLangEN = nullptr;
    QActionGroup *LanguageGroup = nullptr;

    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<FileIntake> intake;
    std::unique_ptr<QueueEditor> editor;
    FileDropTarget *fileDrops = nullptr;
    QString lastFileFolder; // where the add-files dialog opens again
    TerminationWatcher *terminationWatcher = nullptr;
    std::shared_ptr<MainFormUploadView> uploadView;
    std::unique_ptr<TThreadUpload> worker;
    QString serviceHost;
    bool uploadWorkerEnabled = true;
    bool closeRunning = false;
    LogindWatcher *logindWatcher = nullptr;
    SingleInstance *singleInstance = nullptr;
    QStringList processArguments;
    QStringList startArguments;
    // Hand-overs that came while FormCreate ran, taken after it.
    QList<HandOverRequest> pendingHandOvers;

    bool viewsPrepared = false;
    bool settingsLoaded = false;
    // Only a list loaded in this run is saved over its file.
    bool queueLoaded = false;
    bool historyLoaded = false;
    bool createFinished = false;
    bool terminationPending = false;
    bool closeDone = false;
    int processExitStatus = 0;
};
