// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/format.h"
#include "intake/fileinfo.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

// Checks how a byte count turns into a size text and how GetFileInfo fills a TFileInfo from a
// path. The table of sizes calls FormatFileSize directly under a Czech and an English default
// locale; the file tests go through GetFileInfo and read both the number and the text. The default
// locale is shared by the whole process, so cleanup puts the C locale back after each row.
class TestFileInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void sizeTexts_data();
    void sizeTexts();
    void sizesLargeFilesWithoutReadingThem();
    void missingFileIsZero();
};

void TestFileInfo::sizeTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<QString>("expected");
    struct Case
    {
        const char *name;
        qulonglong size;
        const char *cs;
        const char *en;
    };
    // The unit follows from the byte count before rounding: 1048575 / 1024 is 1023.999, which
    // rounds to 1024 but stays in KiB. The largest value is 2^64 - 1, and divided by 2^30 it
    // rounds to 2^34, or 17179869184.
    const Case cases[] = {
        {"zero", 0, "0 B", "0 B"},
        {"below a KiB", 1023, "1023 B", "1023 B"},
        {"one KiB", 1024, "1 KiB", "1 KiB"},
        {"a half", 1536, "1,5 KiB", "1.5 KiB"},
        {"rounds half away from zero", 1152, "1,13 KiB", "1.13 KiB"}, // exactly 1.125
        {"drops what rounds away", 1029, "1 KiB", "1 KiB"},              // 1.00488...
        {"one trailing zero dropped", 1126, "1,1 KiB", "1.1 KiB"},       // 1.0996...
        {"just under a MiB", 1048575, "1024 KiB", "1024 KiB"},
        {"one MiB", 1048576, "1 MiB", "1 MiB"},
        {"just under a GiB", 1073741823, "1024 MiB", "1024 MiB"},
        {"one GiB", 1073741824, "1 GiB", "1 GiB"},
        {"2000 MiB", 2097152000, "1,95 GiB", "1.95 GiB"},
        {"five GiB", 5368709120ULL, "5 GiB", "5 GiB"},
        {"no grouping", 5000ULL * 1073741824ULL, "5000 GiB", "5000 GiB"},
        {"largest", ~0ULL, "17179869184 GiB", "17179869184 GiB"},
    };
    for (const Case &c : cases) {
        QTest::addRow("cs %s", c.name) << "cs_CZ" << c.size << QString::fromUtf8(c.cs);
        QTest::addRow("en %s", c.name) << "en_US" << c.size << QString::fromUtf8(c.en);
    }
}

void TestFileInfo::sizeTexts()
{
    QFETCH(QString, locale);
    QFETCH(qulonglong, size);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(FormatFileSize(size), expected);
}

void TestFileInfo::sizesLargeFilesWithoutReadingThem()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("sparse five GiB.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(5368709120LL)); // sparse: nothing is written
    file.close();
    QLocale::setDefault(QLocale(QStringLiteral("cs_CZ")));
    TFileInfo info;
    GetFileInfo(file.fileName(), info);
    // 5368709120 does not fit in 32 bits; cut down to them it would be 1073741824 and read as 1
    // GiB.
    QCOMPARE(info.Size, uint64_t(5368709120ULL));
    QCOMPARE(info.SizeText, QStringLiteral("5 GiB"));
}

void TestFileInfo::missingFileIsZero()
{
    // Filled beforehand, so that a call that left the struct untouched would fail the test.
    TFileInfo info{123, QStringLiteral("stale")};
    GetFileInfo(QStringLiteral("/nonexistent/parcelo/file"), info);
    QCOMPARE(info.Size, uint64_t(0));
    QCOMPARE(info.SizeText, QStringLiteral("0 B"));
    GetFileInfo(QString(), info);
    QCOMPARE(info.Size, uint64_t(0));

    // A NUL would cut the name short at the system call, which would then
    // name the file before it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("real")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("ten bytes!"), qint64(10));
    file.close();
    // The name before the NUL really leads to a file of 10 bytes, so the zero below cannot come
    // from a missing prefix.
    GetFileInfo(file.fileName(), info);
    QCOMPARE(info.Size, uint64_t(10));
    GetFileInfo(file.fileName() + QChar(0) + QStringLiteral("other"), info);
    QCOMPARE(info.Size, uint64_t(0));
    QCOMPARE(info.SizeText, QStringLiteral("0 B"));
}

QTEST_GUILESS_MAIN(TestFileInfo)
#include "tst_fileinfo.moc"
