// SPDX-License-Identifier: GPL-3.0-or-later
// File names as the kernel's bytes: carried losslessly, shown with the bytes
// that are not UTF-8 written out, and stored in files.dat and log.dat so
// that they read back to the same bytes.

#include "core/filepath.h"

#include <QRandomGenerator>
#include <QTest>

class TestFilePath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesKeepTheirBytes_data();
    void namesKeepTheirBytes();
    void anyBytesComeBack();
    void storedForm_data();
    void storedForm();
};

void TestFilePath::namesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("raw"); // holds a byte that is not UTF-8

    QTest::newRow("ASCII") << QByteArray("/home/u/a.txt") << QStringLiteral("/home/u/a.txt") << false;
    QTest::newRow("UTF-8 Czech") << QByteArray("/tmp/\xc4\x8d\x65sk\xc3\xbd.txt") << QStringLiteral("/tmp/český.txt")
                                 << false;
    QTest::newRow("four bytes, a surrogate pair") << QByteArray("\xf0\x9f\x98\x80.png") << QStringLiteral("😀.png")
                                                  << false;
    // From an archive unpacked as it was made.
    QTest::newRow("Latin-1") << QByteArray("lat1-\xe9t\xe9.txt") << QStringLiteral("lat1-\\xE9t\\xE9.txt") << true;
    QTest::newRow("Latin-2") << QByteArray("\xe8" "esk\xfd.txt") << QStringLiteral("\\xE8esk\\xFD.txt") << true;
    QTest::newRow("an overlong slash") << QByteArray("a\xc0\xafz") << QStringLiteral("a\\xC0\\xAFz") << true;
    QTest::newRow("an encoded surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80") << true;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80") << true;
    QTest::newRow("cut short at the end") << QByteArray("x\xe2\x82") << QStringLiteral("x\\xE2\\x82") << true;
    QTest::newRow("a lone continuation byte") << QByteArray("\x80") << QStringLiteral("\\x80") << true;
    // The escape of a byte must not be taken for half of a pair.
    QTest::newRow("a raw byte after a pair") << QByteArray("\xf0\x9f\x98\x80\xe9") << QStringLiteral("😀\\xE9") << true;
    QTest::newRow("UTF-8 beside raw bytes") << QByteArray("\xc3\xa9\xe9") << QStringLiteral("é\\xE9") << true;
    QTest::newRow("a backslash as it is") << QByteArray("a\\xE9") << QStringLiteral("a\\xE9") << false;
}

void TestFilePath::namesKeepTheirBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(bool, raw);

    const QString path = PathFromBytes(bytes);
    QCOMPARE(PathBytes(path), bytes);
    QCOMPARE(HasRawBytes(path), raw);
    QCOMPARE(ShownPath(path), shown);
    // Valid UTF-8 is the text Qt makes of it.
    if (!raw)
        QCOMPARE(path, QString::fromUtf8(bytes));
}

void TestFilePath::anyBytesComeBack()
{
    QRandomGenerator random(20270104);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes(int(random.bounded(1, 24)), Qt::Uninitialized);
        for (char &byte : bytes) {
            // Mostly the bytes that begin, continue or break UTF-8 sequences.
            const quint32 pick = random.bounded(4);
            byte = char(pick == 0 ? random.bounded(0x20, 0x80) : random.bounded(0x80, 0x100));
        }
        const QString path = PathFromBytes(bytes);
        QCOMPARE(PathBytes(path), bytes);
        QCOMPARE(PathBytes(PathFromStoredText(StoredPathText(path))), bytes);
    }
}

void TestFilePath::storedForm_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("stored");

    // A name that is UTF-8 stays as it was, so older files read the same.
    QTest::newRow("UTF-8") << QByteArray("/tmp/\xc4\x8d.txt") << QStringLiteral("/tmp/č.txt");
    QTest::newRow("a percent sign in UTF-8") << QByteArray("/tmp/100%.txt") << QStringLiteral("/tmp/100%.txt");
    QTest::newRow("Latin-1") << QByteArray("/tmp/lat1-\xe9t\xe9.txt") << QStringLiteral("file:///tmp/lat1-%E9t%E9.txt");
    // Only what a URI must escape: the bytes, "%" and control characters.
    QTest::newRow("Latin-2 with a percent sign, a blank and Czech letters")
        << QByteArray("/tmp/\xe8 % \xc4\x8d\t.txt") << QStringLiteral("file:///tmp/%E8 %25 č%09.txt");
    // A name that looks like the form is written in it, so it reads back as itself.
    QTest::newRow("a name that begins like a URI") << QByteArray("file://x") << QStringLiteral("file://file://x");
}

void TestFilePath::storedForm()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, stored);

    const QString path = PathFromBytes(bytes);
    QCOMPARE(StoredPathText(path), stored);
    QCOMPARE(PathBytes(PathFromStoredText(stored)), bytes);
}

QTEST_GUILESS_MAIN(TestFilePath)
#include "tst_filepath.moc"
