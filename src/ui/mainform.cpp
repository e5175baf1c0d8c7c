// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainform.h"

#include "checks/threadstartup.h"
#include "checks/threadupdate.h"
#include "checks/version.h"
#include "core/datetimetext.h"
#include "core/definitions.h"
#include "core/handoverinbox.h"
#include "core/format.h"
#include "core/historymodel.h"
#include "core/historyview.h"
#include "core/queueeditor.h"
#include "core/programfolder.h"
#include "core/queuemodel.h"
#include "core/translate.h"
#include "intake/fileintake.h"
#include "storage/queuefile.h"
#include "ui/applicationtitle.h"
#include "ui/desktopintegration.h"
#include "ui/dialogfit.h"
#include "ui/dialogrunner.h"
#include "ui/focusmarks.h"
#include "ui/formupdate.h"
#include "ui/historyfilterbar.h"
#include "ui/linebox.h"
#include "ui/messageboxes.h"
#include "ui/programlifecycle.h"
#include "ui/queuetotalsline.h"
#include "ui/settingsexchange.h"
#include "ui/uniformrowheader.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// The size the window was laid out for.
constexpr QSize DesignedSize{800, 600};
constexpr int QueueNumberWidth = 40;
constexpr int QueueSizeWidth = 67;
constexpr int HistoryTimeWidth = 120;
constexpr int HistoryResultWidth = 120;
constexpr int RowHeight = 18;

const SourceText StatusStartTexts[4] = {TrNoop("Odpojen"), TrNoop("Rychlost:"), TrNoop("Přeneseno:"),
                                         TrNoop("Do konce:")};
constexpr int StatusPanelWidths[4] = {70, 150, 150, 120};

// The designed width of a fixed column, or what the grid's font needs for
// the widest of the texts (a larger desktop font must not cut them off).
int columnWidthFor(const QTableView *grid, int designed, std::initializer_list<QString> widest)
{
    constexpr int CellMargins = 10;
    const QFontMetrics metrics = grid->fontMetrics();
    int needed = 0;
    for (const QString &text : widest)
        needed = std::max(needed, metrics.horizontalAdvance(text));
    return std::max(designed, needed + CellMargins);
}

void setUpGrid(QTableView *grid, const char *name)
{
    grid->setObjectName(QString::fromLatin1(name));
    grid->setVerticalHeader(new UniformRowHeader(grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setWordWrap(false);
    grid->setCornerButtonEnabled(false);
    grid->verticalHeader()->hide();
    // Fixed row heights keep a view of 100,000 rows cheap.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Taller only where the font needs it.
    const int rowHeight = std::max(RowHeight, grid->fontMetrics().height() + 4);
    grid->verticalHeader()->setMinimumSectionSize(rowHeight);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
}

// The grid always has a current row, as long as it has a model.
void keepCurrentRow(QTableView *grid)
{
    QAbstractItemModel *model = grid->model();
    auto ensure = [grid, model] {
        if (!grid->currentIndex().isValid() && model->rowCount() > 0)
            grid->setCurrentIndex(model->index(0, 0));
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, ensure);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, grid, ensure);
    ensure();
}

} // namespace

QSize TMainForm::OpeningSize() const
{
    const QSize wanted(std::max(DesignedSize.width(), ActionMainToolBar->sizeHint().width()), DesignedSize.height());
    // Never larger than the screen it opens on (its frame too, where known).
    const QRect room = RoomOnScreen(this);
    return room.isValid() ? wanted.boundedTo(room.size()).expandedTo(minimumSize()) : wanted;
}

TMainForm::TMainForm(MainFormSetup runSetup, QWidget *parent) : QMainWindow(parent), setup(std::move(runSetup))
{
    // The stored queue is read and its files looked up while the window is
    // made; the load in FormCreate takes the result.
    storedQueue = std::make_unique<QueueFileReader>(ProgramFilePath(QueueFileName));
    setObjectName(QStringLiteral("MainForm"));
    resize(DesignedSize);
    setMinimumSize(510, 197);
    // It opens within its screen, title bar included, and shows which
    // control has the focus.
    KeepOnScreen(this, [this] { fittedToScreen(); });
    ShowKeyboardFocusMarks(this);

    boxes = std::make_unique<MessageBoxes>(this);
    SetPrompt(boxes.get());

    queue = new QueueModel(this);
    history = new HistoryModel(this);
    historyView = new HistoryViewModel(*history, this);

    createActions();
    createMenus();
    createToolBar();
    createPages();
    createStatusBar();
    createQueueEditing();
    createHistoryViewing();
    createKeyboardUse();

    handOvers = std::make_unique<HandOverInbox>();
    DesktopIntegration::Window desktopParts;
    desktopParts.MainWindow = this;
    desktopParts.UploadSwitch = ActionUploadSwitch;
    desktopParts.ShutdownAfter = ActionShutdownAfter;
    desktopParts.Exit = FileExit;
    desktopParts.BringToFront = [this](const QString &token) { bringToFront(token); };
    desktop = new DesktopIntegration(std::move(desktopParts), this);

    ProgramLifecycle::Parts parts;
    parts.Window = this;
    parts.Intake = intake.get();
    parts.HandOvers = handOvers.get();
    parts.View.Window = this;
    parts.View.Queue = queue;
    parts.View.History = history;
    parts.View.Editor = editor.get();
    parts.View.StatusPanels = statusPanels;
    parts.View.WaitPanel = waitPanel;
    parts.View.ProgressBarOneFile = ProgressBarOneFile;
    parts.View.ActionShutdownAfter = ActionShutdownAfter;
    parts.View.EditSettings = [this] { return EditSettings(); };
    parts.View.TransferShown = [this](uint64_t sentOfFirst, std::optional<double> bytesPerSecond) {
        queueTotals->showTransfer(sentOfFirst, bytesPerSecond);
    };
    parts.LayoutToStore = [this] { return LayoutToStore(); };
    parts.View.Desktop = desktop;
    parts.View.QueueViews = {GridFiles, queueTotals};
    parts.View.HistoryViews = {GridHistory, historyFilter};
    parts.View.QueueTotals = queueTotals;
    ProgramLifecycle::WorkerSetup worker;
    worker.Enabled = setup.UploadWorker;
    worker.ServiceHost = setup.ServiceHost;
    worker.Network = setup.Network;
    worker.RetryWaits = setup.RetryWaits;
    life = std::make_unique<ProgramLifecycle>(std::move(parts), std::move(worker));
    connect(life.get(), &ProgramLifecycle::closed, this, &TMainForm::FormClosed);
}

TMainForm::~TMainForm()
{
    // The worker is let go while every part of the window it was given still exists.
    life.reset();
    SetPrompt(nullptr);
}

void TMainForm::createPages()
{
    MainPageControl = new QTabWidget(this);
    MainPageControl->setObjectName(QStringLiteral("MainPageControl"));

    TabSheetFront = new QWidget(MainPageControl);
    TabSheetFront->setObjectName(QStringLiteral("TabSheetFront"));
    GridFiles = new QTableView(TabSheetFront);
    setUpGrid(GridFiles, "GridFiles");
    GridFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    GridFiles->setModel(queue);
    auto *totalsBox = new LineBox(TabSheetFront);
    queueTotals = new QueueTotalsLine(*queue, totalsBox);
    totalsBox->setLine(queueTotals);
    auto *frontLayout = new QVBoxLayout(TabSheetFront);
    frontLayout->setContentsMargins(0, 0, 0, 0);
    frontLayout->setSpacing(0);
    frontLayout->addWidget(GridFiles);
    frontLayout->addWidget(totalsBox);

    TabSheetLog = new QWidget(MainPageControl);
    TabSheetLog->setObjectName(QStringLiteral("TabSheetLog"));
    GridHistory = new QTableView(TabSheetLog);
    setUpGrid(GridHistory, "GridHistory");
    GridHistory->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // The grid shows the history filtered and sorted; the rows stay the history's.
    GridHistory->setModel(historyView);
    historyFilter = new HistoryFilterBar(TabSheetLog);
    auto *logLayout = new QVBoxLayout(TabSheetLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->setSpacing(0);
    logLayout->addWidget(historyFilter);
    logLayout->addWidget(GridHistory);

    MainPageControl->addTab(TabSheetFront, QString());
    MainPageControl->addTab(TabSheetLog, QString());
    MainPageControl->setCurrentWidget(TabSheetFront);

    for (QTableView *grid : {GridFiles, GridHistory}) {
        keepCurrentRow(grid);
        grid->viewport()->installEventFilter(this);
    }
    // The queue's current row moved by the keyboard (the history grid reports
    // its own, see GridHistoryClick). A removed current row moves on before
    // the rows below have moved up: the states follow once they have, so no
    // button flickers with every file sent.
    connect(GridFiles->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!queue->removing())
            RefreshActionStates();
    });
    connect(GridFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenuGridFiles->popup(GridFiles->viewport()->mapToGlobal(at)); });
    connect(GridHistory, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenuGridHistory->popup(GridHistory->viewport()->mapToGlobal(at)); });

    // Page changes: widths for the page now shown, and the actions of that page.
    connect(MainPageControl, &QTabWidget::currentChanged, this, [this] {
        FitColumns();
        RefreshActionStates();
    });
    // Rows added or removed can move the scroll bar in or out: the actions
    // read the row counts.
    for (QAbstractItemModel *model :
         {static_cast<QAbstractItemModel *>(queue), static_cast<QAbstractItemModel *>(historyView)}) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &TMainForm::RefreshActionStates);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TMainForm::RefreshActionStates);
        connect(model, &QAbstractItemModel::modelReset, this, &TMainForm::RefreshActionStates);
        connect(model, &QAbstractItemModel::dataChanged, this, &TMainForm::RefreshActionStates);
        connect(model, &QAbstractItemModel::layoutChanged, this, &TMainForm::RefreshActionStates);
    }

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MainPageControl, 1);
    ProgressBarOneFile = new QProgressBar(central);
    ProgressBarOneFile->setObjectName(QStringLiteral("ProgressBarOneFile"));
    ProgressBarOneFile->setRange(0, 100);
    ProgressBarOneFile->setValue(0);
    ProgressBarOneFile->setTextVisible(false);
    ProgressBarOneFile->setFixedHeight(17);
    layout->addWidget(ProgressBarOneFile);
    setCentralWidget(central);
}

void TMainForm::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("MainStatusBar"));
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFixedWidth(StatusPanelWidths[i]);
        panel->setTextFormat(Qt::PlainText);
        bar->addWidget(panel);
        statusPanels[size_t(i)] = panel;
    }
    // What the worker waits for, in the room the panels leave.
    waitPanel = new QLabel(bar);
    waitPanel->setObjectName(QStringLiteral("StatusPanelWait"));
    waitPanel->setTextFormat(Qt::PlainText);
    bar->addWidget(waitPanel, 1);
    waitPanel->hide();
}

void TMainForm::retranslateUi()
{
    retranslateActions();
    MenuSoubor->setTitle(Tr("&Soubor"));
    MenuPrenos->setTitle(Tr("&Přenos"));
    MenuJazyk->setTitle(Tr("&Jazyk (Language)"));
    MenuNapoveda->setTitle(Tr("&Nápověda"));
    // Alt and the marked letter show the page.
    MainPageControl->setTabText(MainPageControl->indexOf(TabSheetFront), Tr("&Fronta souborů"));
    MainPageControl->setTabText(MainPageControl->indexOf(TabSheetLog), Tr("Zá&znam přenosu"));
    GridFiles->setAccessibleName(Tr("Fronta souborů"));
    GridHistory->setAccessibleName(Tr("Záznam přenosu"));
    for (size_t i = 0; i < statusPanels.size(); ++i)
        statusPanels[i]->setText(StatusStartTexts[i].translated());
    queueTotals->refresh();
    historyFilter->retranslate();
    nameForScreenReaders();
    if (desktop)
        desktop->retranslate();
    // Once the worker reports there, the panels show its state.
    if (life)
        life->retranslateUploadStatus();
    fitStatusPanels();
    // The captions of this language, as many as the bar has room for.
    if (ActionMainToolBar->isVisible())
        fitToolBarCaptions(ActionMainToolBar->width());
}

void TMainForm::fitStatusPanels()
{
    // The designed widths, or as wide as the longest text each panel shows
    // in this language and font.
    const QStringList longest[4] = {
        {Tr("Odpojen"), Tr("Připojen")},
        {Format(Tr("Rychlost: %1.1f kB/s"), {99999.9})},
        {Format(Tr("Přeneseno: %5u%%"), {100u})},
        {Format(Tr("Do konce: %s"), {QStringLiteral("00:00:00.000")}), Tr("Do konce: ukončuji přenos")},
    };
    for (size_t i = 0; i < statusPanels.size(); ++i) {
        QLabel *panel = statusPanels[i];
        const QFontMetrics metrics = panel->fontMetrics();
        int needed = 0;
        for (const QString &text : longest[i])
            needed = std::max(needed, metrics.horizontalAdvance(text));
        const int margins = panel->contentsMargins().left() + panel->contentsMargins().right() + 2 * panel->margin();
        // Fixed both ways, so that a new text never invalidates the window's layout.
        panel->setFixedSize(std::max(StatusPanelWidths[i], needed + margins + 4), panel->sizeHint().height());
    }
}

void TMainForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QMainWindow::changeEvent(event);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    const bool gridViewport = watched == GridFiles->viewport() || watched == GridHistory->viewport();
    if (watched == ActionMainToolBar && event->type() == QEvent::Resize) {
        fitToolBarCaptions(ActionMainToolBar->width());
    } else if (gridViewport && event->type() == QEvent::Resize) {
        FitColumns();
    } else if (gridViewport && event->type() == QEvent::MouseButtonPress) {
        // After the grid has handled the press (which may move its current row).
        QTimer::singleShot(0, this, &TMainForm::RefreshActionStates);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FormCreate()
{
    retranslateUi();
    // The two locks exist for the whole run of the process (core/definitions.h).

    // Every step reports its own failures and goes on; none of them stops the
    // steps after it. Only a failure nobody foresaw (memory running out)
    // ends the loading early; the window is made usable all the same.
    try {
        // Neither background check is waited for; both free themselves. The
        // update window has no owner and never refers to this window.
        TThreadUpdate::Start(DistributionHost(), [](const UpdateOffer &offer) {
            TFormUpdate window;
            window.Fill(offer.RunningVersion, offer.NewVersion, offer.Lines, offer.DownloadAddress);
            DialogRunner::exec(&window);
        });
        life->createUploadWorker();
        TThreadStartup::Start(DistributionHost(), [window = QPointer<TMainForm>(this)] {
            if (window)
                window->sizeLimitSettled();
        });
        life->startUploadWorker();

        {
            LockHold hold(QueueLock);
            queue->clear();
        }
        history->clear();
        QueueCount = 0;
        HistoryCount = 0;

        // The settings apply the stored language and set the switch from
        // autostart; then the queue and the history.
        life->loadStoredFiles([this](const QString &code) { ApplyLanguage(code); }, std::move(storedQueue));
        queue->setSending(UploadSwitch);
        // A log entry that cannot be written is reported; the files still come.
        TakeCommandLine();
    } catch (const std::exception &failure) {
        Prompt().ShowError(QString::fromStdString(failure.what()));
    }

    // The queue view takes dropped files from now on.
    enableFileDrops();

    PrepareViews();
    if (!isVisible()) {
        // As wide as every caption of the tool bar needs, where the screen has room.
        fitToolBarCaptions(std::numeric_limits<int>::max());
        resize(OpeningSize());
        // As the user left it, within the screens there are now.
        RestoreLayout(life->storedLayout());
    }

    life->creationFinished();
    // Those that came during the load, from the event loop once the window shows.
    QTimer::singleShot(0, this, &TMainForm::takeHandOvers);
    // The tray once the window is up: the start never waits for the desktop.
    QTimer::singleShot(0, desktop, &DesktopIntegration::start);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Where so set, the close box leaves the program running in the tray;
    // "&Konec" and the session's requests end it.
    if (!exitRequested && life->phase() == ProgramLifecycle::Phase::Running && !life->ending()
        && desktop->closeHidesWindow()) {
        event->ignore();
        desktop->hideToTray();
        return;
    }
    event->setAccepted(life->closeRequested());
    // A close refused, or one that failed to save, runs on: what was handed
    // over meanwhile is asked about now.
    if (!event->isAccepted())
        QTimer::singleShot(0, this, &TMainForm::takeHandOvers);
}

void TMainForm::PrepareViews()
{
    const QString caption = QStringLiteral("Parcelo Uploader v. ") + FileVersionText();
    setWindowTitle(caption);
    SetApplicationTitle(caption);

    queue->setHeaderTexts({Tr("č."), Tr("soubor"), Tr("velikost")});
    history->setHeaderTexts({Tr("čas"), Tr("soubor"), Tr("URL"), Tr("výsledek")});

    FitColumns();

    for (QAction *action : std::as_const(MainActionManager))
        action->setEnabled(true);
    viewsPrepared = true;

    // The help menu is the last menu, the settings button the last one of the
    // tool bar after a spacer: both already sit at the right end.

    RefreshActionStates();
}

void TMainForm::FitColumns()
{
    // Our own widths, not the user's dragging.
    const QScopedValueRollback fitting(fittingColumns, true);
    // One pixel per column goes to the grid lines; widths stay positive even
    // in a grid that is not laid out yet. Once the user has widened a column
    // of a grid, its widths stay as he left them, the last column filling
    // what the others leave.
    if (!userSizedColumns(GridFiles))
        fitQueueColumns();
    else
        stretchLastColumn(GridFiles);
    if (!userSizedColumns(GridHistory))
        fitHistoryColumns();
    else
        stretchLastColumn(GridHistory);
}

void TMainForm::stretchLastColumn(QTableView *grid)
{
    const QScopedValueRollback fitting(fittingColumns, true);
    const int columns = grid->model()->columnCount();
    int others = 0;
    for (int column = 0; column + 1 < columns; ++column)
        others += grid->columnWidth(column);
    // As the fitting rule leaves it: one pixel per column for the lines.
    const int room = grid->viewport()->width() - others - columns;
    grid->setColumnWidth(columns - 1, std::max(lastColumnWidth(grid), room));
}

int &TMainForm::lastColumnWidth(const QTableView *grid)
{
    return grid == GridFiles ? filesLastWidth : historyLastWidth;
}

int TMainForm::lastColumnWidth(const QTableView *grid) const
{
    return grid == GridFiles ? filesLastWidth : historyLastWidth;
}

void TMainForm::fitQueueColumns()
{
    const int queueWidth = GridFiles->viewport()->width();
    const int numberWidth = columnWidthFor(GridFiles, QueueNumberWidth, {QStringLiteral("99999"), Tr("č.")});
    const int sizeWidth = columnWidthFor(GridFiles, QueueSizeWidth, {FormatFileSize(1048570), Tr("velikost")});
    GridFiles->setColumnWidth(QueueModel::ColumnNumber, numberWidth);
    GridFiles->setColumnWidth(QueueModel::ColumnSize, sizeWidth);
    GridFiles->setColumnWidth(QueueModel::ColumnFile,
                              std::max(1, queueWidth - numberWidth - sizeWidth - QueueModel::ColumnCount));
}

void TMainForm::fitHistoryColumns()
{
    const int historyWidth = GridHistory->viewport()->width();
    const int timeWidth = columnWidthFor(
        GridHistory, HistoryTimeWidth, {DateTimeText(QDateTime(QDate(2000, 12, 28), QTime(22, 58, 58))), Tr("čas")});
    const int resultWidth = columnWidthFor(
        GridHistory, HistoryResultWidth,
        {Tr("v pořádku"), Tr("chyba přenosu"), Tr("zastaveno"), Tr("výsledek")});
    const int w = std::max(3, historyWidth - timeWidth - resultWidth - HistoryModel::ColumnCount);
    GridHistory->setColumnWidth(HistoryModel::ColumnTime, timeWidth);
    GridHistory->setColumnWidth(HistoryModel::ColumnResult, resultWidth);
    GridHistory->setColumnWidth(HistoryModel::ColumnFile, 2 * w / 3);
    GridHistory->setColumnWidth(HistoryModel::ColumnUrl, w / 3);
}

int TMainForm::currentQueueRow() const
{
    const QModelIndex current = GridFiles->currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

int TMainForm::currentHistoryRow() const
{
    const QModelIndex current = GridHistory->currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

void TMainForm::RefreshActionStates()
{
    // Before the views are prepared every action but Exit stays disabled.
    if (!viewsPrepared)
        return;

    ActionPridatSoubor->setEnabled(true);
    ActionShutdownAfter->setEnabled(true);
    ActionSetup->setEnabled(true);
    ActionOdstranitSoubor->setEnabled(QueueCount >= 1);
    const int row = currentQueueRow();
    ActionMoveUp->setEnabled(row >= 2);
    ActionMoveDown->setEnabled(row < queue->rowCount());

    const bool queuePage = MainPageControl->currentWidget() == TabSheetFront;
    if (queuePage) {
        ActionPridatSoubor->setEnabled(true);
        ActionPridatAdresar->setEnabled(true);
        ActionClearFront->setEnabled(true);
        ActionCopyURL->setEnabled(false);
        ActionShowURL->setEnabled(false);
        ActionClearHistory->setEnabled(false);
        ActionOdeslatZnovu->setEnabled(false);
    } else {
        ActionPridatSoubor->setEnabled(false);
        ActionPridatAdresar->setEnabled(false);
        ActionOdstranitSoubor->setEnabled(false);
        ActionMoveUp->setEnabled(false);
        ActionMoveDown->setEnabled(false);
        ActionClearFront->setEnabled(false);
        // The history row the grid's current row shows, if any.
        const int historyRow = historyView->sourceRow(currentHistoryRow() - 1);
        ActionCopyURL->setEnabled(historyRow >= 0 && !history->row(historyRow).Url.isEmpty());
        ActionShowURL->setEnabled(true);
        ActionClearHistory->setEnabled(true);
        const std::vector<int> selected = selectedHistoryRows();
        ActionOdeslatZnovu->setEnabled(
            std::any_of(selected.begin(), selected.end(), [this](int row) { return mayBeSentAgain(row); }));
    }
}

void TMainForm::ToggleTransfer()
{
    if (!UploadSwitch || QueueCount == 0 || ProgramLifecycle::ConfirmAbortTransfer())
        UploadSwitch = !UploadSwitch;
    // A worker waiting to try again stops waiting at once.
    life->wakeUploadWorker();
    queue->setSending(UploadSwitch);
    desktop->sendingSwitched();
    focusGridOfPage();
}

void TMainForm::focusGridOfPage()
{
    if (MainPageControl->currentWidget() == TabSheetLog)
        GridHistory->setFocus();
    else
        GridFiles->setFocus();
}

bool TMainForm::EditSettings()
{
    return ExchangeSettings(this);
}

void TMainForm::ActionSetupExecute()
{
    EditSettings();
    focusGridOfPage();
}
