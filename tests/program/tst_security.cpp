// SPDX-License-Identifier: GPL-3.0-or-later

// What must never leak or be reachable, checked on the real program: the
// passwords stay out of every file, log, argument list and environment, and
// another user cannot reach the running instance.

#include "core/handoverinbox.h"
#include "core/singleinstance.h"
#include "support/instancesocket.h"
#include "support/programrun.h"
#include "support/standin.h"
#include "support/testfiles.h"
#include "support/tinyproxy.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(HandOverRequest)

namespace {

const QByteArray LoginPassword = "S3cret-Pässwort&=#";
const QByteArray ProxyPassword = "Pr0xyHeslo9";

// Every way the password could be written down: as typed, percent-encoded
// as in a query, and in Basic credentials.
QList<QByteArray> spellings()
{
    return {LoginPassword, ProxyPassword, QUrl::toPercentEncoding(QString::fromUtf8(LoginPassword)),
            QByteArray("proxyuser:" + ProxyPassword).toBase64()};
}

QStringList filesHolding(const QString &folder, const QList<QByteArray> &secrets)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray bytes = FileContents(path);
        for (const QByteArray &secret : secrets)
            if (bytes.contains(secret))
                found << path;
    }
    return found;
}

// Whether a process of another user (nobody) can connect to the socket and
// have its frame taken. Runs the attempt in a child that drops its
// privileges; the event loop runs meanwhile, so an instance in this process
// answers or drops the connection.
bool otherUserConnects(const QString &socketPath)
{
    const QByteArray name = QFile::encodeName(socketPath);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(0);
        // Connected: the instance must still drop the connection unread.
        const char frame[] = "PUH2\x01\0\0\0\x08\0\0\0\0\0\0\0\0\0\0\0";
        [[maybe_unused]] ssize_t sent = ::send(fd, frame, sizeof frame - 1, MSG_NOSIGNAL);
        char byte;
        ::_exit(::recv(fd, &byte, 1, 0) == 1 ? 1 : 0);
    }
    int status = 0;
    if (!QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return true;
    }
    return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class TestSecurity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passwordsNeverWrittenDown();
    void otherUsersCannotReachTheInstance();
    void storedFilesArePrivate_data();
    void storedFilesArePrivate();
};

void TestSecurity::passwordsNeverWrittenDown()
{
    StandIn service;
    QVERIFY2(service.start({"--account", QStringLiteral("jana:") + QString::fromUtf8(LoginPassword)}),
             qPrintable(service.error()));
    TinyProxy proxy;
    QVERIFY2(proxy.start(QStringLiteral("proxyuser"), QString::fromUtf8(ProxyPassword)), qPrintable(proxy.error()));

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("run"))));
    ::chmod(QFile::encodeName(scratch.filePath(QStringLiteral("run"))).constData(), 0700);
    ProgramHome home(scratch.filePath(QStringLiteral("root")), scratch.filePath(QStringLiteral("run")));
    QVERIFY(QDir().mkpath(home.programFolder()));
    const QString file = scratch.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(WriteFileContents(file, QByteArray(20000, 'p')));
    // A file from an older version: both passwords in the clear, sending on.
    QVERIFY(WriteFileContents(home.programFile("settings.ini"),
                              "[global]\r\nautostart=1\r\n[login]\r\nname=jana\r\npass=" + LoginPassword
                                  + "\r\n[proxy]\r\nuse=1\r\nhost=127.0.0.1\r\nport=" + QByteArray::number(proxy.port())
                                  + "\r\nname=proxyuser\r\npass=" + ProxyPassword + "\r\n"));
    QVERIFY(WriteFileContents(home.programFile("files.dat"), file.toUtf8() + "\r\n"));

    QProcess program;
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("PARCELO_API_HOST"), service.host());
    home.start(program, {}, {}, env);
    QVERIFY(program.waitForStarted());
    // Sent, through the proxy, with the login.
    QTRY_COMPARE_WITH_TIMEOUT(service.uploads().size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(FileContents(home.programFile("upload.log")).contains("photo.jpg"), 10000);

    // Nothing of the running process shows them.
    const QString proc = QStringLiteral("/proc/%1/").arg(program.processId());
    for (const char *part : {"cmdline", "environ"})
        for (const QByteArray &secret : spellings())
            QVERIFY2(!FileContents(proc + QLatin1String(part)).contains(secret), part);

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    const QByteArray output = program.readAllStandardOutput() + program.readAllStandardError();
    for (const QByteArray &secret : spellings())
        QVERIFY(!output.contains(secret));

    // Neither the program folder (settings, lists, activity log) nor the
    // user's data folder (the sealing key) holds a password now.
    QCOMPARE(filesHolding(home.root, spellings()), QStringList());
    const QByteArray settings = FileContents(home.programFile("settings.ini"));
    QVERIFY(settings.contains("pass=sealed:"));
    const QString key = home.root + QStringLiteral("/home/data/parcelo-uploader/secret.key");
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(key).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
}

void TestSecurity::otherUsersCannotReachTheInstance()
{
    if (::geteuid() != 0)
        QSKIP("needs root to act as another user");
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    // Where the program puts its socket, another user cannot even reach it.
    const QString program = runtime.filePath(QStringLiteral("program"));
    HandOverInbox inbox;
    SingleInstance::Claim running = SingleInstance::ClaimInstance(program, {});
    QCOMPARE(running.outcome, SingleInstance::Claim::Outcome::Listening);
    running.instance->setInbox(&inbox);
    const QString path = running.instance->socketPath();
    QVERIFY(!otherUserConnects(path));

    // And with its folder opened up to anyone, the socket itself and the
    // credentials check keep the other user out.
    QVERIFY(::chmod(QFile::encodeName(QFileInfo(path).path()).constData(), 0777) == 0);
    QVERIFY(!otherUserConnects(path));
    QVERIFY(inbox.isEmpty());
    // This user's later start is taken, and it is the only one kept.
    std::atomic<int> outcome{-1};
    std::thread later([&] {
        outcome = int(SingleInstance::ClaimInstance(program, {.Arguments = {QStringLiteral("/mine")}}).outcome);
    });
    QTRY_VERIFY_WITH_TIMEOUT(!inbox.isEmpty(), 10000);
    later.join();
    QCOMPARE(outcome.load(), int(SingleInstance::Claim::Outcome::HandedOver));
    QCOMPARE(inbox.first().Arguments, QStringList{QStringLiteral("/mine")});
    inbox.firstDone();
    QVERIFY(inbox.isEmpty());
}


// Under the common umask 022 nothing the program writes may be read by
// other users: the folder it makes for itself is 0700, every file it
// writes 0600, and its files that others could read before are tightened.
// A folder the user named keeps the mode the user gave it.
void TestSecurity::storedFilesArePrivate_data()
{
    QTest::addColumn<bool>("named");     // PARCELO_UPLOADER_HOME names the folder
    QTest::addColumn<bool>("existing");  // the folder and its files are there at the start, 0755 and 0644
    QTest::addColumn<bool>("window");    // the window, else --send
    QTest::newRow("own folder, made by the window") << false << false << true;
    QTest::newRow("own folder of an older run, window") << false << true << true;
    QTest::newRow("own folder of an older run, --send") << false << true << false;
    QTest::newRow("named folder, window") << true << true << true;
    QTest::newRow("named folder, --send") << true << true << false;
}

void TestSecurity::storedFilesArePrivate()
{
    QFETCH(bool, named);
    QFETCH(bool, existing);
    QFETCH(bool, window);

    StandIn service;
    QVERIFY2(service.start({"--account", "demo:demo"}), qPrintable(service.error()));
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("run"))));
    ::chmod(QFile::encodeName(scratch.filePath(QStringLiteral("run"))).constData(), 0700);
    ProgramHome home(scratch.filePath(QStringLiteral("root")), scratch.filePath(QStringLiteral("run")));
    const QString file = scratch.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(WriteFileContents(file, QByteArray(20000, 'p')));
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("PARCELO_API_HOST"), service.host());
    const QString dataHome = home.root + QStringLiteral("/home/data");
    const QString folder = named ? home.programFolder() : dataHome + QStringLiteral("/parcelo-uploader");
    if (!named)
        env.remove(QStringLiteral("PARCELO_UPLOADER_HOME"));

    const QByteArray settings = "[global]\r\nautostart=1\r\n[login]\r\nname=demo\r\npass=demo\r\n";
    if (existing) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        for (const auto &[name, bytes] : std::initializer_list<std::pair<const char *, QByteArray>>{
                 {"settings.ini", settings},
                 {"files.dat", window ? file.toUtf8() + "\r\n" : QByteArray()},
                 {"log.dat", "\"1.1.2026 10:00:00\",\"/old\",\"http://old/x\",\"v pořádku\"\r\n"},
                 {"upload.log", "1.1.2026 10:00:00 \"upload\" >/old - v pořádku - http://old/x\r\n"}}) {
            const QString path = folder + QLatin1Char('/') + QLatin1String(name);
            QVERIFY(WriteFileContents(path, bytes));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        }
    }

    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(scratch.path());
    EndPeerWithTest(program, [] { ::umask(022); });
    const QStringList arguments = window ? (existing ? QStringList{} : QStringList{file})
                                         : QStringList{QStringLiteral("--send"), file};
    if (window && !existing)
        QVERIFY(home.setAnswers({QStringLiteral("Yes")}));
    program.start(home.executable, arguments);
    if (window) {
        // A first run has no settings, so sending is off: the file named
        // is queued (its command line logged) and stays.
        if (existing)
            QTRY_COMPARE_WITH_TIMEOUT(service.uploads().size(), 1, 20000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + QStringLiteral("/upload.log")), 10000);
        ::kill(pid_t(program.processId()), SIGTERM);
    }
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 0);

    QCOMPARE(modeOf(folder), named ? 0755 : 0700);
    if (!named && !existing)
        QCOMPARE(modeOf(dataHome), 0700);
    QStringList expected{QStringLiteral("instance.lock"), QStringLiteral("log.dat"), QStringLiteral("upload.log")};
    if (window || existing)
        expected << QStringLiteral("files.dat") << QStringLiteral("settings.ini");
    if (!window)
        expected.removeOne(QStringLiteral("instance.lock"));
    for (const QString &name : expected)
        QVERIFY2(modeOf(folder + QLatin1Char('/') + name) == 0600,
                 qPrintable(name + QStringLiteral(": %1").arg(modeOf(folder + QLatin1Char('/') + name), 0, 8)));
}

QTEST_GUILESS_MAIN(TestSecurity)
#include "tst_security.moc"
