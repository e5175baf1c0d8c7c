// SPDX-License-Identifier: GPL-3.0-or-later

// The real program against a recorder that shares no code with the stand-in,
// on a link of the test's own between two network namespaces that the test
// breaks: what --send reports matches what reached the service.

#include "support/netpair.h"
#include "support/programrun.h"
#include "support/randombytes.h"
#include "support/testfiles.h"
#include "support/wirerecorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr int Timeout = 60000;
const QString Post = QStringLiteral("POST /ul/upload.cgi");
const QString Address = QStringLiteral("http://soubory.example/1/a.bin");

QJsonObject reply(int status, const QString &body = {}, const QJsonArray &headers = {})
{
    return QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("body"), body},
                       {QStringLiteral("headers"), headers}};
}

QJsonObject with(QJsonObject rule, const char *key, const QJsonValue &value)
{
    rule.insert(QString::fromLatin1(key), value);
    return rule;
}

const QJsonObject LoginRule = WireRule(QStringLiteral("GET /login.php"), reply(200, QStringLiteral("4700")));
const QJsonObject RedirectReply =
    reply(302, {}, QJsonArray{QJsonArray{QStringLiteral("Location"), QStringLiteral("/vysledek/1")}});
const QJsonObject ResultRule = WireRule(QStringLiteral("GET /vysledek/"), reply(200, QStringLiteral("OK  ") + Address));

// The upload entries of the activity log: their text after the tag.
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

} // namespace

class TestServiceOutages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void linkDownWhileTheAnswerIsAwaited();
    void jsonSaysWhatTheServiceMayHold();
    void windowWaitsOutAnOutage_data();
    void windowWaitsOutAnOutage();
    void sendGivesUpOnAGoneService_data();
    void sendGivesUpOnAGoneService();

private:
    // A home with the recorder's login, the retries and the files' names
    // under its work folder.
    // parallel: [transfer] parallel=.
    ProgramHome &newHome(int retries, const QStringList &files, int parallel = 1);
    QString work(const ProgramHome &home) const { return home.root + QStringLiteral("/work"); }
    QProcessEnvironment environment(const ProgramHome &home, const QString &host, const QString &times) const;

    QTemporaryDir folder;
    std::vector<std::unique_ptr<ProgramHome>> homes;
    int homeCount = 0;
};

void TestServiceOutages::initTestCase()
{
    QVERIFY(folder.isValid());
}

void TestServiceOutages::cleanup()
{
    homes.clear();
}

ProgramHome &TestServiceOutages::newHome(int retries, const QStringList &files, int parallel)
{
    const QString root = folder.filePath(QStringLiteral("home%1").arg(++homeCount));
    homes.push_back(std::make_unique<ProgramHome>(root, ProgramHome::OwnRuntime(root)));
    ProgramHome &home = *homes.back();
    QDir().mkpath(home.programFolder());
    WriteFileContents(home.programFile("settings.ini"),
                      "[login]\r\nname=demo\r\npass=heslo\r\n[transfer]\r\nretries=" + QByteArray::number(retries)
                          + "\r\nparallel=" + QByteArray::number(parallel) + "\r\n");
    quint32 seed = 1;
    for (const QString &name : files) {
        MakeFile(work(home) + QLatin1Char('/') + name, 0);
        WriteFileContents(work(home) + QLatin1Char('/') + name, RandomBytes(300 * 1024, seed++));
    }
    return home;
}

QProcessEnvironment TestServiceOutages::environment(const ProgramHome &home, const QString &host,
                                                    const QString &times) const
{
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("PARCELO_API_HOST"), host);
    env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), host);
    env.insert(QStringLiteral("PARCELO_UPLOADER_TEST_TIMES"), times);
    return env;
}

// The service has the whole file when the link goes down for longer than
// anything may stall; when it comes back, the answer that was waiting comes
// through. One upload, and it is reported sent.
void TestServiceOutages::linkDownWhileTheAnswerIsAwaited()
{
    if (::geteuid() != 0)
        QSKIP("network namespaces need root");
    NetPair net;
    QVERIFY2(net.isReady(), qPrintable(net.error()));
    WireRecorder wire;
    QVERIFY2(wire.start({LoginRule, WireRule(Post, with(RedirectReply, "delay", 300)), ResultRule},
                        net.address(NetPair::Side::Server), net.enter(NetPair::Side::Server)),
             qPrintable(wire.error()));
    ProgramHome &home = newHome(2, {QStringLiteral("a.bin")});

    QProcess program;
    home.start(program, {QStringLiteral("--send"), QStringLiteral("--json"), QStringLiteral("a.bin")}, work(home),
               environment(home, wire.host(), QStringLiteral("stall=1500,answer=30000,waits=200")),
               net.enter(NetPair::Side::Client));
    // The body is in: the link goes, for well over the stall limit.
    QVERIFY(QTest::qWaitFor([&] { return wire.lines().contains(Post); }, Timeout));
    QVERIFY2(net.partition(true), qPrintable(net.error()));
    QTest::qWait(4000);
    QVERIFY2(net.partition(false), qPrintable(net.error()));
    const ProgramOutput result = FinishedOutput(program, Timeout);

    QCOMPARE(result.status, 0);
    QCOMPARE(wire.lines().count(Post), 1);
    const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8()).object();
    QCOMPARE(object.value(QStringLiteral("result")).toString(), QStringLiteral("sent"));
    QCOMPARE(object.value(QStringLiteral("url")).toString(), Address);
    QCOMPARE(object.value(QStringLiteral("attempts")).toInt(), 1);
}

// An upload read whole and closed without an answer may have left a copy:
// the file is sent again, and what --send says of it, and the log, say so.
void TestServiceOutages::jsonSaysWhatTheServiceMayHold()
{
    WireRecorder wire;
    QVERIFY2(wire.start({LoginRule, WireRule(Post, QJsonObject{{QStringLiteral("action"), QStringLiteral("close")},
                                                               {QStringLiteral("times"), 1}}),
                         WireRule(Post, RedirectReply), ResultRule}),
             qPrintable(wire.error()));
    ProgramHome &home = newHome(2, {QStringLiteral("a.bin"), QStringLiteral("b.bin")});

    QProcess program;
    home.start(program, {QStringLiteral("--send"), QStringLiteral("--json"), QStringLiteral("a.bin"),
                         QStringLiteral("b.bin")},
               work(home), environment(home, wire.host(), QStringLiteral("waits=200")));
    const ProgramOutput result = FinishedOutput(program, Timeout);

    QCOMPARE(result.status, 0);
    QCOMPARE(wire.lines().count(Post), 3);
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QString note = QStringLiteral("odesláno; služba mohla uložit i dřívější pokus");
    const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    QCOMPARE(first.value(QStringLiteral("result")).toString(), QStringLiteral("sent"));
    QCOMPARE(first.value(QStringLiteral("attempts")).toInt(), 2);
    QCOMPARE(first.value(QStringLiteral("reason")).toString(), note);
    const QJsonObject second = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    QCOMPARE(second.value(QStringLiteral("attempts")).toInt(), 1);
    QCOMPARE(second.value(QStringLiteral("reason")).toString(), QString());

    const QStringList entries = uploadEntries(home.programFile("upload.log"));
    QVERIFY2(entries.size() == 2, qPrintable(entries.join(QLatin1Char('\n'))));
    QVERIFY2(entries[0].endsWith(QStringLiteral(" - v pořádku - ") + Address + QStringLiteral(" (") + note
                                 + QLatin1Char(')')),
             qPrintable(entries[0]));
    QVERIFY2(entries[1].endsWith(QStringLiteral(" - v pořádku - ") + Address), qPrintable(entries[1]));
}

// The rule for a service that closes every connection after its answer:
// each request comes on a connection of its own, so that a service made
// unreachable between two requests refuses the next one.
namespace {

QJsonObject closing(QJsonObject rule)
{
    rule.insert(QStringLiteral("close"), true);
    return rule;
}

} // namespace

void TestServiceOutages::windowWaitsOutAnOutage_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("midBody"); // the link breaks under a file's body, else between two files
    // A connection in place goes on: the next file is the first to be refused.
    QTest::newRow("service gone: connections refused") << "refuse" << false;
    // The file under way stalls (a retry), and its next try finds no link.
    QTest::newRow("link lost: every packet dropped") << "partition" << true;
    QTest::newRow("no route") << "link down" << true;
}

// The window sends a queue of six files; after the second, the service is
// out of reach for four seconds, far longer than the retries' waits. Every
// file is sent, each once, and no row says it failed: the outage cost time.
void TestServiceOutages::windowWaitsOutAnOutage()
{
    QFETCH(QString, fault);
    QFETCH(bool, midBody);
    if (::geteuid() != 0)
        QSKIP("network namespaces need root");
    NetPair net;
    QVERIFY2(net.isReady(), qPrintable(net.error()));
    WireRecorder wire;
    // Between two files: each result page is answered late, and the link
    // breaks while the second one is awaited.
    const QJsonObject page = midBody ? closing(ResultRule) : with(closing(ResultRule), "delay", 800);
    QVERIFY2(wire.start({closing(LoginRule), WireRule(Post, closing(RedirectReply)), page},
                        net.address(NetPair::Side::Server), net.enter(NetPair::Side::Server)),
             qPrintable(wire.error()));
    QStringList files;
    for (int i = 1; i <= 6; ++i)
        files << QStringLiteral("f%1.bin").arg(i);
    ProgramHome &home = newHome(1, files);
    QByteArray queue;
    for (const QString &file : files)
        queue += QFile::encodeName(work(home) + QLatin1Char('/') + file) + "\r\n";
    WriteFileContents(home.programFile("files.dat"), queue);
    // Sending on from the start, each file taking about a second (the cap
    // is in units of 1,024 bits a second), so that the outage finds files
    // still to send.
    WriteFileContents(home.programFile("settings.ini"),
                      "[global]\r\nautostart=1\r\n" + FileContents(home.programFile("settings.ini")) + "maxbaud=2000\r\n");

    QProcess program;
    // Each wait of the outage a fraction of a second: the window tries often.
    home.start(program, {}, work(home),
               environment(home, wire.host(),
                           QStringLiteral("connect=1000,stall=1500,answer=30000,waits=200,outage=300/600")),
               net.enter(NetPair::Side::Client));
    const auto pages = [&] { return wire.lines().count(QStringLiteral("GET /vysledek/1")); };
    QVERIFY(QTest::qWaitFor([&] { return pages() >= 2; }, Timeout));
    // The third file takes a second; half of it is out.
    if (midBody)
        QTest::qWait(500);
    const auto breakLink = [&](bool broken) {
        if (fault == QLatin1String("refuse"))
            return net.refuse(broken);
        if (fault == QLatin1String("partition"))
            return net.partition(broken);
        return net.linkUp(!broken);
    };
    QVERIFY2(breakLink(true), qPrintable(net.error()));
    QTest::qWait(4000);
    QVERIFY2(breakLink(false), qPrintable(net.error()));
    // Every file sent, or one given up on.
    const auto entries = [&](const QByteArray &result) {
        return FileContents(home.programFile("upload.log")).count(QByteArray(" - " + result));
    };
    const auto failedEntry = [&] { return entries("chyba přenosu") > 0; };
    QVERIFY2(QTest::qWaitFor([&] { return entries("v pořádku") >= 6 || failedEntry(); }, Timeout),
             qPrintable(wire.lines().join(QLatin1Char(','))));
    QVERIFY2(!failedEntry(), FileContents(home.programFile("upload.log")).constData());
    ::kill(pid_t(program.processId()), SIGTERM);
    const ProgramOutput result = FinishedOutput(program, Timeout);
    QCOMPARE(result.status, 0);

    // Each file's whole form reached the service once.
    QMap<QString, int> complete;
    for (const WireRecorder::Request &request : wire.requests())
        if (request.method == QLatin1String("POST") && request.complete)
            for (const QString &file : files)
                if (request.raw.contains(QByteArray("filename=\"" + file.toUtf8() + '"')))
                    ++complete[file];
    for (const QString &file : files)
        QVERIFY2(complete.value(file) == 1, qPrintable(file + QStringLiteral(": ") + QString::number(complete.value(file))));
    const QByteArray history = FileContents(home.programFile("log.dat"));
    QCOMPARE(history.count("\"v pořádku\""), 6);
    QVERIFY2(!history.contains("chyba přenosu"), history.constData());
    QCOMPARE(FileContents(home.programFile("files.dat")), QByteArray());
}

// --send gives up once one file's retry schedule could not reach the
// service: each of 150 files is reported, the first with its reason and
// the others as not sent, and the run ends with status 1 at once.
void TestServiceOutages::sendGivesUpOnAGoneService_data()
{
    QTest::addColumn<int>("parallel");
    QTest::newRow("one at a time") << 1;
    // Each upload under way spends its own retries; none after them is tried.
    QTest::newRow("three at once") << 3;
}

void TestServiceOutages::sendGivesUpOnAGoneService()
{
    QFETCH(int, parallel);
    if (::geteuid() != 0)
        QSKIP("network namespaces need root");
    NetPair net;
    QVERIFY2(net.isReady(), qPrintable(net.error()));
    WireRecorder wire;
    // The login answered late and on a connection it then closes: the
    // service is gone by the time the first file goes.
    QVERIFY2(wire.start({WireRule(QStringLiteral("GET /login.php"), with(closing(reply(200, QStringLiteral("4700"))), "delay", 1000))},
                        net.address(NetPair::Side::Server), net.enter(NetPair::Side::Server)),
             qPrintable(wire.error()));
    QStringList files;
    for (int i = 1; i <= 150; ++i)
        files << QStringLiteral("f%1.bin").arg(i);
    ProgramHome &home = newHome(2, files, parallel);

    QProcess program;
    home.start(program, QStringList{QStringLiteral("--send"), QStringLiteral("--json")} + files, work(home),
               environment(home, wire.host(), QStringLiteral("waits=200/400")), net.enter(NetPair::Side::Client));
    QVERIFY(QTest::qWaitFor([&] { return wire.lines().contains(QStringLiteral("GET /login.php")); }, Timeout));
    QVERIFY2(net.refuse(true), qPrintable(net.error()));
    const ProgramOutput result = FinishedOutput(program, Timeout);

    QCOMPARE(result.status, 1);
    QCOMPARE(wire.lines().count(Post), 0);
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), files.size());
    // The files tried, each when its retries ended; the rest not tried,
    // in the order given.
    QStringList tried;
    QStringList notTried;
    for (const QString &line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        const QString path = object.value(QStringLiteral("path")).toString();
        QCOMPARE(object.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
        QCOMPARE(object.value(QStringLiteral("attempts")).toInt(-1), 0);
        const QString reason = object.value(QStringLiteral("reason")).toString();
        if (reason == QStringLiteral("neodesláno: služba není dosažitelná")) {
            notTried << path;
        } else {
            QVERIFY2(reason.contains(QStringLiteral("spojení odmítnuto, pokus 2/2")), qPrintable(reason));
            tried << path;
        }
    }
    QCOMPARE(notTried, files.mid(parallel));
    tried.sort();
    QCOMPARE(tried, files.mid(0, parallel));
    QCOMPARE(result.err.count(QStringLiteral("Služba není dosažitelná, další soubory se neodesílají.")), 1);
}

QTEST_GUILESS_MAIN(TestServiceOutages)
#include "tst_serviceoutages.moc"
