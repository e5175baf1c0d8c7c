// SPDX-License-Identifier: GPL-3.0-or-later

// The HTTP client against the stand-in service: progress phases, break-off,
// answer caps, Location handling, proxy environment and time-outs.

#include "recordingevents.h"
#include "support/freeport.h"
#include "support/randombytes.h"
#include "support/standin.h"
#include "support/testfiles.h"
#include "upload/filesource.h"
#include "upload/httpclient.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <curl/curl.h>

using Direction = IWorkEvents::Direction;
using Work = RecordingEvents::Work;

// Each test starts a StandIn of its own, drives an HttpClient against it with blocking calls, and
// then checks the HttpResult together with what RecordingEvents noted on the way. A slot with a
// _data partner runs once for each of its rows.
class TestHttpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void receivePhase();
    void sendPhase();
    void noEventsWithoutBytes();
    void breakOffWhileNothingMoves_data();
    void breakOffWhileNothingMoves();
    void bodyCap_data();
    void bodyCap();
    void location_data();
    void location();
    void ignoresProxyEnvironment();
    void boundedTimeOut();
};


// One begin, counts that only grow and end at the announced size, one end.
static void verifyPhase(const QList<Work> &phase, int64_t announced)
{
    // Begin, at least one Progress and End make three. A failed check in here returns from this
    // helper only, so the calling test goes on to its next line.
    QVERIFY(phase.size() >= 3);
    QCOMPARE(phase.first().kind, Work::Begin);
    QCOMPARE(phase.first().count, announced);
    QCOMPARE(phase.last().kind, Work::End);
    int64_t previous = 0;
    // The loop leaves out the first and last entries. As previous starts at 0, the first Progress
    // must already count at least one byte.
    for (qsizetype i = 1; i + 1 < phase.size(); ++i) {
        QCOMPARE(phase[i].kind, Work::Progress);
        QVERIFY2(phase[i].count > previous, "a progress event without a moved byte");
        previous = phase[i].count;
    }
    // The last Progress has to reach the announced size, such as 3000000 in receivePhase. The
    // count carried by End is not looked at.
    QCOMPARE(previous, announced);
}

void TestHttpClient::receivePhase()
{
    // The get below names no cap, so this size must stay within HttpClient::DefaultBodyCap, or the
    // result would count as failed.
    const int size = 3000000;
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--login-answer-size"), QString::number(size)}), qPrintable(standIn.error()));
    RecordingEvents events;
    HttpClient http(&events);

    const HttpResult result = http.get(standIn.url(QStringLiteral("/login.php")));
    QVERIFY(!result.failed());
    QCOMPARE(result.body, QByteArray(size, 'x'));
    // A GET carries no body, and its request headers do not count as sending.
    QVERIFY(events.of(Direction::Send).isEmpty());
    verifyPhase(events.of(Direction::Receive), size);
}

void TestHttpClient::sendPhase()
{
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--account"), QStringLiteral("demo:demo")}), qPrintable(standIn.error()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("part.bin"));
    // 5242897 bytes is an odd number, so reading in blocks of any even size ends with a partial
    // block.
    const QByteArray bytes = RandomBytes(5 * 1024 * 1024 + 17);
    QVERIFY(WriteFileContents(path, bytes));
    // Without a LocalFiles the source reads on a thread of its own and not on the one that sends.
    FileSource file;
    QVERIFY(!file.open(path, {}));
    QCOMPARE(file.size(), bytes.size());

    RecordingEvents events;
    HttpClient http(&events);
    const HttpResult result = http.postFile(
        standIn.url(QStringLiteral("/ul/upload.cgi?tmp_sid=0123456789abcdefghijklmnopqrstuv0&user_id=4700")),
        QStringLiteral("upfile_0"), file, QStringLiteral("part.bin"), QStringLiteral("application/octet-stream"));
    // The transfer itself went through, so curlCode is 0; it is the 302 that makes failed() true.
    // Callers that look at curlCode alone would miss this.
    QCOMPARE(result.curlCode, 0);
    QCOMPARE(result.status, 302L);
    QVERIFY(result.failed()); // a redirect

    const QList<Work> send = events.of(Direction::Send);
    QVERIFY(!send.isEmpty());
    // The count covers the form's framing too.
    QVERIFY(send.first().count > bytes.size());
    // The framing may add from 1 to 1023 bytes, so the announced count lies between 5242898 and
    // 5243920.
    QVERIFY(send.first().count < bytes.size() + 1024);
    verifyPhase(send, send.first().count);
    // The redirect has no body, so nothing was received.
    QVERIFY(events.of(Direction::Receive).isEmpty());

    // Although failed() is true, the service must have got the file once and whole.
    const QList<StandIn::Upload> uploads = standIn.uploads();
    QCOMPARE(uploads.size(), 1);
    QVERIFY(uploads[0].data() == bytes);
}

void TestHttpClient::noEventsWithoutBytes()
{
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--login-answer"), QString()}), qPrintable(standIn.error()));
    RecordingEvents events;
    HttpClient http(&events);
    const HttpResult result = http.get(standIn.url(QStringLiteral("/login.php?uzivatel=a&heslo=b")));
    QVERIFY(!result.failed());
    QVERIFY(result.body.isEmpty());
    QCOMPARE(events.work.size(), 0);
    // The client did consult this events object, so the empty work list above means that no phase
    // began, not that nobody was listening.
    QVERIFY(events.polls > 0);
}

void TestHttpClient::breakOffWhileNothingMoves_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("server never answers") << QStringList{QStringLiteral("--hang")};
    QTest::newRow("slow answer") << QStringList{QStringLiteral("--delay"), QStringLiteral("60000")};
}

void TestHttpClient::breakOffWhileNothingMoves()
{
    QFETCH(QStringList, arguments);
    StandIn standIn;
    QVERIFY2(standIn.start(arguments), qPrintable(standIn.error()));
    RecordingEvents events;
    events.breakOffAfterPolls = 10; // asked again and again while no byte moves
    HttpClient http(&events);

    const HttpResult result = http.get(standIn.url(QStringLiteral("/size.txt")));
    QVERIFY(result.brokenOff);
    // libcurl gives this code when a callback asks it to stop. The client reports the same thing
    // as brokenOff, which sets it apart from a network failure.
    QCOMPARE(result.curlCode, int(CURLE_ABORTED_BY_CALLBACK));
    QVERIFY(result.failed());
    // Not even a Begin was noted, so a break-off before the first byte leaves no open phase that
    // would need an End.
    QCOMPARE(events.work.size(), 0);

    // The same client goes on working after a break-off.
    StandIn other;
    QVERIFY2(other.start(), qPrintable(other.error()));
    // The client keeps its pointer to this events object, so the limit has to be lifted here
    // before the next request.
    events.breakOffAfterPolls = -1;
    const HttpResult next = http.get(other.url(QStringLiteral("/size.txt")));
    QVERIFY(!next.failed());
    QCOMPARE(next.body, QByteArray("2000\r\n"));
}

void TestHttpClient::bodyCap_data()
{
    QTest::addColumn<int>("answerSize");
    QTest::addColumn<int>("cap");
    QTest::addColumn<bool>("overCap");
    // The cap is inclusive: 100000 bytes under a cap of 100000 pass, and the next row's single
    // extra byte fails.
    QTest::newRow("exactly the cap") << 100000 << 100000 << false;
    QTest::newRow("one byte over") << 100001 << 100000 << true;
    // The -1 is this test's own mark for calling get without a cap; it is never handed to the
    // client.
    QTest::newRow("far beyond the default cap") << int(3 * HttpClient::DefaultBodyCap) << -1 << true;
}

void TestHttpClient::bodyCap()
{
    QFETCH(int, answerSize);
    QFETCH(int, cap);
    QFETCH(bool, overCap);
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--login-answer-size"), QString::number(answerSize)}),
             qPrintable(standIn.error()));
    HttpClient http;
    const QString url = standIn.url(QStringLiteral("/login.php"));
    const HttpResult result = cap < 0 ? http.get(url) : http.get(url, cap);
    QCOMPARE(result.bodyOverCap, overCap);
    QCOMPARE(result.failed(), overCap);
    // Going over the cap ends in failed() as a break-off does, but must not look as if the user
    // had stopped it.
    QVERIFY(!result.brokenOff);
    // How much of an oversized answer is kept is left open, only never more than the cap. For
    // 100001 bytes under a cap of 100000, anything up to 100000 will do.
    QVERIFY(result.body.size() <= (cap < 0 ? HttpClient::DefaultBodyCap : cap));
    if (!overCap)
        QCOMPARE(result.body, QByteArray(answerSize, 'x'));
}

void TestHttpClient::location_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("resolved"); // "HOST" stands for the stand-in's host
    // The request goes to /sub/../login.php, which is /login.php, so the base folder is the root.
    // The leading ../ cannot climb above it and drops away, while the query stays.
    QTest::newRow("relative, on a redirect") << 302 << "../vysledek/x?a=1" << "http://HOST/vysledek/x?a=1";
    QTest::newRow("absolute, on a redirect") << 303 << "http://127.0.0.1:9/elsewhere" << "http://127.0.0.1:9/elsewhere";
    QTest::newRow("on a 200 answer") << 200 << "/vysledek/y" << "http://HOST/vysledek/y";
    // Only the resolved address is percent-encoded; rawLocation keeps the blank as the service
    // sent it.
    QTest::newRow("blanks inside") << 302 << "/a b" << "http://HOST/a%20b";
    // An address with a scheme of its own resolves to itself. This row also runs the extra fetch
    // at the end of location().
    QTest::newRow("not a web address") << 302 << "file:///etc/passwd" << "file:///etc/passwd";
}

void TestHttpClient::location()
{
    QFETCH(int, status);
    QFETCH(QString, location);
    QFETCH(QString, resolved);
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--login-status"), QString::number(status),
                            QStringLiteral("--login-location"), location}),
             qPrintable(standIn.error()));
    HttpClient http;
    const HttpResult result = http.get(standIn.url(QStringLiteral("/sub/../login.php")));
    QCOMPARE(result.curlCode, 0);
    QCOMPARE(result.status, long(status));
    QVERIFY2(result.failed(), "an answer with a Location is a redirect, whatever its status");
    QCOMPARE(result.rawLocation, location.toUtf8());
    QCOMPARE(result.location, QString(resolved).replace(QStringLiteral("HOST"), standIn.host()));

    // The next request's answer has its own Location or none.
    const HttpResult refused = http.get(QStringLiteral("http://127.0.0.1:%1/").arg(FreeLocalPort()));
    // Nobody listens on that port, so there is no answer at all, and a Location left over from the
    // request before would show in the two checks below.
    QCOMPARE(refused.curlCode, int(CURLE_COULDNT_CONNECT));
    QVERIFY(refused.rawLocation.isEmpty());
    QVERIFY(refused.location.isEmpty());

    // Redirects are never followed, and only web addresses are fetched.
    if (location.startsWith(QLatin1String("file:"))) {
        const HttpResult fetched = http.get(result.location);
        QVERIFY(fetched.failed());
        // The refusal must come from the scheme, not from a file that could not be read, hence the
        // check for this very code.
        QCOMPARE(fetched.curlCode, int(CURLE_UNSUPPORTED_PROTOCOL));
        QVERIFY(fetched.body.isEmpty());
    }
}

void TestHttpClient::ignoresProxyEnvironment()
{
    StandIn standIn;
    QVERIFY2(standIn.start(), qPrintable(standIn.error()));
    const QByteArray nowhere = "http://127.0.0.1:" + QByteArray::number(FreeLocalPort());
    // For plain HTTP libcurl itself reads only the lower-case name. Both are set so that neither
    // spelling can steer the client.
    qputenv("http_proxy", nowhere);
    qputenv("HTTP_PROXY", nowhere);
    HttpClient http;
    const HttpResult direct = http.get(standIn.url(QStringLiteral("/size.txt")));
    // A proxy that is named is used, and there is nobody there.
    QVERIFY(http.setProxy(QStringLiteral("127.0.0.1"), int(FreeLocalPort()), QString(), QString()));
    const HttpResult proxied = http.get(standIn.url(QStringLiteral("/size.txt")));
    // An empty host takes the proxy away again, which directAgain shows on the same client.
    QVERIFY(http.setProxy(QString(), 0, QString(), QString()));
    const HttpResult directAgain = http.get(standIn.url(QStringLiteral("/size.txt")));
    // Cleared before the first check on the results: a failing check returns at once and would
    // leave the variables set for the tests that follow.
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");

    QVERIFY2(!direct.failed(), qPrintable(direct.errorText));
    QCOMPARE(direct.body, QByteArray("2000\r\n"));
    QCOMPARE(proxied.curlCode, int(CURLE_COULDNT_CONNECT));
    QVERIFY(!proxied.errorText.isEmpty());
    QVERIFY2(!directAgain.failed(), qPrintable(directAgain.errorText));
}

void TestHttpClient::boundedTimeOut()
{
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--hang")}), qPrintable(standIn.error()));
    // No events object is given, so nobody can break this request off, and a server that never
    // answers leaves only the time-out to end it.
    HttpClient http;
    QVERIFY(http.setTimeouts(std::chrono::milliseconds(2000), std::chrono::milliseconds(300)));
    const HttpResult result = http.get(standIn.url(QStringLiteral("/size.txt")));
    QCOMPARE(result.curlCode, int(CURLE_OPERATION_TIMEDOUT));
    // A time-out and a break-off both count as failed; brokenOff and curlCode tell them apart.
    QVERIFY(!result.brokenOff);
    QVERIFY(result.failed());
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
