// SPDX-License-Identifier: GPL-3.0-or-later

#include "checks/updateinfo.h"

#include <QTest>

// Checks how the bytes of an update file become text, lines and news. Decode turns bytes into a
// string, SplitLines cuts it at CR, LF or CRLF, and NewsText joins all lines but the first, which
// holds the version, with a blank line between them. Each step is tested on its own rows, without
// a server or thread.
class TestUpdateInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodes_data();
    void decodes();
    void splitsLinesAndBuildsNews_data();
    void splitsLinesAndBuildsNews();
};

void TestUpdateInfo::decodes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("UTF-8") << QByteArray("1.2\r\nOprava chyb \xc5\xbe\xc3\xa1\r\n") << QStringLiteral("1.2\r\nOprava chyb žá\r\n");
    // These bytes are not valid UTF-8, so they must be read as Windows-1250, where 8E is Ž and 9D
    // is ť.
    QTest::newRow("Windows-1250") << QByteArray("1.2\r\n\x8eluou\x9dk\xfd k\xf9\xf2") << QStringLiteral("1.2\r\nŽluouťký kůň");
    QTest::newRow("ASCII") << QByteArray("1.2") << QStringLiteral("1.2");
}

void TestUpdateInfo::decodes()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(UpdateInfo::Decode(body), expected);
}

void TestUpdateInfo::splitsLinesAndBuildsNews_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("news");
    QTest::newRow("three paragraphs") << "1.2\r\nA\r\nB\r\nC" << QStringList{"1.2", "A", "B", "C"} << "A\n\nB\n\nC";
    QTest::newRow("final line end adds nothing") << "1.2\nA\nB\n" << QStringList{"1.2", "A", "B"} << "A\n\nB";
    QTest::newRow("CR alone") << "1.2\rA\rB" << QStringList{"1.2", "A", "B"} << "A\n\nB";
    // The empty line counts as a paragraph: two line ends before it and two after it make four.
    QTest::newRow("empty news line kept") << "1.2\r\nA\r\n\r\nC\r\n" << QStringList{"1.2", "A", "", "C"} << "A\n\n\n\nC";
    QTest::newRow("version only") << "1.2\r\n" << QStringList{"1.2"} << "";
    QTest::newRow("empty") << "" << QStringList{} << "";
}

void TestUpdateInfo::splitsLinesAndBuildsNews()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QString, news);
    QCOMPARE(UpdateInfo::SplitLines(text), lines);
    QCOMPARE(UpdateInfo::NewsText(lines), news);
}

QTEST_GUILESS_MAIN(TestUpdateInfo)
#include "tst_updateinfo.moc"
