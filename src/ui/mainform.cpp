// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainform.h"

#include "app/actionstates.h"
#include "app/session.h"
#include "app/transferdisplay.h"
#include "checks/threadupdate.h"
#include "checks/version.h"
#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/historyview.h"
#include "core/languageswitch.h"
#include "core/queuemodel.h"
#include "core/singleinstance.h"
#include "core/translate.h"
#include "ui/aboutbox.h"
#include "ui/applicationtitle.h"
#include "ui/cachedprogressbar.h"
#include "ui/desktopintegration.h"
#include "ui/dialogfit.h"
#include "ui/dialogrunner.h"
#include "ui/filedialogtexts.h"
#include "ui/focusmarks.h"
#include "ui/forminfo.h"
#include "ui/formupdate.h"
#include "ui/historyfilterbar.h"
#include "ui/historypage.h"
#include "ui/layoutkeeper.h"
#include "ui/mainactions.h"
#include "ui/messageboxes.h"
#include "ui/queuepage.h"
#include "ui/queuetotalsline.h"
#include "ui/repainthold.h"
#include "ui/selectioncommands.h"
#include "ui/settingsexchange.h"
#include "ui/statusbarpanels.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The size the window was laid out for.
constexpr QSize DesignedSize{800, 600};

// The wait cursor for as long as it lives; the cursor shown before comes back.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A dialog title made from an action's caption: no accelerator mark, no dots.
QString titleFromCaption(QString caption)
{
    caption.remove(QLatin1Char('&'));
    while (caption.endsWith(QLatin1Char('.')) || caption.endsWith(QLatin1Char(' ')))
        caption.chop(1);
    return caption;
}

// The progress bar shows the text in the panel of the share sent.
QString withoutColon(QString text)
{
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

TMainForm::TMainForm(MainFormSetup setup, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    resize(DesignedSize);
    setMinimumSize(510, 197);
    // It opens within its screen, title bar included, and shows which
    // control has the focus.
    KeepOnScreen(this, [this] {
        if (layout)
            layout->fittedToScreen();
    });
    ShowKeyboardFocusMarks(this);
    boxes = std::make_unique<MessageBoxes>(this);
    SetPrompt(boxes.get());
    // The stored queue is read and its files looked up while the window is made.
    session = std::make_unique<Session>(std::move(setup));

    actions = new MainActions(*this);
    sendingViews = new RepaintHold(&TransferDisplay::redrawInterval, this);
    createPages();
    panels = new StatusBarPanels(*statusBar(), *sendingViews);

    DesktopIntegration::Window desktopParts;
    desktopParts.MainWindow = this;
    desktopParts.UploadSwitch = actions->ActionUploadSwitch;
    desktopParts.Skip = actions->ActionPreskocit;
    desktopParts.ShareBetweenFiles = [this] { return session->stretchShare(0); };
    desktopParts.ShutdownAfter = actions->ActionShutdownAfter;
    desktopParts.Exit = actions->FileExit;
    desktop = new DesktopIntegration(desktopParts, this);
    layout = std::make_unique<LayoutKeeper>(*this, *MainPageControl, *queuePage, *historyPage);

    bindSession();
    bindActions();
}

TMainForm::~TMainForm()
{
    // The worker is let go while every part of the window the session
    // tells of still exists.
    session.reset();
    SetPrompt(nullptr);
}

void TMainForm::createPages()
{
    MainPageControl = new QTabWidget(this);
    MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
    queuePage = new QueuePage(session->queue(), actions->PopupMenuGridFiles, MainPageControl);
    historyPage = new HistoryPage(session->historyView(), actions->PopupMenuGridHistory, MainPageControl);
    MainPageControl->addTab(queuePage, QString());
    MainPageControl->addTab(historyPage, QString());
    MainPageControl->setCurrentWidget(queuePage);

    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralLayout->addWidget(MainPageControl, 1);
    ProgressBarOneFile = new CachedProgressBar(central);
    ProgressBarOneFile->setObjectName(QStringLiteral("ProgressBarOneFile"));
    ProgressBarOneFile->setRange(0, 100);
    ProgressBarOneFile->setValue(0);
    ProgressBarOneFile->setTextVisible(false);
    ProgressBarOneFile->setFixedHeight(17);
    centralLayout->addWidget(ProgressBarOneFile);
    setCentralWidget(central);

    // Page changes: widths for the page now shown, the actions of that page,
    // and the focus to its grid, unless the user is on the page tabs themselves.
    connect(MainPageControl, &QTabWidget::currentChanged, this, [this] {
        FitColumns();
        RefreshActionStates();
        if (!MainPageControl->tabBar()->hasFocus())
            focusGridOfPage();
    });
    for (GridPage *page : {static_cast<GridPage *>(queuePage), static_cast<GridPage *>(historyPage)})
        connect(page, &GridPage::statesMayHaveChanged, this, &TMainForm::RefreshActionStates);

    // Page keys for the whole window: the grids would take Ctrl+PageDown
    // for themselves.
    auto pageKey = [this](const char *name, QList<QKeySequence> keys, int offset) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, offset] {
            const int pages = MainPageControl->count();
            MainPageControl->setCurrentIndex((MainPageControl->currentIndex() + offset + pages) % pages);
            focusGridOfPage();
        });
        addAction(action);
    };
    pageKey("ActionNextPage", {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    pageKey("ActionPreviousPage",
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
             QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
            -1);
}

void TMainForm::bindSession()
{
    Session *run = session.get();
    connect(run, &Session::languageLoaded, this, &TMainForm::ApplyLanguage);
    connect(run, &Session::aboutToSave, this, [this] { session->setLayoutToStore(layout->toStore()); });
    connect(run, &Session::closed, this, &TMainForm::sessionClosed);
    connect(run, &Session::raiseRequested, this, &TMainForm::bringToFront);
    // The update window has no owner and never refers to this window.
    connect(run, &Session::updateOffered, this, [](const UpdateOffer &offer) {
        TFormUpdate window;
        window.Fill(offer.RunningVersion, offer.NewVersion, offer.Lines, offer.DownloadAddress);
        DialogRunner::exec(&window);
    });
    connect(run, &Session::shutdownRequestChanged, actions->ActionShutdownAfter, &QAction::setChecked);
    connect(run, &Session::sendingSwitched, desktop, &DesktopIntegration::sendingSwitched);
    connect(run, &Session::fileStarting, desktop, &DesktopIntegration::fileStarting);
    connect(run, &Session::fileEnded, desktop, &DesktopIntegration::fileEnded);
    connect(run, &Session::sendingSwitched, this, &TMainForm::RefreshActionStates);
    // Skipping is for a file that is going out.
    connect(run, &Session::fileStarting, this, &TMainForm::RefreshActionStates);
    connect(run, &Session::fileEnded, this, &TMainForm::RefreshActionStates);
    connect(run, &Session::loginRefused, desktop, &DesktopIntegration::loginRefused);
    connect(run, &Session::queueSent, desktop, &DesktopIntegration::queueSent);
    connect(desktop, &DesktopIntegration::raiseRequested, this, &TMainForm::bringToFront);
    // What the worker changes is drawn with the rest of the transfer.
    connect(run, &Session::workerChanging, this, [this](Session::WorkerChange change) {
        if (change == Session::WorkerChange::Queue) {
            sendingViews->changing(queuePage->grid());
            sendingViews->changing(queuePage->totals());
        } else {
            sendingViews->changing(historyPage->grid());
            sendingViews->changing(historyPage->filterBar());
        }
    });
    connect(&run->transfer(), &TransferDisplay::panelsShown, this,
            [this](const std::array<QString, 4> &texts, const QString &wait, bool beside) {
                panels->show(texts, beside ? wait : QString());
                desktop->statusShown(texts, wait);
            });
    connect(&run->transfer(), &TransferDisplay::transferShown, this, &TMainForm::showTransfer);
    // The session ends: the close without a question.
    connect(qApp, &QGuiApplication::commitDataRequest, run, &Session::requestTermination);
}

void TMainForm::bindActions()
{
    const MainActions &a = *actions;
    connect(a.ActionPridatSoubor, &QAction::triggered, this, &TMainForm::ActionPridatSouborExecute);
    connect(a.ActionPridatAdresar, &QAction::triggered, this, &TMainForm::ActionPridatAdresarExecute);
    SelectionCommands::Parts picked;
    picked.Run = session.get();
    picked.Actions = actions;
    picked.Pages = MainPageControl;
    picked.Queue = queuePage;
    picked.History = historyPage;
    picked.Panels = panels;
    picked.ShowQueuePage = [this] { showQueuePage(); };
    selection = new SelectionCommands(std::move(picked), this);
    connect(a.ActionClearFront, &QAction::triggered, this, [this] {
        if (session->clearQueue())
            RefreshActionStates();
    });
    connect(a.ActionShowURL, &QAction::triggered, this, &TMainForm::ActionShowURLExecute);
    connect(a.ActionExportovatZaznam, &QAction::triggered, this, &TMainForm::ActionExportovatZaznamExecute);
    connect(a.FileExit, &QAction::triggered, this, [this] {
        exitRequested = true;
        close();
        exitRequested = false;
    });
    connect(a.ActionUploadSwitch, &QAction::triggered, this, [this] {
        session->toggleSending();
        focusGridOfPage();
    });
    connect(a.ActionClearHistory, &QAction::triggered, this, [this] {
        if (session->clearHistory())
            RefreshActionStates();
    });
    // The queue page once files have gone there; files that were there
    // already get a note instead.
    connect(a.ActionOdeslatZnovu, &QAction::triggered, this, [this] {
        if (!session->sendAgain(historyPage->selectedRows()))
            return;
        MainPageControl->setCurrentWidget(queuePage);
        focusGridOfPage();
    });
    connect(a.ActionHledat, &QAction::triggered, this, [this] {
        MainPageControl->setCurrentWidget(historyPage);
        historyPage->openFilter();
        RefreshActionStates();
    });
    connect(a.ActionSetup, &QAction::triggered, this, [this] {
        ExchangeSettings(this);
        focusGridOfPage();
    });
    connect(a.ActionShutdownAfter, &QAction::triggered, session.get(), &Session::toggleShutdownAfter);
    connect(a.ActionAbout, &QAction::triggered, this, &TMainForm::ActionAboutExecute);
    connect(a.languageGroup, &QActionGroup::triggered, this, [this](QAction *action) {
        const QString code = actions->languageOf(action);
        session->chooseLanguage(code);
        ApplyLanguage(code);
    });
}

void TMainForm::AdoptSingleInstance(std::unique_ptr<SingleInstance> instance)
{
    session->adoptSingleInstance(std::move(instance));
}

void TMainForm::retranslateUi()
{
    actions->retranslate();
    // Alt and the marked letter show the page.
    MainPageControl->setTabText(MainPageControl->indexOf(queuePage), Tr("&Fronta souborů"));
    MainPageControl->setTabText(MainPageControl->indexOf(historyPage), Tr("Zá&znam přenosu"));
    queuePage->retranslate();
    historyPage->retranslate();
    panels->retranslate();
    // The progress bar is named after the panel that shows its figure.
    ProgressBarOneFile->setAccessibleName(withoutColon(Tr("Přeneseno:")));
    // Qt names the tab bar's scroll buttons once, in the language of that moment.
    for (QToolButton *button : MainPageControl->tabBar()->findChildren<QToolButton *>()) {
        if (button->objectName() == QLatin1String("ScrollLeftButton"))
            button->setAccessibleName(QTabBar::tr("Scroll Left"));
        else if (button->objectName() == QLatin1String("ScrollRightButton"))
            button->setAccessibleName(QTabBar::tr("Scroll Right"));
    }
    desktop->retranslate();
    // Once the worker reports there, the panels show its state.
    if (session->uploadWorker())
        session->transfer().showPanels();
}

void TMainForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QMainWindow::changeEvent(event);
}

void TMainForm::FormCreate()
{
    retranslateUi();
    // The two locks exist for the whole run of the process (core/definitions.h).
    session->start();
    // The queue view takes dropped files from now on.
    queuePage->takeDrops();
    PrepareViews();
    if (!isVisible()) {
        resize(OpeningSize());
        // As the user left it, within the screens there are now.
        layout->restore(session->storedLayout());
    }
    session->creationFinished();
    // The tray once the window is up: the start never waits for the desktop.
    QTimer::singleShot(0, desktop, &DesktopIntegration::start);
}

QSize TMainForm::OpeningSize() const
{
    const QSize wanted(std::max(DesignedSize.width(), actions->toolBarWidth()), DesignedSize.height());
    // Never larger than the screen it opens on (its frame too, where known).
    const QRect room = RoomOnScreen(this);
    return room.isValid() ? wanted.boundedTo(room.size()).expandedTo(minimumSize()) : wanted;
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Where so set, the close box leaves the program running in the tray;
    // "&Konec" and the session's requests end it.
    if (!exitRequested && session->phase() == Session::Phase::Running && !session->ending()
        && desktop->closeHidesWindow()) {
        event->ignore();
        desktop->hideToTray();
        return;
    }
    event->setAccepted(session->requestClose());
}

void TMainForm::sessionClosed(int exitStatus)
{
    // Whatever was held back is drawn; nothing is held any more.
    sendingViews->stop();
    hide();
    Q_EMIT FormClosed(exitStatus);
}

void TMainForm::PrepareViews()
{
    const QString caption = QStringLiteral("Parcelo Uploader v. ") + FileVersionText();
    setWindowTitle(caption);
    SetApplicationTitle(caption);

    session->queue().setHeaderTexts({Tr("č."), Tr("soubor"), Tr("velikost")});
    session->history().setHeaderTexts({Tr("čas"), Tr("soubor"), Tr("URL"), Tr("výsledek")});

    FitColumns();
    actions->enableAll();
    viewsPrepared = true;
    // The help menu is the last menu, the settings button the last one of the
    // tool bar after a spacer: both already sit at the right end.
    RefreshActionStates();
}

void TMainForm::FitColumns()
{
    queuePage->fitColumns();
    historyPage->fitColumns();
}

ViewState TMainForm::viewState() const
{
    ViewState view;
    view.HistoryPage = MainPageControl->currentWidget() == historyPage;
    view.QueueRow = queuePage->currentRow();
    view.HistoryRow = historyPage->currentRow();
    if (view.HistoryPage)
        view.HistoryRows = historyPage->selectedRows();
    else
        view.QueueRows = queuePage->selectedRows();
    return view;
}

void TMainForm::RefreshActionStates()
{
    // Before the views are prepared every action but Exit stays disabled.
    if (viewsPrepared)
        actions->apply(session->actionStates(viewState()));
}

void TMainForm::ApplyLanguage(const QString &code)
{
    actions->checkLanguage(code);
    SwitchLanguage(code);
    retranslateUi();
    PrepareViews();
}

void TMainForm::showTransfer(const TransferFrame &frame)
{
    queuePage->totals()->showTransfer(frame.SentOfFirst, frame.BytesPerSecond, sendingViews);
    // The launcher's bar: the whole queue as this stretch of sending has it.
    if (frame.Share)
        desktop->shareShown(session->stretchShare(frame.SentOfFirst));
    if (!frame.Bar)
        return;
    QProgressBar *bar = ProgressBarOneFile;
    // Drawn again only when it changes.
    if (bar->maximum() != frame.Bar->Maximum || bar->minimum() != 0 || bar->value() != frame.Bar->Value)
        sendingViews->changing(bar);
    if (bar->maximum() != frame.Bar->Maximum || bar->minimum() != 0)
        bar->setRange(0, frame.Bar->Maximum);
    if (bar->value() != frame.Bar->Value)
        bar->setValue(frame.Bar->Value);
}

void TMainForm::bringToFront(const QString &activationToken)
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible())
        show();
    raise();
    // On Wayland the toolkit activates with the token it finds here (and
    // removes it); without one the compositor may only mark the window.
    if (!activationToken.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    activateWindow();
}

void TMainForm::showQueuePage()
{
    MainPageControl->setCurrentWidget(queuePage);
    queuePage->grid()->setFocus();
}

void TMainForm::focusGridOfPage()
{
    if (MainPageControl->currentWidget() == historyPage)
        historyPage->grid()->setFocus();
    else
        queuePage->grid()->setFocus();
}

void TMainForm::ActionPridatSouborExecute()
{
    QFileDialog dialog(this, Tr("Přidat soubor(y) do fronty"));
    dialog.setObjectName(QStringLiteral("OpenDialogFiles"));
    FileDialogTexts::apply(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!lastFileFolder.isEmpty())
        dialog.setDirectory(lastFileFolder);
    if (DialogRunner::exec(&dialog) != QDialog::Accepted)
        return;
    lastFileFolder = dialog.directory().absolutePath();
    session->addPaths(dialog.selectedFiles());
    showQueuePage();
}

void TMainForm::ActionPridatAdresarExecute()
{
    QFileDialog dialog(this, titleFromCaption(actions->ActionPridatAdresar->text()));
    dialog.setObjectName(QStringLiteral("OpenDialogFolder"));
    FileDialogTexts::apply(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(DocumentsFolder());
    if (DialogRunner::exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString folder = dialog.selectedFiles().constFirst();
    {
        const WaitCursor wait;
        session->addPaths({folder});
    }
    showQueuePage();
}

void TMainForm::ActionShowURLExecute()
{
    TFormInfo window(this);
    window.FillInfo(session->addresses(historyPage->selectedRows()));
    DialogRunner::exec(&window);
}

void TMainForm::ActionExportovatZaznamExecute()
{
    QFileDialog dialog(this, Tr("Exportovat záznam přenosu"));
    dialog.setObjectName(QStringLiteral("SaveDialogHistory"));
    FileDialogTexts::apply(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({Tr("Soubory CSV (*.csv)"), Tr("Všechny soubory (*)")});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // The question about a file that exists is the program's own box.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(lastExportFolder.isEmpty() ? DocumentsFolder() : lastExportFolder);
    dialog.selectFile(Tr("Záznam přenosu") + QStringLiteral(".csv"));
    if (DialogRunner::exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    lastExportFolder = QFileInfo(path).absolutePath();
    if (session->exportHistory(path))
        focusGridOfPage();
}

void TMainForm::ActionAboutExecute()
{
    {
        TAboutBox box(this);
        DialogRunner::exec(&box);
    }
    focusGridOfPage();
}
