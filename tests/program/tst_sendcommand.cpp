// SPDX-License-Identifier: GPL-3.0-or-later

// The real program's --send form against the stand-in service, without a
// display: what it writes to standard output and error, its exit status,
// and what it leaves in upload.log, log.dat and files.dat.

#include "core/instancelock.h"
#include "core/posixfile.h"
#include "core/singleinstance.h"
#include "storage/secretkeyring.h"
#include "support/programrun.h"
#include "support/randombytes.h"
#include "support/standin.h"
#include "support/testfiles.h"
#include "support/tinyproxy.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QUrl>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int Timeout = 30000;

// Characters that change a request unless they are escaped.
const QByteArray Password = "Tajn\xc3\xa9&=#1 x";
const QByteArray OldHistory = "\"1.1.2026 10:00:00\",\"/old/file.txt\",\"http://old/x\",\"v pořádku\"\r\n";
const QByteArray StoredQueue = "/queued/stays.txt\r\n";

// The files of every run, below its work folder: name and size.
const std::vector<std::pair<QString, qint64>> Fixture = {
    {QStringLiteral("a.txt"), 10},
    {QStringLiteral("folder/b.bin"), 3000},
    {QStringLiteral("big.bin"), 400 * 1024},
    {QStringLiteral("empty.txt"), 0},
    {QStringLiteral("tab\there \"quoted\".txt"), 5},
    {QStringLiteral("line\nfeed.txt"), 6},
    // A backslash and a "%1": the path and the address reach the JSON as they are.
    {QStringLiteral("back\\slash %1.txt"), 7},
    // Would clear the terminal and set its title, were it written as it is.
    {QStringLiteral("esc\x1b[2J\x1b]0;title\x07.bin"), 300 * 1024},
    // The one-character CSI of the C1 set, and a line separator.
    {QStringLiteral("c1\u009b2J\u2028.txt"), 3},
};

// The upload entries of an activity log: their text after the tag.
QStringList uploadEntries(const QString &path)
{
    QStringList texts;
    static const QRegularExpression entry(QStringLiteral("^.* \"upload\" >(.*)$"));
    for (const QString &line : QString::fromUtf8(FileContents(path)).split(QStringLiteral("\r\n"))) {
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch())
            texts.append(match.captured(1));
    }
    return texts;
}

// The address a stored upload was answered with.
QString answeredAddress(const StandIn::Upload &upload)
{
    return QString::fromUtf8(upload.meta.value(QStringLiteral("result"))).section(QStringLiteral("\r\n"), 1, 1);
}

// The uploads the stand-in answered with an address, each file's name with it.
QList<StandIn::Upload> completedUploads(const StandIn &standIn)
{
    QList<StandIn::Upload> done;
    for (const StandIn::Upload &upload : standIn.uploads())
        if (upload.meta.value(QStringLiteral("result")).startsWith("OK"))
            done.append(upload);
    return done;
}

} // namespace

class TestSendCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void runs_data();
    void runs();
    void jsonLines();
    void jsonForFilesNotTried_data();
    void jsonForFilesNotTried();
    void progressOnATerminal_data();
    void progressOnATerminal();
    void waitsOnATerminal_data();
    void waitsOnATerminal();
    void addressLinesOnATerminal();
    void addressesThatCannotBeWritten();
    void closedStandardStreams_data();
    void closedStandardStreams();
    void standardOutputNobodyReads_data();
    void standardOutputNobodyReads();
    void serviceTextsStayOneLine_data();
    void serviceTextsStayOneLine();
    void throughTheSettingsProxy();
    void namesFromAList_data();
    void namesFromAList();
    void dryRunSendsNothing_data();
    void dryRunSendsNothing();
    void verboseTrace();
    void proxyReasonOnlyWithAProxy_data();
    void proxyReasonOnlyWithAProxy();
    void passwordInTheKeyring();
    void windowOnTheSameFolder();
    void concurrentRunsOnALargeHistory();
    void anotherRunsAppendIsWaitedFor();
    void windowThatCannotBeReached();

private:
    // A fresh home whose program folder holds settings with the login lines,
    // a queue and a history, and a work folder with the fixture's files.
    // retries: [transfer] retries=, left out when negative (the default).
    ProgramHome &newHome(const QByteArray &loginLines, int maxBaud = 0, const QByteArray &proxyLines = {},
                         int retries = -1);
    QString work(const ProgramHome &home) const { return home.root + QStringLiteral("/work"); }
    QProcessEnvironment environment(const ProgramHome &home) const;
    // Runs --send with the arguments in the work folder; the signal, if any,
    // goes once that many uploads have begun.
    ProgramOutput send(const ProgramHome &home, const QStringList &arguments, int signal = 0, int afterUploads = 1);
    // Runs --send with the arguments and the input on its standard input.
    ProgramOutput sendWithInput(const ProgramHome &home, const QStringList &arguments, const QByteArray &input);
    // Runs --send with the arguments, the given standard streams on a terminal
    // of the test's own; what reached the terminal once the program ended.
    QByteArray sendOnATerminal(QProcess &program, const ProgramHome &home, const QStringList &arguments,
                               const QList<int> &streams, const QStringList &environment = {});

    QTemporaryDir folder;
    std::unique_ptr<StandIn> standIn;
    std::vector<std::unique_ptr<ProgramHome>> homes;
    int homeCount = 0;
};

void TestSendCommand::initTestCase()
{
    QVERIFY(folder.isValid());
}

void TestSendCommand::cleanup()
{
    standIn.reset();
    homes.clear();
}

ProgramHome &TestSendCommand::newHome(const QByteArray &loginLines, int maxBaud, const QByteArray &proxyLines,
                                      int retries)
{
    const QString root = folder.filePath(QStringLiteral("home%1").arg(++homeCount));
    homes.push_back(std::make_unique<ProgramHome>(root, ProgramHome::OwnRuntime(root)));
    ProgramHome &home = *homes.back();
    QDir().mkpath(home.programFolder());
    QByteArray settings = "[login]\r\n" + loginLines + proxyLines;
    if (maxBaud || retries >= 0)
        settings += "[transfer]\r\n";
    if (maxBaud)
        settings += "maxbaud=" + QByteArray::number(maxBaud) + "\r\n";
    if (retries >= 0)
        settings += "retries=" + QByteArray::number(retries) + "\r\n";
    WriteFileContents(home.programFile("settings.ini"), settings);
    WriteFileContents(home.programFile("files.dat"), StoredQueue);
    WriteFileContents(home.programFile("log.dat"), OldHistory);
    for (const auto &[name, size] : Fixture) {
        MakeFile(work(home) + QLatin1Char('/') + name, 0);
        WriteFileContents(work(home) + QLatin1Char('/') + name, RandomBytes(int(size)));
    }
    // There, but no files to send; and one file by a second name.
    ::mkfifo(QFile::encodeName(work(home) + QStringLiteral("/fifo")).constData(), 0600);
    QDir().mkpath(work(home) + QStringLiteral("/empty folder/empty below"));
    QFile::link(QStringLiteral("folder/b.bin"), work(home) + QStringLiteral("/link to b.bin"));
    return home;
}

QProcessEnvironment TestSendCommand::environment(const ProgramHome &home) const
{
    QProcessEnvironment env = home.environment();
    if (standIn) {
        env.insert(QStringLiteral("PARCELO_API_HOST"), standIn->host());
        env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), standIn->host());
    }
    return env;
}

ProgramOutput TestSendCommand::send(const ProgramHome &home, const QStringList &arguments, int signal, int afterUploads)
{
    QProcess program;
    home.start(program, QStringList{QStringLiteral("--send")} + arguments, work(home), environment(home));
    if (signal) {
        const bool underWay = QTest::qWaitFor(
            [&] {
                return standIn && standIn->requests().count(QStringLiteral("POST /ul/upload.cgi")) >= afterUploads;
            },
            Timeout);
        if (!underWay)
            return {};
        ::kill(pid_t(program.processId()), signal);
    }
    return FinishedOutput(program, Timeout);
}

ProgramOutput TestSendCommand::sendWithInput(const ProgramHome &home, const QStringList &arguments,
                                             const QByteArray &input)
{
    QProcess program;
    home.start(program, QStringList{QStringLiteral("--send")} + arguments, work(home), environment(home));
    program.write(input);
    program.closeWriteChannel();
    return FinishedOutput(program, Timeout);
}

QByteArray TestSendCommand::sendOnATerminal(QProcess &program, const ProgramHome &home, const QStringList &arguments,
                                            const QList<int> &streams, const QStringList &extraEnvironment)
{
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    QProcessEnvironment env = environment(home);
    for (const QString &setting : extraEnvironment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(work(home));
    program.setChildProcessModifier([slave, streams] {
        for (const int stream : streams)
            ::dup2(slave, stream);
    });
    program.start(home.executable, QStringList{"--send"} + arguments);
    ::close(slave);
    QByteArray terminal;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) {
            terminal.append(buffer, got);
            continue;
        }
        // Drained, and nothing more can come.
        if (program.state() == QProcess::NotRunning)
            break;
        program.waitForFinished(50);
    }
    ::close(master);
    return terminal;
}

void TestSendCommand::runs_data()
{
    QTest::addColumn<QStringList>("standInArguments"); // none: no service at all
    QTest::addColumn<QByteArray>("login");             // the settings' [login] lines
    QTest::addColumn<int>("maxBaud");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("signal"); // sent once the first upload is under way
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("says");     // on standard error
    QTest::addColumn<QStringList>("outcomes"); // "<name as given>:<sent|failed|stopped>", in order
    QTest::addColumn<int>("retries");          // [transfer] retries=; -1 leaves the key out (the default, 3)
    QTest::addColumn<int>("posts");            // uploads the service was sent, attempts counted; -1: no service

    const QByteArray login = "name=demo\r\npass=" + Password + "\r\n";
    const QStringList service{};
    QTest::newRow("all sent") << service << login << 0 << QStringList{"a.txt", "folder", "./empty.txt"} << 0 << 0
                              << QStringList{} << QStringList{"a.txt:sent", "folder/b.bin:sent", "./empty.txt:sent"} << -1 << 3;
    // Long enough for a few progress lines, had a pipe been given any.
    QTest::newRow("capped") << service << login << 8000 << QStringList{"big.bin"} << 0 << 0 << QStringList{}
                            << QStringList{"big.bin:sent"} << -1 << 1;
    QTest::newRow("one missing") << service << login << 0 << QStringList{"a.txt", "missing.txt", "folder/"} << 0 << 1
                                 << QStringList{"Soubor missing.txt neexistuje. Nebude odeslán."}
                                 << QStringList{"a.txt:sent", "folder/b.bin:sent"} << -1 << 2;
    // The limit is the one the distribution server gives.
    QTest::newRow("over the size limit")
        << QStringList{"--size-text", "0"} << login << 0 << QStringList{"a.txt", "empty.txt"} << 0 << 1
        << QStringList{"Soubor a.txt přesahuje povolenou velikost 0 MB. Nebude odeslán."}
        << QStringList{"empty.txt:sent"} << -1 << 1;
    QTest::newRow("refused login") << QStringList{"--refuse-login"} << login << 0 << QStringList{"a.txt"} << 0 << 4
                                   << QStringList{"Služba přihlášení odmítla."} << QStringList{} << -1 << 0;
    QTest::newRow("no login stored")
        << service << QByteArray() << 0 << QStringList{"a.txt"} << 0 << 3
        << QStringList{"parcelo-uploader: Nejsou uloženy přihlašovací údaje. Uložte je příkazem parcelo-uploader --login "
                       "JMÉNO nebo v dialogu Nastavení v okně programu."}
        << QStringList{} << -1 << 0;
    QTest::newRow("no password stored") << service << QByteArray("name=demo\r\n") << 0 << QStringList{"a.txt"} << 0 << 3
                                        << QStringList{"Nejsou uloženy přihlašovací údaje."} << QStringList{} << -1 << 0;
    // Sealed with a key this user does not have: it cannot be opened.
    QTest::newRow("a stored password that cannot be opened")
        << service << QByteArray("name=demo\r\npass=sealed:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n")
        << 0 << QStringList{"a.txt"} << 0 << 3 << QStringList{"Uložené heslo nelze otevřít"} << QStringList{} << -1 << 0;
    // Each login attempt, the retry too, finds nothing listening.
    QTest::newRow("no service") << QStringList{"<none>"} << login << 0 << QStringList{"a.txt"} << 0 << 1
                                << QStringList{"Nepodařilo se přihlásit: Nelze se spojit se serverem", ", pokus 1/1"}
                                << QStringList{} << 1 << -1;
    // The big file's connection drops at every attempt, its one retry too.
    QTest::newRow("a file that fails") << QStringList{"--drop-after", "1000"} << login << 0
                                       << QStringList{"a.txt", "folder/b.bin"} << 0 << 1
                                       << QStringList{"Soubor folder/b.bin se nepodařilo odeslat: chyba přenosu", ", pokus 1/1"}
                                       << QStringList{"a.txt:sent", "folder/b.bin:failed"} << 1 << 3;
    // The first upload is answered 503 with a Retry-After of a second: it
    // goes out again then, and is sent.
    QTest::newRow("sent on a retry") << QStringList{"--faulty-uploads", "1", "--post-status", "503", "--retry-after", "1"}
                                     << login << 0 << QStringList{"a.txt", "empty.txt"} << 0 << 0 << QStringList{}
                                     << QStringList{"a.txt:sent", "empty.txt:sent"} << -1 << 3;
    // 800 units of 1,024 bits per second: the big file takes four seconds.
    QTest::newRow("SIGINT during a capped upload") << service << login << 800
                                                   << QStringList{"big.bin", "a.txt"} << int(SIGINT) << 130
                                                   << QStringList{} << QStringList{"big.bin:stopped"} << -1 << 1;
    QTest::newRow("SIGTERM during a capped upload") << service << login << 800
                                                    << QStringList{"a.txt", "big.bin", "empty.txt"} << int(SIGTERM)
                                                    << 143 << QStringList{} << QStringList{"a.txt:sent", "big.bin:stopped"} << -1 << 2;
    // No line of the history or of the output could hold it; said with the
    // line feed written out.
    QTest::newRow("a line feed in a name")
        << service << login << 0 << QStringList{"line\nfeed.txt", "a.txt"} << 0 << 1
        << QStringList{"Soubor line\\nfeed.txt má v názvu konec řádku. Nebude odeslán."} << QStringList{"a.txt:sent"} << -1 << 1;
    // There, but not a file whose bytes could be sent as it is.
    QTest::newRow("a FIFO") << service << login << 0 << QStringList{"fifo", "a.txt"} << 0 << 1
                            << QStringList{"parcelo-uploader: Soubor fifo není běžný soubor. Nebude odeslán."}
                            << QStringList{"a.txt:sent"} << -1 << 1;
    QTest::newRow("a device") << service << login << 0 << QStringList{"/dev/null"} << 0 << 1
                              << QStringList{"parcelo-uploader: Soubor /dev/null není běžný soubor. Nebude odeslán."}
                              << QStringList{} << -1 << 0;
    // It says 0 bytes and holds hundreds.
    QTest::newRow("a file of /proc") << service << login << 0 << QStringList{"/proc/self/status"} << 0 << 1
                                     << QStringList{"Soubor /proc/self/status není běžný soubor. Nebude odeslán."}
                                     << QStringList{} << -1 << 0;
    // A run that sends nothing has not succeeded.
    QTest::newRow("only empty folders") << service << login << 0 << QStringList{"empty folder"} << 0 << 1
                                        << QStringList{"parcelo-uploader: Není co odeslat: jmenované adresáře a "
                                                       "seznamy neobsahují žádný soubor."}
                                        << QStringList{} << -1 << 0;
    // One file named directly, through its folder, through ".." and a link:
    // it goes out once, where it was first named.
    QTest::newRow("one file named four times")
        << service << login << 0 << QStringList{"folder/b.bin", "folder", "../work/folder/b.bin", "link to b.bin", "a.txt"}
        << 0 << 0 << QStringList{} << QStringList{"folder/b.bin:sent", "a.txt:sent"} << -1 << 2;
    // "--" in front: a file named like an option is a file.
    QTest::newRow("a name after --") << service << login << 0 << QStringList{"--", "--json"} << 0 << 1
                                     << QStringList{"Soubor --json neexistuje. Nebude odeslán."} << QStringList{} << -1 << 0;
}

void TestSendCommand::runs()
{
    QFETCH(QStringList, standInArguments);
    QFETCH(QByteArray, login);
    QFETCH(int, maxBaud);
    QFETCH(QStringList, arguments);
    QFETCH(int, signal);
    QFETCH(int, status);
    QFETCH(QStringList, says);
    QFETCH(QStringList, outcomes);
    QFETCH(int, retries);
    QFETCH(int, posts);

    if (standInArguments != QStringList{QStringLiteral("<none>")}) {
        standIn = std::make_unique<StandIn>();
        QVERIFY2(standIn->start(QStringList{"--account", "demo:" + QString::fromUtf8(Password)} + standInArguments),
                 qPrintable(standIn->error()));
    }
    ProgramHome &home = newHome(login, maxBaud, {}, retries);
    // The signal comes while the stopped file goes out.
    const auto stopped = std::find_if(outcomes.begin(), outcomes.end(),
                                      [](const QString &outcome) { return outcome.endsWith(QLatin1String(":stopped")); });
    const ProgramOutput result = send(home, arguments, signal, int(stopped - outcomes.begin()) + 1);

    QCOMPARE(result.status, status);
    for (const QString &text : says)
        QVERIFY2(result.err.contains(text), qPrintable(result.err));
    // Standard error is a pipe: no progress line.
    QVERIFY2(!result.err.contains(QLatin1Char('\r')) && !result.err.contains(QStringLiteral("Přeneseno")),
             qPrintable(result.err));
    // Every message says whose it is.
    for (const QString &line : result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(QLatin1String("parcelo-uploader: ")), qPrintable(result.err));

    // Each file the service answered, in order: its line on standard output,
    // its activity-log entry and its history row, all with the address.
    const QList<StandIn::Upload> uploads = standIn ? completedUploads(*standIn) : QList<StandIn::Upload>{};
    QStringList expectedOut;
    QStringList expectedLog;
    QByteArray expectedHistory = OldHistory;
    QStringList names;
    int uploadIndex = 0;
    for (const QString &outcome : outcomes) {
        const QString shown = outcome.section(QLatin1Char(':'), 0, -2);
        const QString kind = outcome.section(QLatin1Char(':'), -1);
        const QString absolute = QDir::cleanPath(work(home) + QLatin1Char('/') + shown);
        names.append(QFileInfo(absolute).fileName());
        QString address;
        QString result;
        QString detail;
        if (kind == QLatin1String("sent")) {
            QVERIFY2(uploadIndex < uploads.size(), qPrintable(outcome));
            const StandIn::Upload &upload = uploads[uploadIndex++];
            QCOMPARE(upload.data(), FileContents(absolute));
            address = answeredAddress(upload);
            QVERIFY(!address.isEmpty());
            expectedOut.append(address + QLatin1Char('\t') + shown);
            result = QStringLiteral("v pořádku");
            detail = QStringLiteral("v pořádku - ") + address;
        } else if (kind == QLatin1String("failed")) {
            result = QStringLiteral("chyba přenosu");
            // The one failing case drops the connection, at each of its retries.
            detail = QStringLiteral("chyba přenosu (spojení přerušeno%1)")
                         .arg(retries > 0 ? QStringLiteral(", pokus %1/%1").arg(retries) : QString());
        } else {
            result = QStringLiteral("zastaveno");
        }
        expectedLog.append(absolute + QStringLiteral(" - ") + detail);
        expectedHistory += "\"@\",\"" + absolute.toUtf8() + "\",\"" + address.toUtf8() + "\",\"" + result.toUtf8()
                           + "\"\r\n";
    }
    QCOMPARE(uploadIndex, uploads.size()); // nothing else reached the service whole
    if (posts >= 0)
        QCOMPARE(standIn->requests().count(QStringLiteral("POST /ul/upload.cgi")), posts);
    QCOMPARE(result.out, expectedOut.isEmpty() ? QString() : expectedOut.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    QStringList logged = uploadEntries(home.programFile("upload.log"));
    // How much had gone out when the connection dropped depends on the moment.
    static const QRegularExpression droppedAfter(QStringLiteral("\\(spojení přerušeno po [\\d,]+ [KMGT]?i?B"));
    for (QString &entry : logged)
        entry.replace(droppedAfter, QStringLiteral("(spojení přerušeno"));
    QCOMPARE(logged, expectedLog);
    // The new rows after the old, their times left out.
    static const QRegularExpression time(QStringLiteral("^\"[^\"]+\","), QRegularExpression::MultilineOption);
    QByteArray history = FileContents(home.programFile("log.dat"));
    history = OldHistory + QString::fromUtf8(history.mid(OldHistory.size())).replace(time, QStringLiteral("\"@\",")).toUtf8();
    QCOMPARE(history, expectedHistory);
    QCOMPARE(FileContents(home.programFile("files.dat")), StoredQueue);
    // The password goes nowhere but to the service.
    for (const QByteArray &text : {result.out.toUtf8(), result.err.toUtf8(), FileContents(home.programFile("upload.log")),
                                   FileContents(home.programFile("log.dat"))})
        QVERIFY(!text.contains(Password) && !text.contains(QUrl::toPercentEncoding(QString::fromUtf8(Password))));
}

void TestSendCommand::jsonLines()
{
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n");
    const QStringList sent{QStringLiteral("a.txt"), QStringLiteral("tab\there \"quoted\".txt"),
                           QStringLiteral("back\\slash %1.txt"), QStringLiteral("c1\u009b2J\u2028.txt")};

    const ProgramOutput result = send(home, QStringList{"--json", "missing.txt"} + sent);

    QCOMPARE(result.status, 1);
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + sent.size());
    QList<QJsonObject> objects;
    for (const QString &line : lines) {
        // Escaped, so that no control character acts where the line is shown.
        QVERIFY2(std::none_of(line.begin(), line.end(),
                              [](QChar c) { return c.category() == QChar::Other_Control || c == QChar(0x2028); }),
                 qPrintable(line));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), qPrintable(line));
        const QJsonObject object = document.object();
        QCOMPARE(object.keys(), (QStringList{"attempts", "bytes", "path", "reason", "result", "seconds", "url"}));
        QVERIFY(object.value(QStringLiteral("bytes")).isDouble() && object.value(QStringLiteral("seconds")).isDouble());
        QVERIFY(object.value(QStringLiteral("seconds")).toDouble() >= 0);
        objects.append(object);
    }
    const QList<StandIn::Upload> uploads = completedUploads(*standIn);
    QCOMPARE(uploads.size(), sent.size());

    QCOMPARE(objects[0].value(QStringLiteral("path")).toString(), QStringLiteral("missing.txt"));
    QCOMPARE(objects[0].value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
    QCOMPARE(objects[0].value(QStringLiteral("url")).toString(), QString());
    QCOMPARE(objects[0].value(QStringLiteral("reason")).toString(),
             QStringLiteral("Soubor missing.txt neexistuje. Nebude odeslán."));
    // Nothing of it went out.
    QCOMPARE(objects[0].value(QStringLiteral("attempts")).toInt(-1), 0);
    for (int i = 1; i <= sent.size(); ++i) {
        const QString &path = sent[i - 1];
        QCOMPARE(objects[i].value(QStringLiteral("path")).toString(), path);
        QCOMPARE(objects[i].value(QStringLiteral("result")).toString(), QStringLiteral("sent"));
        QCOMPARE(objects[i].value(QStringLiteral("url")).toString(), answeredAddress(uploads[i - 1]));
        QCOMPARE(objects[i].value(QStringLiteral("bytes")).toInteger(),
                 QFileInfo(work(home) + QLatin1Char('/') + path).size());
        QCOMPARE(objects[i].value(QStringLiteral("reason")).toString(), QString());
        QCOMPARE(objects[i].value(QStringLiteral("attempts")).toInt(), 1);
    }
}

void TestSendCommand::jsonForFilesNotTried_data()
{
    QTest::addColumn<QStringList>("standInArguments"); // none: no service at all
    QTest::addColumn<int>("maxBaud");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("signal"); // sent once the first upload is under way
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("objects"); // "<path>:<result>:<the reason's beginning>", in order

    const QString refused = QStringLiteral("Služba přihlášení odmítla.");
    QTest::newRow("refused login") << QStringList{"--refuse-login"} << 0 << QStringList{"a.txt", "folder"} << 0 << 4
                                   << QStringList{"a.txt:failed:" + refused, "folder/b.bin:failed:" + refused};
    QTest::newRow("no service") << QStringList{"<none>"} << 0 << QStringList{"a.txt"} << 0 << 1
                                << QStringList{"a.txt:failed:Nepodařilo se přihlásit: Nelze se spojit se serverem"};
    // The files after the one broken off are not tried.
    QTest::newRow("SIGINT during a capped upload")
        << QStringList{} << 800 << QStringList{"a.txt", "big.bin", "folder", "missing.txt"} << int(SIGINT) << 130
        << QStringList{"missing.txt:failed:Soubor missing.txt neexistuje.", "a.txt:sent:", "big.bin:stopped:zastaveno",
                       "folder/b.bin:stopped:zastaveno"};
}

// With --json every file named has its object, also one that a refused or
// failed login or a stop kept from being tried.
void TestSendCommand::jsonForFilesNotTried()
{
    QFETCH(QStringList, standInArguments);
    QFETCH(int, maxBaud);
    QFETCH(QStringList, arguments);
    QFETCH(int, signal);
    QFETCH(int, status);
    QFETCH(QStringList, objects);

    if (standInArguments != QStringList{QStringLiteral("<none>")}) {
        standIn = std::make_unique<StandIn>();
        QVERIFY2(standIn->start(QStringList{"--account", "demo:" + QString::fromUtf8(Password)} + standInArguments),
                 qPrintable(standIn->error()));
    }
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n", maxBaud, {}, 0);

    const ProgramOutput result = send(home, QStringList{"--json"} + arguments, signal, 2);

    QCOMPARE(result.status, status);
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), objects.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject object = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        const QStringList expected = objects[i].split(QLatin1Char(':'));
        QCOMPARE(object.value(QStringLiteral("path")).toString(), expected[0]);
        QCOMPARE(object.value(QStringLiteral("result")).toString(), expected[1]);
        const QString reason = object.value(QStringLiteral("reason")).toString();
        QVERIFY2(expected[1] == QLatin1String("sent") ? reason.isEmpty() : reason.startsWith(expected.mid(2).join(':')),
                 qPrintable(lines[i]));
        QCOMPARE(object.value(QStringLiteral("url")).toString().isEmpty(), expected[1] != QLatin1String("sent"));
    }
}

void TestSendCommand::progressOnATerminal_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("standInArguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line"); // a drawing of the line that must come; none: nothing is drawn
    QTest::addColumn<QString>("term"); // TERM
    const QString progress =
        QStringLiteral("\rbig.bin  Přeneseno: +[0-9]+%  Rychlost: [0-9]+[.,][0-9] kB/s  Do konce: [0-9:.,]+\x1b\\[K");
    const QString xterm = QStringLiteral("xterm");
    QTest::newRow("on a terminal") << QStringList{} << QStringList{} << "big.bin" << progress << xterm;
    QTest::newRow("--quiet") << QStringList{"--quiet"} << QStringList{} << "big.bin" << QString() << xterm;
    QTest::newRow("control characters in the name")
        << QStringList{} << QStringList{} << QStringLiteral("esc\x1b[2J\x1b]0;title\x07.bin")
        << QStringLiteral("\resc\\\\x1b\\[2J\\\\x1b\\]0;title\\\\x07\\.bin  Přeneseno: +[0-9]+%") << xterm;
    // The first upload is answered 503 with a Retry-After of a second.
    QTest::newRow("waiting to retry") << QStringList{}
                                      << QStringList{"--faulty-uploads", "1", "--post-status", "503", "--retry-after", "1"}
                                      << "a.txt" << QStringLiteral("\ra.txt  Nový pokus za 1 s \\(1/3\\)\x1b\\[K")
                                      << xterm;
    // A terminal that knows no escapes: the line is blanked out instead.
    QTest::newRow("TERM=dumb") << QStringList{} << QStringList{} << "big.bin"
                               << QStringLiteral("\rbig.bin  Přeneseno: +[0-9]+%  Rychlost: [0-9]+[.,][0-9] kB/s  Do "
                                                 "konce: [0-9:.,]+ *\r")
                               << QStringLiteral("dumb");
    QTest::newRow("no TERM") << QStringList{} << QStringList{} << "big.bin"
                             << QStringLiteral("\rbig.bin  Přeneseno: +[0-9]+%") << QString();
}

void TestSendCommand::waitsOnATerminal_data()
{
    QTest::addColumn<QStringList>("standInArguments"); // none: no service at all
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line"); // a drawing of the line that must come
    QTest::addColumn<int>("status");

    // Every answer comes a second and a half late: the upload's too, once
    // the whole file is with the service.
    QTest::newRow("the service's answer") << QStringList{"--delay", "1500"} << "a.txt"
                                          << QStringLiteral("\ra.txt  Čekám na odpověď služby…\x1b\\[K") << 0;
    // Nothing listens: the login's retries are waits like the files'.
    QTest::newRow("the login's retries, no service") << QStringList{} << "a.txt"
                                                     << QStringLiteral("\rPřihlašuji se…  Služba je nedostupná, nový pokus za "
                                                                       "1 s \\(1/3\\)\x1b\\[K")
                                                     << 1;
    // At 80 columns a long name gives up its middle; the wait stays whole.
    QTest::newRow("a long name at 80 columns")
        << QStringList{"--faulty-uploads", "1", "--post-status", "503", "--retry-after", "1"}
        << "dovolena-2026-cast-prvni-pobrezi-a-hory-fotografie-v-plnem-rozliseni-0001.txt"
        << QStringLiteral("\rdovolena-2026-cast-prvni-po…v-plnem-rozliseni-0001\\.txt  Nový pokus za 1 s \\(1/3\\)\x1b\\[K")
        << 0;
}

// Whatever the run waits for is on the terminal, fitted to its width.
void TestSendCommand::waitsOnATerminal()
{
    QFETCH(QStringList, standInArguments);
    QFETCH(QString, file);
    QFETCH(QString, line);
    QFETCH(int, status);

    if (!standInArguments.isEmpty()) {
        standIn = std::make_unique<StandIn>();
        QVERIFY2(standIn->start(QStringList{"--account", "demo:" + QString::fromUtf8(Password)} + standInArguments),
                 qPrintable(standIn->error()));
    }
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n");
    WriteFileContents(work(home) + QLatin1Char('/') + file, "waits");

    QProcess program;
    const QByteArray terminal =
        sendOnATerminal(program, home, {file}, {STDERR_FILENO},
                        {QStringLiteral("TERM=xterm"), QStringLiteral("PARCELO_UPLOADER_TEST_TIMES=waits=1000")});
    QCOMPARE(program.exitCode(), status);
    const QString text = QString::fromUtf8(terminal);
    QVERIFY2(text.contains(QRegularExpression(line)), qPrintable(text));
    // No drawing of the line ("\r", the text, the erasing of the rest) is
    // wider than the terminal's 80 columns, less the one kept free; the
    // messages come after an erasing, as lines of their own.
    const QString erase = QStringLiteral("\x1b[K");
    for (const QString &drawn : text.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
        if (drawn.endsWith(erase) && !drawn.startsWith(erase))
            QVERIFY2(drawn.size() - erase.size() <= 79, qPrintable(drawn));
}

void TestSendCommand::progressOnATerminal()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, standInArguments);
    QFETCH(QString, file);
    QFETCH(QString, line);
    QFETCH(QString, term);

    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start(QStringList{"--account", "demo:" + QString::fromUtf8(Password)} + standInArguments),
             qPrintable(standIn->error()));
    // About a second and a half at 2,000 units of 1,024 bits per second.
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n", 2000);

    QProcess program;
    const QByteArray terminal = sendOnATerminal(program, home, options + QStringList{file}, {STDERR_FILENO},
                                                {QStringLiteral("TERM=") + term});
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(completedUploads(*standIn).size(), 1);
    QCOMPARE(program.readAllStandardOutput().count('\n'), 1);

    if (line.isEmpty()) {
        QCOMPARE(terminal, QByteArray());
        return;
    }
    // Redrawn in place: the file, the share, the speed and the time left,
    // and what a retry waits for; then the line taken away before the end.
    const QString text = QString::fromUtf8(terminal);
    // The name's control characters written out, as in the messages.
    const QString shown =
        QString(file).replace(QChar(0x1b), QStringLiteral("\\x1b")).replace(QChar(0x07), QStringLiteral("\\x07"));
    QVERIFY2(text.startsWith(QLatin1Char('\r')) && text.contains(QLatin1Char('\r') + shown + QStringLiteral("  ")),
             qPrintable(text));
    // Nothing reaches the terminal but the text and the erasing of the line.
    QVERIFY2(text.count(QChar(0x1b)) == text.count(QStringLiteral("\x1b[K")) && !text.contains(QChar(0x07)),
             qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression(line)), qPrintable(text));
    QVERIFY(!text.contains(QLatin1Char('\n')));
    if (term == QLatin1String("xterm")) {
        QVERIFY2(text.endsWith(QStringLiteral("\r\x1b[K")), qPrintable(text));
        return;
    }
    // No escape at all; the line blanked out at the end.
    QVERIFY2(!text.contains(QChar(0x1b)), qPrintable(text));
    static const QRegularExpression blanked(QStringLiteral("\r +\r$"));
    QVERIFY2(text.contains(blanked), qPrintable(text));
}

// On a terminal a name's control characters are written out, as in the
// messages; into a pipe or a file the name goes as it was given.
void TestSendCommand::addressLinesOnATerminal()
{
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n");
    const QString name = QStringLiteral("esc\x1b[2J\x1b]0;title\x07.bin");

    QProcess program;
    const QByteArray terminal = sendOnATerminal(program, home, {"--quiet", name}, {STDOUT_FILENO});
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(send(home, {"--quiet", name}).out.section(QLatin1Char('\t'), 1), name + QLatin1Char('\n'));

    const QList<StandIn::Upload> uploads = completedUploads(*standIn);
    QCOMPARE(uploads.size(), 2);
    // The terminal turns the line end into CR LF.
    QCOMPARE(QString::fromUtf8(terminal),
             answeredAddress(uploads[0]) + QStringLiteral("\tesc\\x1b[2J\\x1b]0;title\\x07.bin\r\n"));
}

// Standard output on a full disk: the file goes out and keeps its history
// row, but the run does not end as if the address had reached the script.
void TestSendCommand::addressesThatCannotBeWritten()
{
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n");

    QProcess program;
    program.setStandardOutputFile(QStringLiteral("/dev/full"));
    home.start(program, {"--send", "a.txt"}, work(home), environment(home));
    const ProgramOutput result = FinishedOutput(program, Timeout);

    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(QStringLiteral("Na standardní výstup nelze zapisovat: ")), qPrintable(result.err));
    const QList<StandIn::Upload> uploads = completedUploads(*standIn);
    QCOMPARE(uploads.size(), 1);
    QVERIFY(FileContents(home.programFile("log.dat")).contains(answeredAddress(uploads[0]).toUtf8()));
}

// Started with standard streams closed: none of the program's own
// descriptors (the signal socket first) may take their numbers. Every file
// goes out and keeps its row; that its address reached nobody is a failure.
void TestSendCommand::closedStandardStreams_data()
{
    QTest::addColumn<QList<int>>("closed");
    QTest::newRow("output") << QList<int>{STDOUT_FILENO};
    // Its first address line would come back in as a signal (its line end is 10).
    QTest::newRow("input and output") << QList<int>{STDIN_FILENO, STDOUT_FILENO};
    QTest::newRow("all three") << QList<int>{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
}

void TestSendCommand::closedStandardStreams()
{
    QFETCH(QList<int>, closed);
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n");

    QProcess program;
    home.start(program, {"--send", "a.txt", "folder/b.bin", "empty.txt"}, work(home), environment(home), [closed] {
        for (int fd : closed)
            ::close(fd);
    });
    const ProgramOutput result = FinishedOutput(program, Timeout);

    QCOMPARE(result.status, 1);
    if (!closed.contains(STDERR_FILENO))
        QVERIFY2(result.err.contains(QStringLiteral("Na standardní výstup nelze zapisovat: ")), qPrintable(result.err));
    QCOMPARE(completedUploads(*standIn).size(), 3);
    QCOMPARE(FileContents(home.programFile("log.dat")).count("\"v pořádku\""), 3 + 1);
}

// Standard output is a pipe that is full and that nobody reads: the first
// address line waits for room. SIGINT or SIGTERM still ends the run with
// its status, the file's history row stored.
void TestSendCommand::standardOutputNobodyReads_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestSendCommand::standardOutputNobodyReads()
{
    QFETCH(int, signal);
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n");

    int pipe[2];
    QVERIFY(::pipe2(pipe, O_CLOEXEC) == 0);
    const FileDescriptor reading(pipe[0]);
    const FileDescriptor writing(pipe[1]);
    QVERIFY(::fcntl(writing.get(), F_SETPIPE_SZ, 4096) > 0);
    QVERIFY(::fcntl(writing.get(), F_SETFL, O_NONBLOCK) == 0);
    const QByteArray filler(4096, 'x');
    while (::write(writing.get(), filler.constData(), size_t(filler.size())) > 0) {
    }
    QVERIFY(errno == EAGAIN);
    QVERIFY(::fcntl(writing.get(), F_SETFL, 0) == 0);

    QProcess program;
    const int out = writing.get();
    home.start(program, {"--send", "--quiet", "a.txt", "folder/b.bin"}, work(home), environment(home),
               [out] { ::dup2(out, STDOUT_FILENO); });
    // The first file is sent and logged; its address line cannot go out.
    QVERIFY(QTest::qWaitFor([&] { return uploadEntries(home.programFile("upload.log")).size() == 1; }, Timeout));
    ::kill(pid_t(program.processId()), signal);
    const ProgramOutput result = FinishedOutput(program, Timeout);

    QCOMPARE(result.status, 128 + signal);
    const QList<StandIn::Upload> uploads = completedUploads(*standIn);
    QVERIFY(!uploads.isEmpty());
    QVERIFY(FileContents(home.programFile("log.dat")).contains(answeredAddress(uploads[0]).toUtf8()));
}

void TestSendCommand::serviceTextsStayOneLine_data()
{
    QTest::addColumn<QString>("resultPage");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("says"); // on standard error

    // A script that reads the lines must not be handed one the service made up.
    QTest::newRow("an address with a line feed and a tab")
        << QStringLiteral("OK  http://x/y\nhttp://made.up/z\tother.txt") << 0
        << QStringLiteral("http://x/y\\nhttp://made.up/z\\tother.txt\ta.txt\n") << QString();
    // Nor may the service's words clear the terminal or set its title.
    QTest::newRow("a fault named with escape sequences")
        << QStringLiteral("CHYBA \x1b[2J\x1b]0;title\x07 odmítnuto") << 1 << QString()
        << QStringLiteral("Soubor a.txt se nepodařilo odeslat: chyba přenosu: CHYBA \\x1b[2J\\x1b]0;title\\x07 odmítnuto\n");
}

void TestSendCommand::serviceTextsStayOneLine()
{
    QFETCH(QString, resultPage);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, says);

    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password), "--result-text", resultPage}),
             qPrintable(standIn->error()));
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n");

    const ProgramOutput result = send(home, {"a.txt"});

    QCOMPARE(result.status, status);
    QCOMPARE(result.out, out);
    QVERIFY2(result.err.contains(says), qPrintable(result.err));
    QVERIFY2(!result.err.contains(QChar(0x1b)) && !result.err.contains(QChar(0x07)), qPrintable(result.err));
}

void TestSendCommand::throughTheSettingsProxy()
{
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    TinyProxy proxy;
    QVERIFY2(proxy.start(QStringLiteral("pu"), QStringLiteral("pp")), qPrintable(proxy.error()));
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n", 0,
                                "[proxy]\r\nuse=1\r\nhost=127.0.0.1\r\nport=" + QByteArray::number(proxy.port())
                                    + "\r\nname=pu\r\npass=pp\r\n");

    const ProgramOutput result = send(home, {"a.txt"});

    QCOMPARE(result.status, 0);
    const QList<StandIn::Upload> uploads = completedUploads(*standIn);
    QCOMPARE(uploads.size(), 1);
    // The proxy's mark on the request the service received.
    QVERIFY2(uploads[0].meta.value(QStringLiteral("via")).contains("tinyproxy"),
             uploads[0].meta.value(QStringLiteral("via")).constData());
    QCOMPARE(result.out, answeredAddress(uploads[0]) + QStringLiteral("\ta.txt\n"));
}

void TestSendCommand::namesFromAList_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");    // on standard input
    QTest::addColumn<QByteArray>("listFile"); // written to the work folder as "names.list"; none when empty
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("sent"); // the names as given, in order
    QTest::addColumn<QString>("says");

    // As find -print0 writes them: a name with a line feed is one name.
    QTest::newRow("NUL-separated from standard input")
        << QStringList{"--files-from", "-", "-0"}
        << QByteArrayList{"a.txt", "folder", "line\nfeed.txt", "tab\there \"quoted\".txt", ""}.join('\0') << QByteArray() << 1
        << QStringList{"a.txt", "folder/b.bin", "tab\there \"quoted\".txt"}
        << QStringLiteral("Soubor line\\nfeed.txt má v názvu konec řádku.");
    QTest::newRow("-0 combined, the value after =") << QStringList{"-q0", "--files-from=-"}
                                                    << QByteArrayList{"empty.txt", "a.txt"}.join('\0') << QByteArray() << 0
                                                    << QStringList{"empty.txt", "a.txt"} << QString();
    // CR LF line ends, an empty line, and no line end after the last name.
    QTest::newRow("lines of a file") << QStringList{"--files-from", "names.list"} << QByteArray()
                                     << QByteArray("a.txt\r\n\r\n./empty.txt") << 0
                                     << QStringList{"a.txt", "./empty.txt"} << QString();
    QTest::newRow("the names given first") << QStringList{"empty.txt", "--files-from", "-"} << QByteArray("a.txt\n")
                                           << QByteArray() << 0 << QStringList{"empty.txt", "a.txt"} << QString();
    QTest::newRow("a list that cannot be read") << QStringList{"a.txt", "--files-from", "no such.list"} << QByteArray()
                                                << QByteArray() << 1 << QStringList{}
                                                << QStringLiteral("parcelo-uploader: Seznam souborů no such.list nelze "
                                                                  "číst: „No such file or directory“");
    QTest::newRow("an empty list") << QStringList{"--files-from", "-"} << QByteArray() << QByteArray() << 1
                                   << QStringList{} << QStringLiteral("Není co odeslat");
}

void TestSendCommand::namesFromAList()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, listFile);
    QFETCH(int, status);
    QFETCH(QStringList, sent);
    QFETCH(QString, says);

    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n");
    if (!listFile.isEmpty())
        QVERIFY(WriteFileContents(work(home) + QStringLiteral("/names.list"), listFile));

    const ProgramOutput result = sendWithInput(home, arguments, input);

    QCOMPARE(result.status, status);
    QVERIFY2(result.err.contains(says), qPrintable(result.err));
    const QList<StandIn::Upload> uploads = completedUploads(*standIn);
    QCOMPARE(uploads.size(), sent.size());
    QStringList expected;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        QCOMPARE(uploads[i].data(), FileContents(work(home) + QLatin1Char('/') + sent[i]));
        expected.append(answeredAddress(uploads[i]) + QLatin1Char('\t') + sent[i]);
    }
    QCOMPARE(result.out, expected.isEmpty() ? QString() : expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TestSendCommand::dryRunSendsNothing_data()
{
    QTest::addColumn<QByteArray>("login"); // the settings' [login] lines
    QTest::addColumn<bool>("json");
    QTest::newRow("lines") << QByteArray("name=demo\r\npass=" + Password + "\r\n") << false;
    QTest::newRow("JSON") << QByteArray("name=demo\r\npass=" + Password + "\r\n") << true;
    // Nothing goes out, so nothing needs a login.
    QTest::newRow("no login stored") << QByteArray() << false;
}

// What would be sent, with the sizes; nothing reaches the service but the
// question for its size limit, and no record is written.
void TestSendCommand::dryRunSendsNothing()
{
    QFETCH(QByteArray, login);
    QFETCH(bool, json);

    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password), "--size-text", "1"}),
             qPrintable(standIn->error()));
    ProgramHome &home = newHome(login);
    // Over the service's limit of 1 MB, and so not to be sent.
    MakeFile(work(home) + QStringLiteral("/huge.bin"), 2 * 1024 * 1024);
    const QByteArray settings = FileContents(home.programFile("settings.ini"));
    const QStringList options = json ? QStringList{"--dry-run", "--json"} : QStringList{"--dry-run"};

    const ProgramOutput result = send(home, options + QStringList{"folder", "a.txt", "huge.bin", "./a.txt", "fifo"});

    QCOMPARE(result.status, 1);
    QCOMPARE(standIn->requests(), QStringList{"GET /size.txt"});
    // Czech marks in a Czech text, whatever the system's locale (C here).
    QVERIFY2(result.err.contains(QStringLiteral("parcelo-uploader: Odeslány by byly 2 soubory, celkem 2,94 KiB.\n")),
             qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("Soubor huge.bin přesahuje povolenou velikost 1 MB.")), qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("Soubor fifo není běžný soubor.")), qPrintable(result.err));
    if (json) {
        QStringList results;
        for (const QString &line : result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            results.append(object.value(QStringLiteral("path")).toString() + QLatin1Char(':')
                           + object.value(QStringLiteral("result")).toString() + QLatin1Char(':')
                           + QString::number(object.value(QStringLiteral("bytes")).toInteger()));
        }
        QCOMPARE(results, (QStringList{"huge.bin:failed:2097152", "fifo:failed:0", "folder/b.bin:dry-run:3000",
                                       "a.txt:dry-run:10"}));
    } else {
        QCOMPARE(result.out, QStringLiteral("3000\tfolder/b.bin\n10\ta.txt\n"));
    }
    QCOMPARE(FileContents(home.programFile("log.dat")), OldHistory);
    QCOMPARE(FileContents(home.programFile("upload.log")), QByteArray("<missing>"));
    // Nor is a password sealed: a dry run changes nothing.
    QCOMPARE(FileContents(home.programFile("settings.ini")), settings);
}

// The requests and the status lines of the answers on standard error, the
// secrets masked.
void TestSendCommand::verboseTrace()
{
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n");

    const ProgramOutput result = send(home, {"--verbose", "a.txt"});

    QCOMPARE(result.status, 0);
    const QString server = QStringLiteral("http://") + standIn->host();
    QStringList trace;
    static const QRegularExpression temporaryId(QStringLiteral("tmp_sid=[0-9a-v]{33}"));
    static const QRegularExpression resultPage(QStringLiteral("GET <service>/(?!size|login).*$"));
    for (QString line : result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line.replace(server, QStringLiteral("<service>")).replace(temporaryId, QStringLiteral("tmp_sid=<id>"));
        trace.append(line.replace(resultPage, QStringLiteral("GET <result page>")));
    }
    QCOMPARE(trace, (QStringList{"> GET <service>/size.txt", "< HTTP/1.1 200 OK",
                                 "> GET <service>/login.php?uzivatel=demo&heslo=***", "< HTTP/1.1 200 OK",
                                 "> POST <service>/ul/upload.cgi?tmp_sid=<id>&user_id=***", "< HTTP/1.1 302 Found",
                                 "> GET <result page>", "< HTTP/1.1 200 OK"}));
    QVERIFY(!result.err.toUtf8().contains(QUrl::toPercentEncoding(QString::fromUtf8(Password))));
    QCOMPARE(completedUploads(*standIn).size(), 1);
}

void TestSendCommand::proxyReasonOnlyWithAProxy_data()
{
    QTest::addColumn<QStringList>("standInArguments");
    QTest::addColumn<bool>("throughAProxy"); // tinyproxy, which asks for credentials the settings do not give
    QTest::addColumn<QString>("says");
    QTest::newRow("a login answered 407, no proxy set")
        << QStringList{"--login-status", "407"} << false
        << QStringLiteral("parcelo-uploader: Nepodařilo se přihlásit: Server žádá přihlášení k proxy serveru (HTTP "
                          "407), žádný proxy server ale není nastaven.\n");
    QTest::newRow("an upload answered 407, no proxy set")
        << QStringList{"--faulty-uploads", "1", "--post-status", "407"} << false
        << QStringLiteral("parcelo-uploader: Soubor a.txt se nepodařilo odeslat: chyba přenosu: server žádá přihlášení "
                          "k proxy serveru (HTTP 407), žádný proxy server ale není nastaven\n");
    QTest::newRow("a proxy that wants credentials") << QStringList{} << true
                                                    << QStringLiteral("parcelo-uploader: Nepodařilo se přihlásit: Proxy "
                                                                      "server nepřijal přihlašovací údaje.\n");
}

// "Proxy server nepřijal přihlašovací údaje" only where a proxy is set: a
// 407 of the service itself says what it is.
void TestSendCommand::proxyReasonOnlyWithAProxy()
{
    QFETCH(QStringList, standInArguments);
    QFETCH(bool, throughAProxy);
    QFETCH(QString, says);

    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start(QStringList{"--account", "demo:" + QString::fromUtf8(Password)} + standInArguments),
             qPrintable(standIn->error()));
    TinyProxy proxy;
    QByteArray proxyLines;
    if (throughAProxy) {
        QVERIFY2(proxy.start(QStringLiteral("pu"), QStringLiteral("pp")), qPrintable(proxy.error()));
        proxyLines = "[proxy]\r\nuse=1\r\nhost=127.0.0.1\r\nport=" + QByteArray::number(proxy.port()) + "\r\n";
    }
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n", 0, proxyLines, 0);

    const ProgramOutput result = send(home, {"a.txt"});

    QCOMPARE(result.status, 1);
    QCOMPARE(result.err, says);
    QCOMPARE(completedUploads(*standIn).size(), 0);
}

// Two --send runs while the window runs on the folder, and one after it has
// ended: each run appends its rows to log.dat as its files end (the window
// is told of them, to show them), the window's close writes no row again,
// and log.dat holds every row exactly once, after the old one.
void TestSendCommand::windowOnTheSameFolder()
{
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n");
    QProcess window;
    window.setProcessChannelMode(QProcess::ForwardedChannels);
    home.start(window, {}, work(home), environment(home));
    // The window listens once it has recorded its socket in the folder.
    QVERIFY(QTest::qWaitFor([&] { return !SingleInstance::RecordedSocket(home.programFolder()).isEmpty(); }, Timeout));

    QCOMPARE(send(home, {"a.txt", "folder"}).status, 0);
    QCOMPARE(send(home, {"empty.txt"}).status, 0);
    // In the file already, the old rows as they were.
    const QByteArray beforeTheClose = FileContents(home.programFile("log.dat"));
    QVERIFY(beforeTheClose.startsWith(OldHistory));
    QCOMPARE(beforeTheClose.count('\n'), 1 + 3);
    QCOMPARE(FileContents(home.programFile("files.dat")), StoredQueue);
    ::kill(pid_t(window.processId()), SIGTERM);
    QVERIFY(window.waitForFinished(Timeout));
    QCOMPARE(window.exitCode(), 0);
    QCOMPARE(FileContents(home.programFile("log.dat")), beforeTheClose);
    // The queue is the window's to store; --send leaves it as it finds it.
    const QByteArray queue = FileContents(home.programFile("files.dat"));
    QCOMPARE(send(home, {"./a.txt"}).status, 0);

    const QList<StandIn::Upload> uploads = completedUploads(*standIn);
    QCOMPARE(uploads.size(), 4);
    const QStringList files{"a.txt", "folder/b.bin", "empty.txt", "a.txt"};
    QByteArray expected = OldHistory;
    for (int i = 0; i < files.size(); ++i)
        expected += "\"@\",\"" + QDir::cleanPath(work(home) + QLatin1Char('/') + files[i]).toUtf8() + "\",\""
                    + answeredAddress(uploads[i]).toUtf8() + "\",\"v pořádku\"\r\n";
    static const QRegularExpression time(QStringLiteral("^\"[^\"]+\","), QRegularExpression::MultilineOption);
    const QByteArray history = FileContents(home.programFile("log.dat"));
    QCOMPARE(OldHistory + QString::fromUtf8(history.mid(OldHistory.size())).replace(time, QStringLiteral("\"@\",")).toUtf8(),
             expected);
    QCOMPARE(FileContents(home.programFile("files.dat")), queue);
}

// Eight runs at once on a folder whose history is large: each appends its
// row, none rewrites the history, none waits long or fails, and every row is
// there once, after the old rows as they were.
void TestSendCommand::concurrentRunsOnALargeHistory()
{
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n");
    constexpr int Runs = 8;
    QByteArray old;
    old.reserve(1000000 * 130);
    for (int i = 0; i < 1000000; ++i)
        old += "\"1.1.2026 10:00:00\",\"/old/soubor " + QByteArray::number(i)
               + ".bin\",\"http://127.0.0.1:9/soubory/" + QByteArray::number(i) + "/soubor.bin\",\"v pořádku\"\r\n";
    QVERIFY(WriteFileContents(home.programFile("log.dat"), old));
    for (int i = 0; i < Runs; ++i)
        QVERIFY(WriteFileContents(work(home) + QStringLiteral("/run%1.txt").arg(i), RandomBytes(100)));

    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < Runs; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        home.start(*runs.back(), {"--send", "--quiet", QStringLiteral("run%1.txt").arg(i)}, work(home),
                   environment(home));
    }
    for (int i = 0; i < Runs; ++i) {
        const ProgramOutput result = FinishedOutput(*runs[size_t(i)], Timeout);
        QVERIFY2(result.status == 0, qPrintable(QStringLiteral("run %1: %2, %3").arg(i).arg(result.status).arg(result.err)));
    }
    const QByteArray history = FileContents(home.programFile("log.dat"));
    QVERIFY(history.startsWith(old));
    const QByteArray added = history.mid(old.size());
    QCOMPARE(added.count('\n'), Runs);
    for (int i = 0; i < Runs; ++i)
        QCOMPARE(added.count(QStringLiteral("/run%1.txt\",\"http://").arg(i).toUtf8()), 1);
}

// Another run holds log.dat's lock (stopped in the middle of its append,
// say): the run waits for it as long as it lives, its progress line says
// so, and the row goes in once the lock is let go; no row is dropped after
// a few seconds, and the old rows stay as they were.
void TestSendCommand::anotherRunsAppendIsWaitedFor()
{
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n");
    FileDescriptor held(::open(QFile::encodeName(home.programFile("log.dat")).constData(), O_RDWR | O_CLOEXEC));
    QVERIFY(held.isOpen() && ::flock(held.get(), LOCK_EX) == 0);

    int master = -1;
    int slave = -1;
    QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
    const FileDescriptor terminalSide(master);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    QProcess program;
    program.setProcessEnvironment(environment(home));
    program.setWorkingDirectory(work(home));
    EndPeerWithTest(program, [slave] { ::dup2(slave, STDERR_FILENO); });
    program.start(home.executable, {"--send", "a.txt"});
    ::close(slave);
    QByteArray terminal;
    const auto read = [&] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
            terminal.append(buffer, got);
    };
    const QByteArray waiting = QStringLiteral("Čekám, až jiný běh programu dopíše historii").toUtf8();
    QVERIFY(QTest::qWaitFor([&] { read(); return terminal.contains(waiting); }, Timeout));
    // Longer than a run used to wait before it gave its rows up.
    QElapsedTimer sinceWaiting;
    sinceWaiting.start();
    QVERIFY(QTest::qWaitFor([&] { read(); return sinceWaiting.elapsed() >= 3500 || program.state() == QProcess::NotRunning; }, Timeout));
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(FileContents(home.programFile("log.dat")), OldHistory);
    held.reset();
    const ProgramOutput result = FinishedOutput(program, Timeout);
    QCOMPARE(result.status, 0);
    const QList<StandIn::Upload> uploads = completedUploads(*standIn);
    QCOMPARE(uploads.size(), 1);
    const QByteArray history = FileContents(home.programFile("log.dat"));
    QVERIFY(history.startsWith(OldHistory));
    QVERIFY(history.mid(OldHistory.size()).contains(answeredAddress(uploads[0]).toUtf8()));
    QCOMPARE(result.out, answeredAddress(uploads[0]) + QStringLiteral("\ta.txt\n"));
}

// The folder is held by a program that records no socket (one that could
// not listen): the rows go into log.dat all the same, under its own lock,
// and nothing is lost for want of a window to show them.
void TestSendCommand::windowThatCannotBeReached()
{
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("name=demo\r\npass=" + Password + "\r\n");
    const InstanceLock holder = InstanceLock::Take(home.programFolder());
    QCOMPARE(holder.state(), InstanceLock::State::Held);

    const ProgramOutput result = send(home, {"a.txt"});

    QCOMPARE(result.status, 0);
    QCOMPARE(result.err, QString());
    const QList<StandIn::Upload> uploads = completedUploads(*standIn);
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(result.out, answeredAddress(uploads[0]) + QStringLiteral("\ta.txt\n"));
    const QByteArray history = FileContents(home.programFile("log.dat"));
    QVERIFY(history.startsWith(OldHistory));
    QVERIFY(history.mid(OldHistory.size()).contains(answeredAddress(uploads[0]).toUtf8()));
    QCOMPARE(history.count('\n'), 2);
    QCOMPARE(uploadEntries(home.programFile("upload.log")).size(), 1);
}

// Run three times: on the bus of the test run (PARCELO_TEST_BUS names it:
// "keyring" with gnome-keyring, "stalled-keyring" with a secrets service that
// never answers) and, in the suite's own run, with no bus at all.
void TestSendCommand::passwordInTheKeyring()
{
    const QString bus = qEnvironmentVariable("PARCELO_TEST_BUS");
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({"--account", "demo:" + QString::fromUtf8(Password)}), qPrintable(standIn->error()));
    ProgramHome &home = newHome("name=demo\r\npass=keyring:login/pass\r\n");
    if (bus == QLatin1String("keyring"))
        QVERIFY(SecretKeyring(home.programFolder()).store(QStringLiteral("login/pass"), QString::fromUtf8(Password)));
    QProcessEnvironment env = environment(home);
    if (!bus.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));

    QProcess program;
    home.start(program, {"--send", "a.txt"}, work(home), env);
    QVERIFY(program.waitForFinished(Timeout));
    const QString err = QString::fromUtf8(program.readAllStandardError());

    if (bus == QLatin1String("keyring")) {
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(completedUploads(*standIn).size(), 1);
        return;
    }
    // No keyring answers, at once or after the bounded wait: the password is
    // not there, which is said, and nothing goes out.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 3);
    QVERIFY2(err.contains(QStringLiteral("Uložené heslo nelze otevřít")), qPrintable(err));
    QCOMPARE(standIn->requests(), QStringList());
    QCOMPARE(FileContents(home.programFile("settings.ini")), QByteArray("[login]\r\nname=demo\r\npass=keyring:login/pass\r\n"));
}

QTEST_GUILESS_MAIN(TestSendCommand)
#include "tst_sendcommand.moc"
