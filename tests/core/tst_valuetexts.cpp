// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/datetimetext.h"
#include "core/strtoint.h"
#include "core/texttrim.h"

#include <QLocale>
#include <QTest>

// Numbers read from the stored files and the answers, the blanks around
// them, and the dates written into the files.
class TestValueTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every row, also after a failed one, so a locale set by
    // dateTimeText() does not carry over into the next test.
    void cleanup() { SetDateTimeLocale(std::nullopt); }

    void readsIntegers_data();
    void readsIntegers();
    void trimsControls_data();
    void trimsControls();
    void dateTimeText_data();
    void dateTimeText();
};

void TestValueTexts::readsIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << "3128" << true << 3128;
    QTest::newRow("negative") << "-5" << true << -5;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("dollar hex") << "$50" << true << 80;
    QTest::newRow("0x hex") << "0x50" << true << 80;
    // Digits of either case count: 15 * 16 + 15 = 255.
    QTest::newRow("upper 0X hex") << "0XfF" << true << 255;
    // Hex is taken as a 32-bit pattern, so eight F digits give -1, whereas the decimal 2147483648
    // is refused as out of range.
    QTest::newRow("full hex pattern") << "$FFFFFFFF" << true << -1;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // 2147483648 does not fit an int, so the literal is negated as a long long and then narrowed.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("hex too large") << "$100000000" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("yes") << "yes" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("unit") << "10 MB" << false << 0;
    QTest::newRow("leading space") << " 5" << false << 0;
    QTest::newRow("bare prefix") << "0x" << false << 0;
    // U+0661 is a digit to Unicode, but only ASCII digits are accepted.
    QTest::newRow("arabic digits") << QString::fromUtf8("\u0661") << false << 0;
}

void TestValueTexts::readsIntegers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const auto result = StrToInt32(text);
    QCOMPARE(result.has_value(), valid);
    // Dereferencing an empty optional is undefined, so the value is compared for valid rows only;
    // the 0 in the other rows is just a filler.
    if (valid)
        QCOMPARE(*result, value);
    // No row has 42 as its value, so getting it proves that the default was used.
    QCOMPARE(StrToIntDef(text, 42), valid ? value : 42);
}

// Characters up to code 32, the space, are cut from both ends and kept inside the text.
void TestValueTexts::trimsControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing to trim") << "abc" << "abc";
    QTest::newRow("spaces and tabs") << " \t abc\t " << "abc";
    QTest::newRow("line ends") << "\r\nOK: x\r\n" << "OK: x";
    // The NULs are joined on as QChar(0), and the literal is split before "a b" because a hex
    // escape would swallow the "a" as another digit.
    QTest::newRow("NUL and other controls") << QStringLiteral("\x01\x1f") + QChar(0) + QStringLiteral("a b") + QChar(0)
                                            << "a b";
    QTest::newRow("inside kept") << " a \t\n b " << "a \t\n b";
    QTest::newRow("only blanks") << " \r\n\t " << "";
    QTest::newRow("empty") << "" << "";
    // DEL and the no-break space are above 32: they stay.
    QTest::newRow("DEL") << "\x7f a \x7f" << "\x7f a \x7f";
    QTest::newRow("no-break space") << QStringLiteral("\u00a0a\u00a0") << QStringLiteral("\u00a0a\u00a0");
}

void TestValueTexts::trimsControls()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TrimmedOfControls(text).toString(), expected);
}

// One moment is used for all rows. Its hour has a single digit, which separates "4" from the
// German "04", and day 31 cannot pass for a month, which makes the American order visible.
void TestValueTexts::dateTimeText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cs") << "cs_CZ" << "31.12.2026 4:44:13";
    QTest::newRow("sk") << "sk_SK" << "31. 12. 2026 4:44:13";
    QTest::newRow("en_US") << "en_US" << "12/31/2026 4:44:13 AM";
    QTest::newRow("de") << "de_DE" << "31.12.2026 04:44:13";
}

void TestValueTexts::dateTimeText()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // Has to come before DateTimeText(), which takes no locale argument and follows the one set
    // here.
    SetDateTimeLocale(QLocale(locale));
    const QDateTime moment(QDate(2026, 12, 31), QTime(4, 44, 13));
    QCOMPARE(DateTimeText(moment), expected);
    // In Qt's time formats "t" stands for the time zone, which the expected texts do not contain.
    QVERIFY(!LongTimeFormat().contains(QLatin1Char('t')));
}

QTEST_GUILESS_MAIN(TestValueTexts)
#include "tst_valuetexts.moc"
