// SPDX-License-Identifier: GPL-3.0-or-later

// Runs the real program with files on its command line, and later starts
// that hand theirs to the running one.

#include "core/handover.h"
#include "core/instancelock.h"
#include "core/singleinstance.h"
#include "support/instancesocket.h"
#include "support/programrun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

const QString Program = QStringLiteral(PARCELO_BIN_DIR "/parcelo-uploader");

// The activity log with the date and time of each entry left out.
QByteArray logWithoutTimes(const QString &path)
{
    static const QRegularExpression stamp(QStringLiteral("^[^\"\r\n]+ \"cmdline\" >"),
                                          QRegularExpression::MultilineOption);
    return QString::fromUtf8(FileContents(path)).replace(stamp, QStringLiteral("\"cmdline\" >")).toUtf8();
}

QByteArray lines(const QStringList &paths)
{
    QByteArray text;
    for (const QString &path : paths)
        text += path.toUtf8() + "\r\n";
    return text;
}

// The files of a folder in the order the file system lists them.
QStringList listing(const QString &folder)
{
    QStringList files;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return files;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            files.append(folder + QLatin1Char('/') + name);
    }
    ::closedir(dir);
    return files;
}

bool closedByPeer(int fd)
{
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Any access at all to a folder's entries, by any process.
class FolderWatch
{
public:
    explicit FolderWatch(const QString &folder) : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0 && ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_ALL_EVENTS) < 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~FolderWatch()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    bool valid() const { return fd >= 0; }
    // The names of the folder's entries touched so far, in any way.
    QSet<QString> touched()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                names << (event->len ? QFile::decodeName(event->name) : QStringLiteral("."));
                at += sizeof(inotify_event) + event->len;
            }
        return names;
    }

private:
    int fd;
    QSet<QString> names;
};

// Whether a process opens the file in the folder, seen through inotify.
class OpenWatch
{
public:
    OpenWatch(const QString &folder, const QByteArray &name) : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name(name)
    {
        if (fd >= 0 && ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_OPEN) < 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~OpenWatch()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool valid() const { return fd >= 0; }
    bool opened()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while (!seen && (got = ::read(fd, buffer, sizeof buffer)) > 0)
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                seen = seen || (event->len && QByteArray(event->name) == name);
                at += sizeof(inotify_event) + event->len;
            }
        return seen;
    }

private:
    int fd;
    QByteArray name;
    bool seen = false;
};

// The distribution server, answering "/size.txt" only when told to; every
// other file is not there.
class HeldDistribution : public QObject
{
public:
    HeldDistribution()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { request(socket); });
            }
        });
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }
    bool asked() const { return !waiting.isEmpty() || answered; }
    // Answers the size file's request with the status and body.
    void release(int status, const QByteArray &body)
    {
        answer = {status, body};
        for (QTcpSocket *socket : std::exchange(waiting, {}))
            reply(socket, status, body);
        answered = true;
    }

private:
    void request(QTcpSocket *socket)
    {
        const QByteArray head = socket->peek(8192);
        if (!head.contains("\r\n\r\n"))
            return;
        socket->readAll();
        if (!head.startsWith("GET /size.txt "))
            reply(socket, 404, "none");
        else if (answered)
            reply(socket, answer.first, answer.second);
        else
            waiting << socket;
    }
    static void reply(QTcpSocket *socket, int status, const QByteArray &body)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found")
                      + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server;
    QList<QTcpSocket *> waiting;
    std::pair<int, QByteArray> answer;
    bool answered = false;
};

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void startWithFilesAndAFolder();
    void startWithoutArguments();
    void failedLogEntryAtStart();
    void emptyArgumentNamesNothing();
    void manyMissingFilesAreListedOnce();
    void storedFileOverTheDefaultWaitsForTheService_data();
    void storedFileOverTheDefaultWaitsForTheService();
    void handOver_data();
    void handOver();
    void secondStartTouchesNothingOfTheProgram();
    void staleSocketOfAKilledInstance();
    void garbageFromAPeerIsDropped();
    void simultaneousFirstStarts();
    void twoProgramFoldersAreTwoInstances();
    void onePerFolderWhateverTheStart_data();
    void onePerFolderWhateverTheStart();
    void acknowledgedHandOverIsNeverLost_data();
    void acknowledgedHandOverIsNeverLost();
    void anyArgumentListTheSystemAllowsIsHandedOver();
    void neverRunsBesideAProgramItCannotReach_data();
    void neverRunsBesideAProgramItCannotReach();
    void answersOnlyFromAFileMeantForIt_data();
    void answersOnlyFromAFileMeantForIt();
    void flatpakInstancesHandOverAcrossTheirSandboxes_data();
    void flatpakInstancesHandOverAcrossTheirSandboxes();

private:
    // A fresh home under the test's folder.
    ProgramHome &newHome();
    // Starts the program; it is ended with SIGTERM at cleanup if still running.
    QProcess &start(const ProgramHome &home, const QStringList &arguments, const QString &workingFolder = {},
                    const QProcessEnvironment &env = {});
    // Waits until the home's instance listens.
    bool waitForInstance(const ProgramHome &home);
    // Ends the instance as a session would; true when it ended with status 0.
    bool endWithSigterm(QProcess &program);

    QTemporaryDir folder;
    QString runtime;
    std::vector<std::unique_ptr<ProgramHome>> homes;
    std::vector<std::unique_ptr<QProcess>> programs;
};

void TestCommandLine::initTestCase()
{
    QVERIFY(folder.isValid());
    // The runtime folder of this desktop session: the test finds the sockets there.
    runtime = folder.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}

void TestCommandLine::cleanup()
{
    for (const auto &program : programs)
        StopPeer(*program);
    programs.clear();
    homes.clear();
}

ProgramHome &TestCommandLine::newHome()
{
    const QString root = folder.filePath(QStringLiteral("home%1").arg(homes.size() + 1) + QLatin1Char('-')
                                         + QString::fromLatin1(QTest::currentTestFunction()));
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    homes.push_back(std::make_unique<ProgramHome>(root, runtime));
    return *homes.back();
}

QProcess &TestCommandLine::start(const ProgramHome &home, const QStringList &arguments,
                                 const QString &workingFolder, const QProcessEnvironment &env)
{
    programs.push_back(std::make_unique<QProcess>());
    QProcess &program = *programs.back();
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    home.start(program, arguments, workingFolder, env);
    return program;
}

bool TestCommandLine::waitForInstance(const ProgramHome &home)
{
    // The program has recorded its socket in the folder's lock file, and listens.
    return QTest::qWaitFor(
        [&] {
            const QString socket = SingleInstance::RecordedSocket(home.programFolder());
            return !socket.isEmpty() && QFileInfo::exists(socket);
        },
        10000);
}

bool TestCommandLine::endWithSigterm(QProcess &program)
{
    ::kill(pid_t(program.processId()), SIGTERM);
    return program.waitForFinished(10000) && program.exitStatus() == QProcess::NormalExit
           && program.exitCode() == 0;
}

void TestCommandLine::startWithFilesAndAFolder()
{
    ProgramHome &home = newHome();
    const QString stored = MakeFile(home.root + QStringLiteral("/stored.txt"), 10);
    QVERIFY(QDir().mkpath(home.programFolder()));
    QVERIFY(WriteFileContents(home.programFile("files.dat"), lines({stored})));
    const QString work = home.root + QStringLiteral("/work");
    const QString file = MakeFile(work + QStringLiteral("/it's a file.txt"), 3);
    MakeFile(work + QStringLiteral("/folder/one"), 1);
    MakeFile(work + QStringLiteral("/folder/two"), 2);
    QVERIFY(home.setAnswers({"Yes"}));

    // The toolkit's option is part of the logged command line, not a file.
    QProcess &program =
        start(home, {"-platform", "offscreen", "it's a file.txt", "folder", "./missing"}, work);
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 1, 10000);
    QVERIFY(endWithSigterm(program));

    QCOMPARE(home.shownBoxes(), QStringList{"question Yes Chcete přidat 3 soubory do fronty?"});
    QCOMPARE(FileContents(home.programFile("files.dat")),
             lines(QStringList{stored, file} + listing(work + QStringLiteral("/folder"))));
    QCOMPARE(logWithoutTimes(home.programFile("upload.log")),
             "\"cmdline\" >" + Program.toUtf8() + " -platform offscreen 'it'\\''s a file.txt' folder ./missing\r\n");
}

void TestCommandLine::startWithoutArguments()
{
    ProgramHome &home = newHome();
    const QString stored = MakeFile(home.root + QStringLiteral("/stored.txt"), 10);
    QVERIFY(QDir().mkpath(home.programFolder()));
    QVERIFY(WriteFileContents(home.programFile("files.dat"), lines({stored})));

    QProcess &program = start(home, {});
    QVERIFY(waitForInstance(home));
    QVERIFY(endWithSigterm(program));

    QCOMPARE(home.shownBoxes(), QStringList());
    QVERIFY(!QFileInfo::exists(home.programFile("upload.log")));
    QCOMPARE(FileContents(home.programFile("files.dat")), lines({stored}));
}

void TestCommandLine::failedLogEntryAtStart()
{
    ProgramHome &home = newHome();
    const QString stored = MakeFile(home.root + QStringLiteral("/stored.txt"), 10);
    const QString named = MakeFile(home.root + QStringLiteral("/named.txt"), 10);
    QVERIFY(QDir().mkpath(home.programFolder()));
    QVERIFY(WriteFileContents(home.programFile("files.dat"), lines({stored})));
    const QString handed = MakeFile(home.root + QStringLiteral("/handed.txt"), 10);
    // The log cannot be written: a folder holds its place.
    QVERIFY(QDir().mkpath(home.programFile("upload.log")));
    QVERIFY(home.setAnswers({"OK", "Yes", "Yes"}));

    QProcess &program = start(home, {named});
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 2, 10000);
    // A later start's entry fails too; that is not reported again.
    QProcess &second = start(home, {handed});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 3, 10000);
    QVERIFY(endWithSigterm(program));

    // The error once; the files of both command lines are queued all the same.
    QCOMPARE(home.shownBoxes(), (QStringList{"error OK Soubor " + home.programFile("upload.log")
                                                 + " není obyčejný soubor, ale složka.",
                                             "question Yes Chcete přidat 1 soubor do fronty?",
                                             "question Yes Chcete přidat 1 soubor do fronty?"}));
    QCOMPARE(FileContents(home.programFile("files.dat")), lines({stored, named, handed}));
}

void TestCommandLine::emptyArgumentNamesNothing()
{
    // A script passing an empty "$FILE", at the start and to a running
    // instance: the folder it runs in holds files that must not be offered.
    ProgramHome &home = newHome();
    const QString work = home.root + QStringLiteral("/work");
    MakeFile(work + QStringLiteral("/a.txt"), 1);
    MakeFile(work + QStringLiteral("/sub/b.txt"), 2);
    QVERIFY(home.setAnswers({"Yes"}));

    QProcess &first = start(home, {""}, work);
    QVERIFY(waitForInstance(home));
    QProcess &second = start(home, {""}, work);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    // The start's own empty argument asked nothing; the hand-over asks for
    // none, as one without arguments does.
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 1, 10000);
    QVERIFY(endWithSigterm(first));
    QCOMPARE(home.shownBoxes(), QStringList{"question Yes Chcete přidat 0 souborů do fronty?"});
    QCOMPARE(FileContents(home.programFile("files.dat")), QByteArray());
    QCOMPARE(logWithoutTimes(home.programFile("upload.log")), QByteArray("\"cmdline\" >\r\n"));
}

void TestCommandLine::manyMissingFilesAreListedOnce()
{
    // A damaged queue file and a hand-over of many names that are no files:
    // one window each lists them, with their count.
    ProgramHome &home = newHome();
    QStringList stored;
    QStringList gone;
    for (int i = 0; i < 30; ++i) {
        if (i % 10 == 0)
            stored << MakeFile(home.root + QStringLiteral("/kept %1").arg(i), 1);
        gone << home.root + QStringLiteral("/gone %1").arg(i);
        stored << gone.last();
    }
    QVERIFY(QDir().mkpath(home.programFolder()));
    QVERIFY(WriteFileContents(home.programFile("files.dat"), lines(stored)));
    const QString there = home.root + QStringLiteral("/there");
    const QString handed = MakeFile(there + QStringLiteral("/handed"), 1);
    QStringList arguments{QStringLiteral("handed")};
    for (int i = 0; i < 10; ++i)
        arguments << QStringLiteral("nothing %1").arg(i);
    QVERIFY(home.setAnswers({"OK", "Yes", "OK"}));

    QProcess &first = start(home, {});
    QVERIFY(waitForInstance(home));
    QProcess &second = start(home, arguments, there);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 3, 10000);
    QVERIFY(endWithSigterm(first));

    const auto list = [](const QStringList &files) -> QString {
        return QStringLiteral("list OK Těchto %1 souborů neexistuje.\\nNebudou odeslány.\\n").arg(files.size())
               + files.join(QStringLiteral("\\n"));
    };
    QStringList handedGone;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        handedGone << there + QLatin1Char('/') + arguments[i];
    QCOMPARE(home.shownBoxes(),
             (QStringList{list(gone), "question Yes Chcete přidat 11 souborů do fronty?", list(handedGone)}));
    QStringList queued;
    for (const QString &file : std::as_const(stored))
        if (!gone.contains(file))
            queued << file;
    QCOMPARE(FileContents(home.programFile("files.dat")), lines(queued + QStringList{handed}));
}

void TestCommandLine::storedFileOverTheDefaultWaitsForTheService_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("applied"); // the limit the warning names; 0: no warning
    QTest::newRow("the service allows 5000 MB") << 200 << QByteArray("5000\r\n") << 0;
    QTest::newRow("the service allows 2500 MB") << 200 << QByteArray("2500") << 2500;
    QTest::newRow("the check fails: the default applies") << 404 << QByteArray("none") << 2000;
}

void TestCommandLine::storedFileOverTheDefaultWaitsForTheService()
{
    // A file of 3 GiB, accepted once under a limit of 5000 MB, and the
    // distribution server answers only after the stored queue is loaded.
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, applied);
    ProgramHome &home = newHome();
    const QString big = MakeFile(home.root + QStringLiteral("/velký.iso"), qint64(3) * 1024 * 1024 * 1024);
    const QString small = MakeFile(home.root + QStringLiteral("/malý.txt"), 10);
    QVERIFY(QDir().mkpath(home.programFolder()));
    const QByteArray queue = lines({big, small});
    QVERIFY(WriteFileContents(home.programFile("files.dat"), queue));
    QVERIFY(WriteFileContents(home.programFile("log.dat"), QByteArray()));
    QVERIFY(home.setAnswers({"OK"}));
    HeldDistribution distribution;
    OpenWatch history(home.programFolder(), "log.dat");
    QVERIFY(history.valid());
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), distribution.host());

    QProcess &program = start(home, {}, {}, env);
    // The queue is loaded (the history comes next) while the check still waits.
    QTRY_VERIFY_WITH_TIMEOUT(history.opened() && distribution.asked(), 10000);
    distribution.release(status, body);
    if (applied)
        QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 1, 10000);
    QVERIFY(waitForInstance(home));
    QVERIFY(endWithSigterm(program));

    if (applied) {
        QCOMPARE(home.shownBoxes(), QStringList{QStringLiteral("warning OK Soubor ") + big
                                                + QStringLiteral("\\r\\npřesahuje povolenou velikost %1 MB.\\r\\nNebude odeslán.")
                                                      .arg(applied)});
        QCOMPARE(FileContents(home.programFile("files.dat")), lines({small}));
    } else {
        QCOMPARE(home.shownBoxes(), QStringList());
        QCOMPARE(FileContents(home.programFile("files.dat")), queue);
    }
}

void TestCommandLine::handOver_data()
{
    QTest::addColumn<QStringList>("arguments"); // relative to the second start's folder "there"
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("queued");   // relative to "there"
    QTest::addColumn<QByteArray>("logText");   // the entry's text, "@" for the folder "there"
    QTest::addColumn<bool>("logWritable");

    QTest::newRow("two relative paths")
        << QStringList{"x.txt", "sub/../y.txt"} << QStringList{"Yes"}
        << QStringList{"question Yes Chcete přidat 2 soubory do fronty?"} << QStringList{"x.txt", "y.txt"}
        << QByteArray("@/x.txt\r\n@/y.txt\r\n") << true;
    QTest::newRow("refused") << QStringList{"x.txt"} << QStringList{"No"}
                             << QStringList{"question No Chcete přidat 1 soubor do fronty?"} << QStringList{}
                             << QByteArray("@/x.txt\r\n") << true;
    QTest::newRow("no arguments") << QStringList{} << QStringList{"Yes"}
                                  << QStringList{"question Yes Chcete přidat 0 souborů do fronty?"} << QStringList{}
                                  << QByteArray("") << true;
    // No scan on this path: the folder counts as one and is no file.
    QTest::newRow("a folder") << QStringList{"sub"} << QStringList{"Yes", "OK"}
                              << QStringList{"question Yes Chcete přidat 1 soubor do fronty?",
                                             "warning OK Soubor @/sub\\r\\nneexistuje.\\r\\nNebude odeslán."}
                              << QStringList{} << QByteArray("@/sub\r\n") << true;
    // The entry is lost and reported; the files still come.
    QTest::newRow("log not writable") << QStringList{"x.txt"} << QStringList{"OK", "Yes"}
                                      << QStringList{"error OK Soubor <log> není obyčejný soubor, ale složka.",
                                                     "question Yes Chcete přidat 1 soubor do fronty?"}
                                      << QStringList{"x.txt"} << QByteArray() << false;
}

void TestCommandLine::handOver()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, queued);
    QFETCH(QByteArray, logText);
    QFETCH(bool, logWritable);

    ProgramHome &home = newHome();
    const QString here = home.root + QStringLiteral("/here");
    const QString there = home.root + QStringLiteral("/there");
    QVERIFY(QDir().mkpath(here));
    MakeFile(there + QStringLiteral("/x.txt"), 1);
    MakeFile(there + QStringLiteral("/y.txt"), 2);
    MakeFile(there + QStringLiteral("/sub/z.txt"), 3);
    // Files of the same names where the instance runs: they must not be taken.
    MakeFile(here + QStringLiteral("/x.txt"), 1);
    MakeFile(here + QStringLiteral("/y.txt"), 2);
    if (!logWritable)
        QVERIFY(QDir().mkpath(home.programFile("upload.log")));
    QVERIFY(home.setAnswers(answers));

    QProcess &first = start(home, {}, here);
    QVERIFY(waitForInstance(home));
    QProcess &second = start(home, arguments, there);
    QElapsedTimer took;
    took.start();
    QVERIFY(second.waitForFinished(10000));
    qInfo("second start ended after %lld ms", took.elapsed());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), boxes.size(), 10000);
    QVERIFY(endWithSigterm(first));

    for (QString &box : boxes)
        box.replace(QLatin1Char('@'), there).replace(QStringLiteral("<log>"), home.programFile("upload.log"));
    QCOMPARE(home.shownBoxes(), boxes);
    QStringList files;
    for (const QString &name : std::as_const(queued))
        files.append(there + QLatin1Char('/') + name);
    QCOMPARE(FileContents(home.programFile("files.dat")), lines(files));
    if (logWritable)
        QCOMPARE(logWithoutTimes(home.programFile("upload.log")),
                 "\"cmdline\" >" + logText.replace('@', there.toUtf8()) + "\r\n");
}

void TestCommandLine::secondStartTouchesNothingOfTheProgram()
{
    ProgramHome &home = newHome();
    const QString own = MakeFile(home.root + QStringLiteral("/own.txt"), 1);
    const QString there = home.root + QStringLiteral("/there");
    MakeFile(there + QStringLiteral("/x.txt"), 1);
    QVERIFY(home.setAnswers({"Yes", "Yes"}));
    // Once its own question is up, the instance has read and written all it
    // reads and writes at its start.
    QProcess &first = start(home, {own});
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 1, 10000);

    // While the instance is held, anything that happens in its program folder
    // is the second start's doing: it opens the folder's lock file, finds
    // the instance there and waits for its answer, touching nothing else.
    FolderWatch watch(home.programFolder());
    QVERIFY(watch.valid());
    ::kill(pid_t(first.processId()), SIGSTOP);
    QProcess &second = start(home, {"x.txt"}, there);
    const bool lockSeen =
        QTest::qWaitFor([&] { return watch.touched().contains(QStringLiteral("instance.lock")); }, 10000);
    const bool stillWaiting = !second.waitForFinished(300);
    const QSet<QString> touched = watch.touched();
    ::kill(pid_t(first.processId()), SIGCONT);
    QVERIFY(lockSeen);
    QVERIFY(stillWaiting);
    QCOMPARE(touched, QSet<QString>{QStringLiteral("instance.lock")});

    // The instance reads the frame once it runs again, and only then does
    // the second start end, with its files safe.
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes(), QStringList(2, "question Yes Chcete přidat 1 soubor do fronty?"),
                              10000);
    QVERIFY(endWithSigterm(first));
    QCOMPARE(FileContents(home.programFile("files.dat")), lines({own, there + QStringLiteral("/x.txt")}));
}

void TestCommandLine::staleSocketOfAKilledInstance()
{
    ProgramHome &home = newHome();
    const QString one = MakeFile(home.root + QStringLiteral("/one"), 1);
    const QString two = MakeFile(home.root + QStringLiteral("/two"), 2);
    QVERIFY(home.setAnswers({"Yes", "Yes"}));

    QProcess &crashed = start(home, {});
    QVERIFY(waitForInstance(home));
    const QString staleSocket = SingleInstance::RecordedSocket(home.programFolder());
    crashed.kill();
    QVERIFY(crashed.waitForFinished(10000));
    // Its record and its socket stay behind.
    QCOMPARE(SingleInstance::RecordedSocket(home.programFolder()), staleSocket);
    QVERIFY(QFileInfo::exists(staleSocket));

    // The next start becomes the instance: it takes its own file, then one
    // handed over by a start after it.
    QProcess &next = start(home, {one});
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 1, 10000);
    QProcess &later = start(home, {two});
    QVERIFY(later.waitForFinished(10000));
    QCOMPARE(later.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 2, 10000);
    // What the killed one left is gone.
    QVERIFY(!QFileInfo::exists(staleSocket));
    QVERIFY(!QFileInfo::exists(QFileInfo(staleSocket).path()));
    QVERIFY(endWithSigterm(next));
    QCOMPARE(FileContents(home.programFile("files.dat")), lines({one, two}));
}

void TestCommandLine::garbageFromAPeerIsDropped()
{
    ProgramHome &home = newHome();
    const QString stored = MakeFile(home.root + QStringLiteral("/stored.txt"), 10);
    QVERIFY(QDir().mkpath(home.programFolder()));
    QVERIFY(WriteFileContents(home.programFile("files.dat"), lines({stored})));
    QVERIFY(home.setAnswers({"Yes"}));
    QProcess &program = start(home, {});
    QVERIFY(waitForInstance(home));

    const QString socket = SingleInstance::RecordedSocket(home.programFolder());
    // Not our frame; a frame that announces more than the limit; a frame whose
    // payload lies about its texts' lengths.
    QByteArray lying = HandOverFrame::Encode({.Arguments = {"/a"}});
    lying[HandOverFrame::HeaderSize + 8] = char(0x7f);
    const QByteArray tooLarge =
        QByteArray(HandOverFrame::Magic, 4) + QByteArray("\x01\0\0\0", 4) + QByteArray("\xff\xff\xff\x7f", 4);
    for (const QByteArray &garbage : {QByteArray("GET / HTTP/1.0\r\n\r\n"), tooLarge, lying}) {
        const FileDescriptor fd = ConnectToInstance(socket);
        QVERIFY(fd.isOpen());
        QCOMPARE(::send(fd.get(), garbage.constData(), size_t(garbage.size()), MSG_NOSIGNAL), ssize_t(garbage.size()));
        QTRY_VERIFY_WITH_TIMEOUT(closedByPeer(fd.get()), 10000);
    }
    QVERIFY(endWithSigterm(program));

    QCOMPARE(home.shownBoxes(), QStringList());
    QVERIFY(!QFileInfo::exists(home.programFile("upload.log")));
    QCOMPARE(FileContents(home.programFile("files.dat")), lines({stored}));
}

void TestCommandLine::simultaneousFirstStarts()
{
    for (int round = 0; round < 3; ++round) {
        ProgramHome &home = newHome();
        const QString one = MakeFile(home.root + QStringLiteral("/one"), 1);
        const QString two = MakeFile(home.root + QStringLiteral("/two"), 2);
        QVERIFY(home.setAnswers({"Yes", "Yes"}));

        QProcess &a = start(home, {one});
        QProcess &b = start(home, {two});
        // Exactly one ends by itself, after handing its file over.
        QTRY_VERIFY_WITH_TIMEOUT(a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 2, 10000);
        QProcess &ended = a.state() == QProcess::NotRunning ? a : b;
        QProcess &instance = &ended == &a ? b : a;
        QCOMPARE(ended.exitCode(), 0);
        QCOMPARE(instance.state(), QProcess::Running);
        QVERIFY(endWithSigterm(instance));

        const QString own = &instance == &a ? one : two;
        const QString handed = &instance == &a ? two : one;
        QCOMPARE(home.shownBoxes(), QStringList(2, "question Yes Chcete přidat 1 soubor do fronty?"));
        QCOMPARE(FileContents(home.programFile("files.dat")), lines({own, handed}));
        QCOMPARE(logWithoutTimes(home.programFile("upload.log")),
                 "\"cmdline\" >" + Program.toUtf8() + ' ' + own.toUtf8() + "\r\n\"cmdline\" >" + handed.toUtf8()
                     + "\r\n\r\n");
    }
}

void TestCommandLine::twoProgramFoldersAreTwoInstances()
{
    ProgramHome &homeA = newHome();
    ProgramHome &homeB = newHome();
    const QString one = MakeFile(homeA.root + QStringLiteral("/one"), 1);
    const QString two = MakeFile(homeB.root + QStringLiteral("/two"), 2);
    QVERIFY(homeA.setAnswers({"Yes"}));
    QVERIFY(homeB.setAnswers({"Yes"}));

    // One desktop session, two program folders: each start is an instance.
    QProcess &a = start(homeA, {one});
    QProcess &b = start(homeB, {two});
    QTRY_COMPARE_WITH_TIMEOUT(homeA.shownBoxes().size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(homeB.shownBoxes().size(), 1, 10000);
    QVERIFY(endWithSigterm(a));
    QVERIFY(endWithSigterm(b));
    QCOMPARE(FileContents(homeA.programFile("files.dat")), lines({one}));
    QCOMPARE(FileContents(homeB.programFile("files.dat")), lines({two}));
}

void TestCommandLine::onePerFolderWhateverTheStart_data()
{
    QTest::addColumn<QString>("runtime");  // of both starts: "shared", "second's own", "second has none", "none"
    QTest::addColumn<QString>("spelling"); // the second start's spelling of the folder
    QTest::addColumn<bool>("squatted");    // another user made the folder older versions fell back to
    QTest::newRow("the second start's runtime folder differs") << "second's own" << "" << false;
    QTest::newRow("the second start has no runtime folder") << "second has none" << "" << false;
    QTest::newRow("no runtime folder, the fallback taken by another user") << "none" << "" << true;
    QTest::newRow("the folder through a symbolic link") << "shared" << "link" << false;
}

void TestCommandLine::onePerFolderWhateverTheStart()
{
    QFETCH(QString, runtime);
    QFETCH(QString, spelling);
    QFETCH(bool, squatted);
    ProgramHome &home = newHome();
    const QString there = home.root + QStringLiteral("/there");
    const QString file = MakeFile(there + QStringLiteral("/x.txt"), 1);
    QVERIFY(home.setAnswers({"Yes", "Yes"}));
    const QString tmp = home.root + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(tmp));
    QVERIFY(::chmod(QFile::encodeName(tmp).constData(), 01777) == 0);
    if (squatted) {
        if (::geteuid() != 0)
            QSKIP("needs root to make a folder of another user");
        const QString old = tmp + QStringLiteral("/parcelo-uploader-%1").arg(::geteuid());
        QVERIFY(QDir().mkpath(old));
        QVERIFY(::chown(QFile::encodeName(old).constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(QFile::encodeName(old).constData(), 0777) == 0);
    }
    QProcessEnvironment firstEnv = home.environment();
    firstEnv.insert(QStringLiteral("TMPDIR"), tmp);
    if (runtime == QLatin1String("none"))
        firstEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QProcessEnvironment secondEnv = firstEnv;
    if (runtime == QLatin1String("second's own")) {
        const QString own = home.root + QStringLiteral("/own-runtime");
        QVERIFY(QDir().mkpath(own));
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0700) == 0);
        secondEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), own);
    } else if (runtime == QLatin1String("second has none")) {
        secondEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    }
    QVERIFY(QDir().mkpath(home.programFolder()));
    if (spelling == QLatin1String("link")) {
        QVERIFY(QFile::link(home.programFolder(), home.root + QStringLiteral("/link")));
        secondEnv.insert(QStringLiteral("PARCELO_UPLOADER_HOME"), home.root + QStringLiteral("/link"));
    }

    const QString own = MakeFile(home.root + QStringLiteral("/own.txt"), 1);
    programs.push_back(std::make_unique<QProcess>());
    QProcess &first = *programs.back();
    first.setProcessChannelMode(QProcess::SeparateChannels);
    home.start(first, {own}, {}, firstEnv);
    // Its own question is up: it is the running program.
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 1, 10000);

    programs.push_back(std::make_unique<QProcess>());
    QProcess &second = *programs.back();
    second.setProcessChannelMode(QProcess::SeparateChannels);
    home.start(second, {"x.txt"}, there, secondEnv);
    QVERIFY2(second.waitForFinished(10000), "the second start runs beside the first");
    QCOMPARE(second.exitCode(), 0);
    // Nothing of its own to report: neither runs without the other in view.
    QVERIFY(!second.readAllStandardError().contains("Parcelo Uploader:"));
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 2, 10000);
    // Its socket lies in a folder of its own that nobody else may enter.
    const QString socketFolder = QFileInfo(SingleInstance::RecordedSocket(home.programFolder())).path();
    struct stat st;
    QVERIFY(::lstat(QFile::encodeName(socketFolder).constData(), &st) == 0);
    QCOMPARE(st.st_uid, ::geteuid());
    QCOMPARE(int(st.st_mode & 0777), 0700);
    QVERIFY(endWithSigterm(first));
    QVERIFY(!first.readAllStandardError().contains("Parcelo Uploader:"));
    QCOMPARE(home.shownBoxes(), QStringList(2, "question Yes Chcete přidat 1 soubor do fronty?"));
    QCOMPARE(FileContents(home.programFile("files.dat")), lines({own, file}));
}

void TestCommandLine::acknowledgedHandOverIsNeverLost_data()
{
    QTest::addColumn<bool>("duringTheLoad");
    // The running program is still in its load, a warning open; or the
    // question for the handed file is open. Either way the session ends.
    QTest::newRow("the load's warning is open") << true;
    QTest::newRow("its question is open") << false;
}

void TestCommandLine::acknowledgedHandOverIsNeverLost()
{
    QFETCH(bool, duringTheLoad);
    ProgramHome &home = newHome();
    const QString stored = MakeFile(home.root + QStringLiteral("/stored.txt"), 1);
    const QString there = home.root + QStringLiteral("/there");
    const QString handed = MakeFile(there + QStringLiteral("/x.txt"), 1);
    QVERIFY(QDir().mkpath(home.programFolder()));
    QStringList queue{stored};
    if (duringTheLoad)
        queue << home.root + QStringLiteral("/gone"); // its warning holds the load
    QVERIFY(WriteFileContents(home.programFile("files.dat"), lines(queue)));
    // Nobody answers the running program's boxes: they stay open.
    QProcessEnvironment unanswered = home.environment();
    unanswered.remove(QStringLiteral("PARCELO_UPLOADER_TEST_ANSWERS"));
    QProcess &first = start(home, {}, {}, unanswered);
    OpenWatch queueRead(home.programFolder(), "files.dat");
    QVERIFY(queueRead.valid());
    QTRY_VERIFY_WITH_TIMEOUT(queueRead.opened(), 10000);

    QProcess &second = start(home, {"x.txt"}, there);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0); // the files are safe
    if (!duringTheLoad) // the question comes right after its log entry
        QTRY_VERIFY_WITH_TIMEOUT(FileContents(home.programFile("upload.log")).contains(handed.toUtf8()), 10000);
    QVERIFY(endWithSigterm(first));

    // Kept with the queue, for the next start to take; logged once.
    QCOMPARE(FileContents(home.programFile("files.dat")), lines({stored, handed}));
    QCOMPARE(logWithoutTimes(home.programFile("upload.log")), "\"cmdline\" >" + handed.toUtf8() + "\r\n\r\n");
}

void TestCommandLine::anyArgumentListTheSystemAllowsIsHandedOver()
{
    // About 1.5 MB of relative arguments given in a deep folder: made
    // absolute they would be more than 14 MB.
    ProgramHome &home = newHome();
    QString deep = home.root + QStringLiteral("/deep");
    while (deep.size() < 300)
        deep += QStringLiteral("/a-rather-long-folder-name");
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << QStringLiteral("soubor-%1.bin").arg(i, 3, 10, QLatin1Char('0'));
    for (const QString &name : std::as_const(names))
        MakeFile(deep + QLatin1Char('/') + name, 1);
    QStringList arguments;
    for (int i = 0; i < 64000; ++i)
        arguments << names[i % names.size()];
    qsizetype bytes = 0;
    for (const QString &argument : std::as_const(arguments))
        bytes += argument.size() + 1 + qsizetype(sizeof(char *));
    QVERIFY(bytes > 1400000 && bytes < 1600000);
    const QString own = MakeFile(home.root + QStringLiteral("/own.txt"), 1);
    QVERIFY(home.setAnswers({"Yes", "Yes"}));

    QProcess &first = start(home, {own});
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 1, 10000);
    QProcess &second = start(home, arguments, deep);
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 2, 30000);
    QCOMPARE(home.shownBoxes().last(), QStringLiteral("question Yes Chcete přidat 64000 souborů do fronty?"));
    QVERIFY(endWithSigterm(first));
    QStringList queued{own};
    for (const QString &argument : std::as_const(arguments))
        queued << deep + QLatin1Char('/') + argument;
    QCOMPARE(FileContents(home.programFile("files.dat")), lines(queued));
}

void TestCommandLine::neverRunsBesideAProgramItCannotReach_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("box");
    // Another process holds the folder's lock and records no socket.
    QTest::newRow("the lock held, nothing recorded")
        << "silent" << "error OK Parcelo Uploader pro složku @ už běží, ale neodpovídá.\\r\\nSoubory mu nebyly předány.";
    // The folder's lock file is another user's.
    QTest::newRow("the lock file is another user's")
        << "foreign"
        << "error OK Složku programu @ nelze zamknout.\\r\\nParcelo Uploader se ukončí, aby nepřepsal data jiného spuštění.";
}

void TestCommandLine::neverRunsBesideAProgramItCannotReach()
{
    QFETCH(QString, holder);
    QFETCH(QString, box);
    ProgramHome &home = newHome();
    const QString file = MakeFile(home.root + QStringLiteral("/x.txt"), 1);
    QVERIFY(QDir().mkpath(home.programFolder()));
    InstanceLock held;
    if (holder == QLatin1String("silent")) {
        held = InstanceLock::Take(home.programFolder());
        QCOMPARE(held.state(), InstanceLock::State::Held);
    } else {
        if (::geteuid() != 0)
            QSKIP("needs root to give a file to another user");
        QVERIFY(WriteFileContents(home.programFile("instance.lock"), QByteArray()));
        QVERIFY(::chown(QFile::encodeName(home.programFile("instance.lock")).constData(), 65534, 65534) == 0);
    }
    QVERIFY(home.setAnswers({"OK"}));

    programs.push_back(std::make_unique<QProcess>());
    QProcess &start = *programs.back();
    start.setProcessChannelMode(QProcess::SeparateChannels);
    home.start(start, {file});
    QVERIFY(start.waitForFinished(20000));
    QCOMPARE(start.exitStatus(), QProcess::NormalExit);
    QCOMPARE(start.exitCode(), 1);
    // Why, on standard error and in a box; and it neither read nor wrote
    // anything of the program's.
    QVERIFY(start.readAllStandardError().contains("this start ends"));
    QCOMPARE(home.shownBoxes(), QStringList{box.replace(QLatin1Char('@'), home.programFolder())});
    QCOMPARE(QDir(home.programFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{"instance.lock"});
}

void TestCommandLine::answersOnlyFromAFileMeantForIt_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("mode");
    QTest::newRow("no first line") << QByteArray("Yes\n") << 0600;
    QTest::newRow("others may write it") << QByteArray("parcelo-uploader test answers\nYes\n") << 0666;
}

void TestCommandLine::answersOnlyFromAFileMeantForIt()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, mode);
    ProgramHome &home = newHome();
    const QString one = MakeFile(home.root + QStringLiteral("/one"), 1);
    QVERIFY(WriteFileContents(home.answersFile(), contents));
    QVERIFY(::chmod(QFile::encodeName(home.answersFile()).constData(), mode_t(mode)) == 0);

    programs.push_back(std::make_unique<QProcess>());
    QProcess &program = *programs.back();
    program.setProcessChannelMode(QProcess::SeparateChannels);
    home.start(program, {one});
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += program.readAllStandardError()).contains("does not name an answers file"),
                             10000);
    // The question waits for a user; the end refuses it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.programFile("upload.log")), 10000);
    QVERIFY(endWithSigterm(program));
    QVERIFY(!QFileInfo::exists(home.answersFile() + QStringLiteral(".log")));
    QCOMPARE(FileContents(home.programFile("files.dat")), QByteArray());
}

namespace {

// unshare's options that start a program in a process id namespace of its
// own (with a user namespace where this user may not make one alone); empty
// where neither works.
QStringList ownPidNamespace()
{
    QStringList options{QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--kill-child")};
    if (::geteuid() != 0)
        options.prepend(QStringLiteral("--map-current-user")), options.prepend(QStringLiteral("--user"));
    QProcess probe;
    probe.start(QStringLiteral("unshare"), options + QStringList{QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {};
    return options;
}

// The process unshare started: the program.
pid_t childOf(qint64 pid)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(children.readAll().trimmed().split(' ').value(0).toLong());
}

} // namespace

void TestCommandLine::flatpakInstancesHandOverAcrossTheirSandboxes_data()
{
    QTest::addColumn<bool>("flatpak");
    QTest::addColumn<int>("secondStatus");
    QTest::addColumn<QString>("box"); // "@" for the program folder
    QTest::newRow("Flatpak") << true << 0 << "question Yes Chcete přidat 1 soubor do fronty?";
    // Outside Flatpak the holder must be the very process the lock names:
    // the second start says it cannot hand over, and sends nothing.
    QTest::newRow("no Flatpak")
        << false << 1 << "error none Parcelo Uploader pro složku @ už běží, ale neodpovídá.\\r\\nSoubory mu nebyly předány.";
}

void TestCommandLine::flatpakInstancesHandOverAcrossTheirSandboxes()
{
    // Each "flatpak run" starts the program in a process id namespace of its
    // own, where the other instance has no process id, and with a runtime
    // folder of its own but for the app's folder in it.
    QFETCH(bool, flatpak);
    QFETCH(int, secondStatus);
    QFETCH(QString, box);
    const QStringList unshare = ownPidNamespace();
    if (unshare.isEmpty())
        QSKIP("no process id namespaces can be made here");

    ProgramHome &home = newHome();
    home.executable = QStringLiteral("unshare");
    const QString there = home.root + QStringLiteral("/there");
    const QString file = MakeFile(there + QStringLiteral("/x.txt"), 1);
    QVERIFY(home.setAnswers({"Yes"}));
    QProcessEnvironment env = home.environment();
    const QString app = runtime + QStringLiteral("/app/cz.parcelo.Uploader");
    if (flatpak) {
        QVERIFY(QDir().mkpath(app));
        QVERIFY(::chmod(QFile::encodeName(app).constData(), 0700) == 0);
        env.insert(QStringLiteral("FLATPAK_ID"), QStringLiteral("cz.parcelo.Uploader"));
    }

    QProcess &first = start(home, unshare + QStringList{Program}, home.root, env);
    QVERIFY(waitForInstance(home));
    const QString socketFolder = QFileInfo(SingleInstance::RecordedSocket(home.programFolder())).path();
    QCOMPARE(QFileInfo(socketFolder).path(), flatpak ? app : runtime);
    QProcess &second = start(home, unshare + QStringList{Program, QStringLiteral("x.txt")}, there, env);
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), secondStatus);
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes(), QStringList{box.replace(QLatin1Char('@'), home.programFolder())}, 10000);

    const pid_t program = childOf(first.processId());
    QVERIFY(program > 0);
    ::kill(program, SIGTERM);
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(FileContents(home.programFile("files.dat")), secondStatus == 0 ? lines({file}) : QByteArray());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
