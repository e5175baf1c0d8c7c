// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/queuemodel.h"
#include "core/uithreadcall.h"
#include "support/namedchild.h"
#include "support/dialoganswerer.h"
#include "support/mainformaccess.h"
#include "app/transferdisplay.h"
#include "ui/applicationtitle.h"
#include "ui/mainform.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPaintEvent>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QHeaderView>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <csignal>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Drives a real main window through Qt Test, first its actions, menus, layout and questions, then
// how its labels and bar paint. A fresh form is built before each test or data row, without the
// upload worker, and the tests call FormCreate themselves, because one of them looks at the state
// before it. The upload switch, the transfer flag and the gate for calls into the UI thread are
// shared by the whole program, so they are reset around each test. Questions are met by a
// DialogAnswerer that has to exist before the box opens. The painting tests count paint events of
// the widgets beneath and compare screen pictures.
class TestMainForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everyActionWaitsForPreparedViews();
    void captionTextsAndLayout();
    void menusToolBarAndPopupsShowTheActionList();
    void actionKeysAndTooltips_data();
    void actionKeysAndTooltips();
    void actionStatesFollowPageAndQueue_data();
    void actionStatesFollowPageAndQueue();
    void startStopAsksOnlyWhenSendingAFullQueue();
    void closeAsksOnlyDuringATransfer();
    void columnsStayPositiveAtTheSmallestSize();
    void languageCheckMarks_data();
    void languageCheckMarks();
    void terminationRefusesTheOpenBoxFirst();
    void totalsPaintNothingBeneath_data();
    void totalsPaintNothingBeneath();
    void panelsPaintNothingBeneath_data();
    void panelsPaintNothingBeneath();
    void unchangedDrawingPaintsNothing();
    void barShowsTheStylesBar_data();
    void barShowsTheStylesBar();

private:
    template <typename T> T *child(const char *name) const { return NamedChild<T>(form.get(), name); }
    QAction *action(const char *name) const { return child<QAction>(name); }
    void addFiles(int n);
    // The rows here are made up and sending is switched on by hand: no
    // worker may try to send them (tst_threadupload tests the worker).
    static MainFormSetup withoutWorker()
    {
        MainFormSetup setup;
        setup.UploadWorker = false;
        return setup;
    }

    // Owned here and rebuilt by init(); closeAsksOnlyDuringATransfer() also replaces it halfway,
    // so a pointer to a child widget must not be kept across that point.
    std::unique_ptr<TMainForm> form;
    // Lives as long as the test object, so all tests share the one folder and init() has to empty
    // it between them.
    QTemporaryDir programFolder;
};

void TestMainForm::initTestCase()
{
    // The forms load and save the queue and the history here.
    QVERIFY(programFolder.isValid());
    // Set once, before init() builds the first form, so that no form can be created while the
    // variable still points elsewhere. encodeName() gives the path in the bytes the file system
    // uses.
    qputenv("PARCELO_UPLOADER_HOME", QFile::encodeName(programFolder.path()));
}

// Runs before each test function and, for the tests with data, before each row. So a row starts
// with an empty folder, reset program state and a new form, whatever the row before it did.
void TestMainForm::init()
{
    // Each test starts without stored lists.
    for (const QString &name : QDir(programFolder.path()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY(QFile::remove(programFolder.filePath(name)));
    ResetProgramState();
    // An accepted close leaves these calls closed, as closeAsksOnlyDuringATransfer() checks, so
    // they are opened again before the next form is made.
    OpenUiThreadCalls();
    // This is construction alone. Settings and views are not prepared until the test calls
    // FormCreate(), which lets a test write settings.ini first.
    form = std::make_unique<TMainForm>(withoutWorker());
}

void TestMainForm::cleanup()
{
    // The test's own close: nothing must be asked.
    TransferInProgress = false;
    // The form goes before the reset, so that anything its destruction still does to the program
    // state is reset as well.
    form.reset();
    ResetProgramState();
}

// Appends n rows behind those already queued: addFiles(3) adds /tmp/file1, /tmp/file2 and
// /tmp/file3, and addFiles(0) adds nothing. The paths are just text here; no file is created for
// them.
void TestMainForm::addFiles(int n)
{
    // The queue is shared under this lock, and the hold lasts until the function returns, so the
    // rows go in as one step.
    LockHold hold(QueueLock);
    for (int i = 1; i <= n; ++i)
        QueueOf(*form).append(QueueRowOf(QStringLiteral("/tmp/file%1").arg(i), 1));
}

// Checks the enabled states twice, on the bare form and again after FormCreate(). The actions are
// found by object name, and the negative lookahead in the pattern leaves out names that go on with
// NextPage or PreviousPage.
void TestMainForm::everyActionWaitsForPreparedViews()
{
    // The action list; the page keys are the window's own, not in it.
    const QList<QAction *> actions = form->findChildren<QAction *>(
        QRegularExpression(QStringLiteral("^(Action|FileExit)(?!NextPage|PreviousPage)")));
    // The exact count also keeps the loops below from passing on an empty list. It matches the 27
    // rows of actionKeysAndTooltips_data(), so a new action has to be added in both places.
    QCOMPARE(actions.size(), 27);
    // Before FormCreate() the window can be left but nothing else can be started: FileExit is the
    // one action that must be enabled.
    for (QAction *a : actions)
        QCOMPARE(a->isEnabled(), a->objectName() == QLatin1String("FileExit"));
    QVERIFY(action("ActionLangSystem")->isChecked());

    form->FormCreate();
    for (QAction *a : actions) {
        // Thirteen names are skipped, so the check below covers the other fourteen of the 27.
        if (a->objectName() == QLatin1String("ActionCopyURL") || a->objectName() == QLatin1String("ActionShowURL")
            || a->objectName() == QLatin1String("ActionClearHistory") || a->objectName() == QLatin1String("ActionOdstranitSoubor")
            || a->objectName() == QLatin1String("ActionOdeslatZnovu") || a->objectName() == QLatin1String("ActionPreskocit")
            || a->objectName() == QLatin1String("ActionOtevritURL") || a->objectName() == QLatin1String("ActionOdstranitZaznam")
            || a->objectName() == QLatin1String("ActionOdlozit") || a->objectName() == QLatin1String("ActionZkopirovatCestu")
            || a->objectName() == QLatin1String("ActionOtevritSlozku")
            || a->objectName() == QLatin1String("ActionMoveUp") || a->objectName() == QLatin1String("ActionMoveDown"))
            continue; // by page and queue, below
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    }
}

void TestMainForm::captionTextsAndLayout()
{
    form->FormCreate();
    QVERIFY(form->windowTitle().startsWith(QStringLiteral("Parcelo Uploader v. ")));
    QCOMPARE(ApplicationTitle(), form->windowTitle());
    // The height is fixed by the test, while the width has just a lower bound and may come out
    // larger.
    QCOMPARE(form->height(), 600);
    QVERIFY(form->width() >= 800);
    QCOMPARE(form->minimumSize(), QSize(510, 197));

    auto *pages = child<QTabWidget>("MainPageControl");
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(0), QStringLiteral("&Fronta souborů"));
    QCOMPARE(pages->tabText(1), QStringLiteral("Zá&znam přenosu"));
    QCOMPARE(pages->currentIndex(), 0);

    const QStringList starts{"Odpojen", "Rychlost:", "Přeneseno:", "Do konce:"};
    // The designed widths, wider where the font needs it for the longest text.
    const int widths[] = {70, 150, 150, 120};
    const QStringList longest{"Připojen", "Rychlost: 99999.9 kB/s", "Přeneseno:   100%", "Do konce: 00:00:00.000"};
    // The index ties the arrays together: panel i starts with starts[i], is at least widths[i]
    // wide and must have room for longest[i].
    for (int i = 0; i < 4; ++i) {
        auto *panel = form->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(i));
        QVERIFY(panel);
        QCOMPARE(panel->text(), starts[i]);
        QVERIFY(panel->width() >= widths[i]);
        // Measured against contentsRect(), not the full width, because frame and margins take
        // space from the text. A panel could reach its designed width and still cut the text off
        // with a wide font.
        QVERIFY2(panel->fontMetrics().horizontalAdvance(longest[i]) <= panel->contentsRect().width(),
                 qPrintable(longest[i]));
    }

    auto *files = child<QTableView>("GridFiles");
    auto *historyGrid = child<QTableView>("GridHistory");
    QCOMPARE(files->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("č."));
    QCOMPARE(files->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("soubor"));
    QCOMPARE(files->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("velikost"));
    QStringList historyHeaders;
    for (int c = 0; c < 4; ++c)
        historyHeaders << historyGrid->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(historyHeaders, (QStringList{"čas", "soubor", "URL", "výsledek"}));
    // Empty tables show one empty row.
    QCOMPARE(files->model()->rowCount(), 1);
    QCOMPARE(historyGrid->model()->rowCount(), 1);
    QCOMPARE(files->verticalHeader()->defaultSectionSize(), 18);
    QCOMPARE(files->editTriggers(), QAbstractItemView::NoEditTriggers);

    auto *bar = child<QProgressBar>("ProgressBarOneFile");
    QCOMPARE(bar->value(), bar->minimum()); // empty until a file goes out
    QCOMPARE(bar->height(), 17);
}

void TestMainForm::menusToolBarAndPopupsShowTheActionList()
{
    form->FormCreate();
    // A separator is listed as "-", so the comparisons below check where the separators stand as
    // well as the order of the actions.
    auto names = [](const QList<QAction *> &list) {
        QStringList out;
        for (QAction *a : list)
            out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return out;
    };

    QStringList titles;
    for (QAction *menuAction : form->menuBar()->actions())
        if (!menuAction->isSeparator())
            titles << menuAction->text();
    QCOMPARE(titles, (QStringList{"&Soubor", "&Přenos", "&Jazyk (Language)", "&Nápověda"}));

    QCOMPARE(names(child<QMenu>("MenuSoubor")->actions()),
             (QStringList{"ActionPridatSoubor", "ActionPridatAdresar", "ActionOdstranitSoubor", "ActionClearFront",
                          "ActionMoveUp", "ActionMoveDown", "ActionOdlozit", "ActionCopyURL", "ActionShowURL",
                          "ActionExportovatZaznam", "FileExit"}));
    QCOMPARE(names(child<QMenu>("MenuPrenos")->actions()),
             (QStringList{"ActionUploadSwitch", "ActionPreskocit", "ActionOdeslatZnovu", "ActionClearHistory",
                          "ActionHledat", "ActionSetup", "ActionShutdownAfter"}));
    QCOMPARE(names(child<QMenu>("MenuJazyk")->actions()),
             (QStringList{"ActionLangSystem", "ActionLangCS", "ActionLangSK", "ActionLangEN"}));
    QCOMPARE(names(child<QMenu>("MenuNapoveda")->actions()), (QStringList{"ActionAbout"}));
    QCOMPARE(names(child<QMenu>("PopupMenuGridFiles")->actions()),
             (QStringList{"ActionPridatSoubor", "ActionOdstranitSoubor", "ActionClearFront", "ActionMoveUp",
                          "ActionMoveDown", "ActionOdlozit", "-", "ActionPreskocit", "-", "ActionZkopirovatCestu",
                          "ActionOtevritSlozku"}));
    QCOMPARE(names(child<QMenu>("PopupMenuGridHistory")->actions()),
             (QStringList{"ActionCopyURL", "ActionOtevritURL", "ActionShowURL", "-", "ActionZkopirovatCestu",
                          "ActionOtevritSlozku", "ActionOdeslatZnovu", "-", "ActionOdstranitZaznam",
                          "ActionClearHistory", "ActionHledat"}));

    // Tool bar: eight buttons, a spacer, then the settings button at the right end.
    auto *toolBar = child<QToolBar>("ActionMainToolBar");
    const QList<QAction *> items = toolBar->actions();
    // Ten items are the eight named buttons, the spacer at index 8 and the settings button. The
    // spacer is checked through this count and through the position of the last button further
    // down.
    QCOMPARE(items.size(), 10);
    QStringList buttons;
    for (int i = 0; i < 8; ++i)
        buttons << items[i]->objectName();
    QCOMPARE(buttons, (QStringList{"ActionPridatSoubor", "ActionPridatAdresar", "ActionOdstranitSoubor",
                                   "ActionMoveUp", "ActionMoveDown", "ActionUploadSwitch", "ActionPreskocit",
                                   "ActionClearHistory"}));
    QCOMPARE(items.last()->objectName(), QStringLiteral("ActionSetup"));
    QCOMPARE(toolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    form->show();
    // The geometry read from here on is settled by showing the window; before that the tool bar
    // and the menu bar may not have been laid out at their final size.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // widgetForAction() gives the button the tool bar made for the action. Its text differs from
    // the action's own, which actionKeysAndTooltips() expects to be "&Nastavení...".
    auto *settingsButton = qobject_cast<QToolButton *>(toolBar->widgetForAction(action("ActionSetup")));
    QVERIFY(settingsButton);
    QCOMPARE(settingsButton->text(), QStringLiteral("Nas&tavení..."));
    QVERIFY(settingsButton->isVisible()); // not pushed into the overflow menu
    // The 12 pixels leave room for margins that differ between styles; the menu bar checks below
    // use the same allowance.
    QVERIFY(settingsButton->geometry().right() >= toolBar->contentsRect().right() - 12);

    // Help at the right end of the menu bar, the other menus at its left.
    QMenuBar *bar = form->menuBar();
    const QRect help = bar->actionGeometry(child<QMenu>("MenuNapoveda")->menuAction());
    const QRect language = bar->actionGeometry(child<QMenu>("MenuJazyk")->menuAction());
    QVERIFY(help.right() >= bar->width() - 12);
    QVERIFY(language.right() < bar->width() / 2);
    QVERIFY(bar->actionGeometry(child<QMenu>("MenuSoubor")->menuAction()).left() <= 12);
}

// One row for each action of the list. The text carries the & that marks its access key, while the
// tooltip is written without it, and an empty key means that the action must have no shortcut at
// all.
void TestMainForm::actionKeysAndTooltips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<bool>("hasIcon");
    QTest::newRow("add files") << "ActionPridatSoubor" << "&Přidat soubor(y) ..." << "Ins" << "Přidat soubor do fronty" << true;
    QTest::newRow("add folder") << "ActionPridatAdresar" << "Přidat &adresář ..." << "Shift+Ins" << "Přidat adresář ..." << true;
    QTest::newRow("remove") << "ActionOdstranitSoubor" << "&Odstranit" << "Del" << "Odstranit soubor z fronty" << true;
    QTest::newRow("clear queue") << "ActionClearFront" << "V&yprázdnit frontu" << "Ctrl+Del" << "Vyprázdnit frontu" << true;
    QTest::newRow("up") << "ActionMoveUp" << "&Nahoru" << "Ctrl+N" << "Posunout ve frontě nahoru" << true;
    QTest::newRow("down") << "ActionMoveDown" << "&Dolů" << "Ctrl+D" << "Posunout ve frontě dolů" << true;
    QTest::newRow("copy") << "ActionCopyURL" << "Zkopírovat &URL" << "" << "Zkopírovat URL uložených souborů do schránky" << true;
    QTest::newRow("show") << "ActionShowURL" << "Zo&brazit URL" << "" << "Zobrazit URL uložených souborů" << false;
    QTest::newRow("exit") << "FileExit" << "&Konec" << "" << "Ukončí" << true;
    QTest::newRow("start stop") << "ActionUploadSwitch" << "&Start / Stop" << "F5" << "Start / Stop nahrávání na Parcelo" << true;
    QTest::newRow("clear history") << "ActionClearHistory" << "&Vymazat historii" << "" << "Vymazat historii nahrávání (seznam souborů)" << true;
    QTest::newRow("settings") << "ActionSetup" << "&Nastavení..." << "F4" << "Nastavení..." << true;
    QTest::newRow("send again") << "ActionOdeslatZnovu" << "Odeslat &znovu" << ""
                                << "Přidat soubory vybraných neodeslaných přenosů znovu na konec fronty" << false;
    QTest::newRow("find") << "ActionHledat" << "&Hledat" << "Ctrl+F"
                          << "Hledat v záznamu přenosu podle souboru, URL a výsledku" << false;
    QTest::newRow("export") << "ActionExportovatZaznam" << "&Exportovat záznam..." << ""
                            << "Uložit zobrazený záznam přenosu do souboru CSV" << false;
    QTest::newRow("skip") << "ActionPreskocit" << "Přes&kočit" << ""
                          << "Přerušit odesílání souboru, zařadit ho na konec fronty a pokračovat dalším" << true;
    QTest::newRow("postpone") << "ActionOdlozit" << "Od&ložit" << "" << "Přesunout vybrané soubory na konec fronty" << false;
    QTest::newRow("copy path") << "ActionZkopirovatCestu" << "Zkopírovat &cestu" << "Ctrl+Shift+C"
                               << "Zkopírovat cesty vybraných souborů do schránky" << false;
    QTest::newRow("open folder") << "ActionOtevritSlozku" << "Otevřít &složku" << ""
                                 << "Ukázat vybrané soubory ve správci souborů" << false;
    QTest::newRow("open address") << "ActionOtevritURL" << "Otevřít v &prohlížeči" << ""
                                  << "Otevřít URL vybraných záznamů ve webovém prohlížeči" << false;
    QTest::newRow("remove history rows") << "ActionOdstranitZaznam" << "&Odstranit ze záznamu" << ""
                                         << "Odstranit vybrané řádky ze záznamu přenosu" << false;
    QTest::newRow("shutdown") << "ActionShutdownAfter" << "&Po přenosu vypnout" << "" << "Po přenosu vypnout" << false;
    QTest::newRow("about") << "ActionAbout" << "&O aplikaci..." << "" << "O aplikaci..." << true;
    QTest::newRow("system language") << "ActionLangSystem" << "S&ystémové nastavení" << "" << "Systémové nastavení" << false;
    QTest::newRow("czech") << "ActionLangCS" << "Č&eština" << "" << "Čeština" << false;
    QTest::newRow("slovak") << "ActionLangSK" << "&Slovenčina" << "" << "Slovenčina" << false;
    QTest::newRow("english") << "ActionLangEN" << "E&nglish" << "" << "English" << false;
}

void TestMainForm::actionKeysAndTooltips()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, tooltip);
    QFETCH(bool, hasIcon);
    form->FormCreate();
    QAction *a = action(qPrintable(name));
    QCOMPARE(a->text(), text);
    // toString() without an argument uses the portable form, so "Ctrl+N" or "Ins" compares equal
    // whatever language the desktop runs in. An action without a shortcut gives an empty string.
    QCOMPARE(a->shortcut().toString(), key);
    QCOMPARE(a->toolTip(), tooltip);
    QCOMPARE(!a->icon().isNull(), hasIcon);
}

// The last column lists, as words, the actions that must be enabled; a word known to the test but
// not listed means disabled. "copy" and "again" stand in no row, so those two actions must be
// disabled in all six.
void TestMainForm::actionStatesFollowPageAndQueue_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("currentRow"); // 1-based
    QTest::addColumn<bool>("historyPage");
    QTest::addColumn<QString>("enabled");
    // Always enabled on both pages, and not listed: start/stop, settings,
    // shutdown, about, languages, exit.
    QTest::newRow("empty queue") << 0 << 1 << false << "add folder clear add";
    QTest::newRow("one file") << 1 << 1 << false << "add folder clear add remove";
    // The first of several rows can move down but not up, and the last row the other way round.
    // With a single file both moves are off, because there is no neighbour to change places with.
    QTest::newRow("three files, first") << 3 << 1 << false << "add folder clear add remove down";
    QTest::newRow("three files, middle") << 3 << 2 << false << "add folder clear add remove up down";
    QTest::newRow("three files, last") << 3 << 3 << false << "add folder clear add remove up";
    // The same queue and row as "three files, middle", so the difference comes from the page
    // alone: the queue's actions go off even though a movable row is still current.
    QTest::newRow("history page") << 3 << 2 << true << "show clearhistory";
}

void TestMainForm::actionStatesFollowPageAndQueue()
{
    QFETCH(int, files);
    QFETCH(int, currentRow);
    QFETCH(bool, historyPage);
    QFETCH(QString, enabled);
    form->FormCreate();
    addFiles(files);
    auto *grid = child<QTableView>("GridFiles");
    // The row is chosen after the files are in, since an empty table has just its one blank row.
    // The data count from 1 and the model from 0, so currentRow 3 becomes index 2.
    grid->setCurrentIndex(grid->model()->index(currentRow - 1, 1));
    if (historyPage)
        child<QTabWidget>("MainPageControl")->setCurrentIndex(1);

    // Split into whole words, because a search in the text itself would find "clear" inside
    // "clearhistory" and expect the wrong action on the history page.
    const QStringList on = enabled.split(QLatin1Char(' '));
    const std::pair<const char *, const char *> byWord[] = {
        {"add", "ActionPridatSoubor"}, {"folder", "ActionPridatAdresar"}, {"remove", "ActionOdstranitSoubor"},
        {"clear", "ActionClearFront"}, {"up", "ActionMoveUp"}, {"down", "ActionMoveDown"},
        {"copy", "ActionCopyURL"}, {"show", "ActionShowURL"}, {"clearhistory", "ActionClearHistory"},
        {"again", "ActionOdeslatZnovu"}};
    // Compares both ways: a listed action that is disabled fails, and so does an unlisted one that
    // is enabled. The action's name is the failure message.
    for (const auto &[word, name] : byWord)
        QVERIFY2(action(name)->isEnabled() == on.contains(QLatin1String(word)), name);
    for (const char *always : {"ActionUploadSwitch", "ActionSetup", "ActionShutdownAfter", "ActionAbout",
                               "ActionLangEN", "FileExit", "ActionHledat", "ActionExportovatZaznam"})
        QVERIFY2(action(always)->isEnabled(), always);
}

// Walks the switch through its cases with one form: on and off with an empty queue, on with two
// files, then off with two files, refused and accepted. The order matters, since each step starts
// from the switch position the last one left.
void TestMainForm::startStopAsksOnlyWhenSendingAFullQueue()
{
    form->FormCreate();
    DialogAnswerer answers;
    QAction *startStop = action("ActionUploadSwitch");

    startStop->trigger(); // empty queue: on without a question
    QVERIFY(UploadSwitch);
    startStop->trigger(); // and off again without one
    QVERIFY(!UploadSwitch);
    QVERIFY(answers.shown.isEmpty());

    addFiles(2);
    startStop->trigger(); // switched off: on without a question
    QVERIFY(UploadSwitch);
    QVERIFY(answers.shown.isEmpty());

    // The answer is arranged before the trigger, because the box holds trigger() until it is
    // closed and the checks after it rely on the answer having been given.
    answers.thenClick(QMessageBox::No);
    startStop->trigger();
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Přerušit přenos?")});
    QVERIFY(UploadSwitch);

    answers.thenClick(QMessageBox::Yes);
    startStop->trigger();
    // The list of shown questions grows over the whole test, so 2 means the refused question and
    // this one, with nothing asked in between.
    QCOMPARE(answers.shown.size(), 2);
    QVERIFY(!UploadSwitch);
    QCOMPARE(answers.unexpected, 0);
}

void TestMainForm::closeAsksOnlyDuringATransfer()
{
    form->FormCreate();
    form->show();
    DialogAnswerer answers;

    UploadSwitch = true; // switched on, but nothing in transfer: no question
    TransferInProgress = true;
    answers.thenClick(QMessageBox::No);
    // close() returns false when the window refuses to close, which is what the answer No has to
    // lead to.
    QVERIFY(!form->close());
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Přerušit přenos?")});
    QVERIFY(form->isVisible());
    QVERIFY(!UiThreadCallsClosed()); // nothing was stopped

    answers.thenClick(QMessageBox::Yes);
    QVERIFY(form->close());
    // The accepted close has to shut the calls into the UI thread as well, which the refused one
    // above must leave open.
    QVERIFY(UiThreadCallsClosed());
    QCOMPARE(answers.shown.size(), 2);

    // A run with no transfer closes without asking.
    TransferInProgress = false;
    // The right side is built before the assignment destroys the old form, so for a moment both
    // exist. The calls are opened again after that, when the old form can no longer affect them.
    form = std::make_unique<TMainForm>(withoutWorker());
    OpenUiThreadCalls();
    form->FormCreate();
    form->show();
    QVERIFY(form->close());
    // Still the two questions from the first form, so this close asked nothing.
    QCOMPARE(answers.shown.size(), 2);
    QCOMPARE(answers.unexpected, 0);
}

void TestMainForm::columnsStayPositiveAtTheSmallestSize()
{
    form->FormCreate();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->resize(form->minimumSize());
    // The window system may deliver the new size later, so the test waits for it before it reads
    // any column width.
    QTRY_COMPARE(form->size(), form->minimumSize());
    // The fixed columns keep their designed widths, or more where the font
    // needs it for their widest texts; the file column takes the rest.
    auto *files = child<QTableView>("GridFiles");
    const int number = files->columnWidth(0);
    const int size = files->columnWidth(2);
    QVERIFY(number >= 40 && size >= 67);
    // Strictly less, so the widest text leaves at least one pixel of the column free.
    QVERIFY(files->fontMetrics().horizontalAdvance(QStringLiteral("99999")) < number);
    QVERIFY(files->fontMetrics().horizontalAdvance(QStringLiteral("1023.99 KiB")) < size);
    // The file column takes what the other two leave, less 3 pixels. With a viewport of 480 and
    // columns of 40 and 67 it must be 370 wide. The wait is needed because the columns may follow
    // the resize a little later.
    QTRY_COMPARE(files->columnWidth(1), files->viewport()->width() - number - size - 3);
    QVERIFY(files->columnWidth(1) > 0);

    child<QTabWidget>("MainPageControl")->setCurrentIndex(1);
    auto *historyGrid = child<QTableView>("GridHistory");
    const int time = historyGrid->columnWidth(0);
    const int result = historyGrid->columnWidth(3);
    QVERIFY(time >= 120 && result >= 120);
    QVERIFY(historyGrid->fontMetrics().horizontalAdvance(QStringLiteral("28.12.2000 22:58:58")) < time);
    QVERIFY(historyGrid->fontMetrics().horizontalAdvance(QStringLiteral("chyba přenosu")) < result);
    // What the two fixed columns leave is shared two to one between file and URL, in whole pixels.
    // With a viewport of 480 and both fixed columns at 120, w is 236, the file column 157 and the
    // URL column 78, so rounding down can leave a pixel unused.
    const int w = historyGrid->viewport()->width() - time - result - 4;
    QTRY_COMPARE(historyGrid->columnWidth(1), 2 * w / 3);
    QCOMPARE(historyGrid->columnWidth(2), w / 3);
    QVERIFY(historyGrid->columnWidth(1) > 0 && historyGrid->columnWidth(2) > 0);
}

// The last three rows are the fallback: an empty code, one without an action of its own and one in
// capitals all have to check the system entry. Codes are therefore matched exactly, and "EN" is
// not "en".
void TestMainForm::languageCheckMarks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("checked");
    QTest::newRow("czech") << "cs" << "ActionLangCS";
    QTest::newRow("slovak") << "sk" << "ActionLangSK";
    QTest::newRow("english") << "en" << "ActionLangEN";
    QTest::newRow("system") << "" << "ActionLangSystem";
    QTest::newRow("unknown code") << "de" << "ActionLangSystem";
    QTest::newRow("case matters") << "EN" << "ActionLangSystem";
}

void TestMainForm::languageCheckMarks()
{
    QFETCH(QString, code);
    QFETCH(QString, checked);
    // The code as a stored choice, applied while the settings are loaded.
    QFile settings(programFolder.filePath(QStringLiteral("settings.ini")));
    // Written after init() has emptied the folder and before FormCreate() reads it; a later write
    // would miss the point where the stored choice is applied.
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[global]\r\nlanguage=" + code.toUtf8() + "\r\n");
    // Closing writes out what the file object still buffers, so the form reads the complete text.
    settings.close();
    form->FormCreate();
    // All four marks are compared, so exactly one may be set; a second mark left over from the
    // default would fail too.
    for (const char *name : {"ActionLangSystem", "ActionLangCS", "ActionLangSK", "ActionLangEN"})
        QCOMPARE(action(name)->isChecked(), checked == QLatin1String(name));
    QVERIFY(form->windowTitle().startsWith(QStringLiteral("Parcelo Uploader v. ")));
}

// Ends the program while a question is open and checks the order that follows: the box is answered
// first, then the window closes. The switch and one queued file are what make the action ask in
// the first place.
void TestMainForm::terminationRefusesTheOpenBoxFirst()
{
    form->FormCreate();
    form->show();
    addFiles(1);
    UploadSwitch = true;
    // Connected before anything can close the window, as a spy records just the signals sent after
    // it was created.
    QSignalSpy closed(form.get(), &TMainForm::FormClosed);
    DialogAnswerer answers;
    // While the question is open, the program is told to end, as by the
    // session; the box is left for the termination to answer.
    answers.then([](QDialog *) { ::raise(SIGTERM); });
    action("ActionUploadSwitch")->trigger();
    // The question was answered No: sending stays on, then the close ran.
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Přerušit přenos?")});
    QVERIFY(UploadSwitch);
    // The close may come from a later turn of the event loop, after trigger() has returned, so it
    // is waited for.
    QTRY_VERIFY(!form->isVisible());
    QVERIFY(UiThreadCallsClosed());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.at(0).at(0).toInt(), 0);
    // Later boxes are refused without being shown.
    action("ActionUploadSwitch")->trigger();
    // The count stays at 1, although the switch is still on and the file still queued, which would
    // otherwise bring up the question again.
    QCOMPARE(answers.shown.size(), 1);
    // The refusal is kept in the class, not in the form, so it would outlast this test and turn
    // away the boxes of later ones.
    DialogRunner::resetRefusing();
}

namespace {

// Counts the paint events of a widget that paint where another widget lies.
struct PaintCount : QObject
{
    int count = 0;
    QWidget *const widget;
    // Becomes null when the watched widget is destroyed, and counting then stops instead of
    // reading a dead pointer.
    QPointer<QWidget> over;
    // The second widget must lie inside the first or be the same one, because eventFilter() maps
    // its position up to the first. Passing one widget twice counts that widget's own paints. Qt
    // drops the filter when this object is destroyed.
    PaintCount(QWidget *w, QWidget *under) : widget(w), over(under) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A paint event counts just when its region touches the other widget's rectangle, both in
        // the coordinates of the widget being painted. A window that repaints its far corner for
        // another reason adds nothing.
        if (event->type() == QEvent::Paint && over)
            count += static_cast<QPaintEvent *>(event)->region().intersects(
                QRect(over->mapTo(widget, QPoint(0, 0)), over->size()));
        // The event goes on to the widget, so counting does not change what is painted.
        return false;
    }
};

// What the screen shows where the widget lies.
QImage shownOnScreen(QWidget &widget)
{
    QWidget *window = widget.window();
    // This reads the finished screen, with all widgets and whatever was painted beneath them,
    // where grab() on the widget would render it anew and hide a stale background.
    const QImage screen = window->screen()->grabWindow(window->winId()).toImage();
    const double ratio = screen.devicePixelRatio();
    const QRect at(widget.mapTo(window, QPoint(0, 0)), widget.size());
    // The picture is in device pixels and the geometry is not, so both corner and size are scaled.
    // At a ratio of 2 a widget at 10,20 of size 100 x 17 is cut out at 20,40 with size 200 x 34.
    return screen.copy(QRect((QPointF(at.topLeft()) * ratio).toPoint(), (QSizeF(at.size()) * ratio).toSize()));
}

// Swallows the paint events of a widget.
struct NoPaint : QObject
{
    // Returning true ends the event here, so the widget draws nothing of its own, while its
    // children and the widgets beneath it still get theirs.
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Paint; }
};

// The looks in which each of the painting tests using addStateRows() is run. A new value needs a
// row there and a case in changeState().
enum class WindowState { AsShown, Resized, Disabled, OtherPalette, LargerFont, OtherPageAndBack };

void addStateRows()
{
    QTest::addColumn<WindowState>("state");
    QTest::newRow("as shown") << WindowState::AsShown;
    QTest::newRow("resized") << WindowState::Resized;
    QTest::newRow("disabled") << WindowState::Disabled;
    QTest::newRow("other palette") << WindowState::OtherPalette;
    QTest::newRow("larger font") << WindowState::LargerFont;
    QTest::newRow("other page and back") << WindowState::OtherPageAndBack;
}

// Changes what the window looks like, the way a user or the desktop would.
void changeState(QWidget &form, QTabWidget &pages, WindowState state)
{
    switch (state) {
    case WindowState::AsShown:
        break;
    case WindowState::Resized:
        // One side grows and the other shrinks, so 800 x 600 becomes 837 x 577, and a picture kept
        // at the old size cannot fit in either direction.
        form.resize(form.size() + QSize(37, -23));
        break;
    case WindowState::Disabled:
        // Disabling the window disables the widgets inside it too, so they have to draw their
        // greyed look; the palette and font below reach the children by inheritance in the same
        // way.
        form.setEnabled(false);
        break;
    case WindowState::OtherPalette:
        form.setPalette(QPalette(QColor(0x3a, 0x6e, 0x5f)));
        break;
    case WindowState::LargerFont: {
        QFont font = form.font();
        font.setPointSizeF(font.pointSizeF() * 1.5);
        form.setFont(font);
        break;
    }
    case WindowState::OtherPageAndBack:
        pages.setCurrentIndex(1);
        // Ends on the first page, since the widgets the tests look at there must be visible again.
        pages.setCurrentIndex(0);
        break;
    }
}

} // namespace

// Placed after the unnamed namespace is closed, as the macro has to stand at global scope.
Q_DECLARE_METATYPE(WindowState)

void TestMainForm::totalsPaintNothingBeneath_data()
{
    addStateRows();
}

// A new text of the queue's totals (a few times a second while a file goes
// out) paints the line, and neither the page, the tab widget nor the
// window beneath it; what the screen shows is what they would have painted.
void TestMainForm::totalsPaintNothingBeneath()
{
    QFETCH(WindowState, state);
    form->FormCreate();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *totals = child<QLabel>("QueueTotals");
    auto *pages = child<QTabWidget>("MainPageControl");
    // Each n gives a different text, 19 files for step(1) and 18 for step(2), because a label that
    // is given its present text again has nothing to draw. repaint() paints at once, so the
    // counters can be read right after the call.
    auto step = [&](int n) {
        totals->setText(QStringLiteral("Ve frontě %1 souborů, 1.50 GiB, celkem zbývá 04:10:%2").arg(20 - n).arg(n));
        totals->repaint();
    };
    // Drawn once in the old look before the change, so a background remembered from then would
    // show up as a wrong picture at the end.
    step(1);
    changeState(*form, *pages, state);
    // The totals laid out again at the foot of their page, as high as the text.
    QWidget *box = totals->parentWidget();
    // A larger font or another size is laid out with a delay, so the height and the place at the
    // foot of the page are waited for before anything is measured.
    QTRY_COMPARE(box->height(), totals->sizeHint().height());
    QTRY_COMPARE(box->geometry().bottom(), box->parentWidget()->rect().bottom());
    QTRY_VERIFY(totals->isVisible());
    // The first drawing in the new look comes before the counters exist, so painting beneath that
    // the change itself calls for is not held against the text.
    step(2);

    std::vector<std::unique_ptr<PaintCount>> beneath;
    // Goes from the direct parent up to and including the window, then stops. The counters are
    // held by pointer because a QObject can be neither copied nor moved.
    for (QWidget *w = box->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        beneath.push_back(std::make_unique<PaintCount>(w, box));
    step(3);
    for (const auto &count : beneath)
        QVERIFY2(count->count == 0, qPrintable(count->widget->objectName() + QStringLiteral(" painted")));

    // The same picture as with the widgets beneath painted under it.
    const QImage shown = shownOnScreen(*box);
    // Now the reference picture: without this attribute Qt paints the parents under the box first.
    // The box's own painting is swallowed by the filter, while the label inside it still draws its
    // text on top.
    box->setAttribute(Qt::WA_OpaquePaintEvent, false);
    NoPaint unpainted;
    box->installEventFilter(&unpainted);
    PaintCount window(form.get(), box);
    box->update();
    // Waits until the window has really painted under the box; without that the second picture
    // could be the first one again and the comparison would prove nothing.
    QTRY_VERIFY(window.count > 0);
    QCOMPARE(shownOnScreen(*box), shown);
}

void TestMainForm::panelsPaintNothingBeneath_data()
{
    addStateRows();
}

// A new text of a status panel (each drawing of a transfer) paints the
// panel, and neither the status bar nor the window beneath it; what the
// panel shows beneath its text is what they would have painted.
void TestMainForm::panelsPaintNothingBeneath()
{
    QFETCH(WindowState, state);
    form->FormCreate();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *pages = child<QTabWidget>("MainPageControl");
    changeState(*form, *pages, state);
    for (const char *name : {"StatusPanel1", "StatusPanel3"}) {
        auto *panel = child<QLabel>(name);
        QTRY_VERIFY(panel->isVisible());
        // The first text settles the panel after the change of look. The second, half a second
        // less, is the one that is counted.
        panel->setText(QStringLiteral("Do konce: 00:00:01.500"));
        panel->repaint();
        std::vector<std::unique_ptr<PaintCount>> beneath;
        for (QWidget *w = panel->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
            beneath.push_back(std::make_unique<PaintCount>(w, panel));
        panel->setText(QStringLiteral("Do konce: 00:00:01.000"));
        panel->repaint();
        for (const auto &count : beneath)
            QVERIFY2(count->count == 0, qPrintable(count->widget->objectName() + QStringLiteral(" painted")));
        beneath.clear();

        // Without a text the panel shows only what lies beneath it: the
        // same picture as the status bar and the window paint there.
        panel->setText(QString());
        panel->repaint();
        const QImage shown = shownOnScreen(*panel);
        // The same reference as for the totals, but here the filter sits on the label itself,
        // which is why its text was cleared first: with its painting swallowed, a text would be
        // missing from the second picture.
        panel->setAttribute(Qt::WA_OpaquePaintEvent, false);
        NoPaint unpainted;
        panel->installEventFilter(&unpainted);
        PaintCount window(form.get(), panel);
        panel->update();
        QTRY_VERIFY(window.count > 0);
        QCOMPARE(shownOnScreen(*panel), shown);
        panel->removeEventFilter(&unpainted);
        // Puts the panel back to painting opaquely before the loop goes on to the next one, so the
        // window is left as it was found.
        panel->setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
}

// While a file goes out slowly most drawings of the transfer change nothing
// that is shown: they must not paint the queue's totals or the bar again.
void TestMainForm::unchangedDrawingPaintsNothing()
{
    form->FormCreate();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The test sends the signals of the form's own transfer display itself, so the form draws a
    // transfer although no worker runs.
    TransferDisplay &display = TMainForm::TestAccess::session(*form).transfer();
    auto *totals = child<QLabel>("QueueTotals");
    auto *bar = child<QProgressBar>("ProgressBarOneFile");
    auto *speedPanel = child<QLabel>("StatusPanel1");
    TransferFrame frame;
    frame.Bar = BarUnits{1000, 400};
    frame.SentOfFirst = 4000;
    // Agrees with the panel text below: 102400 / 1024 is 100.0 kB/s, as the bar's 400 of 1000 and
    // the share of 0.4 agree with 40%.
    frame.BytesPerSecond = 102400;
    frame.Share = 0.4;
    std::array<QString, 4> texts{QStringLiteral("Připojen"), QStringLiteral("Rychlost: 100.0 kB/s"),
                                 QStringLiteral("Přeneseno:    40%"), QStringLiteral("Do konce: 00:00:06.000")};
    PaintCount speedPainted(speedPanel, speedPanel);
    Q_EMIT display.transferShown(frame);
    Q_EMIT display.panelsShown(texts, QString(), true);
    // Painting follows the signals later. Waiting here keeps the paints of this first drawing out
    // of the counters created below.
    QTRY_VERIFY(speedPainted.count > 0);

    // The same drawing again, but for one panel's text: once that panel has
    // been painted, whatever else was held back has been painted too.
    PaintCount totalsPainted(totals, totals);
    PaintCount barPainted(bar, bar);
    speedPainted.count = 0;
    // Index 1 belongs to StatusPanel1, the panel being counted. It changes on purpose: with
    // nothing to paint at all, there would be no event to tell the test when to stop waiting.
    texts[1] = QStringLiteral("Rychlost: 99.9 kB/s");
    Q_EMIT display.transferShown(frame);
    Q_EMIT display.panelsShown(texts, QString(), true);
    QTRY_VERIFY(speedPainted.count > 0);
    QCOMPARE(totalsPainted.count, 0);
    QCOMPARE(barPainted.count, 0);
}

void TestMainForm::barShowsTheStylesBar_data()
{
    addStateRows();
}

// The bar of the file in transfer shows what the style's bar shows, empty
// and full, and at any share the full bar's pixels up to the share and the
// empty bar's beyond: also after the window has changed its look.
void TestMainForm::barShowsTheStylesBar()
{
    QFETCH(WindowState, state);
    form->FormCreate();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *bar = child<QProgressBar>("ProgressBarOneFile");
    auto *pages = child<QTabWidget>("MainPageControl");
    // With a range of 0 to 1000 a value is a share in thousandths, so 400 is 40%. The bar is
    // painted like this before the look changes, which would bring out a picture kept from the old
    // look.
    bar->setRange(0, 1000);
    bar->setValue(400);
    bar->repaint();
    changeState(*form, *pages, state);
    QTRY_VERIFY(bar->isVisible());

    // The style's own bar of the same size, look and range, in its place.
    QProgressBar plain(bar->parentWidget());
    // Made after the change of look and under the same parent, so it inherits the palette, font
    // and enabled state the real bar has now; the geometry is copied by hand because no layout
    // places it.
    plain.setGeometry(bar->geometry());
    plain.setTextVisible(bar->isTextVisible());
    plain.setRange(0, 1000);
    bar->hide();
    plain.show();
    // Drawn once over the window's background (on the screen the window
    // leaves the bar's last picture beneath the next).
    auto styleBar = [&](int value) {
        plain.setValue(value);
        // Both sides are brought to one pixel format, as this picture comes from a rendering and
        // the other from the screen.
        return plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage empty = styleBar(0);
    const QImage full = styleBar(1000);
    // If the two looked alike, the pixel checks below would pass at any boundary.
    QVERIFY(empty != full);
    // The reference bar covers the same place, so it is hidden before the real one is photographed
    // on the screen.
    plain.hide();
    bar->show();
    auto shows = [&](int value) {
        bar->setValue(value);
        bar->repaint();
        return shownOnScreen(*bar).convertToFormat(QImage::Format_RGB32);
    };
    // Once shown again, each value paints the bar and nothing beneath it.
    QCOMPARE(shows(0), empty);
    std::vector<std::unique_ptr<PaintCount>> beneath;
    for (QWidget *w = bar->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        beneath.push_back(std::make_unique<PaintCount>(w, bar));
    QCOMPARE(shows(1000), full);

    QStyleOptionProgressBar option;
    option.initFrom(bar);
    // The part of the bar that the style fills, without its frame; the share is measured along
    // this width, not along the whole widget.
    const QRect contents = bar->style()->subElementRect(QStyle::SE_ProgressBarContents, &option, bar);
    // Just above empty, two values in the middle and just below full, where rounding can lose or
    // add a pixel.
    for (const int value : {1, 250, 500, 999}) {
        const QImage at = shows(value);
        // With contents starting at 2 and 200 wide, 250 gives 2 + 50 = 52, 1 rounds 0.2 down to no
        // filled column, and 999 rounds 199.8 up to the full 200.
        const int boundary = contents.left() + int(std::lround(value / 1000.0 * contents.width()));
        const double ratio = at.devicePixelRatio();
        for (int y = 0; y < at.height(); ++y)
            for (int x = 0; x < at.width(); ++x) {
                // The boundary is in the widget's pixels and x in the screen's, so at a ratio of 2
                // a boundary of 52 lies at 104. Columns before it must match the full bar and the
                // rest the empty one.
                const QImage &expected = x < boundary * ratio ? full : empty;
                if (at.pixel(x, y) != expected.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("value %1: pixel %2,%3 differs").arg(value).arg(x).arg(y)));
            }
    }
    // Covers the value 1000 and the four shares, each painted after the counters were set up.
    for (const auto &count : beneath)
        QVERIFY2(count->count == 0, qPrintable(count->widget->objectName() + QStringLiteral(" painted")));
}

// Makes the QApplication that widgets need before it runs the tests. The moc output is included
// after it because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
