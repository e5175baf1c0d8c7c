// SPDX-License-Identifier: GPL-3.0-or-later

// The discard sink the benchmarks send to: it answers the program's own
// client and curl the way the service does, and counts what arrived.

#include "discardsink.h"
#include "quietevents.h"

#include "core/definitions.h"
#include "upload/serviceprotocol.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>

class TestBenchSink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void sinkServesTheProgram();
    void sinkReadsCurlForms_data();
    void sinkReadsCurlForms();

private:
    std::optional<QTemporaryDir> temporary;
};

void TestBenchSink::init()
{
    temporary.emplace();
    QVERIFY(temporary->isValid());
}

// The sink answers the program's own client as the service does: one kept
// connection for the login and the upload, the redirect and a result page
// whose address names the file; refusals where the service refuses.
void TestBenchSink::sinkServesTheProgram()
{
    qputenv("PARCELO_UPLOADER_HOME", QFile::encodeName(temporary->filePath(QStringLiteral("home"))));
    bench::DiscardSink sink;
    QVERIFY2(sink.start(), qPrintable(sink.error()));
    const QString path = temporary->filePath(QStringLiteral("žluťoučký kůň.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray content = QByteArray(300000, 'k') + "\r\n--end";
    QVERIFY(file.write(content) == content.size());
    file.close();

    bench::QuietEvents events;
    ServiceProtocol protocol(events, sink.host());
    QVERIFY(!protocol.Login(QStringLiteral("demo"), QStringLiteral("wrong")));
    QVERIFY(UserId.isEmpty());
    QVERIFY(protocol.Login(QStringLiteral("demo"), QStringLiteral("demo")));
    QCOMPARE(UserId.get(), QStringLiteral("4700"));

    QVERIFY(protocol.UploadFile(path, UserId.get()));
    QCOMPARE(protocol.OutcomeText, QStringLiteral("v pořádku"));
    QCOMPARE(protocol.DownloadUrl, sink.url(QStringLiteral("/soubory/1/"))
                                       + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("žluťoučký kůň.txt"))));
    // An unknown user: the result page is an error, the file is finished with.
    QVERIFY(protocol.UploadFile(path, QStringLiteral("9999")));
    QCOMPARE(protocol.OutcomeText, QStringLiteral("chyba přenosu"));

    const bench::DiscardSink::Stats stats = sink.stats();
    QCOMPARE(stats.connections, uint64_t(2)); // the program's one, and the one asking for the counts
    QCOMPARE(stats.logins, uint64_t(2));
    QCOMPARE(stats.uploads, uint64_t(2));
    QCOMPARE(stats.failedForms, uint64_t(0));
    QCOMPARE(stats.fileBytes, uint64_t(content.size())); // the refused one is not counted
    QCOMPARE(stats.resultPages, uint64_t(2));
    QVERIFY(stats.bodyBytes > 2 * uint64_t(content.size()));
    UserId.set(QString());
}

void TestBenchSink::sinkReadsCurlForms_data()
{
    QTest::addColumn<QStringList>("curlArguments"); // before the URL; the file is FILE
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<QString>("answer");     // in curl's trace of the exchange
    QTest::addColumn<QString>("resultPage"); // "" when there is none
    QTest::addColumn<uint64_t>("failedForms");

    // curl asks to continue for a body of more than 1 MiB and waits for the answer.
    QTest::newRow("large, expecting to continue")
        << QStringList{QStringLiteral("-F"), QStringLiteral("upfile_0=@FILE;filename=a b.bin")} << 3 * 1024 * 1024
        << QStringLiteral("< HTTP/1.1 100 Continue") << QStringLiteral("OK\r\nhttp://HOST/soubory/1/a%20b.bin\r\n")
        << uint64_t(0);
    QTest::newRow("empty file") << QStringList{QStringLiteral("-F"), QStringLiteral("upfile_0=@FILE")} << 0
                                << QStringLiteral("< HTTP/1.1 302 Found")
                                << QStringLiteral("OK\r\nhttp://HOST/soubory/1/FILENAME\r\n") << uint64_t(0);
    QTest::newRow("no file part") << QStringList{QStringLiteral("-F"), QStringLiteral("other=@FILE")} << 1000
                                  << QStringLiteral("< Location: /vysledek/1") << QStringLiteral("ERROR no file")
                                  << uint64_t(1);
    QTest::newRow("no length") << QStringList{QStringLiteral("-H"), QStringLiteral("Transfer-Encoding: chunked"),
                                              QStringLiteral("-F"), QStringLiteral("upfile_0=@FILE")}
                               << 1000 << QStringLiteral("< HTTP/1.1 411 Length Required") << QString() << uint64_t(0);
}

// The sink reads forms as curl sends them and counts only what is a file.
void TestBenchSink::sinkReadsCurlForms()
{
    QFETCH(QStringList, curlArguments);
    QFETCH(int, fileSize);
    QFETCH(QString, answer);
    QFETCH(QString, resultPage);
    QFETCH(uint64_t, failedForms);
    bench::DiscardSink sink;
    QVERIFY2(sink.start(), qPrintable(sink.error()));
    const QString path = temporary->filePath(QStringLiteral("form.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(fileSize, 'f')) == fileSize);
    file.close();

    QProcess curl;
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-v"), QStringLiteral("-o"),
                          temporary->filePath(QStringLiteral("answer"))};
    for (const QString &argument : curlArguments)
        arguments.append(QString(argument).replace(QStringLiteral("FILE"), path));
    curl.start(QStringLiteral("curl"), arguments + QStringList{sink.uploadUrl()});
    QVERIFY(curl.waitForFinished(60000));
    QCOMPARE(curl.exitCode(), 0);
    const QString trace = QString::fromUtf8(curl.readAllStandardError());
    QVERIFY2(trace.contains(answer), qPrintable(trace));

    bench::RawSinkClient client(sink.port());
    int status = 0;
    std::string body;
    QVERIFY(client.get("/vysledek/1", status, body));
    if (resultPage.isEmpty()) {
        QCOMPARE(status, 404);
    } else {
        QCOMPARE(status, 200);
        QCOMPARE(QString::fromStdString(body),
                 QString(resultPage).replace(QStringLiteral("HOST"), sink.host()).replace(QStringLiteral("FILENAME"),
                                                                                          QStringLiteral("form.bin")));
    }
    // The same connection serves on.
    QVERIFY(client.get("/stats", status, body));
    QCOMPARE(status, 200);
    const bench::DiscardSink::Stats stats = sink.stats();
    QCOMPARE(stats.failedForms, failedForms);
    QCOMPARE(stats.fileBytes, uint64_t(resultPage.startsWith(QStringLiteral("OK")) ? fileSize : 0));
}

QTEST_GUILESS_MAIN(TestBenchSink)
#include "tst_benchsink.moc"
