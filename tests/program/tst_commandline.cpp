// Runs the real program with files on its command line, and later starts
// that hand theirs to the running one.

#include "core/handover.h"
#include "core/singleinstance.h"
#include "support/instancesocket.h"
#include "support/programrun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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
    bool touched() const
    {
        alignas(inotify_event) char buffer[4096];
        return ::read(fd, buffer, sizeof buffer) > 0;
    }

private:
    int fd;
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
    void handOver_data();
    void handOver();
    void secondStartTouchesNothingOfTheProgram();
    void staleSocketOfAKilledInstance();
    void garbageFromAPeerIsDropped();
    void simultaneousFirstStarts();
    void twoProgramFoldersAreTwoInstances();
    void runsAloneWithoutASocket();
    void answersOnlyFromAFileMeantForIt_data();
    void answersOnlyFromAFileMeantForIt();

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
    const QString socket = SingleInstance::SocketPath(home.programFolder());
    return QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 10000);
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

    QCOMPARE(home.shownBoxes(), QStringList{"question Yes Chcete přidat 3 souborů do fronty?"});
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
    QCOMPARE(home.shownBoxes(), (QStringList{"error OK Unable to write to " + home.programFile("upload.log"),
                                             "question Yes Chcete přidat 1 souborů do fronty?",
                                             "question Yes Chcete přidat 1 souborů do fronty?"}));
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
        << QStringList{"question Yes Chcete přidat 2 souborů do fronty?"} << QStringList{"x.txt", "y.txt"}
        << QByteArray("@/x.txt\r\n@/y.txt\r\n") << true;
    QTest::newRow("refused") << QStringList{"x.txt"} << QStringList{"No"}
                             << QStringList{"question No Chcete přidat 1 souborů do fronty?"} << QStringList{}
                             << QByteArray("@/x.txt\r\n") << true;
    QTest::newRow("no arguments") << QStringList{} << QStringList{"Yes"}
                                  << QStringList{"question Yes Chcete přidat 0 souborů do fronty?"} << QStringList{}
                                  << QByteArray("") << true;
    // No scan on this path: the folder counts as one and is no file.
    QTest::newRow("a folder") << QStringList{"sub"} << QStringList{"Yes", "OK"}
                              << QStringList{"question Yes Chcete přidat 1 souborů do fronty?",
                                             "warning OK Soubor @/sub\\r\\nneexistuje.\\r\\nNebude odeslán."}
                              << QStringList{} << QByteArray("@/sub\r\n") << true;
    // The entry is lost and reported; the files still come.
    QTest::newRow("log not writable") << QStringList{"x.txt"} << QStringList{"OK", "Yes"}
                                      << QStringList{"error OK Unable to write to <log>",
                                                     "question Yes Chcete přidat 1 souborů do fronty?"}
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
    // is the second start's doing. It finds no answer from the held instance,
    // leaves its frame in the socket and ends all the same.
    FolderWatch watch(home.programFolder());
    QVERIFY(watch.valid());
    ::kill(pid_t(first.processId()), SIGSTOP);
    QProcess &second = start(home, {"x.txt"}, there);
    const bool ended = second.waitForFinished(10000);
    const bool touched = watch.touched();
    ::kill(pid_t(first.processId()), SIGCONT);
    QVERIFY(ended);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(!touched);

    // The instance reads the frame once it runs again.
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes(), QStringList(2, "question Yes Chcete přidat 1 souborů do fronty?"),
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
    crashed.kill();
    QVERIFY(crashed.waitForFinished(10000));
    QVERIFY(QFileInfo::exists(SingleInstance::SocketPath(home.programFolder())));

    // The next start becomes the instance: it takes its own file, then one
    // handed over by a start after it.
    QProcess &next = start(home, {one});
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 1, 10000);
    QProcess &later = start(home, {two});
    QVERIFY(later.waitForFinished(10000));
    QCOMPARE(later.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 2, 10000);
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

    const QString socket = SingleInstance::SocketPath(home.programFolder());
    // Not our frame; a frame that announces more than the limit; a frame whose
    // payload lies about its texts' lengths.
    QByteArray lying = HandOverFrame::Encode({{"/a"}, {}});
    lying[HandOverFrame::HeaderSize + 4] = char(0x7f);
    const QByteArray tooLarge = QByteArray(HandOverFrame::Magic, 4) + QByteArray("\xff\xff\xff\x7f", 4);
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
        QCOMPARE(home.shownBoxes(), QStringList(2, "question Yes Chcete přidat 1 souborů do fronty?"));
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

void TestCommandLine::runsAloneWithoutASocket()
{
    ProgramHome &home = newHome();
    const QString one = MakeFile(home.root + QStringLiteral("/one"), 1);
    QVERIFY(home.setAnswers({"Yes"}));
    // No runtime folder, and the temporary folder is a file: no socket anywhere.
    QProcessEnvironment env = home.environment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), one);

    programs.push_back(std::make_unique<QProcess>());
    QProcess &program = *programs.back();
    program.setProcessChannelMode(QProcess::SeparateChannels);
    home.start(program, {one}, {}, env);
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 1, 10000);
    QVERIFY(endWithSigterm(program));
    QVERIFY(program.readAllStandardError().contains("running without the single-instance check"));
    QCOMPARE(FileContents(home.programFile("files.dat")), lines({one}));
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

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
