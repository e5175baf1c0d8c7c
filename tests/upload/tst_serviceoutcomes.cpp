// SPDX-License-Identifier: GPL-3.0-or-later

// What an upload reports against what a recorder that shares no code with
// the stand-in saw: the wait for the answer once the whole file is out, the
// result page asked for again (never the file), the three ways an attempt
// can end, and the deadline of each small answer however slowly it drips.

#include "core/definitions.h"
#include "core/programfolder.h"
#include "recordingevents.h"
#include "support/randombytes.h"
#include "support/testfiles.h"
#include "support/wirerecorder.h"
#include "upload/serviceprotocol.h"
#include "upload/transfererror.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using std::chrono::milliseconds;

namespace {

const QString Sent = QStringLiteral("v pořádku");
const QString Failed = QStringLiteral("chyba přenosu");
const QString Post = QStringLiteral("POST /ul/upload.cgi");
const QString Page = QStringLiteral("GET /vysledek/1");
const QString Address = QStringLiteral("http://127.0.0.1:9/soubory/1/a.bin");

QJsonObject redirect()
{
    return QJsonObject{{QStringLiteral("status"), 302},
                       {QStringLiteral("headers"),
                        QJsonArray{QJsonArray{QStringLiteral("Location"), QStringLiteral("/vysledek/1")}}}};
}

QJsonObject page()
{
    return QJsonObject{{QStringLiteral("status"), 200}, {QStringLiteral("body"), QString(QStringLiteral("OK  ") + Address)}};
}

// The rule with more keys set.
QJsonObject with(QJsonObject rule, std::initializer_list<std::pair<const char *, QJsonValue>> more)
{
    for (const auto &[key, value] : more)
        rule.insert(QString::fromLatin1(key), value);
    return rule;
}

QJsonObject action(const char *name, std::initializer_list<std::pair<const char *, QJsonValue>> more = {})
{
    return with(QJsonObject{{QStringLiteral("action"), QString::fromLatin1(name)}}, more);
}

QJsonObject postRule(const QJsonObject &rule)
{
    return WireRule(Post, rule);
}

QJsonObject pageRule(const QJsonObject &rule)
{
    return WireRule(Page, rule);
}

// The waits between attempts as they are: slept, and counted.
class SleepingWaits : public IRetryWaits
{
public:
    bool NetworkGone() const override { return false; }
    bool WaitForNetwork() override { return true; }
    bool WaitBeforeRetry(milliseconds wait, int, int, const Failure &) override
    {
        ++retryWaits;
        std::this_thread::sleep_for(wait);
        return true;
    }
    bool WaitBeforeResultPage(milliseconds wait) override
    {
        ++pageWaits;
        std::this_thread::sleep_for(wait);
        return true;
    }

    int retryWaits = 0;
    int pageWaits = 0;
};

// The user skips the file while it waits to be tried again.
class SkippedWait : public SleepingWaits
{
public:
    explicit SkippedWait(RecordingEvents &events) : events(events) {}
    bool WaitBeforeRetry(milliseconds, int, int, const Failure &) override
    {
        ++retryWaits;
        events.breakOff = events.skipping = true;
        return false;
    }

private:
    RecordingEvents &events;
};

} // namespace

class TestServiceOutcomes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void uploads_data();
    void uploads();
    void answerWaitIsNoStall();
    void skippedWhileWaiting_data();
    void skippedWhileWaiting();
    void loginAnswers_data();
    void loginAnswers();

private:
    QTemporaryDir home;
    QTemporaryDir files;
};

void TestServiceOutcomes::initTestCase()
{
    QVERIFY(home.isValid() && files.isValid());
    qputenv("PARCELO_UPLOADER_HOME", home.path().toUtf8());
}

void TestServiceOutcomes::init()
{
    ResetProgramState();
}

void TestServiceOutcomes::uploads_data()
{
    QTest::addColumn<QJsonArray>("rules");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("retries");
    QTest::addColumn<QString>("limits");  // TransferLimits::FromText
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("reason");  // how the row's reason begins; empty: none
    QTest::addColumn<int>("copies");      // uploads the service may hold
    QTest::addColumn<QStringList>("requests");

    const int small = 200 * 1024;
    // Larger than what the two kernels buffer between them: a connection
    // cut early leaves most of it unacknowledged.
    const int large = 24 * 1024 * 1024;
    const QString quick = QStringLiteral("stall=1500,answer=20000,deadline=20000,pages=1");
    const QString lostAfter = QStringLiteral("soubor odeslán celý, pak bylo spojení přerušeno; služba ho mohla uložit");
    const QString unreadPage = QStringLiteral("služba soubor přijala, ale jeho adresu nelze přečíst (stránka s výsledkem: ");

    // The service stores the file for longer than anything may stall: the
    // answer is awaited, and nothing goes out a second time.
    QTest::newRow("answer after the stall limit")
        << QJsonArray{postRule(with(redirect(), {{"delay", 4000}})), pageRule(page())} << small << 2 << quick << Sent
        << QString() << 1 << QStringList{Post, Page};
    QTest::newRow("no answer within the answer wait")
        << QJsonArray{postRule(with(redirect(), {{"delay", 8000}})), pageRule(page())} << small << 0
        << QStringLiteral("stall=1000,answer=1500,pages=1") << Failed
        << QStringLiteral("soubor odeslán celý, služba ale neodpověděla; mohla ho uložit") << 1 << QStringList{Post};

    // Read whole and closed, or cut within the body: the one may have left
    // a copy at the service, the other cannot.
    QTest::newRow("read whole and closed, then sent")
        << QJsonArray{postRule(action("close", {{"times", 1}})), postRule(redirect()), pageRule(page())} << small << 2
        << quick << Sent << QStringLiteral("odesláno; služba mohla uložit i dřívější pokus") << 2
        << QStringList{Post, Post, Page};
    QTest::newRow("cut within the body, then sent")
        << QJsonArray{postRule(action("cut", {{"times", 1}, {"bytes", 1000}})), postRule(redirect()), pageRule(page())}
        << large << 2 << quick << Sent << QString() << 1 << QStringList{Post, Post, Page};
    QTest::newRow("read whole and closed, no retries")
        << QJsonArray{postRule(action("close"))} << small << 0 << quick << Failed << lostAfter << 1
        << QStringList{Post};
    QTest::newRow("cut within the body, no retries")
        << QJsonArray{postRule(action("cut", {{"bytes", 1000}}))} << large << 0 << quick << Failed
        << QStringLiteral("spojení přerušeno po ") << 0 << QStringList{Post};
    // The peer's kernel took all of it, its program read a part and reset
    // the connection, throwing away the rest.
    QTest::newRow("reset within the body of a small file")
        << QJsonArray{postRule(action("reset", {{"bytes", 1000}}))} << 20000 << 0 << quick << Failed
        << QStringLiteral("spojení přerušeno po ") << 0 << QStringList{Post};
    QTest::newRow("read whole and closed every time")
        << QJsonArray{postRule(action("close"))} << small << 1 << quick << Failed
        << QString(lostAfter + QStringLiteral(", pokus 1/1; služba mohla uložit i dřívější pokus")) << 2
        << QStringList{Post, Post};

    // The service has the file once it redirects: only its page is asked
    // for again, on a new connection each time.
    QTest::newRow("result page 503 twice")
        << QJsonArray{postRule(redirect()), pageRule(with(QJsonObject{{QStringLiteral("status"), 503}}, {{"times", 2}})),
                      pageRule(page())}
        << small << 2 << quick << Sent << QString() << 1 << QStringList{Post, Page, Page, Page};
    // A GET on a kept connection that is found closed is asked once more by
    // libcurl; the page's own try after it is on a new one.
    QTest::newRow("result page closed twice")
        << QJsonArray{postRule(redirect()), pageRule(action("close", {{"times", 2}})), pageRule(page())} << small << 2
        << quick << Sent << QString() << 1 << QStringList{Post, Page, Page, Page};
    QTest::newRow("result page stalled after its header, twice")
        << QJsonArray{postRule(redirect()), pageRule(with(page(), {{"times", 2}, {"stall", 60}})), pageRule(page())}
        << small << 2 << quick << Sent << QString() << 1 << QStringList{Post, Page, Page, Page};
    // Without retries the page is still asked for as long as the span lasts.
    QTest::newRow("result page lost, no retries")
        << QJsonArray{postRule(redirect()), pageRule(with(QJsonObject{{QStringLiteral("status"), 502}}, {{"times", 3}})),
                      pageRule(page())}
        << small << 0 << QStringLiteral("stall=1500,pages=3000") << Sent << QString() << 1
        << QStringList{Post, Page, Page, Page, Page};
    QTest::newRow("result page never comes")
        << QJsonArray{postRule(redirect()), pageRule(QJsonObject{{QStringLiteral("status"), 503}})} << small << 1
        << quick << Failed << QString(unreadPage + QStringLiteral("HTTP 503)")) << 1 << QStringList{Post, Page, Page};
    // Not found is an answer: no try mends it.
    QTest::newRow("result page not found")
        << QJsonArray{postRule(redirect()), pageRule(QJsonObject{{QStringLiteral("status"), 404}})} << small << 3
        << quick << Failed << QString(unreadPage + QStringLiteral("HTTP 404)")) << 1 << QStringList{Post, Page};
    // A byte every 300 ms would take a minute; the page has two seconds.
    QTest::newRow("result page dripping")
        << QJsonArray{postRule(redirect()), pageRule(with(page(), {{"drip", 300}}))} << small << 0
        << QStringLiteral("stall=1500,deadline=2000,pages=1") << Failed
        << QString(unreadPage + QStringLiteral("služba odpovídala příliš dlouho)")) << 1 << QStringList{Post, Page};
}

void TestServiceOutcomes::uploads()
{
    QFETCH(QJsonArray, rules);
    QFETCH(int, fileSize);
    QFETCH(int, retries);
    QFETCH(QString, limits);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    QFETCH(int, copies);
    QFETCH(QStringList, requests);

    WireRecorder wire;
    QVERIFY2(wire.start(rules), qPrintable(wire.error()));
    const QString path = files.filePath(QStringLiteral("soubor.bin"));
    QVERIFY(WriteFileContents(path, RandomBytes(fileSize)));

    RecordingEvents events;
    ServiceProtocol protocol(events, wire.host(), TransferLimits::FromText(limits));
    SleepingWaits waits;
    QElapsedTimer clock;
    clock.start();
    const UploadAttempt upload =
        protocol.UploadFile(path, QStringLiteral("4700"), RetryPolicy(retries, {milliseconds(200)}), waits);
    const qint64 took = clock.elapsed();

    QCOMPARE(protocol.OutcomeText, outcome);
    QCOMPARE(upload.url, outcome == Sent ? Address : QString());
    QCOMPARE(upload.copies(), copies);
    QCOMPARE(wire.lines(), requests);
    // The history row carries the reason, and the log entry the same text.
    QCOMPARE(events.rows.size(), 1);
    const QString rowReason = events.rows.first().value(3);
    if (reason.isEmpty())
        QVERIFY2(rowReason.isEmpty(), qPrintable(rowReason));
    else
        QVERIFY2(rowReason.startsWith(reason), qPrintable(rowReason));
    QFile log(ProgramFilePath(ActivityLogFileName));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString lastEntry = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).last();
    QVERIFY2(lastEntry.contains(rowReason), qPrintable(lastEntry));
    // Every attempt at the file is a POST of its own, never one for a page.
    QCOMPARE(waits.retryWaits, int(requests.count(Post)) - 1);
    // A hang guard: the slow rows end in seconds, not in the minute a drip takes.
    QVERIFY2(took < 30000, qPrintable(QString::number(took)));
}

// The status said what the worker waited for: the service's answer began
// to be awaited once the whole file was out, and the wait ended with it.
void TestServiceOutcomes::answerWaitIsNoStall()
{
    WireRecorder wire;
    QVERIFY2(wire.start({postRule(with(redirect(), {{"delay", 2500}})), pageRule(page())}), qPrintable(wire.error()));
    const QString path = files.filePath(QStringLiteral("cekani.bin"));
    QVERIFY(WriteFileContents(path, RandomBytes(300000)));
    RecordingEvents events;
    ServiceProtocol protocol(events, wire.host(), TransferLimits::FromText(QStringLiteral("stall=1000,answer=10000")));
    SleepingWaits waits;
    const UploadAttempt upload = protocol.UploadFile(path, QStringLiteral("4700"), RetryPolicy(0), waits);
    QCOMPARE(upload.end, UploadAttempt::End::Sent);
    QCOMPARE(events.awaited, (QList<bool>{true, false}));
    // The wait began after the last byte of the body had gone out.
    const QList<RecordingEvents::Work> sent = events.of(IWorkEvents::Direction::Send);
    QVERIFY(!sent.isEmpty() && sent.last().kind == RecordingEvents::Work::End);
}

void TestServiceOutcomes::skippedWhileWaiting_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<QString>("reason"); // of the one row; empty: no row and no log entry

    // Cut early, the service cannot hold it: as if it had not been tried.
    QTest::newRow("cut within the body") << action("cut", {{"bytes", 1000}}) << 24 * 1024 * 1024 << QString();
    // Read whole, it may be there: the row says so, as a stop's row does.
    QTest::newRow("read whole and closed")
        << action("close") << 200 * 1024 << QStringLiteral("zastaveno; služba mohla soubor uložit");
}

// A skipped file leaves a trace only where the service may hold a copy.
void TestServiceOutcomes::skippedWhileWaiting()
{
    QFETCH(QJsonObject, rule);
    QFETCH(int, fileSize);
    QFETCH(QString, reason);
    WireRecorder wire;
    QVERIFY2(wire.start({postRule(rule)}), qPrintable(wire.error()));
    const QString path = files.filePath(QStringLiteral("preskoceny.bin"));
    QVERIFY(WriteFileContents(path, RandomBytes(fileSize)));
    const QString log = ProgramFilePath(ActivityLogFileName);
    QFile::remove(log);
    RecordingEvents events;
    ServiceProtocol protocol(events, wire.host(),
                             TransferLimits::FromText(QStringLiteral("stall=1500,answer=20000,deadline=20000")));
    SkippedWait waits(events);
    const UploadAttempt upload = protocol.UploadFile(path, QStringLiteral("4700"), RetryPolicy(2, {milliseconds(200)}), waits);

    QCOMPARE(upload.end, UploadAttempt::End::Skipped);
    QCOMPARE(waits.retryWaits, 1);
    QCOMPARE(wire.lines(), QStringList{Post});
    if (reason.isEmpty()) {
        QCOMPARE(events.rows.size(), 0);
        QCOMPARE(events.order.last(), QStringLiteral("reset"));
        QVERIFY(!QFile::exists(log) || FileContents(log).isEmpty());
    } else {
        QCOMPARE(events.rows.size(), 1);
        QCOMPARE(events.rows.first().value(2), QStringLiteral("zastaveno"));
        QCOMPARE(events.rows.first().value(3), reason);
        QVERIFY2(QString::fromUtf8(FileContents(log)).contains(path), FileContents(log).constData());
    }
}

void TestServiceOutcomes::loginAnswers_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QString>("limits");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("timedOut");

    // The connection was made and the request read: not "cannot connect".
    QTest::newRow("never answered") << action("hang") << QStringLiteral("stall=1000") << QStringLiteral(
                                                                                         "Spojení se serverem bylo "
                                                                                         "navázáno, služba ale "
                                                                                         "neodpověděla.")
                                    << true;
    QTest::newRow("dripping")
        << with(QJsonObject{{QStringLiteral("body"), QString(200, QLatin1Char('4'))}}, {{"drip", 200}})
        << QStringLiteral("stall=1000,deadline=1500")
        << QStringLiteral("Spojení se serverem bylo navázáno, přihlášení se ale nedokončilo: služba odpovídala příliš "
                          "dlouho")
        << true;
    QTest::newRow("answered in time")
        << with(QJsonObject{{QStringLiteral("body"), QStringLiteral("4700")}}, {{"delay", 1500}})
        << QStringLiteral("stall=3000,deadline=5000") << QString() << false;
}

void TestServiceOutcomes::loginAnswers()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, limits);
    QFETCH(QString, text);
    QFETCH(bool, timedOut);

    WireRecorder wire;
    QVERIFY2(wire.start({WireRule(QStringLiteral("GET /login.php"), rule)}), qPrintable(wire.error()));
    RecordingEvents events;
    ServiceProtocol protocol(events, wire.host(), TransferLimits::FromText(limits));
    QElapsedTimer clock;
    clock.start();
    try {
        QVERIFY(protocol.Login(QStringLiteral("demo"), QStringLiteral("heslo")));
        QVERIFY(!timedOut);
        QCOMPARE(UserId.get(), QStringLiteral("4700"));
    } catch (const TransferError &failure) {
        QVERIFY2(timedOut, qPrintable(failure.text()));
        QCOMPARE(failure.text(), text);
        QCOMPARE(failure.failure().kind, FailureKind::TimedOut);
        QVERIFY(failure.failure().connected);
    }
    // A hang guard: the drip alone would take 40 s.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(wire.lines(), QStringList{QStringLiteral("GET /login.php")});
}

QTEST_GUILESS_MAIN(TestServiceOutcomes)
#include "tst_serviceoutcomes.moc"
