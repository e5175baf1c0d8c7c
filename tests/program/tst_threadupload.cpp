// SPDX-License-Identifier: GPL-3.0-or-later

// The upload worker end to end: the real worker thread and the real main
// window (offscreen) against the stand-in service, with tinyproxy where a
// proxy is needed. Every box is answered as a user would.

#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/programfolder.h"
#include "core/queuemodel.h"
#include "core/uithreadcall.h"
#include "intake/fileintake.h"
#include "support/dialoganswerer.h"
#include "support/freeport.h"
#include "support/mainformaccess.h"
#include "support/randombytes.h"
#include "support/standin.h"
#include "support/testfiles.h"
#include "support/tinyproxy.h"
#include "support/wirerecorder.h"
#include "ui/mainform.h"
#include "upload/networkreachability.h"
#include "upload/threadupload.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrlQuery>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>

namespace {

constexpr int Timeout = 20000;

const QString Refused = QStringLiteral("Nepodařilo se přihlásit.\r\nZadejte v dialogu Nastavení správné údaje.");
const QString RefusedByService = Refused + QStringLiteral("\r\nSlužba odmítla přihlašovací jméno nebo heslo.");
const QString NoName = QStringLiteral("Zadejte v dialogu Nastavení přihlašovací údaje.");
const QString SettingsTitle = QStringLiteral("Parcelo Uploader - Nastavení");
const QString AbortQuestion = QStringLiteral("Přerušit přenos?");
const QString Sent = QStringLiteral("v pořádku");
const QString Failed = QStringLiteral("chyba přenosu");
const QString Stopped = QStringLiteral("zastaveno");
const QString ProxyUser = QStringLiteral("proxyuser");
const QString ProxyPass = QStringLiteral("proxypass");

const QStringList Account{QStringLiteral("--account"), QStringLiteral("demo:heslo")};

// Cap of 800 units: 100 kB/s, so a file of 1 MiB is still going out when a
// test acts on it, and is sent at once once the cap is lifted.
constexpr int32_t SlowBaud = 800;

// The settings dialog answered with these fields changed, then OK.
DialogAnswerer::Action confirmSettings(std::map<QString, QString> texts, int proxyUse = -1)
{
    return [texts = std::move(texts), proxyUse](QDialog *dialog) {
        for (const auto &[name, text] : texts)
            if (auto *field = dialog->findChild<QLineEdit *>(name)) {
                field->setText(text);
                field->setModified(true);
            }
        if (proxyUse >= 0)
            if (auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("CheckBoxProxy")))
                box->setChecked(proxyUse == 1);
        if (auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("ButtonOK")))
            ok->click();
        else
            dialog->reject();
    };
}

void closeDialog(QDialog *dialog)
{
    dialog->reject();
}

// What the desktop says of the network, as a test sets it.
class FakeNetwork : public INetworkReachability
{
public:
    bool Offline() const override { return offline.load(); }
    std::atomic<bool> offline{false};
};

// A language in which every text is its Czech source in brackets.
class BracketLanguage : public QTranslator
{
public:
    QString translate(const char *, const char *source, const char *, int) const override
    {
        return QLatin1Char('[') + QString::fromUtf8(source) + QLatin1Char(']');
    }
    bool isEmpty() const override { return false; }
};

} // namespace

class TestThreadUpload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void threeFilesOneLogin();
    void stopDuringAnUpload();
    void skipFromTheToolBar();
    void stopWhileTheResultIsRead();
    void loginProblems_data();
    void loginProblems();
    void requestsThatCannotBeBuilt_data();
    void requestsThatCannotBeBuilt();
    void transientFailuresAreRetried_data();
    void transientFailuresAreRetried();
    void alwaysFailingFileOnTheWire();
    void loginTriedAgain();
    void answerAwaitedIsShown();
    void serviceGoneKeepsTheFile();
    void stopDuringAWait();
    void skipDuringAWait();
    void closeDuringAWait();
    void waitsForTheNetwork();
    void rowPutAtTheTopMeanwhileStays();
    void serverDroppingMidBodyFailsTheFile();
    void proxyChangeAppliesFromTheNextFile();
    void speedChangeAppliesToTheRunningTransfer();
    void queueTotalsFollowTheTransfer();
    void filesAddedToAnEmptyQueueGoAtTheNextPass();
    void filesFollowOneAnotherWithoutAWait();
    void fileWaitingForTheSizeLimitIsNotSent();
    void closeDuringATransfer_data();
    void closeDuringATransfer();
    void closeWithoutATransferAsksNothing();
    void filesChangingWhileSent_data();
    void filesChangingWhileSent();
    void serviceKilledMidTransferAndRestarted();
    void proxyGoneBetweenFiles();
    void severalAtOnceSendEveryFile_data();
    void severalAtOnceSendEveryFile();
    void severalAtOnceUserBreaksOff_data();
    void severalAtOnceUserBreaksOff();
    void severalAtOnceStatusShowsTheSums();
    void severalAtOnceRefusedLogin();
    void severalAtOnceServiceGone();

private:
    // Starts the stand-in with the arguments and the window talking to it.
    bool open(const QStringList &standInArguments, const QString &host = {});
    void login() const;
    // Sending through the proxy on 127.0.0.1 with the user and the password.
    void useProxy(int port, const QString &password) const;
    QString makeFile(const QString &name, qsizetype size, quint32 seed = 1);
    void queue(const QStringList &paths) { FileIntake(QueueOf(*form)).AddFiles(paths); }
    void toggleTransfer() { action("ActionUploadSwitch")->trigger(); }
    QAction *action(const char *name) const { return form->findChild<QAction *>(QString::fromLatin1(name)); }
    QString panel(int i) const
    {
        return form->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(i))->text();
    }
    bool shareShown() const
    {
        static const QRegularExpression share(QStringLiteral("^Přeneseno: +\\d+%$"));
        return share.match(panel(2)).hasMatch();
    }
    QProgressBar *bar() const { return form->findChild<QProgressBar *>(QStringLiteral("ProgressBarOneFile")); }
    int historyCount() const { return HistoryOf(*form).count(); }
    THistoryRow historyRow(int i) const { return HistoryOf(*form).row(i); }
    QStringList historyFiles() const;
    QStringList queuedFiles() const;
    // What the status bar says the worker waits for; empty while it is hidden.
    QString waitShown() const
    {
        const auto *label = form->findChild<QLabel *>(QStringLiteral("StatusPanelWait"));
        return label->isVisible() ? label->text() : QString();
    }
    // The tooltip of the history grid's result cell in the row.
    QString resultTip(int row) const
    {
        const QAbstractItemModel *grid = form->findChild<QTableView *>(QStringLiteral("GridHistory"))->model();
        return grid->data(grid->index(row, 3), Qt::ToolTipRole).toString();
    }
    // What a screen reader is told of the history grid's result cell in the row, besides its text.
    QString resultDescription(int row) const
    {
        QAccessibleInterface *grid =
            QAccessible::queryAccessibleInterface(form->findChild<QTableView *>(QStringLiteral("GridHistory")));
        QAccessibleInterface *cell = grid && grid->tableInterface() ? grid->tableInterface()->cellAt(row, 3) : nullptr;
        return cell ? cell->text(QAccessible::Description) : QStringLiteral("(no cell)");
    }
    // The activity log's upload entries, each without its date and time.
    QStringList uploadEntries() const;
    int posts() const { return int(standIn->requests().filter(QStringLiteral("POST /ul/upload.cgi")).size()); }
    const TThreadUpload *worker() const { return TMainForm::TestAccess::uploadWorker(*form); }

    QTemporaryDir home;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<StandIn> standIn;
    std::unique_ptr<DialogAnswerer> answers;
    std::unique_ptr<TMainForm> form;
    // What the next window's worker is given: waits short enough that a
    // retry costs nothing, and the network as the test says.
    std::vector<std::chrono::milliseconds> retryWaits;
    std::shared_ptr<FakeNetwork> network;
    std::optional<TransferLimits> limits;
    // Uploads at once of the next window's worker.
    int lanes = 1;
};

void TestThreadUpload::initTestCase()
{
    QVERIFY(home.isValid());
    qputenv("PARCELO_UPLOADER_HOME", QFile::encodeName(home.filePath(QStringLiteral("program"))));
}

void TestThreadUpload::init()
{
    QDir(home.filePath(QStringLiteral("program"))).removeRecursively();
    scratch = std::make_unique<QTemporaryDir>();
    ResetProgramState();
    OpenUiThreadCalls();
    answers = std::make_unique<DialogAnswerer>();
    retryWaits = {std::chrono::milliseconds(10)};
    network = std::make_shared<FakeNetwork>();
    limits.reset();
    lanes = 1;
}

void TestThreadUpload::cleanup()
{
    // Whatever is still running is broken off; nothing is asked.
    UploadSwitch = false;
    TransferInProgress = false;
    form.reset();
    answers.reset();
    standIn.reset();
    scratch.reset();
    ResetProgramState();
}

bool TestThreadUpload::open(const QStringList &standInArguments, const QString &host)
{
    standIn = std::make_unique<StandIn>();
    if (!standIn->start(standInArguments)) {
        qWarning("stand-in: %s", qPrintable(standIn->error()));
        return false;
    }
    MainFormSetup setup;
    setup.ServiceHost = host.isEmpty() ? standIn->host() : host;
    setup.Network = network;
    setup.RetryWaits = retryWaits;
    setup.Limits = limits;
    setup.UploadLanes = lanes;
    form = std::make_unique<TMainForm>(std::move(setup));
    form->FormCreate();
    form->show();
    return QTest::qWaitForWindowExposed(form.get()) && worker() && worker()->isRunning();
}

void TestThreadUpload::login() const
{
    LoginName.set(QStringLiteral("demo"));
    LoginPassword.set(QStringLiteral("heslo"));
}

void TestThreadUpload::useProxy(int port, const QString &password) const
{
    ProxyUse = true;
    ProxyHost.set(QStringLiteral("127.0.0.1"));
    ProxyPort = port;
    ProxyUserName.set(ProxyUser);
    ProxyPassword.set(password);
}

QString TestThreadUpload::makeFile(const QString &name, qsizetype size, quint32 seed)
{
    const QString path = scratch->filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!WriteFileContents(path, RandomBytes(size, seed)))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QStringList TestThreadUpload::historyFiles() const
{
    QStringList files;
    for (int i = 0; i < historyCount(); ++i)
        files << historyRow(i).File.toString();
    return files;
}

QStringList TestThreadUpload::uploadEntries() const
{
    QStringList entries;
    const QString log = QString::fromUtf8(FileContents(ProgramFilePath(ActivityLogFileName)));
    for (const QString &line : log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (const qsizetype at = line.indexOf(QStringLiteral(" \"upload\" >")); at >= 0)
            entries << line.mid(at + 11);
    return entries;
}

QStringList TestThreadUpload::queuedFiles() const
{
    QStringList files;
    for (int i = 0; i < QueueOf(*form).count(); ++i)
        files << QueueOf(*form).row(i).File.toString();
    return files;
}

void TestThreadUpload::threeFilesOneLogin()
{
    QVERIFY(open(Account));
    login();
    QCOMPARE(panel(0), QStringLiteral("Odpojen"));
    const QStringList files{makeFile(QStringLiteral("první.txt"), 1, 1),
                            makeFile(QStringLiteral("Žluťoučký kůň.bin"), 300000, 2),
                            makeFile(QStringLiteral("třetí"), 2500000, 3)};
    queue(files);
    QCOMPARE(QueueCount.load(), 3);
    toggleTransfer();
    QVERIFY(UploadSwitch);

    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 3, Timeout);
    QTRY_COMPARE(QueueCount.load(), 0);
    QTRY_VERIFY(!TransferInProgress);
    QCOMPARE(QueueOf(*form).rowCount(), 1); // the one empty row

    const QList<StandIn::Upload> uploads = standIn->uploads();
    QCOMPARE(uploads.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const THistoryRow row = historyRow(i);
        QCOMPARE(row.File, files[i]);
        QCOMPARE(row.Result, Sent);
        QVERIFY2(row.Url.toString().startsWith(standIn->url(QStringLiteral("/soubory/"))), qPrintable(row.Url.toString()));
        QVERIFY(!row.Time.isEmpty());
        QCOMPARE(uploads[i].data(), FileContents(files[i]));
        QCOMPARE(uploads[i].meta.value(QStringLiteral("filename")), QFileInfo(files[i]).fileName().toUtf8());
        QCOMPARE(uploads[i].meta.value(QStringLiteral("user_id")), QByteArray("4700"));
        // Every login hands out a new session cookie: one cookie, one login.
        QVERIFY(!uploads[i].meta.value(QStringLiteral("cookie")).isEmpty());
        QCOMPARE(uploads[i].meta.value(QStringLiteral("cookie")), uploads[0].meta.value(QStringLiteral("cookie")));
    }
    // Connected from the first file on and still after the queue ran empty;
    // the idle texts after the last upload.
    QCOMPARE(panel(0), QStringLiteral("Připojen"));
    QCOMPARE(panel(1), QStringLiteral("Rychlost:"));
    QCOMPARE(panel(2), QStringLiteral("Přeneseno:"));
    QCOMPARE(panel(3), QStringLiteral("Do konce:"));
    QCOMPARE(bar()->value(), 0);
    QVERIFY(UploadSwitch);

    const QByteArray log = FileContents(ProgramFilePath(ActivityLogFileName));
    for (int i = 0; i < 3; ++i)
        QVERIFY(log.contains((files[i] + QStringLiteral(" - v pořádku - ") + historyRow(i).Url.toString()).toUtf8()));
    QCOMPARE(answers->shown, QStringList());

    // Another language shows the same state in its words.
    BracketLanguage brackets;
    QCoreApplication::installTranslator(&brackets);
    QCoreApplication::processEvents();
    QCOMPARE(panel(0), QStringLiteral("[Připojen]"));
    QCOMPARE(panel(3), QStringLiteral("[Do konce:]"));
    QCoreApplication::removeTranslator(&brackets);
    QCoreApplication::processEvents();
    QCOMPARE(panel(0), QStringLiteral("Připojen"));
}

void TestThreadUpload::stopDuringAnUpload()
{
    QVERIFY(open(Account));
    login();
    MaxBaud = SlowBaud;
    const QString file = makeFile(QStringLiteral("velký.bin"), 1024 * 1024);
    queue({file});
    toggleTransfer();
    // The progress reaches the window while the file goes out, the bar
    // filled as far as the share says.
    QTRY_VERIFY_WITH_TIMEOUT(shareShown() && bar()->value() > 0, Timeout);
    const int share = panel(2).section(QLatin1Char(' '), -1).chopped(1).toInt();
    const double filled = 100.0 * (bar()->value() - bar()->minimum()) / (bar()->maximum() - bar()->minimum());
    QVERIFY2(qAbs(filled - share) <= 1.0, qPrintable(QStringLiteral("%1% shown, bar %2% full").arg(share).arg(filled)));
    QCOMPARE(panel(0), QStringLiteral("Připojen"));
    QVERIFY(TransferInProgress);

    answers->thenClick(QMessageBox::Yes);
    toggleTransfer();
    QCOMPARE(answers->shown, QStringList{AbortQuestion});
    QVERIFY(!UploadSwitch);
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, Timeout);
    QTRY_VERIFY(!TransferInProgress);
    QCOMPARE(historyRow(0).File, file);
    QCOMPARE(historyRow(0).Url, QString());
    QCOMPARE(historyRow(0).Result, Stopped);
    QCOMPARE(queuedFiles(), QStringList{file});
    QCOMPARE(panel(0), QStringLiteral("Připojen"));
    QCOMPARE(panel(1), QStringLiteral("Rychlost:"));
    QCOMPARE(panel(2), QStringLiteral("Přeneseno:"));
    QCOMPARE(panel(3), QStringLiteral("Do konce:"));
    QVERIFY(standIn->uploads().isEmpty()); // nothing of the broken-off body was kept

    // Switched on again, the file goes out from its beginning.
    MaxBaud = 0;
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 2, Timeout);
    QCOMPARE(historyRow(1).Result, Sent);
    QTRY_COMPARE(QueueCount.load(), 0);
    QCOMPARE(standIn->uploads().size(), 1);
    QCOMPARE(standIn->uploads().first().data(), FileContents(file));
    QCOMPARE(answers->shown.size(), 1);
    QCOMPARE(answers->unexpected, 0);
}

// "Přeskočit" on the tool bar, clicked while a file goes out: the file
// goes last without a row or a log entry, the next one is sent, then it.
void TestThreadUpload::skipFromTheToolBar()
{
    QVERIFY(open(Account));
    login();
    MaxBaud = SlowBaud;
    const QString big = makeFile(QStringLiteral("velký.bin"), 1024 * 1024);
    const QString small = makeFile(QStringLiteral("malý.txt"), 100);
    queue({big, small});
    auto *bar = form->findChild<QToolBar *>(QStringLiteral("ActionMainToolBar"));
    QAction *skip = form->findChild<QAction *>(QStringLiteral("ActionPreskocit"));
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(skip));
    QVERIFY(button);
    // Nothing to skip before a file goes out.
    QVERIFY(!button->isEnabled());
    toggleTransfer();
    QTRY_VERIFY_WITH_TIMEOUT(shareShown() && button->isEnabled(), Timeout);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, Timeout);
    QCOMPARE(historyRow(0).File, small);
    QCOMPARE(historyRow(0).Result, Sent);
    // Its row leaves the queue just after its history row is there.
    QTRY_COMPARE(queuedFiles(), QStringList{big});
    // The skipped file goes out once more, whole.
    MaxBaud = 0;
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 2, Timeout);
    QCOMPARE(historyRow(1).File, big);
    QCOMPARE(historyRow(1).Result, Sent);
    QTRY_COMPARE(QueueCount.load(), 0);
    QCOMPARE(standIn->uploads().size(), 2);
    QCOMPARE(standIn->uploads().last().data(), FileContents(big));
    QCOMPARE(uploadEntries().size(), 2);
    QVERIFY(!uploadEntries().join(QLatin1Char('\n')).contains(Stopped));
    QCOMPARE(answers->unexpected, 0);
}

// The service has the file once it redirected to the result: Stop then lets
// the page be read, so the file is not counted as failed, nor left queued to
// be sent twice; the files after it stay queued.
void TestThreadUpload::stopWhileTheResultIsRead()
{
    QVERIFY(open(Account + QStringList{QStringLiteral("--slow-result"), QStringLiteral("500")}));
    login();
    const QStringList files{makeFile(QStringLiteral("1.txt"), 100), makeFile(QStringLiteral("2.txt"), 200),
                            makeFile(QStringLiteral("3.txt"), 300)};
    queue(files);
    toggleTransfer();
    QTRY_VERIFY_WITH_TIMEOUT(!standIn->requests().filter(QStringLiteral("GET /vysledek/")).isEmpty(), Timeout);
    QCOMPARE(historyCount(), 0);

    answers->thenClick(QMessageBox::Yes);
    toggleTransfer();
    QCOMPARE(answers->shown, QStringList{AbortQuestion});
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, Timeout);
    QTRY_VERIFY(!TransferInProgress);
    QCOMPARE(historyRow(0).File, files[0]);
    QCOMPARE(historyRow(0).Result, Sent);
    QVERIFY(!historyRow(0).Url.isEmpty());
    QCOMPARE(uploadEntries(), QStringList{files[0] + QStringLiteral(" - v pořádku - ") + historyRow(0).Url.toString()});
    QCOMPARE(queuedFiles(), files.mid(1));
    QCOMPARE(posts(), 1);
    QCOMPARE(answers->unexpected, 0);
}

void TestThreadUpload::loginProblems_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("confirm");
    for (const char *problem : {"refused", "no name", "proxy refuses the credentials"}) {
        QTest::addRow("%s, dialog closed", problem) << QString::fromLatin1(problem) << false;
        QTest::addRow("%s, dialog confirmed", problem) << QString::fromLatin1(problem) << true;
    }
    QTest::addRow("no connection, dialog closed") << QStringLiteral("no connection") << false;
}

void TestThreadUpload::loginProblems()
{
    QFETCH(QString, problem);
    QFETCH(bool, confirm);
    TinyProxy proxy;
    std::map<QString, QString> fixed{{QStringLiteral("LabeledEditUser"), QStringLiteral("demo")},
                                     {QStringLiteral("LabeledEditPassword"), QStringLiteral("heslo")}};
    QString host;
    if (problem == QLatin1String("no connection"))
        host = QStringLiteral("127.0.0.1:") + QString::number(FreeLocalPort());
    QVERIFY(open(Account, host));

    login();
    if (problem == QLatin1String("refused")) {
        LoginPassword.set(QStringLiteral("špatné heslo"));
    } else if (problem == QLatin1String("no name")) {
        LoginName.set({});
    } else if (problem == QLatin1String("proxy refuses the credentials")) {
        QVERIFY2(proxy.start(ProxyUser, ProxyPass), qPrintable(proxy.error()));
        useProxy(proxy.port(), QStringLiteral("wrong"));
        fixed[QStringLiteral("LabeledEditProxyPassword")] = ProxyPass;
    }

    answers->thenClick(QMessageBox::Ok);
    answers->then(confirm ? confirmSettings(fixed) : DialogAnswerer::Action(closeDialog));
    const QString file = makeFile(QStringLiteral("a.txt"), 1000);
    queue({file});
    const uint64_t waitsBefore = worker()->Waits();
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(answers->shown.size(), 2, Timeout);

    const QString warning = answers->shown.first();
    if (problem == QLatin1String("refused"))
        QCOMPARE(warning, RefusedByService);
    else if (problem == QLatin1String("no name"))
        QCOMPARE(warning, NoName);
    else // a failed exchange: the refused login's text, and why on a line of its own
        QVERIFY2(warning.startsWith(Refused + LineBreak) && warning.size() > Refused.size() + 2, qPrintable(warning));
    // A login that cannot connect was tried again first, and says so.
    if (problem == QLatin1String("no connection"))
        QVERIFY2(warning.endsWith(LineBreak + QStringLiteral("(pokus 3/3)")), qPrintable(warning));
    QCOMPARE(answers->icons.first(), QMessageBox::Warning);
    QCOMPARE(answers->shown.last(), SettingsTitle);

    if (!confirm) {
        // Sending is off, the first panel says so, the file stays.
        QTRY_VERIFY(!UploadSwitch);
        QTRY_COMPARE(panel(0), QStringLiteral("Odpojen"));
        QTRY_VERIFY(!TransferInProgress);
        QCOMPARE(queuedFiles(), QStringList{file});
        QCOMPARE(historyCount(), 0);
        // Nothing more is asked: the pass has ended, and the worker waits
        // for sending to be switched on again.
        QTRY_VERIFY(worker()->Waits() > waitsBefore);
        QCOMPARE(answers->shown.size(), 2);
        QVERIFY(standIn->uploads().isEmpty());
    } else {
        // Sending stays on and the next pass logs in with the new data.
        QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, Timeout);
        QCOMPARE(historyRow(0).Result, Sent);
        QCOMPARE(panel(0), QStringLiteral("Připojen"));
        QVERIFY(UploadSwitch);
        QCOMPARE(answers->shown.size(), 2);
        QCOMPARE(standIn->uploads().size(), 1);
        if (proxy.port())
            QVERIFY(standIn->uploads().first().meta.value(QStringLiteral("via")).contains("tinyproxy"));
    }
    QCOMPARE(answers->unexpected, 0);
}

void TestThreadUpload::requestsThatCannotBeBuilt_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("warning");
    QTest::newRow("login answer too long for an upload's address")
        << "long answer" << Refused + LineBreak + QStringLiteral("Odpověď serveru je příliš dlouhá.");
    QTest::newRow("proxy port libcurl refuses")
        << "proxy port"
        << QStringLiteral("Nastavení proxy serveru nelze použít.\r\nZadejte v dialogu Nastavení správné údaje.\r\n"
                          "CURLOPT_PROXYPORT: ");
}

// A request that cannot be built fails the step that builds it, with its
// reason: the files wait in the queue and nothing goes out.
void TestThreadUpload::requestsThatCannotBeBuilt()
{
    QFETCH(QString, problem);
    QFETCH(QString, warning);
    WireRecorder wire;
    const QJsonObject longAnswer{
        {QStringLiteral("body"),
         QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("é")}, {QStringLiteral("repeat"), 2000000}}}}};
    QVERIFY2(wire.start({WireRule(QStringLiteral("GET /login.php"), longAnswer)}), qPrintable(wire.error()));
    QVERIFY(open(Account, wire.host()));
    login();
    if (problem == QLatin1String("proxy port"))
        useProxy(70000, ProxyPass);

    answers->thenClick(QMessageBox::Ok);
    answers->then(closeDialog);
    const QStringList files{makeFile(QStringLiteral("a.txt"), 1000), makeFile(QStringLiteral("b.txt"), 1000)};
    queue(files);
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(answers->shown.size(), 2, Timeout);
    QVERIFY2(answers->shown.first().startsWith(warning), qPrintable(answers->shown.first()));
    QCOMPARE(answers->shown.last(), SettingsTitle);
    QTRY_VERIFY(!UploadSwitch);
    QTRY_VERIFY(!TransferInProgress);
    QCOMPARE(queuedFiles(), files);
    QCOMPARE(historyCount(), 0);
    QVERIFY(UserId.isEmpty());
    const QStringList wanted =
        problem == QLatin1String("proxy port") ? QStringList() : QStringList{QStringLiteral("GET /login.php")};
    QCOMPARE(wire.lines(), wanted);
    QCOMPARE(answers->unexpected, 0);
}

void TestThreadUpload::transientFailuresAreRetried_data()
{
    QTest::addColumn<QStringList>("faults"); // of the stand-in
    QTest::addColumn<int>("retries");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("reason"); // the result cell's tooltip; empty for a row that was sent
    QTest::addColumn<int>("posts");
    QTest::addColumn<int>("size");

    const auto faults = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *a : list)
            out << QString::fromUtf8(a);
        return out;
    };
    // Dropped at its first bytes, a file larger than the sockets' buffers
    // cannot be all out before the drop: a small one could, and its row
    // would rightly say the service may hold an earlier copy.
    QTest::newRow("dropped twice, then sent")
        << faults({"--drop-after", "0", "--faulty-uploads", "2"}) << 3 << Sent << QString() << 3 << 16 * 1024 * 1024;
    QTest::newRow("503 twice, then sent")
        << faults({"--post-status", "503", "--post-no-location", "--faulty-uploads", "2"}) << 3 << Sent << QString()
        << 3 << 5000;
    QTest::newRow("429, then sent") << faults({"--post-status", "429", "--post-no-location", "--faulty-uploads", "1"})
                                    << 3 << Sent << QString() << 2 << 5000;
    QTest::newRow("408 each time") << faults({"--post-status", "408", "--post-no-location"}) << 2 << Failed
                                   << QStringLiteral("HTTP 408, pokus 2/2") << 3 << 5000;
    // Never an endless loop: the retries, then the file leaves the queue.
    QTest::newRow("200 without a redirect for ever")
        << faults({"--post-200"}) << 3 << Failed << QStringLiteral("služba nevrátila adresu souboru, pokus 3/3") << 4
        << 5000;
    QTest::newRow("no retries set") << faults({"--post-status", "503", "--post-no-location"}) << 0 << Failed
                                    << QStringLiteral("HTTP 503") << 1 << 5000;
    // What no later attempt cures is not tried again.
    QTest::newRow("404 is not retried") << faults({"--post-status", "404", "--post-no-location"}) << 3 << Failed
                                        << QStringLiteral("HTTP 404") << 1 << 5000;
    QTest::newRow("the service's refusal is not retried")
        << faults({"--result-text", "ERROR quota"}) << 3 << Failed << QStringLiteral("ERROR quota") << 1 << 5000;
}

// One history row and one log entry per file, whatever its attempts were;
// a failed row says why in its tooltip, a sent one says nothing of them.
void TestThreadUpload::transientFailuresAreRetried()
{
    QFETCH(QStringList, faults);
    QFETCH(int, retries);
    QFETCH(QString, result);
    QFETCH(QString, reason);
    QFETCH(int, posts);
    QFETCH(int, size);
    QVERIFY(open(Account + faults));
    login();
    TransferRetries = retries;
    const QString file = makeFile(QStringLiteral("a.txt"), size);
    const QString next = makeFile(QStringLiteral("b.txt"), 100);
    queue({file});
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, Timeout);
    QTRY_COMPARE(QueueCount.load(), 0);
    QTRY_VERIFY(!TransferInProgress);

    QCOMPARE(historyRow(0).File, file);
    QCOMPARE(historyRow(0).Result, result);
    QCOMPARE(resultTip(0), reason.isEmpty() ? result : reason);
    QCOMPARE(resultDescription(0), reason);
    QCOMPARE(this->posts(), posts);
    const QStringList entries = uploadEntries();
    QCOMPARE(entries.size(), 1);
    if (result == Sent) {
        QCOMPARE(entries.first(), file + QStringLiteral(" - v pořádku - ") + historyRow(0).Url.toString());
        QCOMPARE(standIn->uploads().size(), 1);
        QCOMPARE(standIn->uploads().first().data(), FileContents(file));
    } else {
        QCOMPARE(entries.first(), file + QStringLiteral(" - chyba přenosu (") + reason + u')');
        QCOMPARE(historyRow(0).Url, QString());
    }
    QCOMPARE(waitShown(), QString());
    QCOMPARE(answers->shown, QStringList());

    // The next file starts afresh, whatever the last one used up.
    queue({next});
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 2, Timeout);
    QCOMPARE(historyRow(1).File, next);
}

// Counted by the tests' own recorder: a file that always fails goes out
// exactly once per attempt, each time under a new temporary identifier.
void TestThreadUpload::alwaysFailingFileOnTheWire()
{
    WireRecorder wire;
    const QJsonObject loginAnswer{{QStringLiteral("body"), QStringLiteral("4700")}};
    QVERIFY2(wire.start({WireRule(QStringLiteral("GET /login.php"), loginAnswer),
                         WireRule(QStringLiteral("POST /ul/upload.cgi"), QJsonObject{{QStringLiteral("status"), 200}})}),
             qPrintable(wire.error()));
    QVERIFY(open(Account, wire.host()));
    login();
    const QString file = makeFile(QStringLiteral("a.bin"), 20000);
    queue({file});
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, Timeout);
    QTRY_VERIFY(!TransferInProgress);

    const QList<WireRecorder::Request> requests = wire.requests();
    QStringList lines;
    QSet<QString> identifiers;
    for (const WireRecorder::Request &request : requests) {
        lines << request.line();
        if (request.method == QLatin1String("POST")) {
            QVERIFY(request.complete);
            identifiers << QUrlQuery(request.target.section(u'?', 1)).queryItemValue(QStringLiteral("tmp_sid"));
        }
    }
    const QString post = QStringLiteral("POST /ul/upload.cgi");
    QCOMPARE(lines, (QStringList{QStringLiteral("GET /login.php"), post, post, post, post}));
    QCOMPARE(identifiers.size(), 4);
    QCOMPARE(historyRow(0).Result, Failed);
    QCOMPARE(queuedFiles(), QStringList());
    QCOMPARE(uploadEntries(),
             QStringList{file + QStringLiteral(" - chyba přenosu (služba nevrátila adresu souboru, pokus 3/3)")});
}

// A login whose connection failed is tried again like an upload.
void TestThreadUpload::loginTriedAgain()
{
    WireRecorder wire;
    QVERIFY2(wire.start({WireRule(QStringLiteral("GET /login.php"),
                                  QJsonObject{{QStringLiteral("action"), QStringLiteral("close")},
                                              {QStringLiteral("times"), 1}}),
                         WireRule(QStringLiteral("GET /login.php"),
                                  QJsonObject{{QStringLiteral("body"), QStringLiteral("4700")}}),
                         WireRule(QStringLiteral("POST /ul/upload.cgi"),
                                  QJsonObject{{QStringLiteral("status"), 302},
                                              {QStringLiteral("headers"),
                                               QJsonArray{QJsonArray{QStringLiteral("Location"),
                                                                     QStringLiteral("/vysledek/1")}}}}),
                         WireRule(QStringLiteral("GET /vysledek/"),
                                  QJsonObject{{QStringLiteral("body"), QStringLiteral("OK  http://h/1/a.bin")}})}),
             qPrintable(wire.error()));
    QVERIFY(open(Account, wire.host()));
    login();
    queue({makeFile(QStringLiteral("a.bin"), 1000)});
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, Timeout);
    QCOMPARE(historyRow(0).Result, Sent);
    QCOMPARE(wire.lines(), (QStringList{QStringLiteral("GET /login.php"), QStringLiteral("GET /login.php"),
                                        QStringLiteral("POST /ul/upload.cgi"), QStringLiteral("GET /vysledek/1")}));
    QCOMPARE(answers->shown, QStringList());
}

// The service takes longer to answer than anything may stall once it has
// the whole file: the status bar says that the worker waits for it, not
// that it is connected and ending the transfer, and the file goes out once.
void TestThreadUpload::answerAwaitedIsShown()
{
    limits = TransferLimits::FromText(QStringLiteral("stall=1000,answer=30000"));
    WireRecorder wire;
    const QJsonArray location{QJsonArray{QStringLiteral("Location"), QStringLiteral("/vysledek/1")}};
    QVERIFY2(wire.start({WireRule(QStringLiteral("GET /login.php"), QJsonObject{{QStringLiteral("body"), QStringLiteral("4700")}}),
                         WireRule(QStringLiteral("POST /ul/upload.cgi"),
                                  QJsonObject{{QStringLiteral("status"), 302}, {QStringLiteral("headers"), location},
                                              {QStringLiteral("delay"), 2500}}),
                         WireRule(QStringLiteral("GET /vysledek/"),
                                  QJsonObject{{QStringLiteral("body"), QStringLiteral("OK  http://h/soubory/a.txt")}})}),
             qPrintable(wire.error()));
    QVERIFY(open(Account, wire.host()));
    login();
    const QString file = makeFile(QStringLiteral("a.txt"), 5000);
    queue({file});
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(panel(0), QStringLiteral("Čekám na odpověď služby…"), Timeout);
    QCOMPARE(panel(3), QStringLiteral("Do konce:"));
    // Said in panel 0 alone.
    QCOMPARE(waitShown(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, Timeout);
    QCOMPARE(historyRow(0).Result, QStringLiteral("v pořádku"));
    QTRY_COMPARE(panel(0), QStringLiteral("Připojen"));
    QCOMPARE(wire.lines().count(QStringLiteral("POST /ul/upload.cgi")), 1);
    QCOMPARE(answers->unexpected, 0);
}

// The service goes away under the queue: its attempt that could not reach
// it costs no retry and makes no row; the file stays queued, out of the
// transfer so that the queue is the user's meanwhile, and the status bar
// says when the next try comes. Start / Stop ends the wait.
void TestThreadUpload::serviceGoneKeepsTheFile()
{
    // The dropped connection is a retry; the wait before it, time enough to end the service.
    retryWaits = {std::chrono::seconds(2)};
    limits = TransferLimits::FromText(QStringLiteral("outage=60000"));
    WireRecorder wire;
    QVERIFY2(wire.start({WireRule(QStringLiteral("GET /login.php"), QJsonObject{{QStringLiteral("body"), QStringLiteral("4700")}}),
                         WireRule(QStringLiteral("POST /ul/upload.cgi"),
                                  QJsonObject{{QStringLiteral("action"), QStringLiteral("reset")}, {QStringLiteral("bytes"), 0}})}),
             qPrintable(wire.error()));
    QVERIFY(open(Account, wire.host()));
    login();
    const QString file = makeFile(QStringLiteral("a.txt"), 5000);
    queue({file});
    toggleTransfer();
    QTRY_VERIFY_WITH_TIMEOUT(wire.lines().contains(QStringLiteral("POST /ul/upload.cgi")), Timeout);
    wire.stop();

    static const QRegularExpression outage(
        QStringLiteral("^Služba je nedostupná, další pokus v \\d+:\\d\\d:\\d\\d \\(za (60|59) s\\)$"));
    QTRY_VERIFY2_WITH_TIMEOUT(outage.match(waitShown()).hasMatch(), qPrintable(waitShown()), Timeout);
    QCOMPARE(panel(0), QStringLiteral("Odpojen"));
    QCOMPARE(historyCount(), 0);
    QCOMPARE(queuedFiles(), QStringList{file});
    QVERIFY(!TransferInProgress);
    QVERIFY(uploadEntries().isEmpty());

    answers->thenClick(QMessageBox::Yes);
    toggleTransfer();
    QCOMPARE(answers->shown, QStringList{AbortQuestion});
    QTRY_COMPARE(waitShown(), QString());
    QCOMPARE(historyCount(), 0);
    QCOMPARE(queuedFiles(), QStringList{file});
    QCOMPARE(answers->unexpected, 0);
}

// While the worker waits, the status bar counts down; Stop ends the wait at
// once and the file stays queued. The wait is what the service's
// Retry-After asked for, not the schedule's minute.
void TestThreadUpload::stopDuringAWait()
{
    retryWaits = {std::chrono::minutes(1)};
    QVERIFY(open(Account + QStringList{QStringLiteral("--post-status"), QStringLiteral("503"),
                                       QStringLiteral("--post-no-location"), QStringLiteral("--retry-after"),
                                       QStringLiteral("45")}));
    login();
    const QString file = makeFile(QStringLiteral("a.txt"), 5000);
    queue({file});
    toggleTransfer();
    static const QRegularExpression countdown(QStringLiteral("^Nový pokus za 4[45] s \\(1/3\\)$"));
    QTRY_VERIFY_WITH_TIMEOUT(countdown.match(waitShown()).hasMatch(), Timeout);
    QCOMPARE(historyCount(), 0);
    QVERIFY(TransferInProgress);

    // The language in force tells of the wait too.
    BracketLanguage brackets;
    QCoreApplication::installTranslator(&brackets);
    QTRY_VERIFY(waitShown().startsWith(QStringLiteral("[Nový pokus za ")));
    QCoreApplication::removeTranslator(&brackets);

    answers->thenClick(QMessageBox::Yes);
    toggleTransfer();
    QCOMPARE(answers->shown, QStringList{AbortQuestion});
    // Far sooner than the 45 s asked for.
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, Timeout);
    QTRY_VERIFY(!TransferInProgress);
    QCOMPARE(historyRow(0).Result, Stopped);
    QCOMPARE(queuedFiles(), QStringList{file});
    QCOMPARE(posts(), 1);
    QCOMPARE(uploadEntries(), QStringList{file + QStringLiteral(" - ")});
    QTRY_COMPARE(waitShown(), QString());
    QCOMPARE(answers->unexpected, 0);
}

// "Přeskočit" while the file waits to be tried again ends the wait at once:
// the file goes last with no row, the next one goes, then it, whole.
void TestThreadUpload::skipDuringAWait()
{
    retryWaits = {std::chrono::minutes(1)};
    QVERIFY(open(Account + QStringList{QStringLiteral("--post-status"), QStringLiteral("503"),
                                       QStringLiteral("--post-no-location"), QStringLiteral("--faulty-uploads"),
                                       QStringLiteral("1")}));
    login();
    const QString first = makeFile(QStringLiteral("a.txt"), 5000);
    const QString second = makeFile(QStringLiteral("b.txt"), 100);
    queue({first, second});
    QAction *skip = form->findChild<QAction *>(QStringLiteral("ActionPreskocit"));
    auto *button = qobject_cast<QToolButton *>(
        form->findChild<QToolBar *>(QStringLiteral("ActionMainToolBar"))->widgetForAction(skip));
    QVERIFY(button);
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(waitShown(), QStringLiteral("Nový pokus za 60 s (1/3)"), Timeout);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    // Far sooner than the minute of the wait.
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 2, Timeout);
    QCOMPARE(historyRow(0).File, second);
    QCOMPARE(historyRow(0).Result, Sent);
    QCOMPARE(historyRow(1).File, first);
    QCOMPARE(historyRow(1).Result, Sent);
    QTRY_COMPARE(QueueCount.load(), 0);
    QCOMPARE(posts(), 3);
    QCOMPARE(standIn->uploads().last().data(), FileContents(first));
    QCOMPARE(uploadEntries().size(), 2);
    QVERIFY(!uploadEntries().join(QLatin1Char('\n')).contains(Stopped));
    QTRY_COMPARE(waitShown(), QString());
    QCOMPARE(answers->unexpected, 0);
}

// The close does not wait for the wait: it ends it, and the stopped file's
// row and the queue are saved.
void TestThreadUpload::closeDuringAWait()
{
    retryWaits = {std::chrono::minutes(10)};
    QVERIFY(open(Account + QStringList{QStringLiteral("--drop-after"), QStringLiteral("0")}));
    login();
    const QString file = makeFile(QStringLiteral("a.txt"), 5000);
    queue({file});
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(waitShown(), QStringLiteral("Nový pokus za 600 s (1/3)"), Timeout);

    answers->thenClick(QMessageBox::Yes);
    QVERIFY(form->close());
    QCOMPARE(answers->shown, QStringList{AbortQuestion});
    QVERIFY(worker()->isFinished());
    const QString program = home.filePath(QStringLiteral("program"));
    QCOMPARE(FileContents(program + QStringLiteral("/files.dat")), (file + "\r\n").toUtf8());
    const QByteArray history = FileContents(program + QStringLiteral("/log.dat"));
    const QByteArray stoppedRow = QByteArray("\",\"") + file.toUtf8() + QByteArray("\",\"\",\"zastaveno\"\r\n");
    QVERIFY2(history.endsWith(stoppedRow), history.constData());
    QCOMPARE(answers->unexpected, 0);
}

// While the desktop says the network is gone, nothing is tried: the worker
// says what it waits for, and goes on by itself once the network is back.
void TestThreadUpload::waitsForTheNetwork()
{
    network->offline = true;
    QVERIFY(open(Account));
    login();
    const QString file = makeFile(QStringLiteral("a.txt"), 5000);
    queue({file});
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(waitShown(), QStringLiteral("Čekám na připojení k síti"), Timeout);
    // Not even the login went out.
    QCOMPARE(standIn->requests(), QStringList());
    QVERIFY(!TransferInProgress);

    // Switched off meanwhile: the wait ends, and nothing happened to the file.
    answers->thenClick(QMessageBox::Yes);
    toggleTransfer();
    QTRY_COMPARE(waitShown(), QString());
    QCOMPARE(historyCount(), 0);
    QCOMPARE(queuedFiles(), QStringList{file});

    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(waitShown(), QStringLiteral("Čekám na připojení k síti"), Timeout);
    network->offline = false;
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, Timeout);
    QCOMPARE(historyRow(0).Result, Sent);
    QTRY_COMPARE(QueueCount.load(), 0);
    QCOMPARE(waitShown(), QString());
    QCOMPARE(standIn->requests().first(), QStringLiteral("GET /login.php"));
    QCOMPARE(answers->shown, QStringList{AbortQuestion});
}

void TestThreadUpload::rowPutAtTheTopMeanwhileStays()
{
    QVERIFY(open(Account));
    login();
    const QString sent = makeFile(QStringLiteral("a.bin"), 1000);
    const QString waiting = makeFile(QStringLiteral("b.bin"), 1000);
    queue({sent, waiting});
    // Once the first file's row is in the history, and before the worker
    // removes it from the queue, the user switches off and removes it.
    const QObject listening;
    bool removedByHand = false;
    const auto removeByHand = [&] {
        if (removedByHand || historyCount() == 0)
            return;
        removedByHand = true;
        UploadSwitch = false;
        auto *grid = form->findChild<QTableView *>(QStringLiteral("GridFiles"));
        grid->setCurrentIndex(grid->model()->index(0, 1));
        action("ActionOdstranitSoubor")->trigger();
    };
    connect(&HistoryOf(*form), &QAbstractItemModel::dataChanged, &listening, removeByHand);
    connect(&HistoryOf(*form), &QAbstractItemModel::rowsInserted, &listening, removeByHand);
    toggleTransfer();
    QTRY_VERIFY_WITH_TIMEOUT(removedByHand, Timeout);
    QTRY_VERIFY(!TransferInProgress);
    // The worker's removal does not take the file that came to the top.
    QCOMPARE(queuedFiles(), QStringList{waiting});
    QCOMPARE(historyFiles(), QStringList{sent});
    QCOMPARE(historyRow(0).Result, Sent);
    QCOMPARE(answers->shown, QStringList());
}

void TestThreadUpload::serverDroppingMidBodyFailsTheFile()
{
    QVERIFY(open(Account + QStringList{QStringLiteral("--drop-after"), QStringLiteral("100000")}));
    login();
    const QString big = makeFile(QStringLiteral("big.bin"), 1024 * 1024);
    const QString small = makeFile(QStringLiteral("small.bin"), 5000);
    queue({big, small});
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 2, Timeout);
    QTRY_COMPARE(QueueCount.load(), 0);
    QCOMPARE(historyFiles(), (QStringList{big, small}));
    QCOMPARE(historyRow(0).Result, Failed);
    QCOMPARE(historyRow(0).Url, QString());
    QCOMPARE(historyRow(1).Result, Sent);
    QCOMPARE(standIn->uploads().size(), 1);
    QCOMPARE(answers->shown, QStringList());
}

void TestThreadUpload::proxyChangeAppliesFromTheNextFile()
{
    TinyProxy proxy;
    QVERIFY2(proxy.start(ProxyUser, ProxyPass), qPrintable(proxy.error()));
    QVERIFY(open(Account));
    login();
    MaxBaud = SlowBaud;
    const QString first = makeFile(QStringLiteral("first.bin"), 256 * 1024);
    const QString second = makeFile(QStringLiteral("second.bin"), 5000);
    queue({first, second});
    toggleTransfer();
    QTRY_VERIFY_WITH_TIMEOUT(shareShown(), Timeout);

    // The proxy is set in the settings dialog while the first file goes out.
    answers->then(confirmSettings({{QStringLiteral("LabeledEditProxyHost"), QStringLiteral("127.0.0.1")},
                                   {QStringLiteral("EditProxyPort"), QString::number(proxy.port())},
                                   {QStringLiteral("LabeledEditProxyUser"), ProxyUser},
                                   {QStringLiteral("LabeledEditProxyPassword"), ProxyPass},
                                   {QStringLiteral("EditMaxBaud"), QStringLiteral("0")}},
                                  1));
    action("ActionSetup")->trigger();
    QVERIFY(ProxyUse);

    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 2, Timeout);
    QCOMPARE(historyRow(0).Result, Sent);
    QCOMPARE(historyRow(1).Result, Sent);
    const QList<StandIn::Upload> uploads = standIn->uploads();
    QCOMPARE(uploads.size(), 2);
    QCOMPARE(uploads[0].meta.value(QStringLiteral("via")), QByteArray());
    QVERIFY2(uploads[1].meta.value(QStringLiteral("via")).contains("tinyproxy"),
             uploads[1].meta.value(QStringLiteral("via")).constData());
    QCOMPARE(uploads[0].data(), FileContents(first));
    QCOMPARE(answers->shown, QStringList{SettingsTitle});
}

void TestThreadUpload::speedChangeAppliesToTheRunningTransfer()
{
    QVERIFY(open(Account));
    login();
    MaxBaud = SlowBaud;
    // At the cap this file would take some 40 s.
    const QString file = makeFile(QStringLiteral("slow.bin"), 4 * 1024 * 1024);
    queue({file});
    toggleTransfer();
    // After the first second of the phase speed and remaining time appear.
    static const QRegularExpression speed(QStringLiteral("^Rychlost: \\d+,\\d kB/s$"));
    static const QRegularExpression remaining(QStringLiteral("^Do konce: \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
    QTRY_VERIFY_WITH_TIMEOUT(speed.match(panel(1)).hasMatch() && remaining.match(panel(3)).hasMatch(), Timeout);
    QVERIFY(shareShown());
    QCOMPARE(historyCount(), 0);

    answers->then(confirmSettings({{QStringLiteral("EditMaxBaud"), QStringLiteral("0")}}));
    action("ActionSetup")->trigger();
    QCOMPARE(MaxBaud.load(), 0);
    // The running transfer ends long before the old cap would have let it.
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, 15000);
    QCOMPARE(historyRow(0).Result, Sent);
    QCOMPARE(standIn->uploads().first().data(), FileContents(file));
}

void TestThreadUpload::queueTotalsFollowTheTransfer()
{
    QVERIFY(open(Account));
    login();
    auto totals = [this] { return form->findChild<QLabel *>(QStringLiteral("QueueTotals"))->text(); };
    QCOMPARE(totals(), QStringLiteral("Fronta je prázdná"));
    MaxBaud = SlowBaud;
    const QStringList files{makeFile(QStringLiteral("a.bin"), 300000, 1), makeFile(QStringLiteral("b.bin"), 200000, 2)};
    queue(files);
    QCOMPARE(totals(), QStringLiteral("Ve frontě 2 soubory, 488,28 KiB"));
    toggleTransfer();

    // Once the speed is measured, the whole queue's time at that speed: what
    // is left of the first file and all of the second. Past half of the
    // first file, a time that forgot what is out would be off by more than
    // the rounding.
    static const QRegularExpression speedText(QStringLiteral("^Rychlost: (\\d+),(\\d) kB/s$"));
    static const QRegularExpression wholeTime(
        QStringLiteral("^Ve frontě 2 soubory, 488,28 KiB, celkem zbývá (\\d\\d):(\\d\\d):(\\d\\d)$"));
    QRegularExpressionMatch speed, time;
    int share = -1;
    // The three as one drawing left them.
    QTRY_VERIFY_WITH_TIMEOUT(((speed = speedText.match(panel(1))).hasMatch() && shareShown()
                              && (time = wholeTime.match(totals())).hasMatch()
                              && (share = panel(2).section(QLatin1Char(' '), -1).chopped(1).toInt()) >= 50),
                             Timeout);
    const double bytesPerSecond = QString(speed.captured(1) + QLatin1Char('.') + speed.captured(2)).toDouble() * 1024;
    const double expected = (500000 - 300000 * share / 100.0) / bytesPerSecond;
    const int shown = time.captured(1).toInt() * 3600 + time.captured(2).toInt() * 60 + time.captured(3).toInt();
    QVERIFY2(shown >= expected - 0.1 && shown <= expected + 1.1,
             qPrintable(QStringLiteral("%1 s shown, %2 s left at %3 B/s with %4% of the first file out")
                            .arg(shown).arg(expected).arg(bytesPerSecond).arg(share)));

    // The first file done, the second one's totals, still with a time.
    static const QRegularExpression secondFile(
        QStringLiteral("^Ve frontě 1 soubor, 195,31 KiB, celkem zbývá \\d\\d:\\d\\d:\\d\\d$"));
    QTRY_VERIFY_WITH_TIMEOUT(secondFile.match(totals()).hasMatch(), Timeout);
    QCOMPARE(historyCount(), 1);
    MaxBaud = 0;
    QTRY_COMPARE_WITH_TIMEOUT(totals(), QStringLiteral("Fronta je prázdná"), Timeout);
    QCOMPARE(historyCount(), 2);

    // Switched off, a queue shows its totals without a time.
    toggleTransfer();
    QVERIFY(!UploadSwitch);
    queue({files[0]});
    QCOMPARE(totals(), QStringLiteral("Ve frontě 1 soubor, 292,97 KiB"));
}

void TestThreadUpload::filesAddedToAnEmptyQueueGoAtTheNextPass()
{
    QVERIFY(open(Account));
    login();
    toggleTransfer();
    QVERIFY(UploadSwitch);
    // The worker is waiting for files.
    QTRY_VERIFY(worker()->Waits() > 0);
    QVERIFY(!TransferInProgress);

    // The first row of the history fills its empty row; later ones are inserted.
    uint64_t passOfTheRow = 0;
    const auto notePass = [&] {
        if (!passOfTheRow && historyCount() > 0)
            passOfTheRow = worker()->Passes();
    };
    const QObject listening; // the connections end with this test
    connect(&HistoryOf(*form), &QAbstractItemModel::dataChanged, &listening, notePass);
    connect(&HistoryOf(*form), &QAbstractItemModel::rowsInserted, &listening, notePass);
    const uint64_t passOfTheAdd = worker()->Passes();
    queue({makeFile(QStringLiteral("late.txt"), 100)});
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, Timeout);
    QCOMPARE(historyRow(0).Result, Sent);
    // Sent in the pass under way when it came, or in the next one.
    QVERIFY(passOfTheRow >= passOfTheAdd);
    QVERIFY2(passOfTheRow <= passOfTheAdd + 1, qPrintable(QStringLiteral("added in pass %1, sent in pass %2")
                                                              .arg(passOfTheAdd)
                                                              .arg(passOfTheRow)));
}

void TestThreadUpload::filesFollowOneAnotherWithoutAWait()
{
    QVERIFY(open(Account));
    login();
    // Sending off: the worker waits for work, and files queued meanwhile
    // wake it to look, but do not end its wait.
    QTRY_VERIFY(worker()->WaitingForWork());
    const uint64_t waits = worker()->Waits();
    const uint64_t passes = worker()->Passes();
    const uint64_t looks = worker()->Looks();
    const QStringList files{makeFile(QStringLiteral("1.txt"), 100), makeFile(QStringLiteral("2.txt"), 200),
                            makeFile(QStringLiteral("3.txt"), 300)};
    queue(files);
    QTRY_VERIFY(worker()->Looks() > looks);
    QVERIFY(worker()->WaitingForWork());
    QCOMPARE(worker()->Waits(), waits);
    QCOMPARE(worker()->Passes(), passes);

    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 3, Timeout);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(historyRow(i).Result, Sent);
    // One pass for each file, one after the other, and the one that found
    // the queue empty; the only wait came after it.
    QTRY_COMPARE(worker()->Waits(), waits + 1);
    QCOMPARE(worker()->Passes(), passes + 4);
    // With nothing to do the worker waits for a wake, not for a time.
    QTRY_VERIFY(worker()->WaitingForWork());
    QCOMPARE(worker()->Passes(), passes + 4);
    QCOMPARE(worker()->Waits(), waits + 1);
}

void TestThreadUpload::fileWaitingForTheSizeLimitIsNotSent()
{
    QVERIFY(open(Account));
    login();
    // A file over the limit held while the service has not answered yet
    // heads the queue: the worker does not even log in.
    QTRY_VERIFY(UploadSizeLimitKnown);
    UploadSizeLimitKnown = false;
    const QString big = scratch->filePath(QStringLiteral("big.iso"));
    QFile sparse(big);
    QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(3) * 1024 * 1024 * 1024));
    sparse.close();
    const QString small = makeFile(QStringLiteral("small.txt"), 100);
    queue({big, small});
    toggleTransfer();
    const uint64_t start = worker()->Passes();
    QTRY_VERIFY(worker()->Passes() >= start + 3);
    QCOMPARE(standIn->requests(), QStringList());
    QCOMPARE(queuedFiles(), (QStringList{big, small}));

    // The service allows less: the file is taken out with the limit named,
    // and the next file goes.
    UploadSizeLimitMB = 2500;
    UploadSizeLimitKnown = true;
    answers->thenClick(QMessageBox::Ok);
    FileIntake(QueueOf(*form)).SizeLimitSettled();
    QCOMPARE(answers->shown, QStringList{QStringLiteral("Soubor ") + big
                                         + QStringLiteral("\r\npřesahuje povolenou velikost 2500 MB.\r\nNebude odeslán.")});
    QTRY_COMPARE_WITH_TIMEOUT(historyFiles(), QStringList{small}, Timeout);
    QCOMPARE(standIn->uploads().size(), 1);
}

void TestThreadUpload::closeDuringATransfer_data()
{
    QTest::addColumn<bool>("breakOff");
    QTest::newRow("Yes: broken off, the file stays in the saved queue") << true;
    QTest::newRow("No: the transfer goes on") << false;
}

void TestThreadUpload::closeDuringATransfer()
{
    QFETCH(bool, breakOff);
    QVERIFY(open(Account));
    login();
    MaxBaud = SlowBaud;
    const QString file = makeFile(QStringLiteral("velký, \"soubor\".bin"), 1024 * 1024);
    const QString next = makeFile(QStringLiteral("další.bin"), 100);
    queue({file, next});
    toggleTransfer();
    QTRY_VERIFY_WITH_TIMEOUT(shareShown(), Timeout);

    answers->thenClick(breakOff ? QMessageBox::Yes : QMessageBox::No);
    const bool closed = form->close();
    QCOMPARE(answers->shown, QStringList{AbortQuestion});
    QCOMPARE(closed, breakOff);
    const QString program = home.filePath(QStringLiteral("program"));
    if (breakOff) {
        QVERIFY(!form->isVisible());
        // The close let the worker end the transfer: its row was saved too.
        QVERIFY(worker()->isFinished());
        QCOMPARE(FileContents(program + QStringLiteral("/files.dat")), (file + "\r\n" + next + "\r\n").toUtf8());
        const QByteArray history = FileContents(program + QStringLiteral("/log.dat"));
        const QByteArray stoppedRow = QByteArray("\",\"") + QString(file).replace(u'"', QStringLiteral("\"\"")).toUtf8()
                                      + QByteArray("\",\"\",\"zastaveno\"\r\n");
        QVERIFY2(history.endsWith(stoppedRow), history.constData());
        QVERIFY(standIn->uploads().isEmpty());
    } else {
        QVERIFY(form->isVisible());
        QVERIFY(!UiThreadCallsClosed());
        QVERIFY(TransferInProgress);
        MaxBaud = 0;
        QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 2, Timeout);
        QCOMPARE(historyRow(0).Result, Sent);
        QCOMPARE(standIn->uploads().first().data(), FileContents(file));
    }
    QCOMPARE(answers->unexpected, 0);
}

void TestThreadUpload::closeWithoutATransferAsksNothing()
{
    QVERIFY(open(Account));
    login();
    toggleTransfer();
    QTRY_VERIFY(worker()->Waits() > 0);
    // Sending is on, but nothing is being sent.
    QVERIFY(form->close());
    QCOMPARE(answers->shown, QStringList());
    QVERIFY(worker()->isFinished());
    QCOMPARE(FileContents(home.filePath(QStringLiteral("program/files.dat"))), QByteArray());
}

void TestThreadUpload::filesChangingWhileSent_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("firstResult");
    QTest::addColumn<QString>("secondResult");
    // The open file is still read whole after its name is gone.
    QTest::newRow("deleted while sent") << "delete" << Sent << Sent;
    QTest::newRow("truncated while sent") << "truncate" << Failed << Sent;
    // The size taken at the start is sent.
    QTest::newRow("growing while sent") << "grow" << Sent << Sent;
    // The folder of the next file goes away, as an unmounted one does.
    QTest::newRow("folder of the next file gone") << "folder" << Sent << Failed;
}

void TestThreadUpload::filesChangingWhileSent()
{
    QFETCH(QString, change);
    QFETCH(QString, firstResult);
    QFETCH(QString, secondResult);
    QVERIFY(open(Account));
    login();
    MaxBaud = SlowBaud;
    const QString first = makeFile(QStringLiteral("first.bin"), 1024 * 1024);
    const QByteArray original = FileContents(first);
    const QString second = makeFile(QStringLiteral("mounted/second.bin"), 5000);
    queue({first, second});
    toggleTransfer();
    QTRY_VERIFY_WITH_TIMEOUT(shareShown(), Timeout);

    if (change == QLatin1String("delete")) {
        QVERIFY(QFile::remove(first));
    } else if (change == QLatin1String("truncate")) {
        QVERIFY(QFile::resize(first, 1000));
    } else if (change == QLatin1String("grow")) {
        QFile grow(first);
        QVERIFY(grow.open(QIODevice::Append));
        QVERIFY(grow.write(RandomBytes(100000, 9)) == 100000);
    } else {
        QVERIFY(QDir(scratch->path()).rename(QStringLiteral("mounted"), QStringLiteral("gone")));
    }
    MaxBaud = 0;

    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 2, Timeout);
    QTRY_COMPARE(QueueCount.load(), 0);
    QTRY_VERIFY(!TransferInProgress);
    // Each file ended as one history row; none was lost or sent twice.
    QCOMPARE(historyFiles(), (QStringList{first, second}));
    QCOMPARE(historyRow(0).Result, firstResult);
    QCOMPARE(historyRow(1).Result, secondResult);
    const QList<StandIn::Upload> uploads = standIn->uploads();
    QCOMPARE(uploads.size(), int(firstResult == Sent) + int(secondResult == Sent));
    if (firstResult == Sent)
        QCOMPARE(uploads.first().data(), original);
    QVERIFY(UploadSwitch);
    QCOMPARE(answers->shown, QStringList());
}

void TestThreadUpload::serviceKilledMidTransferAndRestarted()
{
    limits = TransferLimits::FromText(QStringLiteral("outage=300"));
    QVERIFY(open(Account));
    login();
    MaxBaud = SlowBaud;
    const QString first = makeFile(QStringLiteral("first.bin"), 1024 * 1024);
    queue({first});
    toggleTransfer();
    QTRY_VERIFY_WITH_TIMEOUT(shareShown(), Timeout);

    // The service gone under the file: the file waits in the queue, no row.
    const int port = standIn->port();
    standIn->stop();
    QTRY_VERIFY_WITH_TIMEOUT(waitShown().startsWith(QStringLiteral("Služba je nedostupná, další pokus v ")), Timeout);
    QCOMPARE(historyCount(), 0);
    QCOMPARE(queuedFiles(), QStringList{first});

    // Back on the same address, the file goes out by itself, and the next after it.
    QVERIFY2(standIn->start(Account + QStringList{QStringLiteral("--port"), QString::number(port)}),
             qPrintable(standIn->error()));
    MaxBaud = 0;
    const QString second = makeFile(QStringLiteral("second.bin"), 5000);
    queue({second});
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 2, Timeout);
    QCOMPARE(historyFiles(), (QStringList{first, second}));
    QCOMPARE(historyRow(0).Result, Sent);
    QCOMPARE(historyRow(1).Result, Sent);
    QCOMPARE(standIn->uploads().size(), 2);
    QCOMPARE(standIn->uploads().first().data(), FileContents(first));
    QCOMPARE(answers->shown, QStringList());
}

// A proxy that is gone is a service out of reach: the file waits in the
// queue; without the proxy it goes out at the next try.
void TestThreadUpload::proxyGoneBetweenFiles()
{
    limits = TransferLimits::FromText(QStringLiteral("outage=300"));
    TinyProxy proxy;
    QVERIFY2(proxy.start(ProxyUser, ProxyPass), qPrintable(proxy.error()));
    QVERIFY(open(Account));
    login();
    useProxy(proxy.port(), ProxyPass);
    const QString first = makeFile(QStringLiteral("first.bin"), 5000, 1);
    queue({first});
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, Timeout);
    QCOMPARE(historyRow(0).Result, Sent);
    QVERIFY(standIn->uploads().first().meta.value(QStringLiteral("via")).contains("tinyproxy"));

    proxy.stop();
    const QString second = makeFile(QStringLiteral("second.bin"), 5000, 2);
    queue({second});
    QTRY_VERIFY_WITH_TIMEOUT(waitShown().startsWith(QStringLiteral("Služba je nedostupná, další pokus v ")), Timeout);
    QCOMPARE(historyCount(), 1);
    QCOMPARE(queuedFiles(), QStringList{second});

    // Without the proxy the worker goes on sending.
    ProxyUse = false;
    const QString third = makeFile(QStringLiteral("third.bin"), 5000, 3);
    queue({third});
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 3, Timeout);
    QCOMPARE(historyFiles(), (QStringList{first, second, third}));
    QCOMPARE(historyRow(1).Result, Sent);
    QCOMPARE(historyRow(2).Result, Sent);
    QCOMPARE(standIn->uploads().size(), 3);
    QCOMPARE(answers->shown, QStringList());
}

QTEST_MAIN(TestThreadUpload)
#include "tst_threadupload.moc"

void TestThreadUpload::severalAtOnceSendEveryFile_data()
{
    QTest::addColumn<int>("lanes");
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("dropBig");
    QTest::newRow("3 at once, 6 files") << 3 << 6 << false;
    QTest::newRow("8 at once, 2 files") << 8 << 2 << false;
    QTest::newRow("3 at once, one file fails") << 3 << 5 << true;
}

// Every file goes out whole on one login, each file's row comes as it ends,
// and the queue is empty at the end.
void TestThreadUpload::severalAtOnceSendEveryFile()
{
    QFETCH(int, lanes);
    QFETCH(int, files);
    QFETCH(bool, dropBig);
    this->lanes = lanes;
    QStringList standInArguments = Account;
    if (dropBig)
        standInArguments << QStringLiteral("--drop-after") << QStringLiteral("100000");
    QVERIFY(open(standInArguments));
    login();
    QStringList paths;
    for (int i = 0; i < files; ++i)
        paths << makeFile(QStringLiteral("%1.bin").arg(i), i == 1 && dropBig ? 1024 * 1024 : 20000 + i * 7000, quint32(i + 1));
    queue(paths);
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), files, Timeout);
    QTRY_COMPARE(QueueCount.load(), 0);
    QTRY_VERIFY(!TransferInProgress);

    QStringList rows = historyFiles();
    std::sort(rows.begin(), rows.end());
    QStringList sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(rows, sorted);
    for (int i = 0; i < files; ++i) {
        const bool failed = dropBig && historyRow(i).File == paths[1];
        QCOMPARE(historyRow(i).Result, failed ? Failed : Sent);
    }
    const QList<StandIn::Upload> uploads = standIn->uploads();
    QCOMPARE(uploads.size(), dropBig ? files - 1 : files);
    for (const StandIn::Upload &upload : uploads) {
        const QString name = QString::fromUtf8(upload.meta.value(QStringLiteral("filename")));
        QCOMPARE(upload.data(), FileContents(scratch->filePath(name)));
        // One login's cookie on every connection.
        QVERIFY(!upload.meta.value(QStringLiteral("cookie")).isEmpty());
        QCOMPARE(upload.meta.value(QStringLiteral("cookie")), uploads.first().meta.value(QStringLiteral("cookie")));
    }
    QCOMPARE(standIn->requests().filter(QStringLiteral("GET /login.php")).size(), 1);
    QCOMPARE(answers->shown, QStringList());
    QVERIFY(UploadSwitch);
}

void TestThreadUpload::severalAtOnceUserBreaksOff_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop") << "stop";
    QTest::newRow("Přeskočit") << "skip";
    QTest::newRow("the close") << "close";
}

// Three big files going out at once and a small one waiting: the busy rows
// cannot be edited, and Stop, skip and the close act on all three.
void TestThreadUpload::severalAtOnceUserBreaksOff()
{
    QFETCH(QString, how);
    lanes = 3;
    QVERIFY(open(Account));
    login();
    MaxBaud = SlowBaud;
    const QStringList big{makeFile(QStringLiteral("a.bin"), 1024 * 1024, 1), makeFile(QStringLiteral("b.bin"), 1024 * 1024, 2),
                          makeFile(QStringLiteral("c.bin"), 1024 * 1024, 3)};
    const QString small = makeFile(QStringLiteral("d.txt"), 100, 4);
    queue(big + QStringList{small});
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(posts(), 3, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(action("ActionPreskocit")->isEnabled(), Timeout);
    QVERIFY(TransferInProgress);
    QCOMPARE(historyCount(), 0);

    // Row 3 is busy although it is not row 1; row 4 is not.
    auto *grid = form->findChild<QTableView *>(QStringLiteral("GridFiles"));
    form->findChild<QTabWidget *>(QStringLiteral("MainPageControl"))->setCurrentIndex(0);
    grid->selectionModel()->setCurrentIndex(QueueOf(*form).index(2, 1),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    answers->thenClick(QMessageBox::Ok);
    action("ActionOdstranitSoubor")->setEnabled(true);
    action("ActionOdstranitSoubor")->trigger();
    QCOMPARE(answers->shown, QStringList{QStringLiteral("S přenášeným souborem nelze manipulovat.")});
    QCOMPARE(queuedFiles(), big + QStringList{small});
    answers->shown.clear();

    // Each busy row shows how much of its own file has gone; the waiting one shows nothing.
    const auto shareOf = [&](int row) {
        return QueueOf(*form).index(row, QueueModel::ColumnSize).data(QueueModel::ProgressRole);
    };
    for (int row = 0; row < 3; ++row)
        QTRY_VERIFY_WITH_TIMEOUT(shareOf(row).toInt() > 0, Timeout);
    QVERIFY(!shareOf(3).isValid());
    QVERIFY(QueueOf(*form).index(0, QueueModel::ColumnSize).data(Qt::AccessibleDescriptionRole).toString().startsWith(
        QStringLiteral("Přeneseno: ")));

    const QString program = home.filePath(QStringLiteral("program"));
    if (how == QLatin1String("stop")) {
        answers->thenClick(QMessageBox::Yes);
        toggleTransfer();
        QCOMPARE(answers->shown, QStringList{AbortQuestion});
        QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 3, Timeout);
        QTRY_VERIFY(!TransferInProgress);
        QStringList stopped = historyFiles();
        std::sort(stopped.begin(), stopped.end());
        QCOMPARE(stopped, big);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(historyRow(i).Result, Stopped);
        QCOMPARE(queuedFiles(), big + QStringList{small});
        QCOMPARE(posts(), 3);
        QVERIFY(standIn->uploads().isEmpty());
        for (int row = 0; row < 4; ++row)
            QVERIFY(!shareOf(row).isValid());
        // Nothing is taken any more: every row may be edited again.
        answers->shown.clear();
        grid->selectionModel()->setCurrentIndex(QueueOf(*form).index(2, 1),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        action("ActionOdstranitSoubor")->setEnabled(true);
        action("ActionOdstranitSoubor")->trigger();
        QCOMPARE(answers->shown, QStringList());
        QCOMPARE(queuedFiles(), (QStringList{big[0], big[1], small}));
    } else if (how == QLatin1String("skip")) {
        action("ActionPreskocit")->trigger();
        // All three go last, without rows; the small file goes out.
        QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 1, Timeout);
        QCOMPARE(historyRow(0).File, small);
        QCOMPARE(historyRow(0).Result, Sent);
        MaxBaud = 0;
        QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 4, Timeout);
        QTRY_COMPARE(QueueCount.load(), 0);
        QStringList sent = historyFiles().mid(1);
        std::sort(sent.begin(), sent.end());
        QCOMPARE(sent, big);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(historyRow(i).Result, Sent);
        QCOMPARE(standIn->uploads().size(), 4);
        for (const StandIn::Upload &upload : standIn->uploads())
            QCOMPARE(upload.data(),
                     FileContents(scratch->filePath(QString::fromUtf8(upload.meta.value(QStringLiteral("filename"))))));
        QCOMPARE(uploadEntries().size(), 4);
        QVERIFY(!uploadEntries().join(QLatin1Char('\n')).contains(Stopped));
    } else {
        answers->thenClick(QMessageBox::Yes);
        QVERIFY(form->close());
        QCOMPARE(answers->shown, QStringList{AbortQuestion});
        QVERIFY(worker()->isFinished());
        // No busy file is lost from the saved queue, and each has its row.
        QCOMPARE(FileContents(program + QStringLiteral("/files.dat")),
                 (big.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + small + QStringLiteral("\r\n")).toUtf8());
        const QByteArray history = FileContents(program + QStringLiteral("/log.dat"));
        for (const QString &file : big)
            QVERIFY2(history.contains(("\",\"" + file + "\",\"\",\"zastaveno\"\r\n").toUtf8()), history.constData());
        QVERIFY(standIn->uploads().isEmpty());
    }
    QCOMPARE(answers->unexpected, 0);
}

// Three files going out at once: the bar, the share, the speed and the
// queue's time left are those of all three, not of the last one drawn.
void TestThreadUpload::severalAtOnceStatusShowsTheSums()
{
    lanes = 3;
    QVERIFY(open(Account));
    login();
    MaxBaud = SlowBaud;
    constexpr int64_t Big = 1024 * 1024;
    const QStringList big{makeFile(QStringLiteral("a.bin"), Big, 1), makeFile(QStringLiteral("b.bin"), Big, 2),
                          makeFile(QStringLiteral("c.bin"), Big, 3)};
    const QString small = makeFile(QStringLiteral("d.txt"), 100, 4);
    queue(big + QStringList{small});
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(posts(), 3, Timeout);

    auto totals = [this] { return form->findChild<QLabel *>(QStringLiteral("QueueTotals"))->text(); };
    static const QRegularExpression speedText(QStringLiteral("^Rychlost: (\\d+),(\\d) kB/s$"));
    static const QRegularExpression wholeTime(
        QStringLiteral("^Ve frontě 4 soubory, .+, celkem zbývá (\\d\\d):(\\d\\d):(\\d\\d)$"));
    QRegularExpressionMatch speed, time;
    int share = -1;
    // One drawing: the bar spans the three busy files, the share panel says
    // as much of them as the bar, and a fifth of them is out.
    QTRY_VERIFY2_WITH_TIMEOUT(
        bar()->maximum() == 3 * Big && shareShown()
            && (share = panel(2).section(QLatin1Char(' '), -1).chopped(1).toInt()) == int(int64_t(bar()->value()) * 100 / (3 * Big))
            && share >= 20 && (speed = speedText.match(panel(1))).hasMatch() && (time = wholeTime.match(totals())).hasMatch(),
        qPrintable(QStringLiteral("bar %1 of %2; %3; %4; %5")
                       .arg(bar()->value()).arg(bar()->maximum()).arg(panel(2), panel(1), totals())),
        Timeout);
    QCOMPARE(historyCount(), 0);
    // What each busy row shows adds up to no more than the sum.
    int rowsShare = 0;
    for (int row = 0; row < 3; ++row)
        rowsShare += QueueOf(*form).index(row, QueueModel::ColumnSize).data(QueueModel::ProgressRole).toInt();
    QTRY_VERIFY_WITH_TIMEOUT(int64_t(bar()->value()) * 100 >= int64_t(rowsShare) * Big, Timeout);

    // The queue's time: all it holds, less what of the three is out, at the
    // speed of the three together. One file's part would be off by seconds.
    const double bytesPerSecond = QString(speed.captured(1) + QLatin1Char('.') + speed.captured(2)).toDouble() * 1024;
    const double expected = (3.0 * Big + 100 - 3.0 * Big * share / 100.0) / bytesPerSecond;
    const int shown = time.captured(1).toInt() * 3600 + time.captured(2).toInt() * 60 + time.captured(3).toInt();
    QVERIFY2(shown >= expected - 0.1 - 3.0 * Big / 100 / bytesPerSecond && shown <= expected + 1.1,
             qPrintable(QStringLiteral("%1 s shown, %2 s left at %3 B/s with %4% of the three out")
                            .arg(shown).arg(expected).arg(bytesPerSecond).arg(share)));

    MaxBaud = 0;
    QTRY_COMPARE_WITH_TIMEOUT(historyCount(), 4, Timeout);
    QTRY_COMPARE(QueueCount.load(), 0);
    // All done: the panels are idle again.
    QTRY_COMPARE(panel(1), QStringLiteral("Rychlost:"));
    QCOMPARE(panel(2), QStringLiteral("Přeneseno:"));
    QCOMPARE(answers->unexpected, 0);
}

// The one login is refused: nothing goes out on any connection, the user
// is asked once.
void TestThreadUpload::severalAtOnceRefusedLogin()
{
    lanes = 4;
    QVERIFY(open(Account));
    login();
    LoginPassword.set(QStringLiteral("špatné heslo"));
    answers->thenClick(QMessageBox::Ok);
    answers->then(closeDialog);
    const QStringList files{makeFile(QStringLiteral("1.txt"), 100), makeFile(QStringLiteral("2.txt"), 200),
                            makeFile(QStringLiteral("3.txt"), 300)};
    queue(files);
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(answers->shown.size(), 2, Timeout);
    QCOMPARE(answers->shown, (QStringList{RefusedByService, SettingsTitle}));
    QTRY_VERIFY(!UploadSwitch);
    QTRY_VERIFY(!TransferInProgress);
    QCOMPARE(queuedFiles(), files);
    QCOMPARE(historyCount(), 0);
    QCOMPARE(posts(), 0);
    QCOMPARE(standIn->requests().filter(QStringLiteral("GET /login.php")).size(), 1);
    QCOMPARE(answers->unexpected, 0);
}

// The service goes away under three uploads: one outage for all, no file
// taken once it is gone, and the taken rows given back to the user.
void TestThreadUpload::severalAtOnceServiceGone()
{
    lanes = 3;
    retryWaits = {std::chrono::seconds(2)};
    limits = TransferLimits::FromText(QStringLiteral("outage=60000"));
    WireRecorder wire;
    QVERIFY2(wire.start({WireRule(QStringLiteral("GET /login.php"), QJsonObject{{QStringLiteral("body"), QStringLiteral("4700")}}),
                         WireRule(QStringLiteral("POST /ul/upload.cgi"),
                                  QJsonObject{{QStringLiteral("action"), QStringLiteral("reset")}, {QStringLiteral("bytes"), 0}})}),
             qPrintable(wire.error()));
    QVERIFY(open(Account, wire.host()));
    login();
    QStringList files;
    for (int i = 1; i <= 5; ++i)
        files << makeFile(QStringLiteral("%1.txt").arg(i), 5000 * i, quint32(i));
    queue(files);
    toggleTransfer();
    QTRY_COMPARE_WITH_TIMEOUT(wire.lines().count(QStringLiteral("POST /ul/upload.cgi")), 3, Timeout);
    wire.stop();

    static const QRegularExpression outage(
        QStringLiteral("^Služba je nedostupná, další pokus v \\d+:\\d\\d:\\d\\d \\(za (60|59) s\\)$"));
    QTRY_VERIFY2_WITH_TIMEOUT(outage.match(waitShown()).hasMatch(), qPrintable(waitShown()), Timeout);
    QCOMPARE(panel(0), QStringLiteral("Odpojen"));
    QTRY_VERIFY(!TransferInProgress);
    QCOMPARE(historyCount(), 0);
    QCOMPARE(queuedFiles(), files);
    QVERIFY(uploadEntries().isEmpty());
    // Only row 1 stays busy while sending is on.
    auto *grid = form->findChild<QTableView *>(QStringLiteral("GridFiles"));
    grid->selectionModel()->setCurrentIndex(QueueOf(*form).index(1, 1),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    action("ActionOdstranitSoubor")->setEnabled(true);
    action("ActionOdstranitSoubor")->trigger();
    QCOMPARE(answers->shown, QStringList());
    QCOMPARE(queuedFiles(), (QStringList{files[0], files[2], files[3], files[4]}));

    answers->thenClick(QMessageBox::Yes);
    toggleTransfer();
    QCOMPARE(answers->shown, QStringList{AbortQuestion});
    QTRY_COMPARE(waitShown(), QString());
    QCOMPARE(historyCount(), 0);
    QCOMPARE(answers->unexpected, 0);
}
