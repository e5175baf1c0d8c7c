// SPDX-License-Identifier: GPL-3.0-or-later

// The login and the upload exchanges against the stand-in service: every
// way an upload can end, and the login's answers and failures.

#include "core/datetimetext.h"
#include "core/definitions.h"
#include "core/programfolder.h"
#include "core/visiblecontrols.h"
#include "recordingevents.h"
#include "support/freeport.h"
#include "support/randombytes.h"
#include "support/stallfs.h"
#include "support/standin.h"
#include "support/testfiles.h"
#include "upload/serviceprotocol.h"
#include "upload/transfererror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using Direction = IWorkEvents::Direction;
using Work = RecordingEvents::Work;

namespace {

// What stands at the path when UploadFile opens it. Small is 256 KiB + 3 bytes and Large is 24
// MiB; apart from Missing, the other kinds first write the small file and then replace it or
// change its permissions.
enum class FileKind { Small, Large, Missing, Folder, Unreadable, Fifo, Device, Socket };
// What the onWork callback does in the middle of UploadFile, so that the change hits a transfer
// under way and not one about to begin.
enum class Act { Nothing, StopAtFirstSend, StopWhileCapped, StopAtResultPage, TruncateAtFirstSend, LiftCapAtFirstSend };
enum class Peer { StandIn, ClosedPort };


// Asked anew at each call and not kept in a constant, because the program folder is only settled
// once initTestCase has set the environment.
QString logPath()
{
    return ProgramFilePath(ActivityLogFileName);
}

// QFileInfo gives 0 for a file that does not exist, so an offset taken before the first entry is a
// valid start for logSince.
qint64 logSize()
{
    return QFileInfo(logPath()).size();
}

// Reads from an offset to the end, so a test sees what was written after its own logSize call and
// not what earlier rows left. A log that cannot be opened gives the same empty array as one that
// did not grow.
QByteArray logSince(qint64 offset)
{
    QFile f(logPath());
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    return f.readAll();
}

// The entry's text when `written` is one whole "upload" entry written between
// the two moments; "<bad entry>" otherwise.
QString uploadEntryText(const QByteArray &written, const QString &before, const QString &after)
{
    const QString text = QString::fromUtf8(written);
    // The entry's stamp may equal either reading. A quick upload during which the clock moves on
    // to the next second therefore still matches.
    for (const QString &moment : {before, after}) {
        const QString head = moment + QStringLiteral(" \"upload\" >");
        // Cuts off the head and the closing line break: a moment M and the bytes M "upload" >x
        // followed by CR LF give x. Line breaks inside the text are not looked for here, so a test
        // that cares must count them itself.
        if (text.startsWith(head) && text.endsWith(QStringLiteral("\r\n")))
            return text.mid(head.size()).chopped(2);
    }
    // The patterns in uploadOutcomes begin with the file's path, so this text cannot match them
    // and appears in the failure message instead.
    return QStringLiteral("<bad entry>");
}

} // namespace

// The macro lets the type travel in a QVariant, which is how Qt Test carries table columns from
// addColumn to QFETCH. It has to stand at global scope, outside the unnamed namespace the enums
// live in.
Q_DECLARE_METATYPE(FileKind)
Q_DECLARE_METATYPE(Act)
Q_DECLARE_METATYPE(Peer)
Q_DECLARE_METATYPE(FailureKind)

class TestServiceProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once, before the first test.
    void initTestCase();
    // Qt Test runs this slot before each test function and, where there is a table, before each of
    // its rows.
    void init();

    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row.
    // Renaming only one of the two breaks the pair.
    void login_data();
    void login();
    void loginFailures_data();
    void loginFailures();

    void uploadOutcomes_data();
    void uploadOutcomes();
    void stalledFileSystem_data();
    void stalledFileSystem();
    void partNameAndType_data();
    void partNameAndType();
    void requestCarriesSessionAndIdentifiers();
    void downloadAddressServesTheFile();
    void cappedFilesShareTheSteps();
    void logEntryStaysOneLine();
    void failedLogWriteLosesOnlyTheEntry();
    void temporaryIdentifiers();

private:
    // The program folder for the whole run, deleted together with the test object. The log in it
    // is shared by the tests, which is why they compare it from an offset.
    QTemporaryDir home;
};

// The variable must be set before a test asks for the program folder. The last check proves it
// took effect; if it fails, Qt Test runs none of the tests, so no log entry lands in a user's real
// folder.
void TestServiceProtocol::initTestCase()
{
    QVERIFY(home.isValid());
    qputenv("PARCELO_UPLOADER_HOME", home.path().toUtf8());
    QCOMPARE(ProgramFolder(), home.path());
}

// Rows change program-wide values such as UserId and MaxBaud, so the reset runs before each row
// and not just once per function.
void TestServiceProtocol::init()
{
    ResetProgramState();
}

// ---------------------------------------------------------------- login

void TestServiceProtocol::login_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    // The expected return value of Login. It is kept apart from userId because an accepted login
    // can still leave the identifier empty.
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("userId");

    // The account is given as name:password. The second row differs from it only in the case of
    // one letter, so the password has to be compared exactly.
    const QStringList demo{QStringLiteral("--account"), QStringLiteral("demo:demo")};
    QTest::newRow("accepted") << demo << "demo" << "demo" << true << "4700";
    QTest::newRow("wrong password") << demo << "demo" << "Demo" << false << "";
    QTest::newRow("refused") << QStringList{QStringLiteral("--refuse-login")} << "demo" << "demo" << false << "";
    // This row and the next two fix how exactly a refusal has to read: a line break after the
    // word, a blank before it or lower case makes the answer an identifier. It is then stored
    // untrimmed, the CR LF included.
    QTest::newRow("ERROR with a line break is an identifier")
        << QStringList{QStringLiteral("--login-answer"), QStringLiteral("ERROR\r\n")} << "a" << "b" << true
        << "ERROR\r\n";
    QTest::newRow("ERROR after a blank is an identifier")
        << QStringList{QStringLiteral("--login-answer"), QStringLiteral(" ERROR")} << "a" << "b" << true << " ERROR";
    QTest::newRow("lower-case error is an identifier")
        << QStringList{QStringLiteral("--login-answer"), QStringLiteral("error")} << "a" << "b" << true << "error";
    // Login returns true here although UserId ends up empty. Callers that need an identifier must
    // test UserId and not the return value.
    QTest::newRow("empty answer: accepted, still no identifier")
        << QStringList{QStringLiteral("--login-answer"), QString()} << "a" << "b" << true << "";
    QTest::newRow("reserved characters reach the service unchanged")
        << QStringList{QStringLiteral("--account"), QStringLiteral("a&b=c#d e+f:p&=#?% w+")} << "a&b=c#d e+f"
        << "p&=#?% w+" << true << "4700";
    QTest::newRow("Czech letters")
        << QStringList{QStringLiteral("--account"), QStringLiteral("jméno:heslíčko")} << "jméno" << "heslíčko" << true
        << "4700";
    // An empty password must go to the service like any other and not be turned down beforehand.
    QTest::newRow("empty password is tried")
        << QStringList{QStringLiteral("--account"), QStringLiteral("demo:")} << "demo" << "" << true << "4700";
}

void TestServiceProtocol::login()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QFETCH(QString, userId);

    StandIn standIn;
    QVERIFY2(standIn.start(arguments), qPrintable(standIn.error()));
    RecordingEvents events;
    ServiceProtocol protocol(events, standIn.host());
    // A leftover identifier makes the refused rows meaningful: they expect an empty UserId, so
    // Login has to clear the old value and not merely leave it alone.
    UserId.set(QStringLiteral("from an earlier login"));
    const qint64 logBefore = logSize();

    QCOMPARE(protocol.Login(name, password), accepted);
    QCOMPARE(UserId.get(), userId);
    // The login is not logged and reports no upload.
    QCOMPARE(logSize(), logBefore);
    QVERIFY(events.rows.isEmpty());
}

// Each row is a login that must end in a TransferError. A refusal by the service is no such
// failure: Login returns false for it, as the login table shows.
void TestServiceProtocol::loginFailures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<bool>("breakOff");
    // The HTTP status the exception carries, 0 where no answer came. The column is long like the
    // value it is compared with, and Qt Test insists on the exact type, hence 0L and 500L in the
    // rows.
    QTest::addColumn<long>("status");
    QTest::addColumn<QString>("reason"); // how the text begins
    QTest::addColumn<FailureKind>("failure");

    const QString redirect = QStringLiteral("Server odpověděl přesměrováním.");
    // Builds the arguments for one status. Being a list, the result can be joined with others, as
    // in status("302") + elsewhere.
    const auto status = [](const char *code) {
        return QStringList{QStringLiteral("--login-status"), QString::fromLatin1(code)};
    };
    // Used without a status argument, this gives an answer of 200 with a Location, which the login
    // must treat as a redirect too.
    const QStringList elsewhere{QStringLiteral("--login-location"), QStringLiteral("/elsewhere")};
    QTest::newRow("nobody listens") << QStringList() << Peer::ClosedPort << false << 0L
                                    << "Nelze se spojit se serverem: spojení odmítnuto" << FailureKind::ConnectionRefused;
    QTest::newRow("error status") << status("500") << Peer::StandIn << false << 500L
                                  << "Server odpověděl chybou HTTP 500." << FailureKind::ErrorStatus;
    QTest::newRow("not found") << status("404") << Peer::StandIn << false << 404L
                               << "Server odpověděl chybou HTTP 404." << FailureKind::ErrorStatus;
    // Every redirect says so, whether its status or its Location tells.
    QTest::newRow("redirect") << status("302") + elsewhere << Peer::StandIn << false << 302L << redirect
                              << FailureKind::BadAnswer;
    QTest::newRow("307 with a Location") << status("307") + elsewhere << Peer::StandIn << false << 307L << redirect
                                         << FailureKind::BadAnswer;
    QTest::newRow("301 without a Location") << status("301") << Peer::StandIn << false << 301L << redirect
                                            << FailureKind::BadAnswer;
    QTest::newRow("200 with a Location") << elsewhere << Peer::StandIn << false << 200L << redirect
                                         << FailureKind::BadAnswer;
    // Not modified is no redirect.
    QTest::newRow("304") << status("304") << Peer::StandIn << false << 304L << "Server odpověděl chybou HTTP 304."
                         << FailureKind::ErrorStatus;
    // The status stays 200 although the login fails: the fault lies in the length of the answer,
    // so the kind is BadAnswer and not ErrorStatus.
    QTest::newRow("endless answer")
        << QStringList{QStringLiteral("--login-answer-size"), QStringLiteral("50000000")} << Peer::StandIn << false
        << 200L << "Odpověď serveru je příliš dlouhá." << FailureKind::BadAnswer;
    // The account's password differs from the one tried. If the break were ignored, Login would
    // return false instead of throwing, and the test would reach its QFAIL.
    QTest::newRow("broken off") << QStringList{QStringLiteral("--account"), QStringLiteral("demo:x")}
                                << Peer::StandIn << true << 0L << "Přihlášení bylo přerušeno."
                                << FailureKind::BrokenOff;
}

// Expects Login to throw, then checks the exception's fields, that its text gives away no part of
// the password, and that UserId is cleared all the same.
void TestServiceProtocol::loginFailures()
{
    QFETCH(QStringList, arguments);
    QFETCH(Peer, peer);
    QFETCH(bool, breakOff);
    QFETCH(long, status);
    QFETCH(QString, reason);
    QFETCH(FailureKind, failure);

    StandIn standIn;
    QString host = QStringLiteral("127.0.0.1:") + QString::number(FreeLocalPort());
    if (peer == Peer::StandIn) {
        QVERIFY2(standIn.start(arguments), qPrintable(standIn.error()));
        host = standIn.host();
    }
    RecordingEvents events;
    events.breakOff = breakOff;
    ServiceProtocol protocol(events, host);
    UserId.set(QStringLiteral("from an earlier login"));
    // The accented letter and the & split the password into pieces that survive encoding.
    // Percent-encoded it would read tajn%C3%A9%26heslo, which a search for the whole password
    // misses but the searches for tajn and heslo find.
    const QString password = QStringLiteral("tajné&heslo");

    try {
        protocol.Login(QStringLiteral("demo"), password);
        // Reached when Login returns at all, be it true or false; both are wrong for these rows.
        QFAIL("the login should have thrown");
    } catch (const TransferError &e) {
        QCOMPARE(e.brokenOff(), breakOff);
        QCOMPARE(e.status(), status);
        QCOMPARE(e.failure().kind, failure);
        // Only the beginning is compared, so the text may go on with further details of the
        // failure.
        QVERIFY2(e.text().startsWith(reason), qPrintable(e.text()));
        QVERIFY2(!e.text().contains(password) && !e.text().contains(QStringLiteral("tajn")), qPrintable(e.text()));
        QVERIFY2(!e.text().contains(QStringLiteral("heslo")), qPrintable(e.text()));
    }
    // Checked outside the handler, after the exception has passed: a login that throws must not
    // leave the earlier user's identifier behind for the next upload.
    QVERIFY(UserId.isEmpty());
}

// ---------------------------------------------------------------- upload

void TestServiceProtocol::uploadOutcomes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<FileKind>("file");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<Act>("act");
    // The value for MaxBaud; 0 means no cap. At 256 the rate is 32 KiB/s, so 800 gives 100 KiB/s
    // and 8000 gives 1000 KiB/s.
    QTest::addColumn<int>("maxBaud");
    QTest::addColumn<QString>("outcome");
    // The expected return value of UploadFile: whether the file is finished with, not whether it
    // arrived. Failed rows have true as well; only the two stopped during sending have false.
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("withUrl");
    QTest::addColumn<QString>("logDetail"); // a pattern; URL stands for the download address
    QTest::addColumn<bool>("stored");
    QTest::addColumn<FailureKind>("failure");

    const QString sent = QStringLiteral("v pořádku");
    const QString failed = QStringLiteral("chyba přenosu");
    const QString stopped = QStringLiteral("zastaveno");
    const QString id = QStringLiteral("4700");
    // URL is replaced in uploadOutcomes once the real address is known. Reasons used in this table
    // must therefore not contain these three letters themselves.
    const QString sentDetail = QStringLiteral("v pořádku - URL");
    // A failure's entry carries the reason (a pattern) in its brackets.
    const auto because = [](const QString &reason) -> QString {
        // Only the fixed part is escaped; the reason goes in as a pattern. With HTTP 4\d\d the
        // result matches "chyba přenosu (HTTP 404)" as well as the same text with 414.
        return QRegularExpression::escape(QStringLiteral("chyba přenosu (")) + reason + QStringLiteral("\\)");
    };
    // For reasons meant literally. Without the escaping, the dots, brackets and question marks in
    // a service's answer would act as pattern signs.
    const auto plainly = [&because](const char *reason) -> QString {
        return because(QRegularExpression::escape(QString::fromUtf8(reason)));
    };
    // The service has the file, only its page could not be read: the reason
    // (a pattern) of the page.
    const auto pageLost = [&because](const QString &reason) -> QString {
        // Two brackets close at the end: one added here for the inner "(stránka s výsledkem: ",
        // the other by because for the outer one.
        return because(QRegularExpression::escape(
                           QStringLiteral("služba soubor přijala, ale jeho adresu nelze přečíst (stránka s výsledkem: "))
                       + reason + QStringLiteral("\\)"));
    };
    // Converts from UTF-8 because some arguments hold letters such as ž. An empty literal stays in
    // the list as an empty argument, which the row with the empty result page relies on.
    const auto args = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *a : list)
            out << QString::fromUtf8(a);
        return out;
    };

    QTest::newRow("sent") << QStringList() << Peer::StandIn << FileKind::Small << id << Act::Nothing << 0 << sent
                          << true << true << sentDetail << true << FailureKind::None;
    QTest::newRow("sent under a speed cap") << QStringList() << Peer::StandIn << FileKind::Small << id
                                            << Act::Nothing << 40000 << sent << true << true << sentDetail << true
        << FailureKind::None;
    // At 8000, about 1000 KiB/s, the 24 MiB would take some 25 seconds. The row shows that a
    // change of MaxBaud during the transfer is harmless and the file still arrives whole.
    QTest::newRow("cap lifted while sending") << QStringList() << Peer::StandIn << FileKind::Large << id
                                              << Act::LiftCapAtFirstSend << 8000 << sent << true << true
                                              << sentDetail << true << FailureKind::None;
    // The opposite of the login, where a 200 with a Location is a failure: after an upload the
    // Location leads to the result page and is followed whatever the redirecting status.
    QTest::newRow("200 with a Location is a redirect")
        << args({"--post-status", "200"}) << Peer::StandIn << FileKind::Small << id << Act::Nothing << 0 << sent
        << true << true << sentDetail << true << FailureKind::None;
    // Without retries the file is finished with at once: it is never sent
    // again without end.
    QTest::newRow("200 without a redirect fails with its reason")
        << args({"--post-200"}) << Peer::StandIn << FileKind::Small << id << Act::Nothing << 0 << failed << true
        << false << plainly("služba nevrátila adresu souboru") << true << FailureKind::NoRedirect;
    // The empty logDetail does not mean that nothing is logged. The entry must be exactly the path
    // followed by " - ", because the pattern is anchored at both ends.
    QTest::newRow("stopped") << QStringList() << Peer::StandIn << FileKind::Large << id << Act::StopAtFirstSend << 0
                             << stopped << false << false << "" << false << FailureKind::BrokenOff;
    // At 800, about 100 KiB/s, the file would need some four minutes. The stop has to take effect
    // while the transfer is being held back.
    QTest::newRow("stopped under a speed cap") << QStringList() << Peer::StandIn << FileKind::Large << id
                                               << Act::StopWhileCapped << 800 << stopped << false << false << ""
                                               << false << FailureKind::BrokenOff;
    // By now the service has the whole file. The outcome is therefore a failure that is finished
    // with, not "zastaveno", which would keep the file queued and send it a second time; only the
    // failure kind tells of the stop.
    QTest::newRow("stopped while the result page is read")
        << args({"--slow-result", "30000"}) << Peer::StandIn << FileKind::Small << id << Act::StopAtResultPage << 0
        << failed << true << false << pageLost(QRegularExpression::escape(QStringLiteral("přerušeno"))) << true << FailureKind::BrokenOff;
    // Success without an address: the entry ends right after "v pořádku - ", and DownloadUrl must
    // be empty and not keep the value of the file before.
    QTest::newRow("OK alone") << args({"--result-text", "OK"}) << Peer::StandIn << FileKind::Small << id
                              << Act::Nothing << 0 << sent << true << false
                              << QRegularExpression::escape(QStringLiteral("v pořádku - ")) << true
        << FailureKind::None;
    QTest::newRow("OK, blanks and the address")
        << args({"--result-text", " \r\nOK  http://h/x/ž.txt \r\n"}) << Peer::StandIn << FileKind::Small << id
        << Act::Nothing << 0 << sent << true << true
        << QRegularExpression::escape(QStringLiteral("v pořádku - http://h/x/ž.txt")) << true << FailureKind::None;
    // U+FEFF does not count as white space in Qt, so trimming alone would leave it in front of OK
    // and the answer would look like a refusal.
    QTest::newRow("byte-order mark before OK")
        << QStringList{QStringLiteral("--result-text"), QChar(0xFEFF) + QStringLiteral("OK  http://h/x/bom.txt")}
        << Peer::StandIn << FileKind::Small << id
        << Act::Nothing << 0 << sent << true << true
        << QRegularExpression::escape(QStringLiteral("v pořádku - http://h/x/bom.txt")) << true << FailureKind::None;
    // The service's own words where it gave any.
    QTest::newRow("lower-case ok") << args({"--result-text", "ok: http://h/x"}) << Peer::StandIn << FileKind::Small
                                   << id << Act::Nothing << 0 << failed << true << false << plainly("ok: http://h/x")
                                   << true << FailureKind::ServiceRefused;
    // The page's closing line break is not part of the reason, which is why the expected text ends
    // with the last tag.
    QTest::newRow("garbage answer") << args({"--result-text", "<html><b>Fehler</b></html>\n"}) << Peer::StandIn
                                    << FileKind::Small << id << Act::Nothing << 0 << failed << true << false
                                    << plainly("<html><b>Fehler</b></html>") << true << FailureKind::ServiceRefused;
    // A page that is no text (a compressed or binary body) gives the
    // program's own reason, and a long one is cut: neither reaches the log,
    // the history or a script whole.
    QTest::newRow("binary junk") << args({"--result-junk", "5000"}) << Peer::StandIn << FileKind::Small << id
                                 << Act::Nothing << 0 << failed << true << false
                                 << pageLost(QRegularExpression::escape(QStringLiteral("nesrozumitelná odpověď služby"))) << true
                                 << FailureKind::BadAnswer;
    // Runs of blanks and line breaks shrink to one blank, so the page begins with "Fehler <p>", 10
    // characters. With 190 of the 3000 x that makes 200 characters, and an ellipsis marks the cut.
    const QString longPage = QStringLiteral("Fehler\r\n\r\n\t<p>") + QString(3000, QLatin1Char('x'));
    QTest::newRow("long page cut") << QStringList{QStringLiteral("--result-text"), longPage} << Peer::StandIn
                                   << FileKind::Small << id << Act::Nothing << 0 << failed << true << false
                                   << because(QRegularExpression::escape(QStringLiteral("Fehler <p>")
                                                                         + QString(190, QLatin1Char('x'))
                                                                         + QChar(0x2026)))
                                   << true << FailureKind::ServiceRefused;
    // An empty page has no words of the service to quote, so the program's own text stands in,
    // while the kind is still ServiceRefused.
    QTest::newRow("empty result page")
        << args({"--result-text", ""}) << Peer::StandIn << FileKind::Small << id << Act::Nothing << 0 << failed
        << true << false << plainly("služba soubor nepřijala") << true << FailureKind::ServiceRefused;
    // Where the service gave no answer, the reason the program knows.
    QTest::newRow("result page far too long")
        << args({"--result-size", "20000000"}) << Peer::StandIn << FileKind::Small << id << Act::Nothing << 0
        << failed << true << false << pageLost(QRegularExpression::escape(QStringLiteral("nesrozumitelná odpověď služby"))) << true
        << FailureKind::BadAnswer;
    QTest::newRow("result page missing") << args({"--no-result-page"}) << Peer::StandIn << FileKind::Small << id
                                         << Act::Nothing << 0 << failed << true << false
                                         << pageLost(QRegularExpression::escape(QStringLiteral("HTTP 404"))) << true
        << FailureKind::ErrorStatus;
    // The pattern accepts any 4xx status, because the row is about surviving an overlong address
    // and not about the particular code a server picks to turn it down.
    QTest::newRow("Location of 64 KB") << args({"--location-size", "65536"}) << Peer::StandIn << FileKind::Small
                                       << id << Act::Nothing << 0 << failed << true << false
                                       << pageLost(QStringLiteral("HTTP 4\\d\\d")) << true
                                       << FailureKind::ErrorStatus;
    // Here the file itself was not accepted, so the reason is the bare status, without the words
    // about an accepted file that pageLost adds.
    QTest::newRow("error status without a Location")
        << args({"--post-status", "500", "--post-no-location"}) << Peer::StandIn << FileKind::Small << id
        << Act::Nothing << 0 << failed << true << false << plainly("HTTP 500") << false << FailureKind::ErrorStatus;
    QTest::newRow("service names the fault") << QStringList() << Peer::StandIn << FileKind::Small << "nobody"
                                             << Act::Nothing << 0 << failed << true << false
                                             << plainly("ERROR unknown user") << true << FailureKind::ServiceRefused;
    // Needs the large file: the small one has 262147 bytes and could be through before 300000 are
    // reached. How much had gone out varies from run to run, so the amount is matched by a
    // pattern.
    QTest::newRow("connection dropped mid-body")
        << args({"--drop-after", "300000"}) << Peer::StandIn << FileKind::Large << id << Act::Nothing << 0 << failed
        << true << false << because(QStringLiteral("spojení přerušeno po \\d+(\\.\\d+)? (KiB|MiB)")) << false
        << FailureKind::ConnectionLost;
    QTest::newRow("nobody listens") << QStringList() << Peer::ClosedPort << FileKind::Small << id << Act::Nothing
                                    << 0 << failed << true << false << plainly("spojení odmítnuto") << false
        << FailureKind::ConnectionRefused;
    // Needs the large file too, so that plenty is still unread when the callback cuts it to 1000
    // bytes.
    QTest::newRow("file shrinks while it is sent")
        << QStringList() << Peer::StandIn << FileKind::Large << id << Act::TruncateAtFirstSend << 0 << failed << true
        << false << plainly("soubor se při odesílání zkrátil") << false << FailureKind::FileChanged;
    QTest::newRow("file deleted") << QStringList() << Peer::StandIn << FileKind::Missing << id << Act::Nothing << 0
                                  << failed << true << false << plainly("soubor nelze číst") << false
                                  << FailureKind::FileUnreadable;
    QTest::newRow("folder instead of a file") << QStringList() << Peer::StandIn << FileKind::Folder << id
                                              << Act::Nothing << 0 << failed << true << false
                                              << plainly("není to obyčejný soubor") << false
                                              << FailureKind::NotRegularFile;
    QTest::newRow("file not readable") << QStringList() << Peer::StandIn << FileKind::Unreadable << id
                                       << Act::Nothing << 0 << failed << true << false << plainly("soubor nelze číst")
                                       << false << FailureKind::FileUnreadable;
    // Swapped in after the file was queued: the worker must neither block
    // on it nor send what it yields.
    QTest::newRow("FIFO instead of the file") << QStringList() << Peer::StandIn << FileKind::Fifo << id << Act::Nothing
                                              << 0 << failed << true << false << plainly("není to obyčejný soubor")
                                              << false << FailureKind::NotRegularFile;
    // Reading /dev/zero never reaches an end, so the type of the file must be checked and not just
    // whether it opens.
    QTest::newRow("link to a device") << QStringList() << Peer::StandIn << FileKind::Device << id << Act::Nothing << 0
                                      << failed << true << false << plainly("není to obyčejný soubor") << false
                                      << FailureKind::NotRegularFile;
    // A socket cannot be opened at all.
    QTest::newRow("socket instead of the file") << QStringList() << Peer::StandIn << FileKind::Socket << id
                                                << Act::Nothing << 0 << failed << true << false
                                                << plainly("soubor nelze číst") << false
                                                << FailureKind::FileUnreadable;
}

void TestServiceProtocol::uploadOutcomes()
{
    QFETCH(QStringList, arguments);
    QFETCH(Peer, peer);
    QFETCH(FileKind, file);
    QFETCH(QString, userId);
    QFETCH(Act, act);
    QFETCH(int, maxBaud);
    QFETCH(QString, outcome);
    QFETCH(bool, done);
    QFETCH(bool, withUrl);
    QFETCH(QString, logDetail);
    QFETCH(bool, stored);
    QFETCH(FailureKind, failure);

    // Permission bits do not hold root back, so the file would open and the expected failure could
    // not happen.
    if (file == FileKind::Unreadable && ::geteuid() == 0)
        QSKIP("root reads every file");

    StandIn standIn;
    QString host = QStringLiteral("127.0.0.1:") + QString::number(FreeLocalPort());
    if (peer == Peer::StandIn) {
        QVERIFY2(standIn.start(QStringList{QStringLiteral("--account"), QStringLiteral("demo:demo")} + arguments),
                 qPrintable(standIn.error()));
        host = standIn.host();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    // Random content makes a lost, repeated or misplaced block show in the comparison. The odd 3
    // bytes leave the last block partly filled, and 24 MiB is large enough for a callback to act
    // while much is still unsent.
    const QByteArray bytes = RandomBytes(file == FileKind::Large ? 24 * 1024 * 1024 : 256 * 1024 + 3);
    if (file != FileKind::Missing)
        QVERIFY(WriteFileContents(path, bytes));
    if (file == FileKind::Missing)
        QVERIFY(!QFile::exists(path));
    if (file == FileKind::Folder) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data.bin")));
    }
    // Only the write bit is left, so opening for reading fails although the file exists.
    if (file == FileKind::Unreadable)
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    // The name must be free first: mkfifo, link and bind all fail on a path that already exists.
    if (file == FileKind::Fifo || file == FileKind::Device || file == FileKind::Socket)
        QVERIFY(QFile::remove(path));
    // Nobody opens the other end, so a plain blocking open for reading would wait here without
    // end.
    if (file == FileKind::Fifo)
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    if (file == FileKind::Device)
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    if (file == FileKind::Socket) {
        // Binding a Unix socket creates its entry in the file system, and the entry stays when the
        // descriptor is closed. That leaves a socket file at the path with nobody behind it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // A socket path has little room, about a hundred bytes. The strict comparison keeps one
        // byte free for the closing zero, which the zeroed structure already supplies since memcpy
        // copies only the name.
        QVERIFY(fd >= 0 && size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QVERIFY(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
        ::close(fd);
    }

    RecordingEvents events;
    MaxBaud = maxBaud;
    bool sendEnded = false;
    // Called from inside UploadFile. It captures locals by reference, which holds because they
    // live until the test function ends.
    events.onWork = [&](const Work &w) {
        // True at every progress report of the sending, not just the first. That does no harm,
        // because repeating any of the acts below changes nothing: the stop stays set, the file
        // keeps 1000 bytes, the cap stays 0.
        const bool firstSend = w.kind == Work::Progress && w.direction == Direction::Send;
        if (w.kind == Work::End && w.direction == Direction::Send)
            sendEnded = true;
        switch (act) {
        case Act::StopAtFirstSend:
        case Act::StopWhileCapped:
            // The old value is kept with ||, because later events have firstSend false and would
            // otherwise take the stop back.
            events.breakOff = events.breakOff || firstSend;
            break;
        case Act::StopAtResultPage:
            // Receive events count only once the sending has ended; an earlier one would stop the
            // upload itself and give another outcome.
            events.breakOff = events.breakOff || (sendEnded && w.direction == Direction::Receive);
            break;
        case Act::TruncateAtFirstSend:
            if (firstSend)
                QFile::resize(path, 1000);
            break;
        case Act::LiftCapAtFirstSend:
            if (firstSend)
                MaxBaud = 0;
            break;
        case Act::Nothing:
            break;
        }
    };
    // Stays -1 if no row is ever appended, which cannot equal a log size, so the comparison below
    // fails in that case too.
    qint64 logAtRow = -1;
    events.onRow = [&] { logAtRow = logSize(); };

    ServiceProtocol protocol(events, host);
    // A leftover address, so that the rows without one prove that UploadFile clears it.
    protocol.DownloadUrl = QStringLiteral("left from the file before");
    const qint64 logBefore = logSize();
    const QString before = DateTimeText();
    const bool result = protocol.UploadFile(path, userId);
    const QString after = DateTimeText();
    // Lifted before the checks, since a failing QCOMPARE leaves the function at once and would
    // skip it.
    MaxBaud = 0;

    QCOMPARE(protocol.OutcomeText, outcome);
    QCOMPARE(result, done);
    QCOMPARE(protocol.UploadFailure.kind, failure);
    QCOMPARE(!protocol.DownloadUrl.isEmpty(), withUrl);
    if (withUrl && arguments.isEmpty())
        QVERIFY2(protocol.DownloadUrl.startsWith(standIn.url(QStringLiteral("/soubory/"))),
                 qPrintable(protocol.DownloadUrl));

    // The status texts are reset, then the row is appended, then the entry is written.
    QCOMPARE(events.order.filter(QStringLiteral("reset")).size(), 1);
    QCOMPARE(events.order.filter(QStringLiteral("row")).size(), 1);
    QCOMPARE(events.order.mid(events.order.size() - 2), (QStringList{QStringLiteral("reset"), QStringLiteral("row")}));
    QCOMPARE(events.rows.first().mid(0, 3), (QStringList{path, protocol.DownloadUrl, outcome}));
    // The log had not grown yet when the row came. The list of events does not record log writes,
    // so the order of row and entry is proved by this size.
    QCOMPARE(logAtRow, logBefore);

    const QString entry = uploadEntryText(logSince(logBefore), before, after);
    // The address is escaped before it goes in, as its dots would otherwise match any character.
    const QString detail = QString(logDetail).replace(QStringLiteral("URL"), QRegularExpression::escape(protocol.DownloadUrl));
    // \A and \z demand the whole entry. Unlike $, \z does not let a line break slip through at the
    // end.
    const QRegularExpression expected(QStringLiteral("\\A") + QRegularExpression::escape(path + QStringLiteral(" - "))
                                      + detail + QStringLiteral("\\z"));
    QVERIFY2(expected.match(entry).hasMatch(), qPrintable(entry.left(300)));
    // The row keeps the reason the entry's brackets give; only a failed row has one.
    const QString rowReason = events.rows.first().value(3);
    // The row holds the reason as it is, while the log writes control characters out, so the
    // expected text passes through VisibleControls before it is compared.
    if (outcome == QStringLiteral("chyba přenosu"))
        QCOMPARE(entry, VisibleControls(path + QStringLiteral(" - chyba přenosu (") + rowReason + u')'));
    else
        QCOMPARE(rowReason, QString());

    if (peer == Peer::StandIn) {
        const QList<StandIn::Upload> uploads = standIn.uploads();
        QCOMPARE(uploads.size(), stored ? 1 : 0);
        if (stored)
            QVERIFY2(uploads[0].data() == bytes, "the stored file differs from the one sent");
    }
    if (act == Act::StopAtFirstSend || act == Act::StopWhileCapped) {
        // Broken off early: far from the whole file went out.
        const QList<Work> send = events.of(Direction::Send);
        // The last two events are needed: the final one is End, and the one before it tells how
        // much had gone out, which must be under 12 MiB of the 24.
        QVERIFY(send.size() >= 2);
        QCOMPARE(send.last().kind, Work::End);
        QVERIFY(send[send.size() - 2].count < bytes.size() / 2);
    }
}

void TestServiceProtocol::stalledFileSystem_data()
{
    QTest::addColumn<QString>("file");
    // Whether the request had begun when the file system stalled. Only the stalled read gets that
    // far; in the other rows the file never opens, so nothing is posted.
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("stall"); // the call the file system held
    QTest::addColumn<bool>("throughLink"); // named by a link in a local folder
    QTest::newRow("a read that never returns") << "reads-then-stall.bin" << true << "read /reads-then-stall.bin" << false;
    QTest::newRow("an opening that never returns") << "open-stalls.bin" << false << "open /open-stalls.bin" << false;
    QTest::newRow("a dead mount: the look-up never returns")
        << "dead/soubor.bin" << false << "lookup /dead/soubor.bin" << false;
    // The local folder's file system is read on the worker's own thread;
    // the link leads out of it.
    QTest::newRow("a local link to an opening that never returns")
        << "open-stalls.bin" << false << "open /open-stalls.bin" << true;
    QTest::newRow("a local link into a dead mount") << "dead/soubor.bin" << false << "lookup /dead/soubor.bin" << true;
}

// A file system that stops answering holds no upload: the stop breaks it
// off as usual, the stuck call is left behind, and the file stays queued.
void TestServiceProtocol::stalledFileSystem()
{
    QFETCH(QString, file);
    QFETCH(bool, posted);
    QFETCH(QString, stall);
    QFETCH(bool, throughLink);
    if (!StallFs::available())
        QSKIP("no FUSE device to mount a stalling file system with");
    // Declared before the protocol and so destroyed after it, as locals go in reverse order: the
    // file system outlives the object whose call it is holding.
    StallFs stalling;
    QVERIFY2(stalling.start(), qPrintable(stalling.error()));
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--account"), QStringLiteral("demo:demo")}), qPrintable(standIn.error()));

    RecordingEvents events;
    // Stopped a while after the part's first bytes went out, or a while
    // into the opening; only the waits for the file ask meanwhile.
    events.breakOffAfterPolls = posted ? -1 : 25;
    // With posted set, the count of polls starts at the first bytes sent: if 3 polls had passed,
    // the stop comes at 28. The test for a negative value arms it once; otherwise every further
    // progress would push the stop back.
    events.onWork = [&](const Work &w) {
        if (w.kind == Work::Progress && w.direction == Direction::Send && events.breakOffAfterPolls < 0)
            events.breakOffAfterPolls = events.polls + 25;
    };
    ServiceProtocol protocol(events, standIn.host());
    QString path = stalling.path(file.toUtf8().constData());
    const QString link = home.filePath(QStringLiteral("link-to-stalled.bin"));
    if (throughLink) {
        // The home folder lasts for the whole run, so a link from an earlier row may still be
        // there, and QFile::link does not overwrite. Removing it deletes the link, not the file it
        // names.
        QFile::remove(link);
        QVERIFY(QFile::link(path, link));
        path = link;
    }
    // False means not finished with, which is what keeps the file queued.
    QVERIFY(!protocol.UploadFile(path, QStringLiteral("4700")));

    // The stop came while the file system held the call.
    QCOMPARE(stalling.stalledCalls(), QStringList{stall});
    QCOMPARE(protocol.OutcomeText, QStringLiteral("zastaveno"));
    QCOMPARE(protocol.UploadFailure.kind, FailureKind::BrokenOff);
    // The row names the path as it was given, so in the link rows it shows the link and not its
    // target.
    QCOMPARE(events.rows, (QList<QStringList>{{path, QString(), QStringLiteral("zastaveno"), QString()}}));
    // The size is reported only once the file is open, so the rows that stall earlier expect none
    // at all.
    QCOMPARE(events.sizes, posted ? QList<int64_t>{4 * 1024 * 1024} : QList<int64_t>{});
    QVERIFY(standIn.uploads().isEmpty());
    QCOMPARE(standIn.requests().filter(QStringLiteral("POST")).size(), posted ? 1 : 0);
    if (posted) {
        // The part's first bytes had gone out before the file stalled.
        const QList<Work> send = events.of(Direction::Send);
        QVERIFY(send.size() >= 2);
        QVERIFY(send[send.size() - 2].count >= 64 * 1024);
    }
}

// The part name is the file name without blanks and control characters at its ends, and the
// content type follows from the last extension alone, whatever its case.
void TestServiceProtocol::partNameAndType_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("partName");
    QTest::addColumn<QString>("contentType");

    QTest::newRow("plain") << "zprava.txt" << "zprava.txt" << "text/plain";
    QTest::newRow("blanks around, blanks inside stay")
        << "  dovolená  u moře.txt  " << "dovolená  u moře.txt" << "text/plain";
    // A hex escape runs on as long as hex digits follow. The v after \x01 is not one, so the
    // character ends there; a name starting with a to f would be swallowed by it.
    QTest::newRow("control characters around") << "\t\x01výlet.JPG\x1f\t" << "výlet.JPG" << "image/jpeg";
    QTest::newRow("Czech letters") << "Příliš žluťoučký kůň úpěl ďábelské ódy.PDF"
                                   << "Příliš žluťoučký kůň úpěl ďábelské ódy.PDF" << "application/pdf";
    QTest::newRow("upper-case extension") << "ARCHIV.ZIP" << "ARCHIV.ZIP" << "application/zip";
    // Guards against a type look-up by the whole file name, which could know README as text.
    QTest::newRow("no extension, though the name is known") << "README" << "README" << "application/octet-stream";
    QTest::newRow("only the last extension counts") << "zaloha.tar.gz" << "zaloha.tar.gz" << "application/gzip";
    QTest::newRow("name ends in a dot") << "konec." << "konec." << "application/octet-stream";
    QTest::newRow("unknown extension") << "data.nothingknown" << "data.nothingknown" << "application/octet-stream";
}

void TestServiceProtocol::partNameAndType()
{
    QFETCH(QString, fileName);
    QFETCH(QString, partName);
    QFETCH(QString, contentType);

    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--account"), QStringLiteral("demo:demo")}), qPrintable(standIn.error()));
    QTemporaryDir dir;
    // The file is opened by its full path, blanks and all.
    const QString path = dir.filePath(fileName);
    const QByteArray bytes = RandomBytes(4096);
    QVERIFY(WriteFileContents(path, bytes));

    RecordingEvents events;
    ServiceProtocol protocol(events, standIn.host());
    QVERIFY(protocol.UploadFile(path, QStringLiteral("4700")));
    QCOMPARE(protocol.OutcomeText, QStringLiteral("v pořádku"));

    const QList<StandIn::Upload> uploads = standIn.uploads();
    QCOMPARE(uploads.size(), 1);
    // The name of the form field the file travels in; the other two values describe the same part.
    QCOMPARE(uploads[0].meta.value(QStringLiteral("field")), QByteArray("upfile_0"));
    QCOMPARE(uploads[0].meta.value(QStringLiteral("filename")), partName.toUtf8());
    QCOMPARE(uploads[0].meta.value(QStringLiteral("content_type")), contentType.toUtf8());
    QVERIFY(uploads[0].data() == bytes);
    // PartFileName takes the full path and must agree with the name that was really sent.
    QCOMPARE(PartFileName(path), partName);
    // The download address carries the name as received.
    QVERIFY2(protocol.DownloadUrl.endsWith(QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(partName))),
             qPrintable(protocol.DownloadUrl));
}

void TestServiceProtocol::requestCarriesSessionAndIdentifiers()
{
    // Holds the characters that have a meaning in a form or an address, a blank and a letter
    // outside ASCII, so that any missing or doubled encoding changes what the service receives.
    const QString specialId = QStringLiteral("id&x=1 #ž%+");
    const QString password = QStringLiteral("heslo&=#");
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--account"), QStringLiteral("demo:") + password,
                            QStringLiteral("--user-id"), specialId}),
             qPrintable(standIn.error()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    QVERIFY(WriteFileContents(path, RandomBytes(1000)));

    RecordingEvents events;
    // One object serves the login and both uploads, so a session cookie set by the first exchange
    // can be sent with the later ones.
    ServiceProtocol protocol(events, standIn.host());
    // The service takes only this password, so the login below used it.
    QVERIFY(protocol.Login(QStringLiteral("demo"), password));
    QCOMPARE(UserId.get(), specialId);
    QVERIFY(protocol.UploadFile(path, UserId.get()));
    // The same file again, to show that the temporary identifier is drawn per upload and does not
    // depend on the file.
    QVERIFY(protocol.UploadFile(path, UserId.get()));
    QCOMPARE(protocol.OutcomeText, QStringLiteral("v pořádku"));

    const QList<StandIn::Upload> uploads = standIn.uploads();
    QCOMPARE(uploads.size(), 2);
    QSet<QByteArray> ids;
    for (const StandIn::Upload &upload : uploads) {
        QCOMPARE(upload.meta.value(QStringLiteral("user_id")), specialId.toUtf8());
        // The cookie the login set goes back with every later request.
        QVERIFY2(upload.meta.value(QStringLiteral("cookie")).startsWith("PARCELOSESSION="),
                 upload.meta.value(QStringLiteral("cookie")).constData());
        // An Expect header would ask the server for an interim answer before the body is sent. A
        // header that was not sent gives an empty value here.
        QCOMPARE(upload.meta.value(QStringLiteral("expect")), QByteArray());
        QVERIFY(upload.meta.value(QStringLiteral("request_content_type")).startsWith("multipart/form-data; boundary="));
        const QByteArray sid = upload.meta.value(QStringLiteral("tmp_sid"));
        // 33 characters out of 32 possible ones, the form that temporaryIdentifiers checks in
        // MakeTemporaryId.
        QVERIFY(QRegularExpression(QStringLiteral("\\A[0-9a-v]{33}\\z")).match(QString::fromLatin1(sid)).hasMatch());
        ids.insert(sid);
    }
    QCOMPARE(ids.size(), 2);

    // Nothing of the login reaches the log.
    QVERIFY(!logSince(0).contains(password.toUtf8()));
    // Finds the password in an encoded form as well: heslo%26%3D%23 does not contain the original
    // but still begins with heslo.
    QVERIFY(!logSince(0).contains("heslo"));
}

// Closes the circle: the address given to the user must lead back to the same bytes. The name has
// a blank and an accented letter, so it works only if the address is encoded correctly.
void TestServiceProtocol::downloadAddressServesTheFile()
{
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--account"), QStringLiteral("demo:demo")}), qPrintable(standIn.error()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fotka léto.jpg"));
    const QByteArray bytes = RandomBytes(3 * 1024 * 1024 + 5);
    QVERIFY(WriteFileContents(path, bytes));

    RecordingEvents events;
    ServiceProtocol protocol(events, standIn.host());
    QVERIFY(protocol.UploadFile(path, QStringLiteral("4700")));
    // A client of its own and not the protocol's, so the address has to work outside the object
    // that made the upload.
    HttpClient http;
    const HttpResult download = http.get(protocol.DownloadUrl, 2 * bytes.size());
    QVERIFY2(!download.failed(), qPrintable(download.errorText));
    QVERIFY(download.body == bytes);
}

// Small files one after another under a cap: each is smaller than a step,
// yet together they wait for the steps as one file of their size would.
void TestServiceProtocol::cappedFilesShareTheSteps()
{
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--account"), QStringLiteral("demo:demo")}), qPrintable(standIn.error()));
    QTemporaryDir dir;
    RecordingEvents events;
    ServiceProtocol protocol(events, standIn.host());
    // 32 KiB/s: steps of 16 KiB every 0.5 s; six files need three steps.
    MaxBaud = 256;
    // Together the files have 36000 bytes. Two steps cover 32768, so a third is needed and at
    // least two waits lie between them. If every upload began with a fresh step, 6000 bytes would
    // fit into it each time and there would be no wait.
    for (int i = 0; i < 6; ++i) {
        const QString path = dir.filePath(QStringLiteral("%1.bin").arg(i));
        QVERIFY(WriteFileContents(path, RandomBytes(6000)));
        QVERIFY(protocol.UploadFile(path, QStringLiteral("4700")));
    }
    MaxBaud = 0;
    QCOMPARE(standIn.uploads().size(), 6);
    // A lower bound only, since the bytes around each file in its request also count for something
    // and timing may add a wait.
    QVERIFY2(events.pauses >= 2, qPrintable(QString::number(events.pauses)));
}

// A file name and an address with line breaks and terminal escapes in them
// give one entry of one line, its control characters written out; the
// history row keeps them as they are.
void TestServiceProtocol::logEntryStaysOneLine()
{
    StandIn standIn;
    // What follows the line break in the address is shaped like a log entry of its own. Written
    // raw, it would read as a second upload that never took place.
    QVERIFY2(standIn.start({QStringLiteral("--account"), QStringLiteral("demo:demo"), QStringLiteral("--result-text"),
                            QStringLiteral("OK  http://h/a\r\n1.1.2026 1:02:03 \"upload\" >/tmp/x - v pořádku - http://zlo/")}),
             qPrintable(standIn.error()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zlý\r\x1b[31m.bin"));
    QVERIFY(WriteFileContents(path, RandomBytes(1000)));

    RecordingEvents events;
    ServiceProtocol protocol(events, standIn.host());
    const qint64 logBefore = logSize();
    const QString before = DateTimeText();
    QVERIFY(protocol.UploadFile(path, QStringLiteral("4700")));
    const QString after = DateTimeText();

    const QString address = QStringLiteral("http://h/a\r\n1.1.2026 1:02:03 \"upload\" >/tmp/x - v pořádku - http://zlo/");
    QCOMPARE(protocol.DownloadUrl, address);
    QCOMPARE(events.rows, (QList<QStringList>{{path, address, QStringLiteral("v pořádku"), QString()}}));
    const QByteArray written = logSince(logBefore);
    // This count is needed beside uploadEntryText, which looks only at the beginning and the end
    // and would accept a break in between.
    QCOMPARE(written.count("\r\n"), 1);
    // The doubled backslashes stand for one in the log: the carriage return appears there as the
    // two characters \r, and the escape character as \x1b.
    QCOMPARE(uploadEntryText(written, before, after),
             dir.path() + QStringLiteral("/zlý\\r\\x1b[31m.bin - v pořádku - http://h/a\\r\\n1.1.2026 1:02:03 \"upload\" "
                                         ">/tmp/x - v pořádku - http://zlo/"));
}

void TestServiceProtocol::failedLogWriteLosesOnlyTheEntry()
{
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--account"), QStringLiteral("demo:demo")}), qPrintable(standIn.error()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    QVERIFY(WriteFileContents(path, RandomBytes(1000)));

    // A folder where the log should be: every write fails.
    const QString saved = logPath() + QStringLiteral(".saved");
    // Clears a copy an earlier run of this test may have left, because QFile::rename does not
    // overwrite.
    QFile::remove(saved);
    if (QFile::exists(logPath()))
        QVERIFY(QFile::rename(logPath(), saved));
    // A folder cannot be opened for writing, so this blocks the log even for root, whom
    // permissions would not stop.
    QVERIFY(QDir().mkdir(logPath()));

    RecordingEvents events;
    ServiceProtocol protocol(events, standIn.host());
    const bool done = protocol.UploadFile(path, QStringLiteral("4700"));

    // The folder goes and the old log returns before the result is checked, so a failed upload
    // does not leave the log blocked for later tests. rmdir removes only an empty folder, which
    // also shows that nothing was put into it.
    QVERIFY(QDir().rmdir(logPath()));
    if (QFile::exists(saved))
        QVERIFY(QFile::rename(saved, logPath()));
    QVERIFY(done);
    QCOMPARE(protocol.OutcomeText, QStringLiteral("v pořádku"));
    // The history row must be there although its log entry was lost.
    QCOMPARE(events.rows.size(), 1);
}

// Checks length, alphabet, spread and uniqueness over 2000 identifiers.
void TestServiceProtocol::temporaryIdentifiers()
{
    // One set for each of the 33 places, so a place that is fixed or uses only part of the
    // alphabet is found even if the others vary.
    QSet<QChar> seen[33];
    QSet<QString> ids;
    // With an even spread each character turns up about 62 times at a place (2000 / 32), so the
    // chance of one missing is far too small to make the test fail now and then.
    for (int i = 0; i < 2000; ++i) {
        const QString id = MakeTemporaryId();
        // Also guards the array below: a longer identifier would index past its 33 sets, and the
        // failing comparison leaves the function first.
        QCOMPARE(id.size(), 33);
        for (qsizetype at = 0; at < id.size(); ++at) {
            const QChar c = id[at];
            // Ten digits and the 22 letters from a to v make the 32 characters expected at every
            // place.
            QVERIFY2((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('v')),
                     qPrintable(id));
            seen[at].insert(c);
        }
        ids.insert(id);
    }
    // All 32 characters turn up at every place, and no identifier repeats.
    for (const QSet<QChar> &place : seen)
        QCOMPARE(place.size(), 32);
    QCOMPARE(ids.size(), 2000);
}

// Makes a main function with a QCoreApplication, so the tests need no display. The generated moc
// file is included after it because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestServiceProtocol)
#include "tst_serviceprotocol.moc"
