// SPDX-License-Identifier: GPL-3.0-or-later

// The stand-in service's distribution files, registration page and
// command line, which later tests rely on.

#include "support/standin.h"
#include "support/testfiles.h"
#include "upload/httpclient.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestStandIn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void distributionFiles_data();
    void distributionFiles();
    void badCommandLine();
};

void TestStandIn::distributionFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::addColumn<long>("status");
    QTest::addColumn<QByteArray>("body"); // a prefix of the expected body

    QTest::newRow("size limit") << QStringList() << "/size.txt" << 200L << QByteArray("2000\r\n");
    QTest::newRow("size limit set")
        << QStringList{QStringLiteral("--size-text"), QStringLiteral(" 750 ")} << "/size.txt" << 200L
        << QByteArray(" 750 ");
    QTest::newRow("update information names this build")
        << QStringList() << "/" PARCELO_UPDATE_INFO_FILE << 200L << QByteArray(PARCELO_VERSION "\r\n");
    QTest::newRow("update information from a file")
        << QStringList{QStringLiteral("--update-file"), QStringLiteral("UPDATE")} << "/" PARCELO_UPDATE_INFO_FILE
        << 200L << QByteArray("9.9.9.9\r\nNovinky\r\n");
    QTest::newRow("package") << QStringList() << "/" PARCELO_SETUP_FILE << 200L << QByteArray("stand-in package");
    QTest::newRow("registration page") << QStringList() << "/registrace/" << 200L << QByteArray("<!DOCTYPE html>");
    // The same three paths that are served above must now give 404. Every body starts with an
    // empty one, so these rows check the status alone.
    for (const char *path : {"/size.txt", "/" PARCELO_UPDATE_INFO_FILE, "/" PARCELO_SETUP_FILE})
        QTest::newRow(qPrintable(QStringLiteral("missing %1").arg(QLatin1String(path))))
            << QStringList{QStringLiteral("--no-distribution")} << path << 404L << QByteArray();
    QTest::newRow("nothing to download in discard mode")
        << QStringList{QStringLiteral("--discard")} << "/soubory/1-00000000/a.bin" << 404L << QByteArray();
}

void TestStandIn::distributionFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    QFETCH(long, status);
    QFETCH(QByteArray, body);

    QTemporaryDir dir;
    const QString updateFile = dir.filePath(QStringLiteral("update.txt"));
    QVERIFY(WriteFileContents(updateFile, "9.9.9.9\r\nNovinky\r\n"));
    // Replaces inside each argument, not only whole ones. The match is case-sensitive, which
    // leaves the option --update-file as it is.
    arguments.replaceInStrings(QStringLiteral("UPDATE"), updateFile);

    StandIn standIn;
    QVERIFY2(standIn.start(arguments), qPrintable(standIn.error()));
    HttpClient http;
    const HttpResult result = http.get(standIn.url(path));
    // Checked before the status, which means little when the transfer itself failed. A 404 row
    // must pass here too: an HTTP error is still a completed transfer.
    QCOMPARE(result.curlCode, 0);
    QCOMPARE(result.status, status);
    QVERIFY2(result.body.startsWith(body), result.body.left(200).constData());
}

void TestStandIn::badCommandLine()
{
    QProcess standIn;
    standIn.start(QStringLiteral(PARCELO_BIN_DIR "/parcelo-standin"), {QStringLiteral("--no-such-option")});
    QVERIFY(standIn.waitForFinished(10000));
    QCOMPARE(standIn.exitCode(), 2);
    QVERIFY(standIn.readAllStandardError().contains("--no-such-option"));
}

QTEST_GUILESS_MAIN(TestStandIn)
#include "tst_standin.moc"
