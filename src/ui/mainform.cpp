#include "ui/mainform.h"

#include "checks/threadstartup.h"
#include "checks/threadupdate.h"
#include "checks/version.h"
#include "core/datetimetext.h"
#include "core/definitions.h"
#include "core/format.h"
#include "core/historymodel.h"
#include "core/languageswitch.h"
#include "core/logindwatcher.h"
#include "core/programfolder.h"
#include "core/queueeditor.h"
#include "core/queuemodel.h"
#include "core/terminationwatcher.h"
#include "core/translate.h"
#include "core/uithreadcall.h"
#include "intake/fileinfo.h"
#include "intake/fileintake.h"
#include "storage/settingsfile.h"
#include "upload/threadupload.h"
#include "ui/actionicons.h"
#include "ui/dialogrunner.h"
#include "ui/formupdate.h"
#include "ui/mainformuploadview.h"
#include "ui/menubarstyle.h"
#include "ui/messageboxes.h"
#include "ui/settingsexchange.h"
#include "ui/uniformrowheader.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>

struct TMainForm::ActionText
{
    QAction *TMainForm::*member;
    const char *name;
    SourceText caption;                     // the action's caption
    std::optional<SourceText> menuCaption; // a menu entry's own caption, where it differs
    std::optional<SourceText> toolCaption; // the tool bar entry's own caption, where it differs
    std::optional<SourceText> hint;        // tooltip before "|", a long hint after it
    int key;
    std::optional<ActionIcon> icon;
};

std::span<const TMainForm::ActionText> TMainForm::actionTable()
{
    using K = QKeyCombination;
    constexpr auto none = std::nullopt;
    static const ActionText table[] = {
        {&TMainForm::ActionPridatSoubor, "ActionPridatSoubor", TrNoop("&Přidat soubor(y) ..."), none, none,
         TrNoop("Přidat soubor do fronty"), K(Qt::Key_Insert).toCombined(), ActionIcon::Add},
        {&TMainForm::ActionPridatAdresar, "ActionPridatAdresar", TrNoop("Přidat &adresář ..."), none, none, none,
         K(Qt::SHIFT, Qt::Key_Insert).toCombined(), ActionIcon::Add},
        {&TMainForm::ActionOdstranitSoubor, "ActionOdstranitSoubor", TrNoop("&Odstranit"), none, none,
         TrNoop("Odstranit soubor z fronty"), K(Qt::Key_Delete).toCombined(), ActionIcon::Remove},
        {&TMainForm::ActionClearFront, "ActionClearFront", TrNoop("V&yprázdnit frontu"), none, none, none,
         K(Qt::CTRL, Qt::Key_Delete).toCombined(), ActionIcon::Clear},
        {&TMainForm::ActionMoveUp, "ActionMoveUp", TrNoop("&Nahoru"), none, none, TrNoop("Posunout ve frontě nahoru"),
         K(Qt::CTRL, Qt::Key_N).toCombined(), ActionIcon::Up},
        {&TMainForm::ActionMoveDown, "ActionMoveDown", TrNoop("&Dolů"), none, none, TrNoop("Posunout ve frontě dolů"),
         K(Qt::CTRL, Qt::Key_D).toCombined(), ActionIcon::Down},
        {&TMainForm::ActionCopyURL, "ActionCopyURL", TrNoop("Zkopírovat &URL"), none, none,
         TrNoop("Zkopírovat URL uložených souborů do schránky"), 0, ActionIcon::CopyUrl},
        {&TMainForm::ActionShowURL, "ActionShowURL", TrNoop("Zo&brazit URL"), none, none,
         TrNoop("Zobrazit URL uložených souborů"), 0, none},
        {&TMainForm::FileExit, "FileExit", TrNoop("&Konec"), none, none, TrNoop("Ukončí|aplikaci"), 0,
         ActionIcon::Exit},
        {&TMainForm::ActionUploadSwitch, "ActionUploadSwitch", TrNoop("&Start / Stop"), none, none,
         TrNoop("Start / Stop nahrávání na Parcelo"), K(Qt::Key_F5).toCombined(), ActionIcon::StartStop},
        {&TMainForm::ActionClearHistory, "ActionClearHistory", TrNoop("&Vymazat historii"), none, none,
         TrNoop("Vymazat historii nahrávání (seznam souborů)"), 0, ActionIcon::Clear},
        {&TMainForm::ActionSetup, "ActionSetup", TrNoop("&Nastavení..."), none, TrNoop("Nas&tavení..."), none,
         K(Qt::Key_F4).toCombined(), ActionIcon::Settings},
        {&TMainForm::ActionShutdownAfter, "ActionShutdownAfter", TrNoop("Po přenosu vypnout"),
         TrNoop("&Po přenosu vypnout"), none, none, 0, none},
        {&TMainForm::ActionAbout, "ActionAbout", TrNoop("&O aplikaci..."), none, none, none, 0, ActionIcon::About},
        {&TMainForm::ActionLangSystem, "ActionLangSystem", TrNoop("Systémové nastavení"),
         TrNoop("S&ystémové nastavení"), none, none, 0, none},
        {&TMainForm::ActionLangCS, "ActionLangCS", TrNoop("Čeština"), TrNoop("Č&eština"), none, none, 0, none},
        {&TMainForm::ActionLangSK, "ActionLangSK", TrNoop("Slovenčina"), TrNoop("&Slovenčina"), none, none, 0, none},
        {&TMainForm::ActionLangEN, "ActionLangEN", TrNoop("English"), TrNoop("E&nglish"), none, none, 0, none},
    };
    return table;
}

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

// The caption without its accelerator marks, for tool bar buttons.
QString withoutAccelerator(QString text)
{
    text.remove(QLatin1Char('&'));
    return text;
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
    return {std::max(DesignedSize.width(), ActionMainToolBar->sizeHint().width()), DesignedSize.height()};
}

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    resize(DesignedSize);
    setMinimumSize(510, 197);

    boxes = std::make_unique<MessageBoxes>(this);
    SetPrompt(boxes.get());

    queue = new QueueModel(this);
    history = new HistoryModel(this);

    createActions();
    createMenus();
    createToolBar();
    createPages();
    createStatusBar();
    createQueueEditing();
    createHistoryViewing();

    terminationWatcher = new TerminationWatcher(this);
    connect(terminationWatcher, &TerminationWatcher::terminationRequested, this,
            &TMainForm::TerminationRequested);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TMainForm::TerminationRequested);
    logindWatcher = new LogindWatcher(this);
    connect(logindWatcher, &LogindWatcher::shutdownAnnounced, this, &TMainForm::TerminationRequested);
}

TMainForm::~TMainForm()
{
    ReleaseUploadWorker();
    SetPrompt(nullptr);
}

void TMainForm::createActions()
{
    for (const ActionText &entry : actionTable()) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(entry.name));
        if (entry.key)
            action->setShortcut(QKeySequence(entry.key));
        if (entry.icon)
            action->setIcon(IconFor(*entry.icon));
        // Everything but Exit waits until the views are first prepared.
        action->setEnabled(entry.member == &TMainForm::FileExit);
        this->*entry.member = action;
        MainActionManager.append(action);
        addAction(action);
    }

    ActionShutdownAfter->setCheckable(true);
    connect(ActionShutdownAfter, &QAction::triggered, this, [this] {
        ShutdownAfter = !ShutdownAfter;
        ActionShutdownAfter->setChecked(ShutdownAfter);
    });

    LanguageGroup = new QActionGroup(this);
    LanguageGroup->setExclusive(true);
    for (QAction *action : {ActionLangSystem, ActionLangCS, ActionLangSK, ActionLangEN}) {
        action->setCheckable(true);
        LanguageGroup->addAction(action);
    }
    ActionLangSystem->setChecked(true);
    connect(LanguageGroup, &QActionGroup::triggered, this, &TMainForm::ActionLangExecute);

    connect(FileExit, &QAction::triggered, this, &QWidget::close);
    connect(ActionUploadSwitch, &QAction::triggered, this, &TMainForm::ToggleTransfer);
    connect(ActionSetup, &QAction::triggered, this, &TMainForm::ActionSetupExecute);
}

void TMainForm::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("ActionMainMenuBar"));

    MenuSoubor = bar->addMenu(QString());
    MenuSoubor->setObjectName(QStringLiteral("MenuSoubor"));
    MenuSoubor->addActions({ActionPridatSoubor, ActionPridatAdresar, ActionOdstranitSoubor, ActionClearFront,
                            ActionMoveUp, ActionMoveDown, ActionCopyURL, ActionShowURL, FileExit});

    MenuPrenos = bar->addMenu(QString());
    MenuPrenos->setObjectName(QStringLiteral("MenuPrenos"));
    MenuPrenos->addActions({ActionUploadSwitch, ActionClearHistory, ActionSetup, ActionShutdownAfter});
    // The check mark follows the flag, which the worker clears after its offer.
    connect(MenuPrenos, &QMenu::aboutToShow, this, [this] { ActionShutdownAfter->setChecked(ShutdownAfter); });

    MenuJazyk = bar->addMenu(QString());
    MenuJazyk->setObjectName(QStringLiteral("MenuJazyk"));
    MenuJazyk->addActions({ActionLangSystem, ActionLangCS, ActionLangSK, ActionLangEN});

    // Help last, at the right end: the bar's style puts what follows a
    // separator there. A desktop's global menu lays itself out.
    if (!bar->isNativeMenuBar()) {
        auto *barStyle = new MenuBarStyle;
        barStyle->setParent(bar);
        bar->setStyle(barStyle);
        bar->addSeparator();
    }
    MenuNapoveda = bar->addMenu(QString());
    MenuNapoveda->setObjectName(QStringLiteral("MenuNapoveda"));
    MenuNapoveda->addAction(ActionAbout);

    for (QMenu *menu : {MenuSoubor, MenuPrenos, MenuJazyk, MenuNapoveda})
        menu->setToolTipsVisible(true);

    PopupMenuGridFiles = new QMenu(this);
    PopupMenuGridFiles->setObjectName(QStringLiteral("PopupMenuGridFiles"));
    PopupMenuGridFiles->addActions(
        {ActionPridatSoubor, ActionOdstranitSoubor, ActionClearFront, ActionMoveUp, ActionMoveDown});

    PopupMenuGridHistory = new QMenu(this);
    PopupMenuGridHistory->setObjectName(QStringLiteral("PopupMenuGridHistory"));
    PopupMenuGridHistory->addActions({ActionCopyURL, ActionShowURL, ActionClearHistory});
}

void TMainForm::createToolBar()
{
    ActionMainToolBar = addToolBar(QString());
    ActionMainToolBar->setObjectName(QStringLiteral("ActionMainToolBar"));
    ActionMainToolBar->setMovable(false);
    ActionMainToolBar->setFloatable(false);
    ActionMainToolBar->setIconSize(QSize(16, 16));
    ActionMainToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActionMainToolBar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    ActionMainToolBar->addActions({ActionPridatSoubor, ActionPridatAdresar, ActionOdstranitSoubor, ActionMoveUp,
                                   ActionMoveDown, ActionUploadSwitch, ActionClearHistory});
    // The settings button sits at the right end.
    auto *spacer = new QWidget(ActionMainToolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ActionMainToolBar->addWidget(spacer);
    ActionMainToolBar->addAction(ActionSetup);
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
    auto *frontLayout = new QVBoxLayout(TabSheetFront);
    frontLayout->setContentsMargins(0, 0, 0, 0);
    frontLayout->addWidget(GridFiles);

    TabSheetLog = new QWidget(MainPageControl);
    TabSheetLog->setObjectName(QStringLiteral("TabSheetLog"));
    GridHistory = new QTableView(TabSheetLog);
    setUpGrid(GridHistory, "GridHistory");
    GridHistory->setSelectionMode(QAbstractItemView::ContiguousSelection);
    GridHistory->setModel(history);
    auto *logLayout = new QVBoxLayout(TabSheetLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->addWidget(GridHistory);

    MainPageControl->addTab(TabSheetFront, QString());
    MainPageControl->addTab(TabSheetLog, QString());
    MainPageControl->setCurrentWidget(TabSheetFront);

    for (QTableView *grid : {GridFiles, GridHistory}) {
        keepCurrentRow(grid);
        grid->viewport()->installEventFilter(this);
    }
    // The queue's current row moved by the keyboard (the history grid reports
    // its own, see GridHistoryClick).
    connect(GridFiles->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TMainForm::RefreshActionStates);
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
    for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(queue), static_cast<QAbstractItemModel *>(history)}) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &TMainForm::RefreshActionStates);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TMainForm::RefreshActionStates);
        connect(model, &QAbstractItemModel::modelReset, this, &TMainForm::RefreshActionStates);
        connect(model, &QAbstractItemModel::dataChanged, this, &TMainForm::RefreshActionStates);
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
        StatusPanels[size_t(i)] = panel;
    }
}

void TMainForm::retranslateUi()
{
    for (const ActionText &entry : actionTable()) {
        QAction *action = this->*entry.member;
        const QString caption = entry.caption.translated();
        action->setText(entry.menuCaption ? entry.menuCaption->translated() : caption);
        action->setIconText(entry.toolCaption ? entry.toolCaption->translated() : withoutAccelerator(caption));
        if (entry.hint) {
            const QString hint = entry.hint->translated();
            action->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
        } else {
            action->setToolTip(withoutAccelerator(caption));
        }
    }
    MenuSoubor->setTitle(Tr("&Soubor"));
    MenuPrenos->setTitle(Tr("&Přenos"));
    MenuJazyk->setTitle(Tr("&Jazyk (Language)"));
    MenuNapoveda->setTitle(Tr("&Nápověda"));
    MainPageControl->setTabText(MainPageControl->indexOf(TabSheetFront), Tr("Fronta souborů"));
    MainPageControl->setTabText(MainPageControl->indexOf(TabSheetLog), Tr("Záznam přenosu"));
    GridFiles->setAccessibleName(Tr("Fronta souborů"));
    GridHistory->setAccessibleName(Tr("Záznam přenosu"));
    // Screen readers name the bar after the panel that shows its figure.
    QString progressName = Tr("Přeneseno:");
    while (progressName.endsWith(QLatin1Char(':')) || progressName.endsWith(QLatin1Char(' ')))
        progressName.chop(1);
    ProgressBarOneFile->setAccessibleName(progressName);
    for (size_t i = 0; i < StatusPanels.size(); ++i)
        StatusPanels[i]->setText(StatusStartTexts[i].translated());
    // Once the worker reports there, the panels show its state.
    RetranslateUploadStatus();
    fitStatusPanels();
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
    for (size_t i = 0; i < StatusPanels.size(); ++i) {
        QLabel *panel = StatusPanels[i];
        const QFontMetrics metrics = panel->fontMetrics();
        int needed = 0;
        for (const QString &text : longest[i])
            needed = std::max(needed, metrics.horizontalAdvance(text));
        const int margins = panel->contentsMargins().left() + panel->contentsMargins().right() + 2 * panel->margin();
        panel->setFixedWidth(std::max(StatusPanelWidths[i], needed + margins + 4));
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
    if (gridViewport && event->type() == QEvent::Resize) {
        FitColumns();
    } else if (gridViewport && event->type() == QEvent::MouseButtonPress) {
        // After the grid has handled the press (which may move its current row).
        QTimer::singleShot(0, this, &TMainForm::RefreshActionStates);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FormCreate()
{
    try {
        retranslateUi();
        // The two locks exist for the whole run of the process (core/definitions.h).

        // Neither background check is waited for; both free themselves. The
        // update window has no owner and never refers to this window.
        TThreadUpdate::Start(DistributionHost(), [](const UpdateOffer &offer) {
            TFormUpdate window;
            window.Fill(offer.RunningVersion, offer.NewVersion, offer.Lines, offer.DownloadAddress);
            DialogRunner::exec(&window);
        });
        CreateUploadWorker();
        TThreadStartup::Start(DistributionHost());
        StartUploadWorker();

        {
            LockHold hold(QueueLock);
            queue->clear();
        }
        history->clear();
        QueueCount = 0;
        HistoryCount = 0;

        // Applies the stored language and sets the switch from autostart.
        LoadSettings(ProgramFilePath(SettingsFileName), [this](const QString &code) { ApplyLanguage(code); });
        settingsLoaded = true;
        LoadQueueAndHistory();
        TakeCommandLine();

        // The queue view takes dropped files from now on.
        EnableFileDrops();

        PrepareViews();
    } catch (const std::exception &failure) {
        Prompt().ShowError(QString::fromStdString(failure.what()));
    }
    if (!isVisible())
        resize(OpeningSize());

    createFinished = true;
    TakePendingHandOvers();
    // A termination that came during the load is carried out by the event loop.
    if (terminationPending)
        QTimer::singleShot(0, this, &TMainForm::RunPendingTermination);
}

bool TMainForm::ConfirmAbortTransfer()
{
    return Prompt().Confirm(Tr("Přerušit přenos?"));
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (closeDone) {
        event->accept();
        return;
    }
    if (!FormClose(true)) {
        event->ignore();
        return;
    }
    closeDone = true;
    event->accept();
    Q_EMIT FormClosed(processExitStatus);
}

bool TMainForm::FormClose(bool askFirst)
{
    if (closeRunning)
        return false;
    if (askFirst && TransferInProgress && !ConfirmAbortTransfer())
        return false;

    // The worker is told to stop and given a moment to leave its transfer;
    // from then on its calls to this thread no longer wait.
    StopUploadWorker();
    CloseUiThreadCalls();

    try {
        SaveState();
    } catch (const std::exception &failure) {
        Prompt().ShowError(QString::fromStdString(failure.what()));
        return false;
    }
    return true;
}

void TMainForm::SaveState()
{
    // Settings, queue and history are saved here in that order, each only
    // once it has been loaded, so a run that never read them cannot
    // overwrite them.
    if (settingsLoaded)
        SaveSettings(ProgramFilePath(SettingsFileName));
    SaveQueueAndHistory();
}

void TMainForm::TerminationRequested()
{
    terminationPending = true;
    DialogRunner::refuseAll();
    RunPendingTermination();
}

void TMainForm::RunPendingTermination()
{
    if (!terminationPending || closeDone)
        return;
    // Let the step that asked a question finish, and the load complete,
    // before the state is saved.
    if (!createFinished || DialogRunner::depth() > 0 || closeRunning) {
        QTimer::singleShot(20, this, &TMainForm::RunPendingTermination);
        return;
    }
    const bool saved = FormClose(false);
    if (!saved)
        qWarning("Parcelo Uploader: the state could not be saved while ending");
    processExitStatus = saved ? 0 : 1;
    closeDone = true;
    if (logindWatcher)
        logindWatcher->releaseInhibitor();
    close();
    Q_EMIT FormClosed(processExitStatus);
}

void TMainForm::PrepareViews()
{
    const QString caption = QStringLiteral("Parcelo Uploader v. ") + FileVersionText();
    setWindowTitle(caption);
    QGuiApplication::setApplicationDisplayName(caption);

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
    // One pixel per column goes to the grid lines; widths stay positive even
    // in a grid that is not laid out yet.
    const int queueWidth = GridFiles->viewport()->width();
    const int numberWidth = columnWidthFor(GridFiles, QueueNumberWidth, {QStringLiteral("99999"), Tr("č.")});
    const int sizeWidth = columnWidthFor(GridFiles, QueueSizeWidth, {FormatFileSize(1048570), Tr("velikost")});
    GridFiles->setColumnWidth(QueueModel::ColumnNumber, numberWidth);
    GridFiles->setColumnWidth(QueueModel::ColumnSize, sizeWidth);
    GridFiles->setColumnWidth(QueueModel::ColumnFile,
                              std::max(1, queueWidth - numberWidth - sizeWidth - QueueModel::ColumnCount));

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
    } else {
        ActionPridatSoubor->setEnabled(false);
        ActionPridatAdresar->setEnabled(false);
        ActionOdstranitSoubor->setEnabled(false);
        ActionMoveUp->setEnabled(false);
        ActionMoveDown->setEnabled(false);
        ActionClearFront->setEnabled(false);
        const int historyRow = currentHistoryRow();
        ActionCopyURL->setEnabled(historyRow <= history->count()
                                  && !history->row(historyRow - 1).Url.isEmpty());
        ActionShowURL->setEnabled(true);
        ActionClearHistory->setEnabled(true);
    }
}

void TMainForm::ToggleTransfer()
{
    if (!UploadSwitch || QueueCount == 0 || ConfirmAbortTransfer())
        UploadSwitch = !UploadSwitch;
    GridFiles->viewport()->update();
    FocusGridOfPage();
}

void TMainForm::FocusGridOfPage()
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
    FocusGridOfPage();
}

void TMainForm::ActionLangExecute(QAction *action)
{
    QString code;
    if (action == ActionLangCS)
        code = QStringLiteral("cs");
    else if (action == ActionLangSK)
        code = QStringLiteral("sk");
    else if (action == ActionLangEN)
        code = QStringLiteral("en");
    LanguageCode.set(code);
    ApplyLanguage(code);
}

void TMainForm::ApplyLanguage(const QString &code)
{
    if (code == QLatin1String("cs"))
        ActionLangCS->setChecked(true);
    else if (code == QLatin1String("en"))
        ActionLangEN->setChecked(true);
    else if (code == QLatin1String("sk"))
        ActionLangSK->setChecked(true);
    else
        ActionLangSystem->setChecked(true);

    SwitchLanguage(code);
    retranslateUi();
    PrepareViews();
}
