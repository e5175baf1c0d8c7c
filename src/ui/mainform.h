// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/handover.h"
#include "core/writeerror.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTableView;
class QToolBar;
class DesktopIntegration;
class FileDropTarget;
class FileIntake;
class HandOverInbox;
class HistoryFilterBar;
class HistoryModel;
class HistoryViewModel;
class INetworkReachability;
class MessageBoxes;
class ProgramLifecycle;
class QueueEditor;
class QueueFileReader;
class QueueModel;
class QueueTotalsLine;
class SingleInstance;
struct WindowLayout;

// How a run of the main window is set up: main.cpp fills it from the
// process; tests and benchmarks from their own set-up.
struct MainFormSetup
{
    // The process's arguments as it got them (its own path first), and the
    // arguments left after the toolkit's options.
    QStringList ProcessArguments;
    QStringList Arguments;
    // The upload worker: the service host it talks to (ApiHost() when
    // empty), or none at all for a window that must not send.
    QString ServiceHost;
    bool UploadWorker = true;
    // What the worker hears of the network (the desktop's word when none is
    // given) and the waits before its retries (the standard ones when none).
    std::shared_ptr<const INetworkReachability> Network;
    std::optional<std::vector<std::chrono::milliseconds>> RetryWaits;
};

// The program's only lasting window: the queue and the history on two pages,
// one list of actions shown by the menu bar, the tool bar and two popups, the
// progress bar of the file in transfer and the four-panel status bar.
class TMainForm : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainForm)

public:
    explicit TMainForm(MainFormSetup setup = {}, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Builds the shared state, starts the threads, loads what was stored and
    // takes the command line. Each step reports its own failure and stops
    // no other: the activity log that cannot be written loses its entry, the
    // files still come into the queue, and the window is usable all the same.
    void FormCreate();

    // Takes over the listening socket; what it receives is asked about once
    // FormCreate has ended, and saved with the queue should the program end
    // first.
    void AdoptSingleInstance(std::unique_ptr<SingleInstance> instance);

    // Tests reach what no control of the window shows through this
    // (tests/support/mainformaccess.h); everything else they do through the
    // window's controls and actions, found by object name.
    struct TestAccess;
    friend struct TestAccess;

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
    void retranslateActions();
    void createMenus();
    void createToolBar();
    // Shows the tool bar's captions that fit in room pixels (mainformactions.cpp).
    void fitToolBarCaptions(int room);
    void createPages();
    void createStatusBar();
    void retranslateUi();
    void fitStatusPanels();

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
    // true when it ended with OK.
    bool EditSettings();

    // The layout of the last run (mainformlayout.cpp): size and place within
    // the screens of this start, the page, the widths the user dragged, the
    // history's sort; the layout now; and the layout to store at the close,
    // none while it is the one the file holds (or, for what the file does
    // not hold, the one the window took by itself at the start).
    void RestoreLayout(const WindowLayout &layout);
    // The window was made to fit its screen as it was shown.
    void fittedToScreen();
    WindowLayout CurrentLayout() const;
    std::optional<WindowLayout> LayoutToStore() const;

    // Adding files and editing the queue.
    void ActionPridatSouborExecute();
    void ActionPridatAdresarExecute();
    void ActionOdstranitSouborExecute();
    void ActionMoveUpExecute();
    void ActionMoveDownExecute();
    void ActionClearFrontExecute();
    // Rows are numbered from 1.
    void RemoveFileAt(int row);
    void MoveRowUp();
    void MoveRowDown();

    // The files of this start's command line, after the loads.
    void TakeCommandLine();
    // The arguments a later start handed over, made absolute. False when
    // the question was refused because the program is ending.
    bool SingleInstanceCmdLineReceived(const QStringList &arguments);
    // Restores the window if minimised, raises and activates it.
    void bringToFront(const QString &activationToken);
    // Tells of a failed "cmdline" entry of the activity log, once in the
    // program's life.
    void appendCommandLineEntry(const WriteError &failure);

    // The history page and the About box.
    // The history rows (0-based, in the history's own terms) of the grid's
    // selected block, in the order the grid shows them, or of its current
    // row where nothing is selected; the empty row that stands for none is
    // -1. Every history action works on the rows the user sees through here.
    std::vector<int> selectedHistoryRows() const;
    // The addresses of the selected history rows, each followed by LineBreak.
    QString getHistoryURLs() const;
    // Whether the history row's file may be sent again: its transfer failed
    // or was stopped.
    bool mayBeSentAgain(int row) const;
    // The files of the selected rows that may be sent again, each once, and
    // none that waits in the queue already (a stopped file stays there);
    // waiting: set when one of them does.
    QStringList filesToSendAgain(bool &waiting) const;
    void ActionOdeslatZnovuExecute();
    void ActionCopyURLExecute();
    void ActionShowURLExecute();
    void ActionClearHistoryExecute();
    void ActionAboutExecute();
    // The rows shown, as a CSV file the user chooses.
    void ActionExportovatZaznamExecute();
    // Finding rows: the filter bar over the history.
    void ActionHledatExecute();
    void applyHistoryFilter(const QString &text, int result);
    void showHistoryCounts();

    void ActionLangExecute(QAction *action);
    void ActionSetupExecute();
    void focusGridOfPage();

    // Keyboard use and screen readers (mainformkeyboard.cpp): page keys,
    // Ctrl+C in the grids, names of the bars, columns the user can widen.
    void createKeyboardUse();
    void nameForScreenReaders();
    void ShowPage(int offset);
    void CopyQueuePaths();
    // Whether the user has widened a column of the grid; its widths are then his.
    bool userSizedColumns(const QTableView *grid) const;
    // The last column of a grid whose widths are the user's fills what the
    // other columns leave, never narrower than the width he gave it (or the
    // file held); that width is the one stored.
    void stretchLastColumn(QTableView *grid);
    int &lastColumnWidth(const QTableView *grid);
    int lastColumnWidth(const QTableView *grid) const;
    void fitQueueColumns();
    void fitHistoryColumns();

    void createQueueEditing();
    void createHistoryViewing();
    void GridHistoryClick();
    void enableFileDrops();
    // The startup check has decided the size limit: the files that waited
    // for it are checked, once no box is open.
    void sizeLimitSettled();
    void showQueuePage();
    // The current row after a move (1-based; 0 when nothing moved).
    void selectMovedRow(int row);

    // The command lines later starts handed over, as the user answers for them.
    void takeHandOvers();

    int currentQueueRow() const;
    int currentHistoryRow() const;

    // Models
    QueueModel *queue = nullptr;
    HistoryModel *history = nullptr;
    HistoryViewModel *historyView = nullptr;

    // Controls
    QToolBar *ActionMainToolBar = nullptr;
    QTabWidget *MainPageControl = nullptr;
    QWidget *TabSheetFront = nullptr;
    QWidget *TabSheetLog = nullptr;
    QTableView *GridFiles = nullptr;
    QueueTotalsLine *queueTotals = nullptr;
    QTableView *GridHistory = nullptr;
    HistoryFilterBar *historyFilter = nullptr;
    QProgressBar *ProgressBarOneFile = nullptr;
    std::array<QLabel *, 4> statusPanels{};
    QLabel *waitPanel = nullptr;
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
    QAction *ActionExportovatZaznam = nullptr;
    QAction *FileExit = nullptr;
    QAction *ActionUploadSwitch = nullptr;
    QAction *ActionClearHistory = nullptr;
    QAction *ActionOdeslatZnovu = nullptr;
    QAction *ActionHledat = nullptr;
    QAction *ActionSetup = nullptr;
    QAction *ActionShutdownAfter = nullptr;
    QAction *ActionAbout = nullptr;
    QAction *ActionLangSystem = nullptr;
    QAction *ActionLangCS = nullptr;
    QAction *ActionLangSK = nullptr;
    QAction *ActionLangEN = nullptr;
    QActionGroup *languageGroup = nullptr;

    const MainFormSetup setup;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<FileIntake> intake;
    // The stored queue being read, until FormCreate takes it.
    std::unique_ptr<QueueFileReader> storedQueue;
    std::unique_ptr<QueueEditor> editor;
    std::unique_ptr<ProgramLifecycle> life;
    DesktopIntegration *desktop = nullptr;
    // "&Konec" ends the program even where closing the window only hides it.
    bool exitRequested = false;
    FileDropTarget *fileDrops = nullptr;
    QString lastFileFolder; // where the add-files dialog opens again
    QString lastExportFolder; // where the export dialog opens again
    SingleInstance *singleInstance = nullptr;
    // Command lines handed over and acknowledged, until they are answered for.
    std::unique_ptr<HandOverInbox> handOvers;
    bool takingHandOvers = false;
    // What the file held, completed by what the window took at the start.
    std::unique_ptr<WindowLayout> layoutAtStart;
    // Whether the file held the size the window opened at.
    bool sizeFromFile = false;
    bool viewsPrepared = false;
    bool fittingColumns = false;
    bool filesSizedByUser = false;
    bool historySizedByUser = false;
    int filesLastWidth = 0;
    int historyLastWidth = 0;
    bool logFailureShown = false;
};
