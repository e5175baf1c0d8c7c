// SPDX-License-Identifier: GPL-3.0-or-later

// The real program ended by SIGTERM while its upload worker is busy: the
// transfer is broken off and recorded, the stored lists are saved, and a
// worker stuck in the system cannot hold up the end.

#include "support/stallfs.h"
#include "support/standin.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

// The program runs offscreen on the home's folders (its program folder is
// "program"), sending to the stand-in, with no desktop session.
void startProgram(QProcess &program, const QTemporaryDir &home, const QString &apiHost,
                  const QString &distributionHost = QStringLiteral("127.0.0.1:9"))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PARCELO_UPLOADER_HOME"), home.filePath(QStringLiteral("program")));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("PARCELO_API_HOST"), apiHost);
    env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), distributionHost);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(PARCELO_BIN_DIR "/parcelo-uploader"), {});
}

// Sending on from the start, logged in as the stand-in's account, at the cap.
QByteArray settings(int maxBaud)
{
    return "[global]\r\nautostart=1\r\n[login]\r\nname=demo\r\npass=heslo\r\n[transfer]\r\nmaxbaud="
           + QByteArray::number(maxBaud) + "\r\n";
}

// The stand-in has begun to store an upload's file part.
bool receiving(const StandIn &standIn)
{
    return !QDir(standIn.storage()).entryList({QStringLiteral("*.data")}, QDir::Files).isEmpty();
}

} // namespace

class TestUploadLifecycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void terminationBreaksTheTransferOff();
    void stuckWorkerDoesNotHoldUpTheEnd();
    void sendsWhileTheChecksWait();

private:
    // The stand-in, and a program folder that queues one new file of the
    // size with sending on at the cap; the file's path, empty on a failure.
    QString prepare(const QString &name, qint64 size, int maxBaud);
    // Ends the running program by SIGTERM; true when it ended with status 0.
    bool terminate();

    std::unique_ptr<StandIn> standIn;
    std::unique_ptr<QTemporaryDir> home;
    QString program;
    std::unique_ptr<QProcess> uploader;
};

void TestUploadLifecycle::init()
{
    standIn = std::make_unique<StandIn>();
    home = std::make_unique<QTemporaryDir>();
    uploader = std::make_unique<QProcess>();
}

void TestUploadLifecycle::cleanup()
{
    if (uploader->state() != QProcess::NotRunning) {
        uploader->kill();
        uploader->waitForFinished();
    }
    uploader.reset();
    standIn.reset();
    home.reset();
}

QString TestUploadLifecycle::prepare(const QString &name, qint64 size, int maxBaud)
{
    if (!standIn->start({QStringLiteral("--account"), QStringLiteral("demo:heslo")})) {
        qWarning("stand-in: %s", qPrintable(standIn->error()));
        return {};
    }
    program = home->filePath(QStringLiteral("program"));
    const QString file = MakeFile(home->filePath(name), size);
    if (!QDir().mkpath(program) || !WriteFileContents(program + QStringLiteral("/settings.ini"), settings(maxBaud))
        || !WriteFileContents(program + QStringLiteral("/files.dat"), file.toUtf8() + "\r\n"))
        return {};
    return file;
}

bool TestUploadLifecycle::terminate()
{
    ::kill(pid_t(uploader->processId()), SIGTERM);
    return uploader->waitForFinished(15000) && uploader->exitStatus() == QProcess::NormalExit
           && uploader->exitCode() == 0;
}

void TestUploadLifecycle::terminationBreaksTheTransferOff()
{
    const QString file = prepare(QStringLiteral("velký.bin"), 1024 * 1024, 800);
    QVERIFY(!file.isEmpty());
    startProgram(*uploader, *home, standIn->host());
    QVERIFY(uploader->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(receiving(*standIn), 20000);
    QVERIFY(terminate());
    // The file stays first in the saved queue; its stopped transfer is in
    // the saved history; the stand-in kept nothing of it.
    QCOMPARE(FileContents(program + QStringLiteral("/files.dat")), file.toUtf8() + "\r\n");
    const QByteArray history = FileContents(program + QStringLiteral("/log.dat"));
    const QByteArray stoppedRow = "\",\"" + file.toUtf8() + "\",\"\",\"zastaveno\"\r\n";
    QVERIFY2(history.endsWith(stoppedRow), history.constData());
    QCOMPARE(history.count('\n'), 1);
    QVERIFY(standIn->uploads().isEmpty());
    QVERIFY(FileContents(program + QStringLiteral("/upload.log")).contains((file + QStringLiteral(" - \r\n")).toUtf8()));
}

void TestUploadLifecycle::stuckWorkerDoesNotHoldUpTheEnd()
{
    if (!StallFs::available())
        QSKIP("no FUSE device here");
    StallFs stalling;
    QVERIFY2(stalling.start(), qPrintable(stalling.error()));
    const QString file = prepare(QStringLiteral("a.bin"), 5000, 0);
    QVERIFY(!file.isEmpty());
    // The activity log lies on a mount that has stopped answering: opening
    // it for the upload's entry blocks in the system for good.
    QVERIFY(QFile::link(stalling.path("open-stalls.bin"), program + QStringLiteral("/upload.log")));
    startProgram(*uploader, *home, standIn->host());
    QVERIFY(uploader->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(standIn->uploads().size() == 1, 20000);
    QVERIFY(terminate());
    // Saved all the same. The worker never got to remove the row, so the
    // file is still queued; its attempt is in the history once.
    QCOMPARE(FileContents(program + QStringLiteral("/files.dat")), file.toUtf8() + "\r\n");
    const QByteArray history = FileContents(program + QStringLiteral("/log.dat"));
    QCOMPARE(history.count('\n'), 1);
    const QByteArray fileCell = "\",\"" + file.toUtf8() + "\",\"";
    QVERIFY2(history.contains(fileCell), history.constData());
}

void TestUploadLifecycle::sendsWhileTheChecksWait()
{
    // A distribution server that takes both background requests and never
    // answers: the queue goes out all the same, while both still wait.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> waiting;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            waiting << socket;
    });
    const QString file = prepare(QStringLiteral("hned.bin"), 20000, 0);
    QVERIFY(!file.isEmpty());
    startProgram(*uploader, *home, standIn->host(), QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
    QVERIFY(uploader->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(standIn->uploads().size(), 1, 20000);
    QCOMPARE(standIn->uploads().first().data(), FileContents(file));
    // Both checks asked and neither has had an answer or given up yet.
    QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), 2, 5000);
    for (QTcpSocket *socket : std::as_const(waiting))
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    QVERIFY(terminate());
    QCOMPARE(FileContents(program + QStringLiteral("/files.dat")), QByteArray());
}

QTEST_GUILESS_MAIN(TestUploadLifecycle)
#include "tst_uploadlifecycle.moc"
