// SPDX-License-Identifier: GPL-3.0-or-later

// Runs the real program offscreen and ends it as a session would.

#include "core/singleinstance.h"
#include "support/instancesocket.h"
#include "support/logindmock.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// True once the process has installed its handler for the signal.
bool catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask >> (signalNumber - 1)) & 1;
        }
    }
    return false;
}

// The program's own files; anything else in its folder is left over.
bool onlyProgramFiles(const QString &folder)
{
    // The lock file is the folder's own: it keeps one program per folder.
    const QStringList known{"settings.ini", "files.dat", "log.dat", "upload.log", "instance.lock"};
    const QStringList entries = QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    for (const QString &entry : entries)
        if (!known.contains(entry))
            return false;
    return true;
}

// Starts the program offscreen on the folders of the home (its program folder
// is "program"), with no reachable servers and no desktop session.
void startProgram(QProcess &program, const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PARCELO_UPLOADER_HOME"), home.filePath(QStringLiteral("program")));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("PARCELO_API_HOST"), QStringLiteral("127.0.0.1:9"));
    env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), QStringLiteral("127.0.0.1:9"));
    // No desktop session: passwords are sealed under the key in the data folder.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(PARCELO_BIN_DIR "/parcelo-uploader"), {});
}

// The program folder of the home, where a later start finds the program.
QString instanceFolder(const QTemporaryDir &home)
{
    return home.filePath(QStringLiteral("program"));
}

// Which files of a folder have been opened, and closed after reading.
class FolderAccess
{
public:
    explicit FolderAccess(const QString &folder) : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0)
            ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~FolderAccess()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FolderAccess(const FolderAccess &) = delete;
    FolderAccess &operator=(const FolderAccess &) = delete;

    bool valid() const { return fd >= 0; }
    bool opened(const QByteArray &name) { return seen(name, IN_OPEN); }
    bool closedAfterReading(const QByteArray &name) { return seen(name, IN_CLOSE_NOWRITE); }

private:
    bool seen(const QByteArray &name, uint32_t mask)
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->len)
                    events.append({QByteArray(event->name), event->mask});
                at += sizeof(inotify_event) + event->len;
            }
        }
        for (const auto &[file, eventMask] : std::as_const(events))
            if (file == name && (eventMask & mask))
                return true;
        return false;
    }

    int fd;
    QList<std::pair<QByteArray, uint32_t>> events;
};

} // namespace

class TestLifecycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void endsCleanlyOnSessionSignals_data();
    void endsCleanlyOnSessionSignals();
    void keepsWhatTheSettingsFileHolds();
    void storedListsSurviveAStartAndClose_data();
    void storedListsSurviveAStartAndClose();
    void terminationDuringALoadWarningLetsTheLoadFinish();
    void announcedShutdownSavesAndEnds();

private:
    // Starts the program on the folders of the home, ends it with the signal.
    void runAndEnd(const QTemporaryDir &home, int signalNumber);

    // The user's runtime folder, where the programs put their sockets.
    QTemporaryDir runtime;
};

void TestLifecycle::initTestCase()
{
    QVERIFY(runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
}

void TestLifecycle::endsCleanlyOnSessionSignals_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestLifecycle::runAndEnd(const QTemporaryDir &home, int signalNumber)
{
    QProcess program;
    startProgram(program, home);
    QVERIFY(program.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), signalNumber), 10000);
    // The handlers come first, the socket a little later (slowly in a
    // sanitizer build); the later start waits for it.
    // It keeps running on its own: a later start is answered.
    QVERIFY(InstanceAcknowledges(instanceFolder(home)));

    ::kill(pid_t(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestLifecycle::endsCleanlyOnSessionSignals()
{
    QFETCH(int, signalNumber);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    runAndEnd(home, signalNumber);
    if (QTest::currentTestFailed())
        return;

    // The settings were loaded (none there), so they are written with every
    // key at its default.
    const QString programFolder = home.filePath(QStringLiteral("program"));
    QCOMPARE(FileContents(programFolder + QStringLiteral("/settings.ini")),
             QByteArray("[global]\r\nautostart=0\r\nlanguage=\r\n\r\n"
                        "[login]\r\nname=\r\npass=\r\n\r\n"
                        "[proxy]\r\nuse=0\r\nhost=\r\nport=3128\r\nname=\r\npass=\r\n\r\n"
                        "[transfer]\r\nmaxbaud=0\r\n"));
    // Nothing was stored: the queue and the history are saved empty.
    QCOMPARE(FileContents(programFolder + QStringLiteral("/files.dat")), QByteArray());
    QCOMPARE(FileContents(programFolder + QStringLiteral("/log.dat")), QByteArray());
    QVERIFY(onlyProgramFiles(programFolder));
    // No password, no key.
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("data/parcelo-uploader/secret.key"))));
}

void TestLifecycle::keepsWhatTheSettingsFileHolds()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString programFolder = home.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(programFolder));
    QVERIFY(WriteFileContents(programFolder + QStringLiteral("/settings.ini"),
                              "; written by hand\n"
                              "[Global]\n"
                              "AutoStart=0\n"
                              "Language=en\n"
                              "\n"
                              "[extra]\n"
                              "key=value with  spaces\n"
                              "\xff\xfe not text\n"
                              "[login]\n"
                              "name=jan\n"
                              "pass=plain-old-password\n"
                              "[proxy]\n"
                              "port=0x50"));
    runAndEnd(home, SIGTERM);
    if (QTest::currentTestFailed())
        return;

    QByteArray saved = FileContents(programFolder + QStringLiteral("/settings.ini"));
    QVERIFY(!saved.contains("plain-old-password"));
    // The sealed form differs each time; everything else is exact: a value
    // the program leaves as it is keeps its spelling (0x50 for 80).
    const QString text = QString::fromLatin1(saved).replace(
        QRegularExpression(QStringLiteral("pass=sealed:[A-Za-z0-9+/]+=*")), QStringLiteral("pass=sealed:*"));
    QCOMPARE(text.toLatin1(), QByteArray("; written by hand\r\n"
                                         "[Global]\r\n"
                                         "AutoStart=0\r\n"
                                         "Language=en\r\n"
                                         "\r\n"
                                         "[extra]\r\n"
                                         "key=value with  spaces\r\n"
                                         "\xff\xfe not text\r\n"
                                         "[login]\r\n"
                                         "name=jan\r\n"
                                         "pass=sealed:*\r\n"
                                         "[proxy]\r\n"
                                         "port=0x50\r\n"
                                         "use=0\r\n"
                                         "host=\r\n"
                                         "name=\r\n"
                                         "pass=\r\n"
                                         "\r\n"
                                         "[transfer]\r\n"
                                         "maxbaud=0\r\n"));
    QVERIFY(onlyProgramFiles(programFolder));
    const QFile::Permissions keyMode =
        QFile::permissions(home.filePath(QStringLiteral("data/parcelo-uploader/secret.key")));
    QCOMPARE(keyMode, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

void TestLifecycle::storedListsSurviveAStartAndClose_data()
{
    // The stored files as they lie on disk; "@" stands for the home folder,
    // which holds the files the queue names ("první, \"soubor\" ",
    // "druhý.bin" and "příliš žluťoučký.txt").
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("queue");
    QTest::addColumn<QByteArray>("history");
    const QByteArray settings = "[global]\r\nautostart=0\r\nlanguage=\r\n\r\n[login]\r\nname=jan\r\npass=\r\n\r\n"
                                "[proxy]\r\nuse=0\r\nhost=\r\nport=3128\r\nname=\r\npass=\r\n\r\n[transfer]\r\nmaxbaud=0\r\n";
    const QByteArray queue = "@/první, \"soubor\" \r\n@/druhý.bin\r\n";
    const QByteArray history = "\"31.12.2026 4:44:13\",\"/tmp/a, \"\"b\"\"\",\"http://127.0.0.1/x\",\"v pořádku\"\r\n"
                               "\"1.1.2027 0:00:01\",\"/tmp/c\",\"\",\"zastaveno\"\r\n";
    QTest::newRow("as the program writes them") << settings << queue << history;
    // Files of an older version, in Windows-1250.
    QTest::newRow("Windows-1250 settings value")
        << QByteArray(settings).replace("name=jan", "name=J\xed\xf8\xed") << queue << history;
    QTest::newRow("Windows-1250 history row")
        << settings << queue
        << history + "\"1.1.2027 0:00:02\",\"/tmp/p\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2\",\"\",\"zastaveno\"\r\n";
    QTest::newRow("Windows-1250 queue path") << settings << QByteArray("@/p\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd.txt\r\n")
                                             << history;
    QTest::newRow("a NUL inside a history cell")
        << settings << queue
        << (QByteArray("\"1.1.2027 0:00:03\",\"/tmp/d") + '\0' + "e\",\"http://127.0.0.1/y\",\"v pořádku\"\r\n" + history);
    // Written by hand or by another program.
    QTest::newRow("LF line ends, none after the last line")
        << QByteArray(settings).replace("\r\n", "\n").chopped(1) << QByteArray(queue).replace("\r\n", "\n").chopped(1)
        << QByteArray(history).replace("\r\n", "\n").chopped(1);
    QTest::newRow("blank lines, a fifth field, a hexadecimal port")
        << QByteArray(settings).replace("port=3128", "port=0xC38") << "\r\n" + queue + "\r\n"
        << "\r\n\"1.1.2027 0:00:04\",\"/tmp/e\",\"\",\"zastaveno\",\"more\"\r\n" + history;
}

void TestLifecycle::storedListsSurviveAStartAndClose()
{
    // A start and close that change nothing leave every stored file as it
    // was, byte for byte.
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, queue);
    QFETCH(QByteArray, history);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString programFolder = home.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(programFolder));
    for (const char *name : {"první, \"soubor\" ", "druhý.bin", "příliš žluťoučký.txt"})
        QVERIFY(WriteFileContents(home.filePath(QString::fromUtf8(name)), QByteArray(5000, 'x')));
    queue.replace('@', QFile::encodeName(home.path()));
    QVERIFY(WriteFileContents(programFolder + QStringLiteral("/settings.ini"), settings));
    QVERIFY(WriteFileContents(programFolder + QStringLiteral("/files.dat"), queue));
    QVERIFY(WriteFileContents(programFolder + QStringLiteral("/log.dat"), history));

    QProcess program;
    startProgram(program, home);
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), SIGTERM), 10000);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(FileContents(programFolder + QStringLiteral("/settings.ini")), settings);
    QCOMPARE(FileContents(programFolder + QStringLiteral("/files.dat")), queue);
    QCOMPARE(FileContents(programFolder + QStringLiteral("/log.dat")), history);
}

void TestLifecycle::terminationDuringALoadWarningLetsTheLoadFinish()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString programFolder = home.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(programFolder));
    const QString before = home.filePath(QStringLiteral("before"));
    const QString after = home.filePath(QStringLiteral("after"));
    QVERIFY(WriteFileContents(before, "1"));
    QVERIFY(WriteFileContents(after, "2"));
    // The stored path that no longer exists opens a warning during the load.
    QVERIFY(WriteFileContents(programFolder + QStringLiteral("/files.dat"),
          before.toUtf8() + "\r\n" + home.filePath(QStringLiteral("gone")).toUtf8() + "\r\n" + after.toUtf8() + "\r\n"));
    const QByteArray history = "\"t\",\"/tmp/f\",\"\",\"zastaveno\"\r\n";
    QVERIFY(WriteFileContents(programFolder + QStringLiteral("/log.dat"), history));
    FolderAccess access(programFolder);
    QVERIFY(access.valid());

    QProcess program;
    startProgram(program, home);
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(access.closedAfterReading("files.dat"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), SIGTERM), 10000);
    // The queue has been read; the history is read only after the warning
    // has been answered. The load runs before the event loop, so a later
    // start is answered this early only from the open warning's own loop:
    // the warning is what holds the program now.
    QVERIFY(InstanceAcknowledges(instanceFolder(home)));
    QVERIFY2(!access.opened("log.dat"), "no warning held up the load");

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(access.opened("log.dat"));
    // The load ran to its end before the save: both files that exist are kept.
    QCOMPARE(FileContents(programFolder + QStringLiteral("/files.dat")),
             before.toUtf8() + "\r\n" + after.toUtf8() + "\r\n");
    QCOMPARE(FileContents(programFolder + QStringLiteral("/log.dat")), history);
}

void TestLifecycle::announcedShutdownSavesAndEnds()
{
    // logind on a private system bus; the program holds a delay inhibitor
    // and, when the shutdown is announced, saves and ends on its own.
    LogindMock logind;
    QVERIFY2(logind.isReady(), "dbusmock's logind did not start");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString programFolder = home.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(programFolder));
    const QString file = home.filePath(QStringLiteral("waiting.bin"));
    QVERIFY(WriteFileContents(file, "x"));
    const QByteArray queue = file.toUtf8() + "\r\n";
    QVERIFY(WriteFileContents(programFolder + QStringLiteral("/files.dat"), queue));

    QProcess program;
    startProgram(program, home);
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(logind.calls().join(QLatin1Char('\n')).contains(QStringLiteral("Inhibit(shutdown,")), 10000);
    QVERIFY(logind.calls().join(QLatin1Char('\n')).contains(QStringLiteral(",delay)")));
    // It waits for the announcement: a later start is answered.
    QVERIFY(InstanceAcknowledges(instanceFolder(home)));

    logind.announceShutdown();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(FileContents(programFolder + QStringLiteral("/files.dat")), queue);
    QVERIFY(QFile::exists(programFolder + QStringLiteral("/settings.ini")));
}

QTEST_GUILESS_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
