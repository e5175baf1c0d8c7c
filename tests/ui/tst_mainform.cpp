// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/queuemodel.h"
#include "core/uithreadcall.h"
#include "support/namedchild.h"
#include "support/dialoganswerer.h"
#include "support/mainformaccess.h"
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
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <csignal>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

    std::unique_ptr<TMainForm> form;
    QTemporaryDir programFolder;
};

void TestMainForm::initTestCase()
{
    // The forms load and save the queue and the history here.
    QVERIFY(programFolder.isValid());
    qputenv("PARCELO_UPLOADER_HOME", QFile::encodeName(programFolder.path()));
}

void TestMainForm::init()
{
    // Each test starts without stored lists.
    for (const QString &name : QDir(programFolder.path()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY(QFile::remove(programFolder.filePath(name)));
    ResetProgramState();
    OpenUiThreadCalls();
    form = std::make_unique<TMainForm>(withoutWorker());
}

void TestMainForm::cleanup()
{
    // The test's own close: nothing must be asked.
    TransferInProgress = false;
    form.reset();
    ResetProgramState();
}

void TestMainForm::addFiles(int n)
{
    LockHold hold(QueueLock);
    for (int i = 1; i <= n; ++i)
        QueueOf(*form).append(QueueRowOf(QStringLiteral("/tmp/file%1").arg(i), 1));
}

void TestMainForm::everyActionWaitsForPreparedViews()
{
    // The action list; the page keys are the window's own, not in it.
    const QList<QAction *> actions = form->findChildren<QAction *>(
        QRegularExpression(QStringLiteral("^(Action|FileExit)(?!NextPage|PreviousPage)")));
    QCOMPARE(actions.size(), 21);
    for (QAction *a : actions)
        QCOMPARE(a->isEnabled(), a->objectName() == QLatin1String("FileExit"));
    QVERIFY(action("ActionLangSystem")->isChecked());

    form->FormCreate();
    for (QAction *a : actions) {
        if (a->objectName() == QLatin1String("ActionCopyURL") || a->objectName() == QLatin1String("ActionShowURL")
            || a->objectName() == QLatin1String("ActionClearHistory") || a->objectName() == QLatin1String("ActionOdstranitSoubor")
            || a->objectName() == QLatin1String("ActionOdeslatZnovu")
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
    for (int i = 0; i < 4; ++i) {
        auto *panel = form->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(i));
        QVERIFY(panel);
        QCOMPARE(panel->text(), starts[i]);
        QVERIFY(panel->width() >= widths[i]);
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
                          "ActionMoveUp", "ActionMoveDown", "ActionCopyURL", "ActionShowURL",
                          "ActionExportovatZaznam", "FileExit"}));
    QCOMPARE(names(child<QMenu>("MenuPrenos")->actions()),
             (QStringList{"ActionUploadSwitch", "ActionOdeslatZnovu", "ActionClearHistory", "ActionHledat",
                          "ActionSetup", "ActionShutdownAfter"}));
    QCOMPARE(names(child<QMenu>("MenuJazyk")->actions()),
             (QStringList{"ActionLangSystem", "ActionLangCS", "ActionLangSK", "ActionLangEN"}));
    QCOMPARE(names(child<QMenu>("MenuNapoveda")->actions()), (QStringList{"ActionAbout"}));
    QCOMPARE(names(child<QMenu>("PopupMenuGridFiles")->actions()),
             (QStringList{"ActionPridatSoubor", "ActionOdstranitSoubor", "ActionClearFront", "ActionMoveUp",
                          "ActionMoveDown"}));
    QCOMPARE(names(child<QMenu>("PopupMenuGridHistory")->actions()),
             (QStringList{"ActionCopyURL", "ActionShowURL", "ActionOdeslatZnovu", "ActionClearHistory",
                          "ActionHledat"}));

    // Tool bar: seven buttons, a spacer, then the settings button at the right end.
    auto *toolBar = child<QToolBar>("ActionMainToolBar");
    const QList<QAction *> items = toolBar->actions();
    QCOMPARE(items.size(), 9);
    QStringList buttons;
    for (int i = 0; i < 7; ++i)
        buttons << items[i]->objectName();
    QCOMPARE(buttons, (QStringList{"ActionPridatSoubor", "ActionPridatAdresar", "ActionOdstranitSoubor",
                                   "ActionMoveUp", "ActionMoveDown", "ActionUploadSwitch", "ActionClearHistory"}));
    QCOMPARE(items.last()->objectName(), QStringLiteral("ActionSetup"));
    QCOMPARE(toolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *settingsButton = qobject_cast<QToolButton *>(toolBar->widgetForAction(action("ActionSetup")));
    QVERIFY(settingsButton);
    QCOMPARE(settingsButton->text(), QStringLiteral("Nas&tavení..."));
    QVERIFY(settingsButton->isVisible()); // not pushed into the overflow menu
    QVERIFY(settingsButton->geometry().right() >= toolBar->contentsRect().right() - 12);

    // Help at the right end of the menu bar, the other menus at its left.
    QMenuBar *bar = form->menuBar();
    const QRect help = bar->actionGeometry(child<QMenu>("MenuNapoveda")->menuAction());
    const QRect language = bar->actionGeometry(child<QMenu>("MenuJazyk")->menuAction());
    QVERIFY(help.right() >= bar->width() - 12);
    QVERIFY(language.right() < bar->width() / 2);
    QVERIFY(bar->actionGeometry(child<QMenu>("MenuSoubor")->menuAction()).left() <= 12);
}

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
    QCOMPARE(a->shortcut().toString(), key);
    QCOMPARE(a->toolTip(), tooltip);
    QCOMPARE(!a->icon().isNull(), hasIcon);
}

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
    QTest::newRow("three files, first") << 3 << 1 << false << "add folder clear add remove down";
    QTest::newRow("three files, middle") << 3 << 2 << false << "add folder clear add remove up down";
    QTest::newRow("three files, last") << 3 << 3 << false << "add folder clear add remove up";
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
    grid->setCurrentIndex(grid->model()->index(currentRow - 1, 1));
    if (historyPage)
        child<QTabWidget>("MainPageControl")->setCurrentIndex(1);

    const QStringList on = enabled.split(QLatin1Char(' '));
    const std::pair<const char *, const char *> byWord[] = {
        {"add", "ActionPridatSoubor"}, {"folder", "ActionPridatAdresar"}, {"remove", "ActionOdstranitSoubor"},
        {"clear", "ActionClearFront"}, {"up", "ActionMoveUp"}, {"down", "ActionMoveDown"},
        {"copy", "ActionCopyURL"}, {"show", "ActionShowURL"}, {"clearhistory", "ActionClearHistory"},
        {"again", "ActionOdeslatZnovu"}};
    for (const auto &[word, name] : byWord)
        QVERIFY2(action(name)->isEnabled() == on.contains(QLatin1String(word)), name);
    for (const char *always : {"ActionUploadSwitch", "ActionSetup", "ActionShutdownAfter", "ActionAbout",
                               "ActionLangEN", "FileExit", "ActionHledat", "ActionExportovatZaznam"})
        QVERIFY2(action(always)->isEnabled(), always);
}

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

    answers.thenClick(QMessageBox::No);
    startStop->trigger();
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Přerušit přenos?")});
    QVERIFY(UploadSwitch);

    answers.thenClick(QMessageBox::Yes);
    startStop->trigger();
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
    QVERIFY(!form->close());
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Přerušit přenos?")});
    QVERIFY(form->isVisible());
    QVERIFY(!UiThreadCallsClosed()); // nothing was stopped

    answers.thenClick(QMessageBox::Yes);
    QVERIFY(form->close());
    QVERIFY(UiThreadCallsClosed());
    QCOMPARE(answers.shown.size(), 2);

    // A run with no transfer closes without asking.
    TransferInProgress = false;
    form = std::make_unique<TMainForm>(withoutWorker());
    OpenUiThreadCalls();
    form->FormCreate();
    form->show();
    QVERIFY(form->close());
    QCOMPARE(answers.shown.size(), 2);
    QCOMPARE(answers.unexpected, 0);
}

void TestMainForm::columnsStayPositiveAtTheSmallestSize()
{
    form->FormCreate();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->resize(form->minimumSize());
    QTRY_COMPARE(form->size(), form->minimumSize());
    // The fixed columns keep their designed widths, or more where the font
    // needs it for their widest texts; the file column takes the rest.
    auto *files = child<QTableView>("GridFiles");
    const int number = files->columnWidth(0);
    const int size = files->columnWidth(2);
    QVERIFY(number >= 40 && size >= 67);
    QVERIFY(files->fontMetrics().horizontalAdvance(QStringLiteral("99999")) < number);
    QVERIFY(files->fontMetrics().horizontalAdvance(QStringLiteral("1023.99 KiB")) < size);
    QTRY_COMPARE(files->columnWidth(1), files->viewport()->width() - number - size - 3);
    QVERIFY(files->columnWidth(1) > 0);

    child<QTabWidget>("MainPageControl")->setCurrentIndex(1);
    auto *historyGrid = child<QTableView>("GridHistory");
    const int time = historyGrid->columnWidth(0);
    const int result = historyGrid->columnWidth(3);
    QVERIFY(time >= 120 && result >= 120);
    QVERIFY(historyGrid->fontMetrics().horizontalAdvance(QStringLiteral("28.12.2000 22:58:58")) < time);
    QVERIFY(historyGrid->fontMetrics().horizontalAdvance(QStringLiteral("chyba přenosu")) < result);
    const int w = historyGrid->viewport()->width() - time - result - 4;
    QTRY_COMPARE(historyGrid->columnWidth(1), 2 * w / 3);
    QCOMPARE(historyGrid->columnWidth(2), w / 3);
    QVERIFY(historyGrid->columnWidth(1) > 0 && historyGrid->columnWidth(2) > 0);
}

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
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[global]\r\nlanguage=" + code.toUtf8() + "\r\n");
    settings.close();
    form->FormCreate();
    for (const char *name : {"ActionLangSystem", "ActionLangCS", "ActionLangSK", "ActionLangEN"})
        QCOMPARE(action(name)->isChecked(), checked == QLatin1String(name));
    QVERIFY(form->windowTitle().startsWith(QStringLiteral("Parcelo Uploader v. ")));
}

void TestMainForm::terminationRefusesTheOpenBoxFirst()
{
    form->FormCreate();
    form->show();
    addFiles(1);
    UploadSwitch = true;
    QSignalSpy closed(form.get(), &TMainForm::FormClosed);
    DialogAnswerer answers;
    // While the question is open, the program is told to end, as by the
    // session; the box is left for the termination to answer.
    answers.then([](QDialog *) { ::raise(SIGTERM); });
    action("ActionUploadSwitch")->trigger();
    // The question was answered No: sending stays on, then the close ran.
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Přerušit přenos?")});
    QVERIFY(UploadSwitch);
    QTRY_VERIFY(!form->isVisible());
    QVERIFY(UiThreadCallsClosed());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.at(0).at(0).toInt(), 0);
    // Later boxes are refused without being shown.
    action("ActionUploadSwitch")->trigger();
    QCOMPARE(answers.shown.size(), 1);
    DialogRunner::resetRefusing();
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
