// SPDX-License-Identifier: GPL-3.0-or-later

// The service exchanges as they go out on the wire, seen by a recorder that
// shares no code with the stand-in service: how many requests of each kind,
// on which connection, and the bytes of the upload's form.

#include "core/definitions.h"
#include "core/programfolder.h"
#include "recordingevents.h"
#include "support/randombytes.h"
#include "support/testfiles.h"
#include "support/wirerecorder.h"
#include "upload/serviceprotocol.h"
#include "upload/transfererror.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

// Runs ServiceProtocol against a WireRecorder and compares what the recorder noted with what
// should have gone out. Each test gives the recorder a list of rules, pairing the start of a
// request with an answer or a fault, then logs in or uploads and reads the outcome from
// OutcomeText or from a thrown TransferError. The recorded requests are compared only after the
// last step. A login leaves its identifier in the global UserId, which the tests hand on to
// UploadFile(), so init() resets the program state before each test. The two texts here are the
// outcomes that an upload reports.
const QString Sent = QStringLiteral("v pořádku");
const QString Failed = QStringLiteral("chyba přenosu");

QJsonObject reply(int status, const QString &body = {}, const QJsonArray &headers = {})
{
    return QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("body"), body},
                       {QStringLiteral("headers"), headers}};
}

// A negative times leaves the key out, and the rule then has no limit: RedirectRule, which has no
// such key either, serves three uploads in connectionKeptBetweenFiles().
QJsonObject act(const QString &action, int times = -1, int bytes = 0)
{
    QJsonObject rule{{QStringLiteral("action"), action}, {QStringLiteral("bytes"), bytes}};
    if (times >= 0)
        rule.insert(QStringLiteral("times"), times);
    return rule;
}

// Takes the rule by value, so the shared constant stays unlimited. The copy is used up by one
// request, and the next rule that matches takes over.
QJsonObject once(QJsonObject rule)
{
    rule.insert(QStringLiteral("times"), 1);
    return rule;
}

const QJsonObject LoginRule = WireRule(QStringLiteral("GET /login.php"), reply(200, QStringLiteral("4700")));
// The Location sends the protocol on to the result page, so an upload answered by this rule is
// followed by GET /vysledek/1.
const QJsonObject RedirectRule = WireRule(
    QStringLiteral("POST /ul/upload.cgi"),
    reply(302, {}, QJsonArray{QJsonArray{QStringLiteral("Location"), QStringLiteral("/vysledek/1")}}));
// Matches on the start of the path, so it answers /vysledek/1. A page beginning with OK gives the
// outcome Sent.
const QJsonObject ResultRule =
    WireRule(QStringLiteral("GET /vysledek/"), reply(200, QStringLiteral("OK  http://127.0.0.1:9/soubory/1/a.bin")));

// Takes all that follows the first question mark as the query:
// "/ul/upload.cgi?tmp_sid=abc&user_id=4700" gives "abc". A target without a query gives an empty
// string.
QString tmpSid(const WireRecorder::Request &request)
{
    return QUrlQuery(request.target.section(QLatin1Char('?'), 1)).queryItemValue(QStringLiteral("tmp_sid"));
}

} // namespace

class TestWire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void onePostPerAttempt_data();
    void onePostPerAttempt();
    void connectionKeptBetweenFiles();
    void formAsSent_data();
    void formAsSent();
    void loginAnswersThatCannotBeUsed_data();
    void loginAnswersThatCannotBeUsed();

private:
    QString makeFile(const QString &name, qsizetype size);

    // Serves as the program folder for the whole run and is removed with the test object.
    QTemporaryDir home;
    QTemporaryDir files;
};

void TestWire::initTestCase()
{
    QVERIFY(home.isValid() && files.isValid());
    // initTestCase() runs before the first init(), so the program state is never reset with the
    // user's own folder in force.
    qputenv("PARCELO_UPLOADER_HOME", home.path().toUtf8());
}

// Qt Test calls this before each data row too, so the rows of one table do not build on each
// other.
void TestWire::init()
{
    ResetProgramState();
}

QString TestWire::makeFile(const QString &name, qsizetype size)
{
    const QString path = files.filePath(name);
    // QVERIFY would return without a value, which a function returning a path cannot do; qFatal
    // ends the whole run instead.
    if (!WriteFileContents(path, RandomBytes(size)))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// requests and connections run in parallel: the n-th number tells which connection carried the
// n-th request, counted from 1. A login adds nothing to outcomes, so that list can be shorter than
// steps.
void TestWire::onePostPerAttempt_data()
{
    QTest::addColumn<QJsonArray>("rules");
    QTest::addColumn<QStringList>("steps");      // "login", or "upload" of the next file
    QTest::addColumn<QStringList>("outcomes");   // of the uploads, in order
    QTest::addColumn<QStringList>("requests");   // as recorded, in order
    QTest::addColumn<QList<int>>("connections"); // of those requests

    const QString login = QStringLiteral("GET /login.php");
    // The recorder's lines leave out the query, so the tmp_sid, which differs for each upload,
    // does not appear here.
    const QString post = QStringLiteral("POST /ul/upload.cgi");
    const QString result = QStringLiteral("GET /vysledek/1");
    const QStringList loginAndUpload{QStringLiteral("login"), QStringLiteral("upload")};

    // Every answer keeps its connection open. When the one a POST goes out
    // on dies, libcurl must not send the form again by itself: that would be
    // a second upload under the same temporary identifier.
    QTest::newRow("POST read whole, then the connection closed without an answer")
        << QJsonArray{LoginRule, WireRule(post, act(QStringLiteral("close")))} << loginAndUpload
        << QStringList{Failed} << QStringList{login, post} << QList<int>{1, 1};
    // The -1 repeats the default, only so that bytes can be given after it. The file has 300000
    // bytes, so the form is cut long before its end.
    QTest::newRow("connection closed after 100 bytes of the form")
        << QJsonArray{LoginRule, WireRule(post, act(QStringLiteral("cut"), -1, 100))} << loginAndUpload
        << QStringList{Failed} << QStringList{login, post} << QList<int>{1, 1};
    // The first POST uses up the single redirect and gets its result page. The second falls
    // through to the closing rule, gets no Location, and so no second result page is asked for.
    QTest::newRow("the second file's POST closed, on the connection of the first file")
        << QJsonArray{LoginRule, once(RedirectRule), ResultRule, WireRule(post, act(QStringLiteral("close")))}
        << QStringList{QStringLiteral("login"), QStringLiteral("upload"), QStringLiteral("upload")}
        << QStringList{Sent, Failed} << QStringList{login, post, result, post} << QList<int>{1, 1, 1, 1};
    // A GET that finds its kept connection closed asks once more, on a new
    // one; the result is what counts.
    QTest::newRow("result page closed without an answer: asked once more")
        << QJsonArray{LoginRule, RedirectRule, WireRule(QStringLiteral("GET /vysledek/"), act(QStringLiteral("close"), 1)),
                      ResultRule}
        << loginAndUpload << QStringList{Sent} << QStringList{login, post, result, result} << QList<int>{1, 1, 1, 2};
    // The first login uses up the single answer, the second meets the closing rule, and its
    // repetition reaches the unlimited LoginRule on connection 2. Two steps thus make three
    // requests.
    QTest::newRow("second login closed without an answer: asked once more")
        << QJsonArray{once(LoginRule), WireRule(login, act(QStringLiteral("close"), 1)), LoginRule}
        << QStringList{QStringLiteral("login"), QStringLiteral("login")} << QStringList{}
        << QStringList{login, login, login} << QList<int>{1, 1, 2};
}

void TestWire::onePostPerAttempt()
{
    QFETCH(QJsonArray, rules);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, outcomes);
    QFETCH(QStringList, requests);
    QFETCH(QList<int>, connections);

    WireRecorder wire;
    QVERIFY2(wire.start(rules), qPrintable(wire.error()));
    RecordingEvents events;
    // One object serves all steps of a row, so that an upload can go out on the connection the
    // login opened.
    ServiceProtocol protocol(events, wire.host());
    QStringList seen;
    int file = 0;
    for (const QString &step : steps) {
        if (step == QLatin1String("login")) {
            QVERIFY(protocol.Login(QStringLiteral("demo"), QStringLiteral("heslo")));
            QCOMPARE(UserId.get(), QStringLiteral("4700"));
        } else {
            const QString path = makeFile(QStringLiteral("soubor%1.bin").arg(++file), 300000);
            // UploadFile() returns true for a transfer that failed as well; whether the file got
            // through is told by OutcomeText alone.
            QVERIFY(protocol.UploadFile(path, UserId.get()));
            seen << protocol.OutcomeText;
            // A connection that died is a failure that a new attempt may mend.
            if (protocol.OutcomeText == Failed)
                QCOMPARE(protocol.UploadFailure.kind, FailureKind::ConnectionLost);
        }
    }
    QCOMPARE(seen, outcomes);

    const QList<WireRecorder::Request> recorded = wire.requests();
    QCOMPARE(wire.lines(), requests);
    QList<int> conns;
    QSet<QString> sids;
    int posts = 0;
    for (const WireRecorder::Request &r : recorded) {
        conns << r.conn;
        if (r.method == QLatin1String("POST")) {
            ++posts;
            // A set drops repeats, so two POSTs under one identifier would leave it smaller than
            // posts.
            sids.insert(tmpSid(r));
        }
    }
    QCOMPARE(conns, connections);
    // Every attempt has a temporary identifier of its own.
    QCOMPARE(sids.size(), posts);
}

void TestWire::connectionKeptBetweenFiles()
{
    WireRecorder wire;
    QVERIFY2(wire.start({LoginRule, RedirectRule, ResultRule}), qPrintable(wire.error()));
    RecordingEvents events;
    ServiceProtocol protocol(events, wire.host());
    QVERIFY(protocol.Login(QStringLiteral("demo"), QStringLiteral("heslo")));
    QList<qint64> sizes;
    for (int i = 0; i < 3; ++i) {
        const QString path = makeFile(QStringLiteral("kept%1.bin").arg(i), 1000 * (i + 1));
        QVERIFY(protocol.UploadFile(path, UserId.get()));
        QCOMPARE(protocol.OutcomeText, Sent);
    }

    // One connection kept open carries the login and every file.
    const QList<WireRecorder::Request> recorded = wire.requests();
    // One login, then a POST and a result page for each of the three files: seven requests.
    QCOMPARE(wire.lines(), (QStringList{QStringLiteral("GET /login.php"), QStringLiteral("POST /ul/upload.cgi"),
                                        QStringLiteral("GET /vysledek/1"), QStringLiteral("POST /ul/upload.cgi"),
                                        QStringLiteral("GET /vysledek/1"), QStringLiteral("POST /ul/upload.cgi"),
                                        QStringLiteral("GET /vysledek/1")}));
    QList<int> conns;
    QSet<QString> sids;
    for (const WireRecorder::Request &r : recorded) {
        conns << r.conn;
        QVERIFY(r.complete);
        if (r.method == QLatin1String("POST")) {
            // The recorder keeps header names in lower case. The length announced must be the
            // length that arrived.
            QCOMPARE(r.headers.value(QStringLiteral("content-length")).toLongLong(), r.bodyLength);
            sids.insert(tmpSid(r));
        }
    }
    // The outer parentheses keep the macro from taking the commas of the list for its own.
    QCOMPARE(conns, (QList<int>{1, 1, 1, 1, 1, 1, 1}));
    QCOMPARE(sids.size(), 3);
}

void TestWire::formAsSent_data()
{
    // The part name and type are bytes, not text, because they are compared with the raw form.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("partName");
    QTest::addColumn<QByteArray>("contentType");
    QTest::newRow("plain") << "zprava.txt" << QByteArray("zprava.txt") << QByteArray("text/plain");
    QTest::newRow("Czech letters, as UTF-8") << "Žluťoučký kůň.JPG" << QByteArray("Žluťoučký kůň.JPG")
                                             << QByteArray("image/jpeg");
    // Only the outer blanks go: the one before ".bin" stays in the part name, while the file on
    // disk keeps its full name.
    QTest::newRow("blanks around left out") << "  mezery .bin " << QByteArray("mezery .bin")
                                            << QByteArray("application/octet-stream");
}

void TestWire::formAsSent()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, partName);
    QFETCH(QByteArray, contentType);

    WireRecorder wire;
    QVERIFY2(wire.start({RedirectRule, ResultRule}), qPrintable(wire.error()));
    const QByteArray bytes = RandomBytes(70000, 7);
    const QString path = files.filePath(fileName);
    QVERIFY(WriteFileContents(path, bytes));
    RecordingEvents events;
    ServiceProtocol protocol(events, wire.host());
    // No login comes first, and no rule answers one: the identifier is passed in directly.
    QVERIFY(protocol.UploadFile(path, QStringLiteral("4700")));

    const QList<WireRecorder::Request> recorded = wire.requests();
    // The POST and its result page. It also makes sure that first() below has an element to refer
    // to.
    QCOMPARE(recorded.size(), 2);
    const WireRecorder::Request &post = recorded.first();
    QCOMPARE(post.method, QStringLiteral("POST"));
    // The anchors at both ends rule out any further query item, and the order of the two is fixed
    // as well.
    QVERIFY2(QRegularExpression(QStringLiteral("\\A/ul/upload.cgi\\?tmp_sid=[0-9a-v]{33}&user_id=4700\\z"))
                 .match(post.target)
                 .hasMatch(),
             qPrintable(post.target));
    // No header of the program's own: no Expect, no chunks.
    QVERIFY(!post.headers.contains(QStringLiteral("expect")));
    // Chunks would put size lines between the file's bytes, and the form could not be compared as
    // one piece.
    QVERIFY(!post.headers.contains(QStringLiteral("transfer-encoding")));
    const QString type = post.headers.value(QStringLiteral("content-type"));
    QVERIFY2(type.startsWith(QStringLiteral("multipart/form-data; boundary=")), qPrintable(type));
    // Everything after the first equals sign, so a boundary that held another one would still be
    // whole.
    const QByteArray boundary = type.section(QLatin1Char('='), 1).toLatin1();
    QVERIFY(!boundary.isEmpty());

    // One part: its headers, the file's bytes, the closing boundary.
    const qsizetype headEnd = post.raw.indexOf("\r\n\r\n");
    QVERIFY(headEnd > 0);
    // Skips the four bytes of the blank line that ends the request's headers.
    const QByteArray body = post.raw.mid(headEnd + 4);
    QCOMPARE(body.size(), post.bodyLength);
    // The boundary is the one piece taken from the request itself. The line break before the
    // closing boundary belongs to the delimiter, not to the file.
    const QByteArray expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"upfile_0\"; filename=\""
                                + partName + "\"\r\nContent-Type: " + contentType + "\r\n\r\n" + bytes + "\r\n--"
                                + boundary + "--\r\n";
    // On a mismatch the first 300 bytes are shown: they hold the part's headers, and what follows
    // is random.
    QVERIFY2(body == expected, body.left(300).constData());
}

// In UTF-8 "é" is two bytes, so the first body has 4,000,000. Percent-encoded, each letter becomes
// %C3%A9, six characters, which makes 12,000,000 in the address.
void TestWire::loginAnswersThatCannotBeUsed_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QString>("reason");
    const auto repeated = [](const QString &text, int times) {
        return QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("repeat"), times}};
    };
    // Two million "é" fit the answer's cap, but percent-encoded in the
    // upload's address they are far beyond what libcurl takes.
    QTest::newRow("an identifier too long for an upload's address")
        << QJsonObject{{QStringLiteral("body"), QJsonArray{repeated(QStringLiteral("é"), 2000000)}}}
        << "Odpověď serveru je příliš dlouhá.";
    // Apart from the padding the answer is a usable login, down to the body 4700, so the length of
    // that header is the only reason to fail.
    QTest::newRow("a header line without end")
        << QJsonObject{{QStringLiteral("action"), QStringLiteral("raw")},
                       {QStringLiteral("raw"),
                        QJsonArray{QStringLiteral("HTTP/1.1 200 OK\r\nX-Padding: "), repeated(QStringLiteral("a"), 300000),
                                   QStringLiteral("\r\nContent-Length: 4\r\n\r\n4700")}}}
        << "Hlavička odpovědi serveru je příliš dlouhá.";
}

// The login fails with its reason, and nothing else goes out: no upload is
// tried with what the login could not give.
void TestWire::loginAnswersThatCannotBeUsed()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, reason);
    WireRecorder wire;
    QVERIFY2(wire.start({WireRule(QStringLiteral("GET /login.php"), rule)}), qPrintable(wire.error()));
    RecordingEvents events;
    ServiceProtocol protocol(events, wire.host());
    try {
        // These failures arrive as an exception, so QFAIL is reached whenever Login() returns,
        // whatever its value.
        protocol.Login(QStringLiteral("demo"), QStringLiteral("heslo"));
        QFAIL("the login should have failed");
    } catch (const TransferError &failure) {
        QCOMPARE(failure.text(), reason);
        // Unlike the ConnectionLost of a dropped upload: an answer did come, but it is of no use.
        QCOMPARE(failure.failure().kind, FailureKind::BadAnswer);
    }
    QVERIFY(UserId.isEmpty());
    QCOMPARE(wire.lines(), QStringList{QStringLiteral("GET /login.php")});
}

// Runs on a QCoreApplication, so the test needs no display. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestWire)
#include "tst_wire.moc"
