// Runs the real program offscreen and ends it as a session would.

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QThread>

#include <csignal>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// True once the process has installed its handler for the signal.
bool catches(qint64 pid, int signalNumber)
{
    // A process that has already ended has no status entry, so the open fails and the answer is
    // false, which a polling caller treats as "not yet".
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            // The seven characters skipped are the label "SigCgt:". The rest is a hexadecimal mask
            // without a prefix, hence the explicit base 16.
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            // Signal n sits at bit n - 1: SIGTERM is 15, so a mask of 4000 (hex) shifted right by
            // 14 leaves 1. The & binds tighter than &&, so a failed parse gives false whatever the
            // mask holds.
            return ok && (mask >> (signalNumber - 1)) & 1;
        }
    }
    return false;
}

// Starts the program offscreen with its own program folder and no reachable
// servers.
void startProgram(QProcess &program, const QTemporaryDir &home, const QString &programFolder)
{
    // The inherited environment is kept and only the entries below are replaced, so the program
    // still finds its libraries and locale.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PARCELO_UPLOADER_HOME"), programFolder);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("PARCELO_API_HOST"), QStringLiteral("127.0.0.1:9"));
    env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), QStringLiteral("127.0.0.1:9"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The bin folder macro is a string literal joined to the name at compile time. start() does
    // not wait, so callers follow up with waitForStarted().
    program.start(QStringLiteral(PARCELO_BIN_DIR "/parcelo-uploader"), {});
}

// Which files of a folder have been opened, and closed after reading.
class FolderAccess
{
public:
    // Non-blocking mode lets seen() drain what is there and return instead of hanging on an empty
    // queue. Close-on-exec keeps the descriptor out of the program under test.
    explicit FolderAccess(const QString &folder) : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The folder must already exist, and only events after this point are reported, so build
        // the object before starting the program.
        if (fd >= 0)
            ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~FolderAccess()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor a second time.
    FolderAccess(const FolderAccess &) = delete;
    FolderAccess &operator=(const FolderAccess &) = delete;

    bool valid() const { return fd >= 0; }
    bool opened(const QByteArray &name) { return seen(name, IN_OPEN); }
    bool closedAfterReading(const QByteArray &name) { return seen(name, IN_CLOSE_NOWRITE); }

private:
    // Moves all pending events into the list, then searches the whole list. Reading consumes
    // events from the kernel, so a query for one file would lose those of another if they were not
    // kept. Once an answer is true it stays true.
    bool seen(const QByteArray &name, uint32_t mask)
    {
        // The kernel writes event structs straight into this buffer, so it needs their alignment.
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                // Events on the folder itself carry no name and are skipped.
                if (event->len)
                    events.append({QByteArray(event->name), event->mask});
                // Records vary in length: the fixed 16-byte header is followed by len bytes of
                // padded name, so a len of 16 moves on by 32.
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
    void endsCleanlyOnSessionSignals_data();
    void endsCleanlyOnSessionSignals();
    void storedListsSurviveAStartAndClose();
    void terminationDuringALoadWarningLetsTheLoadFinish();
};

void TestLifecycle::endsCleanlyOnSessionSignals_data()
{
    // The column name must match the QFETCH argument in the test of the same name without _data.
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestLifecycle::endsCleanlyOnSessionSignals()
{
    QFETCH(int, signalNumber);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString programFolder = home.filePath(QStringLiteral("program"));

    QProcess program;
    startProgram(program, home, programFolder);
    QVERIFY(program.waitForStarted());

    // Until the handler is in place the signal's default action would kill the process, and the
    // test would fail for the wrong reason.
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), signalNumber), 10000);
    // It keeps running on its own.
    QVERIFY(!program.waitForFinished(300));

    ::kill(pid_t(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(10000));
    // A process killed by the signal itself would report CrashExit, so this shows that the handler
    // led to an ordinary exit.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Nothing was stored: the queue and the history were saved empty.
    QCOMPARE(FileBytes(programFolder + QStringLiteral("/files.dat")), QByteArray());
    QCOMPARE(FileBytes(programFolder + QStringLiteral("/log.dat")), QByteArray());
}

void TestLifecycle::storedListsSurviveAStartAndClose()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString programFolder = home.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(programFolder));
    // The comma, quotes, trailing space and accented letters would expose any trimming, splitting
    // or wrong encoding of the queue's plain lines.
    const QString first = home.filePath(QStringLiteral("první, \"soubor\" "));
    const QString second = home.filePath(QStringLiteral("druhý.bin"));
    WriteFileBytes(first, "1");
    WriteFileBytes(second, QByteArray(5000, 'x'));
    const QByteArray queue = first.toUtf8() + "\r\n" + second.toUtf8() + "\r\n";
    // History fields are quoted and inner quotes doubled, so the second field of the first row
    // reads /tmp/a, "b". The second row covers an empty field.
    const QByteArray history = "\"31.12.2026 4:44:13\",\"/tmp/a, \"\"b\"\"\",\"http://127.0.0.1/x\",\"v pořádku\"\r\n"
                               "\"1.1.2027 0:00:01\",\"/tmp/c\",\"\",\"zastaveno\"\r\n";
    WriteFileBytes(programFolder + QStringLiteral("/files.dat"), queue);
    WriteFileBytes(programFolder + QStringLiteral("/log.dat"), history);

    QProcess program;
    startProgram(program, home, programFolder);
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), SIGTERM), 10000);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(FileBytes(programFolder + QStringLiteral("/files.dat")), queue);
    QCOMPARE(FileBytes(programFolder + QStringLiteral("/log.dat")), history);
}

void TestLifecycle::terminationDuringALoadWarningLetsTheLoadFinish()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString programFolder = home.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(programFolder));
    const QString before = home.filePath(QStringLiteral("before"));
    const QString after = home.filePath(QStringLiteral("after"));
    WriteFileBytes(before, "1");
    WriteFileBytes(after, "2");
    // The stored path that no longer exists opens a warning during the load.
    WriteFileBytes(programFolder + QStringLiteral("/files.dat"),
          before.toUtf8() + "\r\n" + home.filePath(QStringLiteral("gone")).toUtf8() + "\r\n" + after.toUtf8() + "\r\n");
    const QByteArray history = "\"t\",\"/tmp/f\",\"\",\"zastaveno\"\r\n";
    WriteFileBytes(programFolder + QStringLiteral("/log.dat"), history);
    // Created after both files are written, otherwise the test's own opening of log.dat would
    // count as the program's.
    FolderAccess access(programFolder);
    QVERIFY(access.valid());

    QProcess program;
    startProgram(program, home, programFolder);
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(access.closedAfterReading("files.dat"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), SIGTERM), 10000);
    // The queue has been read; the history is read only after the warning
    // has been answered, so the warning is what holds the program now.
    QThread::msleep(300);
    // Had the history been opened already, the signal would arrive after the load and the checks
    // below would prove nothing about interrupting it.
    QVERIFY2(!access.opened("log.dat"), "no warning held up the load");

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    // The watch belongs to the test process, so events from the program can still be read after it
    // has exited.
    QVERIFY(access.opened("log.dat"));
    // The load ran to its end before the save: both files that exist are kept.
    QCOMPARE(FileBytes(programFolder + QStringLiteral("/files.dat")),
             before.toUtf8() + "\r\n" + after.toUtf8() + "\r\n");
    QCOMPARE(FileBytes(programFolder + QStringLiteral("/log.dat")), history);
}

// The test needs no GUI application of its own, since the interface runs in the child process.
QTEST_GUILESS_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
