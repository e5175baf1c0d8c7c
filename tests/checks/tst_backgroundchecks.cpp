// SPDX-License-Identifier: GPL-3.0-or-later

#include "checks/threadstartup.h"
#include "checks/threadupdate.h"
#include "checks/version.h"
#include "core/definitions.h"
#include "core/uithreadcall.h"
#include "support/freeport.h"
#include "support/standin.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Short limits, so a server that never answers costs the test little.
const BackgroundLimits quick{300ms, 600ms, 256 * 1024};

// Starts the thread and gives it ten seconds to finish. The checks run in order and stop at the
// first failure: wait() has no time limit of its own, so it is reached only once isFinished() is
// true and cannot hang the test. After a true result the caller may read what the thread left
// behind.
bool runToEnd(SelfFreeingThread &thread)
{
    thread.start();
    // Processes events meanwhile: the update thread's window call needs them.
    return QTest::qWaitFor([&] { return thread.isFinished(); }, 10000) && thread.wait() && thread.bodyHasEnded();
}

} // namespace

// Parsing and version choice are checked first on plain bytes, through
// TThreadStartup::ParseSizeLimit and TThreadUpdate::OfferFor. The same decisions are then checked
// with real threads that ask a StandIn server on this machine. Those threads report through the
// global UploadSizeLimitMB or through a callback, and the tests look at either one after the
// thread has ended.
class TestBackgroundChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each data row, not once per test function. The rows need that,
    // because they share process-wide state such as UploadSizeLimitMB.
    void init() { ResetProgramState(); }

    void readsTheSizeLimit_data();
    void readsTheSizeLimit();
    void sizeLimitFromTheServer_data();
    void sizeLimitFromTheServer();
    void offersOnlyNewerVersions_data();
    void offersOnlyNewerVersions();
    void updateWindowFromTheServer_data();
    void updateWindowFromTheServer();
    void noWindowOnceTheProgramEnds();

private:
    // One folder serves all rows and tests of this object, so each file written into it needs its
    // own name.
    QTemporaryDir scratch;
};

void TestBackgroundChecks::readsTheSizeLimit_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("limit");
    QTest::newRow("line end after the digits") << QByteArray("1500\r\n") << true << 1500;
    QTest::newRow("spaces before") << QByteArray("   750") << true << 750;
    QTest::newRow("tabs and line ends around") << QByteArray("\t\n42\n\n") << true << 42;
    QTest::newRow("zero") << QByteArray("0") << true << 0;
    // A minus sign is part of a valid number: the parser passes -5 on and leaves its meaning to
    // the code that uses the limit.
    QTest::newRow("negative") << QByteArray("-5") << true << -5;
    QTest::newRow("very large") << QByteArray("2147483647") << true << 2147483647;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("blanks only") << QByteArray(" \r\n") << false << 0;
    // Blanks are allowed only around the number. Anything else left over makes the whole text
    // invalid, so this is not read as 10.
    QTest::newRow("unit after the number") << QByteArray("10 MB") << false << 0;
    QTest::newRow("fraction") << QByteArray("1.5") << false << 0;
    // Above 2147483647, the largest int, which the row "very large" still accepts. The text is
    // refused, not cut down to that maximum.
    QTest::newRow("out of range") << QByteArray("99999999999") << false << 0;
    QTest::newRow("binary junk") << QByteArray("\x01\xff\x80", 3) << false << 0;
}

void TestBackgroundChecks::readsTheSizeLimit()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    QFETCH(int, limit);
    const auto parsed = TThreadStartup::ParseSizeLimit(body);
    // A mismatch here leaves the function, so the value below is read only when there is one. Rows
    // marked invalid carry a limit of 0 that is not compared.
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, limit);
}

void TestBackgroundChecks::sizeLimitFromTheServer_data()
{
    QTest::addColumn<QStringList>("standin"); // empty: no server at all
    QTest::addColumn<int>("limit");
    QTest::newRow("1500") << QStringList{"--size-text", "1500\r\n"} << 1500;
    QTest::newRow("minus five") << QStringList{"--size-text", "-5"} << -5;
    // From here on no row yields a usable number, and the limit must end up as 2000 whatever the
    // cause: bad text, an error answer, silence or no connection.
    QTest::newRow("not a number") << QStringList{"--size-text", "10 MB"} << 2000;
    QTest::newRow("404") << QStringList{"--no-distribution"} << 2000;
    QTest::newRow("never answers") << QStringList{"--hang"} << 2000;
    QTest::newRow("no server") << QStringList{} << 2000;
}

void TestBackgroundChecks::sizeLimitFromTheServer()
{
    QFETCH(QStringList, standin);
    QFETCH(int, limit);
    // Declared before the thread, so it is destroyed after it and the server outlives its client.
    StandIn server;
    QString host;
    if (standin.isEmpty()) {
        host = QStringLiteral("127.0.0.1:%1").arg(FreeLocalPort());
    } else {
        QVERIFY2(server.start(standin), qPrintable(server.error()));
        host = server.host();
    }
    TThreadStartup thread(host, quick);
    QVERIFY(runToEnd(thread));
    QCOMPARE(UploadSizeLimitMB.load(), limit);
}

void TestBackgroundChecks::offersOnlyNewerVersions_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("running");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("same version") << QByteArray("1.1.1.122\r\nNews") << "1.1.1.122" << false << QStringList{};
    QTest::newRow("second number newer") << QByteArray("1.2\r\nA\r\nB") << "1.1.1.122" << true
                                          << QStringList{"1.2", "A", "B"};
    QTest::newRow("shorter and equal") << QByteArray("1.1\r\n") << "1.1.1.122" << false << QStringList{};
    QTest::newRow("older") << QByteArray("1.0.9") << "1.1.1.122" << false << QStringList{};
    QTest::newRow("no number") << QByteArray("<html>") << "1.1.1.122" << false << QStringList{};
    QTest::newRow("empty") << QByteArray() << "1.1.1.122" << false << QStringList{};
    QTest::newRow("version only, line end") << QByteArray("2.0\r\n") << "1.1.1.122" << true << QStringList{"2.0"};
    // The byte F8 is ř in Windows-1250. The literal is split after it because a hex escape takes
    // in every hex digit that follows, and the e of "enosu" is one.
    QTest::newRow("Windows-1250 news") << QByteArray("2.0\r\nOprava chyb p\xf8" "i p\xf8" "enosu") << "1.1.1.122" << true
                                        << QStringList{"2.0", "Oprava chyb při přenosu"};
}

void TestBackgroundChecks::offersOnlyNewerVersions()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, running);
    QFETCH(bool, offered);
    QFETCH(QStringList, lines);
    const auto offer = TThreadUpdate::OfferFor(body, running, QStringLiteral("dist.example:81"));
    QCOMPARE(offer.has_value(), offered);
    // Must come before the checks below: rows without an offer have an empty list, on which
    // first() is not allowed.
    if (!offered)
        return;
    QCOMPARE(offer->Lines, lines);
    QCOMPARE(offer->NewVersion, lines.first());
    QCOMPARE(offer->RunningVersion, running);
    // The host is used together with its port, so the setup file is fetched from the server that
    // announced the version.
    QCOMPARE(offer->DownloadAddress,
             QStringLiteral("http://dist.example:81/") + QString::fromLatin1(SetupFileName));
}

void TestBackgroundChecks::updateWindowFromTheServer_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: the file is missing
    QTest::addColumn<bool>("shown");
    QTest::newRow("newer version") << QByteArray("99.0\r\nA\r\nB\r\nC\r\n") << true;
    // Built from the running version instead of a fixed text, so the row stays correct when the
    // version is raised.
    QTest::newRow("this version") << FileVersionText().toLatin1() << false;
    QTest::newRow("missing file") << QByteArray() << false;
}

void TestBackgroundChecks::updateWindowFromTheServer()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, shown);
    StandIn server;
    QStringList arguments{"--no-distribution"};
    if (!file.isEmpty()) {
        // The row's tag makes the name unique within the shared folder.
        const QString path = scratch.filePath(QStringLiteral("update-%1.txt").arg(QTest::currentDataTag()));
        QFile update(path);
        QVERIFY(update.open(QIODevice::WriteOnly));
        update.write(file);
        // Closing writes out what QFile still buffers, so the server finds the complete file.
        update.close();
        arguments = QStringList{"--update-file", path};
    }
    QVERIFY2(server.start(arguments), qPrintable(server.error()));

    QList<UpdateOffer> offers;
    bool onUiThread = false;
    // Takes the place of the real window and notes which thread it was called on. It writes to
    // local variables by reference, so they are declared before the thread and outlive it.
    TThreadUpdate thread(server.host(), [&](const UpdateOffer &offer) {
        onUiThread = OnUiThread();
        offers << offer;
    }, quick);
    QVERIFY(runToEnd(thread));
    // Comparing the count also catches an offer delivered twice.
    QCOMPARE(offers.size(), shown ? 1 : 0);
    if (shown) {
        QVERIFY(onUiThread);
        QCOMPARE(offers.first().Lines, (QStringList{"99.0", "A", "B", "C"}));
        QCOMPARE(offers.first().DownloadAddress,
                 QStringLiteral("http://") + server.host() + QLatin1Char('/') + QString::fromLatin1(SetupFileName));
    }
}

void TestBackgroundChecks::noWindowOnceTheProgramEnds()
{
    // The program has begun to end before the answer came: the thread ends
    // without touching the user-interface thread.
    const QString path = scratch.filePath(QStringLiteral("late.txt"));
    QFile update(path);
    QVERIFY(update.open(QIODevice::WriteOnly));
    update.write("99.0\r\n");
    update.close();
    StandIn server;
    QVERIFY2(server.start({"--update-file", path}), qPrintable(server.error()));
    int calls = 0;
    TThreadUpdate thread(server.host(), [&](const UpdateOffer &) { ++calls; }, quick);
    // Closed before the start, so the answer cannot arrive while calls are still let through. The
    // version 99.0 would otherwise be offered, so a count of zero is due to the closing.
    CloseUiThreadCalls();
    thread.start();
    // No events are processed here: a waiting thread would hang this test.
    QVERIFY(thread.wait(QDeadlineTimer(10000)));
    QVERIFY(thread.bodyHasEnded());
    OpenUiThreadCalls();
    // Runs whatever may have been queued despite the closing, so that a late call is counted as
    // well.
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);
}

QTEST_GUILESS_MAIN(TestBackgroundChecks)
#include "tst_backgroundchecks.moc"
