// SPDX-License-Identifier: GPL-3.0-or-later

// --send with several uploads at once ([transfer] parallel=): what reaches
// the service and when, on the wire of a recorder that shares no code with
// the stand-in, and what the run reports and stores when files fail, the
// login is refused or the run is stopped, against the stand-in.

#include "support/programrun.h"
#include "support/randombytes.h"
#include "support/standin.h"
#include "support/testfiles.h"
#include "support/wirerecorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int Timeout = 60000;
const QString Post = QStringLiteral("POST /ul/upload.cgi");

QJsonObject reply(int status, const QString &body = {}, const QJsonArray &headers = {})
{
    return QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("body"), body},
                       {QStringLiteral("headers"), headers}};
}

// The --json objects of a run, by path.
QMap<QString, QJsonObject> objectsByPath(const QString &out)
{
    QMap<QString, QJsonObject> objects;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        objects.insert(object.value(QStringLiteral("path")).toString(), object);
    }
    return objects;
}

// The rows this run added to log.dat: path and result, in the order stored.
QList<QPair<QString, QString>> storedRows(const QString &path)
{
    QList<QPair<QString, QString>> rows;
    static const QRegularExpression row(QStringLiteral("^\"[^\"]*\",\"([^\"]*)\",\"[^\"]*\",\"([^\"]*)\"$"));
    for (const QString &line : QString::fromUtf8(FileContents(path)).split(QStringLiteral("\r\n"))) {
        const QRegularExpressionMatch match = row.match(line);
        if (match.hasMatch())
            rows.append({match.captured(1).section(QLatin1Char('/'), -1), match.captured(2)});
    }
    return rows;
}

} // namespace

class TestSendAtOnce : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void neverMoreThanAllowedAtTheService_data();
    void neverMoreThanAllowedAtTheService();
    void failedFileAmongSentOnes();
    void refusedLoginSendsNothing();
    void stopBreaksOffEveryUpload();
    void progressLineShowsTheSum();

private:
    // A home with a login, the count of uploads at once and the files
    // (name, size) under its work folder.
    ProgramHome &newHome(int parallel, const QList<QPair<QString, int>> &files, const QByteArray &transfer = {});
    QString work(const ProgramHome &home) const { return home.root + QStringLiteral("/work"); }
    QProcessEnvironment environment(const ProgramHome &home, const QString &host) const;

    QTemporaryDir folder;
    std::vector<std::unique_ptr<ProgramHome>> homes;
    int homeCount = 0;
};

void TestSendAtOnce::initTestCase()
{
    QVERIFY(folder.isValid());
}

void TestSendAtOnce::cleanup()
{
    homes.clear();
}

ProgramHome &TestSendAtOnce::newHome(int parallel, const QList<QPair<QString, int>> &files,
                                     const QByteArray &transfer)
{
    const QString root = folder.filePath(QStringLiteral("home%1").arg(++homeCount));
    homes.push_back(std::make_unique<ProgramHome>(root, ProgramHome::OwnRuntime(root)));
    ProgramHome &home = *homes.back();
    QDir().mkpath(home.programFolder());
    WriteFileContents(home.programFile("settings.ini"),
                      "[login]\r\nname=demo\r\npass=heslo\r\n[transfer]\r\nretries=0\r\nparallel="
                          + QByteArray::number(parallel) + "\r\n" + transfer);
    quint32 seed = 1;
    for (const auto &[name, size] : files) {
        MakeFile(work(home) + QLatin1Char('/') + name, 0);
        WriteFileContents(work(home) + QLatin1Char('/') + name, RandomBytes(size, seed++));
    }
    return home;
}

QProcessEnvironment TestSendAtOnce::environment(const ProgramHome &home, const QString &host) const
{
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("PARCELO_API_HOST"), host);
    env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), host);
    return env;
}

void TestSendAtOnce::neverMoreThanAllowedAtTheService_data()
{
    QTest::addColumn<int>("parallel");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("atOnce"); // the most uploads the service sees at once

    QTest::newRow("one, as before") << 1 << 4 << 1;
    QTest::newRow("three") << 3 << 7 << 3;
    QTest::newRow("more allowed than files") << 8 << 3 << 3;
}

// Each upload on a connection of its own, never more at once than allowed,
// as many as allowed while there are files; one login, whose cookie every
// upload carries.
void TestSendAtOnce::neverMoreThanAllowedAtTheService()
{
    QFETCH(int, parallel);
    QFETCH(int, files);
    QFETCH(int, atOnce);

    WireRecorder wire;
    const QJsonArray cookie{QJsonArray{QStringLiteral("Set-Cookie"), QStringLiteral("SEZENI=c4f2; Path=/")}};
    QJsonObject redirect =
        reply(302, {}, QJsonArray{QJsonArray{QStringLiteral("Location"), QStringLiteral("/vysledek/1")}});
    // Long enough that uploads allowed at once are at the service together.
    redirect.insert(QStringLiteral("delay"), 400);
    QVERIFY2(wire.start({WireRule(QStringLiteral("GET /login.php"), reply(200, QStringLiteral("4700"), cookie)),
                         WireRule(Post, redirect),
                         WireRule(QStringLiteral("GET /vysledek/"),
                                  reply(200, QStringLiteral("OK  http://soubory.example/1/x")))}),
             qPrintable(wire.error()));
    QList<QPair<QString, int>> named;
    QStringList arguments{QStringLiteral("--json")};
    for (int i = 0; i < files; ++i) {
        named.append({QStringLiteral("f%1.bin").arg(i), 20 * 1024});
        arguments << named.last().first;
    }
    ProgramHome &home = newHome(parallel, named);

    QProcess program;
    home.start(program, QStringList{QStringLiteral("--send")} + arguments, work(home), environment(home, wire.host()));
    const ProgramOutput result = FinishedOutput(program, Timeout);

    QCOMPARE(result.status, 0);
    const QMap<QString, QJsonObject> objects = objectsByPath(result.out);
    QCOMPARE(objects.size(), files);
    for (const QJsonObject &object : objects)
        QCOMPARE(object.value(QStringLiteral("result")).toString(), QStringLiteral("sent"));

    const QList<WireRecorder::Request> requests = wire.requests();
    QCOMPARE(std::count_if(requests.begin(), requests.end(),
                           [](const WireRecorder::Request &r) { return r.line() == QLatin1String("GET /login.php"); }),
             1);
    int most = 0;
    int posts = 0;
    QSet<int> connections;
    for (const WireRecorder::Request &r : requests) {
        if (r.line() != Post)
            continue;
        ++posts;
        QVERIFY(r.complete);
        QCOMPARE(r.headers.value(QStringLiteral("cookie")), QStringLiteral("SEZENI=c4f2"));
        // The uploads at the service with this one, its own included: none
        // of them waits on another's connection.
        most = std::max(most, r.underWay);
        connections.insert(r.conn);
    }
    QCOMPARE(posts, files);
    QCOMPARE(most, atOnce);
    QVERIFY2(connections.size() >= atOnce, qPrintable(QString::number(connections.size())));
    // Each upload's row is stored.
    QCOMPARE(storedRows(home.programFile("log.dat")).size(), files);
}

// A file that fails for good among others that go out at the same time:
// it alone is reported failed; every file has its row, stored as it ended.
void TestSendAtOnce::failedFileAmongSentOnes()
{
    StandIn standIn;
    // Only the one file larger than that has its connection dropped.
    QVERIFY2(standIn.start({"--account", "demo:heslo", "--drop-after", "5000", "--delay", "150"}),
             qPrintable(standIn.error()));
    const QList<QPair<QString, int>> files{{"a.txt", 100}, {"b.txt", 200}, {"big.bin", 60 * 1024},
                                           {"c.txt", 300}, {"d.txt", 400}, {"e.txt", 500}};
    ProgramHome &home = newHome(3, files);
    QStringList arguments{QStringLiteral("--json")};
    for (const auto &file : files)
        arguments << file.first;

    QProcess program;
    home.start(program, QStringList{QStringLiteral("--send")} + arguments, work(home),
               environment(home, standIn.host()));
    const ProgramOutput result = FinishedOutput(program, Timeout);

    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(QStringLiteral("Soubor big.bin se nepodařilo odeslat")), qPrintable(result.err));
    const QMap<QString, QJsonObject> objects = objectsByPath(result.out);
    QCOMPARE(objects.size(), files.size());
    QSet<QByteArray> delivered;
    for (const StandIn::Upload &upload : standIn.uploads())
        if (upload.meta.value(QStringLiteral("result")).startsWith("OK"))
            delivered.insert(upload.data());
    for (const auto &[name, size] : files) {
        const bool fails = name == QLatin1String("big.bin");
        QCOMPARE(objects.value(name).value(QStringLiteral("result")).toString(),
                 fails ? QStringLiteral("failed") : QStringLiteral("sent"));
        // What went out whole is each file's own content.
        QCOMPARE(delivered.contains(FileContents(work(home) + QLatin1Char('/') + name)), !fails);
    }
    QCOMPARE(delivered.size(), files.size() - 1);
    const QList<QPair<QString, QString>> rows = storedRows(home.programFile("log.dat"));
    QCOMPARE(rows.size(), files.size());
    for (const auto &[name, outcome] : rows)
        QCOMPARE(outcome, name == QLatin1String("big.bin") ? QStringLiteral("chyba přenosu") : QStringLiteral("v pořádku"));
}

// One login for all: refused, nothing goes out and every file says why.
void TestSendAtOnce::refusedLoginSendsNothing()
{
    StandIn standIn;
    QVERIFY2(standIn.start({"--account", "demo:heslo", "--refuse-login"}), qPrintable(standIn.error()));
    const QList<QPair<QString, int>> files{{"a.txt", 100}, {"b.txt", 200}, {"c.txt", 300}, {"d.txt", 400}};
    ProgramHome &home = newHome(4, files);

    QProcess program;
    home.start(program, {"--send", "--json", "a.txt", "b.txt", "c.txt", "d.txt"}, work(home),
               environment(home, standIn.host()));
    const ProgramOutput result = FinishedOutput(program, Timeout);

    QCOMPARE(result.status, 4);
    const QStringList requests = standIn.requests();
    QCOMPARE(requests.count(Post), 0);
    QCOMPARE(std::count_if(requests.begin(), requests.end(),
                           [](const QString &line) { return line.startsWith(QLatin1String("GET /login.php")); }),
             1);
    const QMap<QString, QJsonObject> objects = objectsByPath(result.out);
    QCOMPARE(objects.size(), files.size());
    for (const QJsonObject &object : objects) {
        QCOMPARE(object.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
        QVERIFY(object.value(QStringLiteral("reason")).toString().startsWith(QStringLiteral("Služba přihlášení odmítla.")));
    }
    QVERIFY(storedRows(home.programFile("log.dat")).isEmpty());
}

// SIGINT while three uploads are under way breaks off all three: each is
// reported and stored as stopped, the files not yet taken are reported
// stopped and not tried.
void TestSendAtOnce::stopBreaksOffEveryUpload()
{
    StandIn standIn;
    QVERIFY2(standIn.start({"--account", "demo:heslo"}), qPrintable(standIn.error()));
    QList<QPair<QString, int>> files;
    for (int i = 0; i < 5; ++i)
        files.append({QStringLiteral("f%1.bin").arg(i), 400 * 1024});
    // 240 units of 1,024 bits per second shared by three: each file takes
    // well over a minute.
    ProgramHome &home = newHome(3, files, "maxbaud=240\r\n");

    QProcess program;
    home.start(program, {"--send", "--json", "f0.bin", "f1.bin", "f2.bin", "f3.bin", "f4.bin"}, work(home),
               environment(home, standIn.host()));
    QVERIFY(QTest::qWaitFor([&] { return standIn.requests().count(Post) >= 3; }, Timeout));
    ::kill(pid_t(program.processId()), SIGINT);
    const ProgramOutput result = FinishedOutput(program, Timeout);

    QCOMPARE(result.status, 130);
    QCOMPARE(standIn.requests().count(Post), 3);
    const QMap<QString, QJsonObject> objects = objectsByPath(result.out);
    QCOMPARE(objects.size(), files.size());
    for (const QJsonObject &object : objects)
        QCOMPARE(object.value(QStringLiteral("result")).toString(), QStringLiteral("stopped"));
    // The three broken off, not the two never begun.
    const QList<QPair<QString, QString>> rows = storedRows(home.programFile("log.dat"));
    QCOMPARE(rows.size(), 3);
    QStringList names;
    for (const auto &[name, outcome] : rows) {
        QCOMPARE(outcome, QStringLiteral("zastaveno"));
        names << name;
    }
    names.sort();
    QCOMPARE(names, (QStringList{"f0.bin", "f1.bin", "f2.bin"}));
}

// On a terminal the one progress line says how many files go out and shows
// their summed share, speed and time left.
void TestSendAtOnce::progressLineShowsTheSum()
{
    StandIn standIn;
    QVERIFY2(standIn.start({"--account", "demo:heslo"}), qPrintable(standIn.error()));
    QList<QPair<QString, int>> files;
    for (int i = 0; i < 3; ++i)
        files.append({QStringLiteral("f%1.bin").arg(i), 300 * 1024});
    // 2,000 units of 1,024 bits per second among three: a few seconds.
    ProgramHome &home = newHome(3, files, "maxbaud=2000\r\n");

    int master = -1;
    int slave = -1;
    // Wide enough for the whole line.
    winsize size{};
    size.ws_col = 150;
    size.ws_row = 24;
    QVERIFY(::openpty(&master, &slave, nullptr, nullptr, &size) == 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    QProcessEnvironment env = environment(home, standIn.host());
    env.insert(QStringLiteral("TERM"), QStringLiteral("xterm"));
    QProcess program;
    home.start(program, {"--send", "f0.bin", "f1.bin", "f2.bin"}, work(home), env,
               [slave] { ::dup2(slave, STDERR_FILENO); });
    ::close(slave);
    QByteArray terminal;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) {
            terminal.append(buffer, got);
            continue;
        }
        if (program.state() == QProcess::NotRunning)
            break;
        program.waitForFinished(50);
    }
    ::close(master);

    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput().count('\n'), 3);
    const QString text = QString::fromUtf8(terminal);
    static const QRegularExpression sum(
        QStringLiteral("\rOdesílám 3 soubory  Přeneseno: +([0-9]+)%  Rychlost: [0-9]+[.,][0-9] kB/s  Do konce: [0-9:.,]+\x1b\\[K"));
    QVERIFY2(text.contains(sum), qPrintable(text));
    // The share is of the three files' bytes together, never above what a
    // form's framing adds.
    for (QRegularExpressionMatchIterator it = sum.globalMatch(text); it.hasNext();)
        QVERIFY2(it.next().captured(1).toInt() <= 101, qPrintable(text));
}

QTEST_GUILESS_MAIN(TestSendAtOnce)
#include "tst_sendatonce.moc"
