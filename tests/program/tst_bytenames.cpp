// SPDX-License-Identifier: GPL-3.0-or-later

// The real program with files whose names are not UTF-8 (a Latin-1 and a
// Latin-2 name, as old archives unpack): sent byte for byte from the
// command line, a folder walk and a list with --send, and by the window
// from its first command line, its stored queue and a hand-over; the names
// written out where they are shown and kept as their bytes where they are
// stored.

#include "core/filepath.h"
#include "support/programrun.h"
#include "support/standin.h"
#include "support/testfiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr int Timeout = 30000;

const QByteArray Password = "heslo";

// The names and what each holds.
const QByteArray Latin1 = "lat1-\xe9t\xe9.txt";
const QByteArray Latin2 = "\xe8" "esk\xfd soubor.txt";
const QByteArray Latin1Content = "Latin-1 content";
const QByteArray Latin2Content = "Latin-2 content, a little longer";

// What the service and the messages are given for them: the name decoded,
// its bytes that are not UTF-8 written out.
const QByteArray Latin1Shown = "lat1-\\xE9t\\xE9.txt";
const QByteArray Latin2Shown = "\\xE8esk\\xFD soubor.txt";

// An argument as bash's $'...' writes it, so that any bytes reach the program.
QByteArray shellQuoted(const QByteArray &bytes)
{
    QByteArray quoted = "$'";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '.' || b == '/'
            || b == '-' || b == '_')
            quoted += c;
        else
            quoted += "\\x" + QByteArray::number(b, 16).rightJustified(2, '0');
    }
    return quoted + '\'';
}

void writeBytes(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
}

// A stored upload's name as the service got it, and its bytes.
QList<QPair<QByteArray, QByteArray>> received(const StandIn &standIn)
{
    QList<QPair<QByteArray, QByteArray>> files;
    for (const StandIn::Upload &upload : standIn.uploads())
        if (upload.meta.value(QStringLiteral("result")).startsWith("OK"))
            files.append({upload.meta.value(QStringLiteral("filename")), upload.data()});
    std::sort(files.begin(), files.end());
    return files;
}

const QList<QPair<QByteArray, QByteArray>> BothReceived = {{Latin2Shown, Latin2Content}, {Latin1Shown, Latin1Content}};

} // namespace

class TestByteNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void sentWithoutAWindow_data();
    void sentWithoutAWindow();
    void jsonGivesTheBytes();
    void sentByTheWindow();

private:
    ProgramHome &newHome(const QByteArray &settings);
    // The work folder's bytes, where the two files lie.
    QByteArray work(const ProgramHome &home) const { return QFile::encodeName(home.root) + "/work"; }
    QProcessEnvironment environment(const ProgramHome &home) const;
    // Starts the program in the work folder with the arguments as bytes.
    void start(QProcess &program, const ProgramHome &home, const QList<QByteArray> &arguments);

    QTemporaryDir folder;
    std::unique_ptr<StandIn> standIn;
    std::vector<std::unique_ptr<ProgramHome>> homes;
    int homeCount = 0;
};

void TestByteNames::initTestCase()
{
    QVERIFY(folder.isValid());
}

void TestByteNames::cleanup()
{
    standIn.reset();
    homes.clear();
}

ProgramHome &TestByteNames::newHome(const QByteArray &settings)
{
    const QString root = folder.filePath(QStringLiteral("home%1").arg(++homeCount));
    homes.push_back(std::make_unique<ProgramHome>(root, ProgramHome::OwnRuntime(root)));
    ProgramHome &home = *homes.back();
    QDir().mkpath(home.programFolder());
    WriteFileContents(home.programFile("settings.ini"), settings);
    QDir().mkpath(root + QStringLiteral("/work/archive"));
    writeBytes(work(home) + "/archive/" + Latin1, Latin1Content);
    writeBytes(work(home) + "/archive/" + Latin2, Latin2Content);
    return home;
}

QProcessEnvironment TestByteNames::environment(const ProgramHome &home) const
{
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("PARCELO_API_HOST"), standIn->host());
    env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), standIn->host());
    return env;
}

void TestByteNames::start(QProcess &program, const ProgramHome &home, const QList<QByteArray> &arguments)
{
    QByteArray script = "exec \"$0\"";
    for (const QByteArray &argument : arguments)
        script += ' ' + shellQuoted(argument);
    program.setProcessEnvironment(environment(home));
    program.setWorkingDirectory(QFile::decodeName(work(home)));
    EndPeerWithTest(program);
    program.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QString::fromLatin1(script), home.executable});
}

void TestByteNames::sentWithoutAWindow_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QByteArray>("input"); // on standard input
    QTest::addColumn<QList<QByteArray>>("given"); // the names as the output lines give them, in order

    const QByteArray one = "archive/" + Latin1;
    const QByteArray two = "archive/" + Latin2;
    QTest::newRow("the command line") << QList<QByteArray>{"--send", one, two} << QByteArray()
                                      << QList<QByteArray>{one, two};
    // Found by walking the folder: the order is the file system's.
    QTest::newRow("a folder walk") << QList<QByteArray>{"--send", "archive"} << QByteArray() << QList<QByteArray>{};
    QTest::newRow("a list from find -print0") << QList<QByteArray>{"--send", "-0", "--files-from", "-"}
                                              << QByteArray(one + '\0' + two + '\0') << QList<QByteArray>{one, two};
}

void TestByteNames::sentWithoutAWindow()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, given);

    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("[login]\r\nname=demo\r\npass=" + Password + "\r\n");

    QProcess program;
    start(program, home, arguments);
    program.write(input);
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished(Timeout));
    const QByteArray out = program.readAllStandardOutput();
    const QString err = QString::fromUtf8(program.readAllStandardError());

    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(err, QString());
    QCOMPARE(received(*standIn), BothReceived);
    // Each line gives the name's own bytes, for a script to use as they are.
    QList<QByteArray> names;
    for (const QByteArray &line : out.split('\n'))
        if (!line.isEmpty())
            names.append(line.mid(line.indexOf('\t') + 1));
    if (given.isEmpty()) {
        std::sort(names.begin(), names.end());
        given = {"archive/" + Latin2, "archive/" + Latin1};
        std::sort(given.begin(), given.end());
    }
    QCOMPARE(names, given);

    // The history holds their bytes as URIs; the activity log names them as shown.
    const QByteArray history = FileContents(home.programFile("log.dat"));
    QVERIFY2(history.contains(QByteArray("\"file://" + work(home) + "/archive/lat1-%E9t%E9.txt\"")), history.constData());
    QVERIFY2(history.contains(QByteArray("\"file://" + work(home) + "/archive/%E8esk%FD soubor.txt\"")), history.constData());
    const QByteArray log = FileContents(home.programFile("upload.log"));
    QVERIFY2(log.contains(QByteArray(work(home) + "/archive/" + Latin1Shown + " - v pořádku - http://")), log.constData());
    QVERIFY2(log.contains(QByteArray(work(home) + "/archive/" + Latin2Shown + " - v pořádku - http://")), log.constData());
}

// JSON is UTF-8: the name as shown, and its bytes in base64 beside it.
void TestByteNames::jsonGivesTheBytes()
{
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("[login]\r\nname=demo\r\npass=" + Password + "\r\n");
    QProcess program;
    start(program, home, {"--send", "--json", "archive/" + Latin1, "archive/missing-\xe9.txt"});
    QVERIFY(program.waitForFinished(Timeout));
    QCOMPARE(program.exitCode(), 1);
    const QList<QByteArray> lines = program.readAllStandardOutput().split('\n');
    QCOMPARE(lines.size(), 3);

    const QJsonObject missing = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(missing.value(QStringLiteral("path")).toString(), QStringLiteral("archive/missing-\\xE9.txt"));
    QCOMPARE(QByteArray::fromBase64(missing.value(QStringLiteral("path_bytes")).toString().toLatin1()),
             QByteArray("archive/missing-\xe9.txt"));
    QCOMPARE(missing.value(QStringLiteral("reason")).toString(),
             QStringLiteral("Soubor archive/missing-\\xE9.txt neexistuje. Nebude odeslán."));
    const QJsonObject sent = QJsonDocument::fromJson(lines[1]).object();
    QCOMPARE(sent.value(QStringLiteral("result")).toString(), QStringLiteral("sent"));
    QCOMPARE(sent.value(QStringLiteral("path")).toString(), QString::fromLatin1("archive/" + Latin1Shown));
    QCOMPARE(QByteArray::fromBase64(sent.value(QStringLiteral("path_bytes")).toString().toLatin1()), "archive/" + Latin1);
    QCOMPARE(sent.value(QStringLiteral("bytes")).toInteger(), Latin1Content.size());
    // The message names it as shown too.
    QVERIFY(program.readAllStandardError().contains("Soubor archive/missing-\\xE9.txt neexistuje."));
}

// The window: its first start's command line asks for both and stores them
// in the queue as URIs; the next start sends them from the stored queue; a
// later start hands both over again, and they are sent again.
void TestByteNames::sentByTheWindow()
{
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("[global]\r\nautostart=0\r\n[login]\r\nname=demo\r\npass=" + Password + "\r\n");
    const QByteArray archive = work(home) + "/archive/";

    // The first start: named by their bytes, asked about, queued, stored.
    QVERIFY(home.setAnswers({"Yes"}));
    QProcess window;
    start(window, home, {"archive/" + Latin1, "archive/" + Latin2});
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes(), QStringList{"question Yes Chcete přidat 2 soubory do fronty?"}, Timeout);
    ::kill(pid_t(window.processId()), SIGTERM);
    QVERIFY(window.waitForFinished(Timeout));
    QCOMPARE(window.exitCode(), 0);
    QCOMPARE(FileContents(home.programFile("files.dat")),
             "file://" + archive + "lat1-%E9t%E9.txt\r\nfile://" + archive + "%E8esk%FD soubor.txt\r\n");

    // The next start sends the stored queue.
    QVERIFY(WriteFileContents(home.programFile("settings.ini"),
                              "[global]\r\nautostart=1\r\n[login]\r\nname=demo\r\npass=" + Password + "\r\n"));
    QVERIFY(home.setAnswers({"Yes"}));
    QFile::remove(home.answersFile() + QStringLiteral(".log"));
    start(window, home, {});
    QTRY_COMPARE_WITH_TIMEOUT(received(*standIn), BothReceived, Timeout);

    // A later start hands them over; the window asks and sends them again.
    QProcess later;
    start(later, home, {"archive/" + Latin2, "archive/" + Latin1});
    QVERIFY(later.waitForFinished(Timeout));
    QCOMPARE(later.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received(*standIn).size(), 4, Timeout);
    QCOMPARE(received(*standIn), (QList<QPair<QByteArray, QByteArray>>{BothReceived[0], BothReceived[0], BothReceived[1],
                                                                       BothReceived[1]}));
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes(), QStringList{"question Yes Chcete přidat 2 soubory do fronty?"}, Timeout);
    // Each upload's history row is in place before the next file goes; the
    // last one's after its end.
    QTRY_VERIFY_WITH_TIMEOUT(FileContents(home.programFile("upload.log")).count(" - v pořádku - ") == 4, Timeout);
    ::kill(pid_t(window.processId()), SIGTERM);
    QVERIFY(window.waitForFinished(Timeout));
    QCOMPARE(window.exitCode(), 0);

    // Every row names its file by its bytes, and the queue is empty again.
    const QByteArray history = FileContents(home.programFile("log.dat"));
    QCOMPARE(history.count(QByteArray("\"file://" + archive + "lat1-%E9t%E9.txt\",\"http://")), 2);
    QCOMPARE(history.count(QByteArray("\"file://" + archive + "%E8esk%FD soubor.txt\",\"http://")), 2);
    QCOMPARE(FileContents(home.programFile("files.dat")), QByteArray());
    // The activity log names the hand-over's files as they are shown.
    const QByteArray log = FileContents(home.programFile("upload.log"));
    QVERIFY2(log.contains(QByteArray(archive + Latin1Shown + "\r\n")), log.constData());
}

QTEST_GUILESS_MAIN(TestByteNames)
#include "tst_bytenames.moc"
