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

private:
    // A home with the recorder's login, the retries and the files' names
    // under its work folder.
    ProgramHome &newHome(int retries, const QStringList &files);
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

ProgramHome &TestServiceOutages::newHome(int retries, const QStringList &files)
{
    const QString root = folder.filePath(QStringLiteral("home%1").arg(++homeCount));
    QDir().mkpath(root + QStringLiteral("/runtime"));
    ::chmod(QFile::encodeName(root + QStringLiteral("/runtime")).constData(), 0700);
    homes.push_back(std::make_unique<ProgramHome>(root, root + QStringLiteral("/runtime")));
    ProgramHome &home = *homes.back();
    QDir().mkpath(home.programFolder());
    WriteFileContents(home.programFile("settings.ini"),
                      "[login]\r\nname=demo\r\npass=heslo\r\n[transfer]\r\nretries=" + QByteArray::number(retries)
                          + "\r\n");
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

QTEST_GUILESS_MAIN(TestServiceOutages)
#include "tst_serviceoutages.moc"
