// SPDX-License-Identifier: GPL-3.0-or-later

// Text of the stored files: UTF-8, or Windows-1250 in files of older versions.

#include "core/compacttext.h"
#include "core/storedtext.h"

#include <QStringDecoder>
#include <QTest>

// Checks the path of stored text in both directions: bytes are decoded with their encoding
// detected, and the text is written back in that encoding to give the same bytes. Two further
// slots test the single-byte table on its own, once for being reversible and once against the
// toolkit's converter. The last pair puts text through CompactText and expects it back unchanged
// after copies, moves and assignments. Qt Test runs a slot once for each row of the _data slot
// with the same name, and the declaration here lets TextEncoding serve as a column type in those
// rows.
Q_DECLARE_METATYPE(TextEncoding)

class TestStoredText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodes_data();
    void decodes();
    void everyByteComesBack();
    void agreesWithTheSystemsTable();
    void writesWhatReadsBackTheSame_data();
    void writesWhatReadsBackTheSame();
    void keptCompactly_data();
    void keptCompactly();
};

void TestStoredText::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::newRow("ASCII") << QByteArray("/tmp/a b.txt") << "/tmp/a b.txt" << TextEncoding::Utf8;
    QTest::newRow("UTF-8") << QByteArray("Jiří") << "Jiří" << TextEncoding::Utf8;
    // The three mark bytes become the character U+FEFF in the text, so writing the text produces
    // them again.
    QTest::newRow("a byte-order mark is kept") << QByteArray("\xEF\xBB\xBFx") << QChar(0xFEFF) + QStringLiteral("x")
                                               << TextEncoding::Utf8;
    QTest::newRow("Windows-1250") << QByteArray("p\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2")
                                  << "příliš žluťoučký kůň" << TextEncoding::Windows1250;
    QTest::newRow("Windows-1250 capitals") << QByteArray("\x8a\x8d\x8e\xc8\xd8\xd9") << "ŠŤŽČŘŮ"
                                           << TextEncoding::Windows1250;
    // A sequence cut short is no UTF-8: the whole text is the older encoding.
    QTest::newRow("UTF-8 cut short") << QByteArray("Ji\xc5") << "JiĹ" << TextEncoding::Windows1250;
    // 0x81 cannot begin a UTF-8 sequence, so the older encoding applies. Bytes without an assigned
    // character become the control character of the same number, which keeps them writable.
    QTest::newRow("unassigned bytes") << QByteArray("\x81\x98") << QString::fromUtf16(u"\u0081\u0098")
                                      << TextEncoding::Windows1250;
}

void TestStoredText::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(TextEncoding, encoding);
    // Starts as the encoding that is not expected, so the comparison below passes only if
    // DecodeStoredText really sets it.
    TextEncoding found = encoding == TextEncoding::Utf8 ? TextEncoding::Windows1250 : TextEncoding::Utf8;
    QCOMPARE(DecodeStoredText(bytes, &found), text);
    QCOMPARE(found, encoding);
    QByteArray again;
    AppendStoredText(again, text, encoding);
    QCOMPARE(again, bytes);
}

void TestStoredText::everyByteComesBack()
{
    // All 256 bytes, each its own character: nothing is replaced.
    QByteArray all(256, '\0');
    // The counter is an int because a char could never reach 256 and the loop would not end.
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = Windows1250ToText(all);
    QCOMPARE(text.size(), 256);
    QVERIFY(!text.contains(QChar::ReplacementCharacter));
    // A set drops duplicates, so 256 entries prove that no two bytes share a character. With a
    // shared one, the writer could not tell which byte to restore.
    QCOMPARE(QSet<QChar>(text.begin(), text.end()).size(), 256);
    QByteArray again;
    // These bytes are not valid UTF-8, as 0x80 follows 0x7F without a lead byte, so they stay in
    // the older encoding when written.
    AppendStoredText(again, text, TextEncoding::Windows1250);
    QCOMPARE(again, all);
}

void TestStoredText::agreesWithTheSystemsTable()
{
    QStringDecoder system("windows-1250");
    if (!system.isValid())
        QSKIP("the toolkit has no Windows-1250 converter here");
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray one(1, char(byte));
        // Naming QString forces the conversion here; decode() returns a lazy object that would
        // decode again at each use.
        const QString expected = system.decode(one);
        // Five bytes the code page leaves unassigned; the system may mark them.
        if (expected == QString(QChar::ReplacementCharacter) || expected.isEmpty())
            continue;
        // Where the system gives a control character for an unassigned byte, the comparison is
        // still made.
        QCOMPARE(Windows1250ToText(one), expected);
    }
}

void TestStoredText::writesWhatReadsBackTheSame_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8") << "kůň" << TextEncoding::Utf8 << QByteArray("k\xc5\xaf\xc5\x88");
    // 0xF9 cannot begin a UTF-8 sequence, so these bytes are recognised as Windows-1250 on
    // reading.
    QTest::newRow("Windows-1250") << "kůň" << TextEncoding::Windows1250 << QByteArray("k\xf9\xf2");
    // Changed since it was read: a character the code page lacks.
    QTest::newRow("beyond Windows-1250") << "kůň €€ ☃" << TextEncoding::Windows1250
                                          << QByteArray("k\xc5\xaf\xc5\x88 \xe2\x82\xac\xe2\x82\xac \xe2\x98\x83");
    // "ÉŞ" is C9 AA in Windows-1250, which reads as UTF-8 "ɪ".
    QTest::newRow("bytes that would read as UTF-8") << "ÉŞ" << TextEncoding::Windows1250
                                                    << QByteArray("\xc3\x89\xc5\x9e");
}

// The encoding passed in is a preference: where it cannot hold the text, or its bytes would be
// misread, the whole text is written as UTF-8, even characters such as the euro sign that the code
// page has.
void TestStoredText::writesWhatReadsBackTheSame()
{
    QFETCH(QString, text);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, bytes);
    // The leading "x" shows that the writer appends and leaves earlier content alone.
    QByteArray out("x");
    AppendStoredText(out, text, encoding);
    QCOMPARE(out, "x" + bytes);
    QCOMPARE(DecodeStoredText(bytes), text);
}

void TestStoredText::keptCompactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("ASCII") << QStringLiteral("/home/eva/Fotky/IMG_0001.jpg");
    QTest::newRow("Latin-1 up to its last character") << QString::fromUtf16(u"caf\u00e9 \u00ff");
    QTest::newRow("just past Latin-1") << QString::fromUtf16(u"a\u0100");
    QTest::newRow("Czech") << QStringLiteral("/home/eva/Dokumenty/Příliš žluťoučký kůň.odt");
    // The length is given because fromUtf16 would otherwise stop at the NUL and yield just "a".
    QTest::newRow("a NUL inside") << QString::fromUtf16(u"a\u0000b", 3);
    // U+1F600 takes two UTF-16 units, and size() has to count both to match QString.
    QTest::newRow("beyond the first plane") << QString::fromUtf16(u"foto \U0001F600.jpg");
}

void TestStoredText::keptCompactly()
{
    QFETCH(QString, text);
    const CompactText kept(text);
    QCOMPARE(kept.toString(), text);
    QCOMPARE(kept.size(), text.size());
    QCOMPARE(kept.isEmpty(), text.isEmpty());
    QVERIFY(kept == text);
    QVERIFY(!(kept == QString(text + QLatin1Char('x'))));
    // Filled beforehand so that leftovers of an earlier use would show up in the result.
    QString buffer = QStringLiteral("old content");
    QCOMPARE(Utf16Of(kept.view(), buffer).toString(), text);

    CompactText copy(kept);
    QVERIFY(copy == kept);
    CompactText moved(std::move(copy));
    QCOMPARE(moved.toString(), text);
    // A moved-from CompactText must be empty, which is more than the "valid but unspecified" state
    // that standard library types generally promise.
    QVERIFY(copy.isEmpty());
    CompactText assigned(QStringLiteral("something else entirely, and longer"));
    assigned = kept;
    QCOMPARE(assigned.toString(), text);
    assigned = std::move(moved);
    QCOMPARE(assigned.toString(), text);
}

QTEST_GUILESS_MAIN(TestStoredText)
#include "tst_storedtext.moc"
