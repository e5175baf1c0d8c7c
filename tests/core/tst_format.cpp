// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/format.h"

#include <QLocale>
#include <QTest>

#include <vector>

// Pins down how Format fills percent placeholders from a list of arguments, down to the exact
// characters. The data functions supply a format, its arguments and the expected text, and
// formatWith turns the stored vector into the braced list that Format takes. Well-formed
// placeholders must be filled, and those that cannot be filled must stay in the text as written.
// The default locale is shared state: one test changes it, and cleanup sets it back to C after
// each data row.
class TestFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void fills_data();
    void fills();
    void decimalSeparatorFollowsLocale_data();
    void decimalSeparatorFollowsLocale();
    void faultyTextsStayVisible_data();
    void faultyTextsStayVisible();
    void hugeWidthIsBounded();
};

using Args = std::vector<FormatArg>;

// The switch goes up to four arguments, and the default case reads args[0] to args[3]; a row with
// more needs a further case here, or the extra ones never reach Format.
static QString formatWith(const QString &format, const Args &args)
{
    // Format takes an initializer list; spread the vector into one.
    switch (args.size()) {
    case 0:
        return Format(format);
    case 1:
        return Format(format, {args[0]});
    case 2:
        return Format(format, {args[0], args[1]});
    case 3:
        return Format(format, {args[0], args[1], args[2]});
    default:
        return Format(format, {args[0], args[1], args[2], args[3]});
    }
}

// Registers the vector with Qt's type system so that a data column can hold it; the macro has to
// stand outside any function or class.
Q_DECLARE_METATYPE(Args)

void TestFormat::fills_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<Args>("args");
    QTest::addColumn<QString>("expected");

    const QString crlf = QStringLiteral("\r\n");
    QTest::newRow("plain text") << "no placeholders" << Args{} << "no placeholders";
    QTest::newRow("percent sign") << "100%%" << Args{} << "100%";
    QTest::newRow("string") << "Soubor %s." << Args{"a.txt"} << "Soubor a.txt.";
    QTest::newRow("decimal") << "Chcete přidat %d souborů do fronty?" << Args{3} << "Chcete přidat 3 souborů do fronty?";
    QTest::newRow("negative decimal") << "%d" << Args{-5} << "-5";
    QTest::newRow("64-bit decimal") << "%d" << Args{5368709120LL} << "5368709120";
    QTest::newRow("missing file warning")
        << "Soubor %s%sneexistuje.%1:sNebude odeslán." << Args{"/tmp/x", crlf}
        << "Soubor /tmp/x\r\nneexistuje.\r\nNebude odeslán.";
    QTest::newRow("size warning")
        << "Soubor %s%spřesahuje povolenou velikost %d MB.%1:sNebude odeslán." << Args{"/tmp/x", crlf, 2000}
        << "Soubor /tmp/x\r\npřesahuje povolenou velikost 2000 MB.\r\nNebude odeslán.";
    // The index 1 picks b and moves the position, so the plain %s goes on with argument 2, c;
    // index 0 then steps back to a.
    QTest::newRow("index then continue") << "%1:s %s %0:s" << Args{"a", "b", "c"} << "b c a";
    QTest::newRow("percent width") << "Přeneseno: %5u%%" << Args{42} << "Přeneseno:    42%";
    QTest::newRow("percent over width") << "%5u%%" << Args{123456} << "123456%";
    QTest::newRow("left aligned") << "[%-4d]" << Args{7} << "[7   ]";
    QTest::newRow("precision pads digits") << "%.3d" << Args{7} << "007";
    QTest::newRow("precision cuts text") << "%.2s" << Args{"abcdef"} << "ab";
    // The star uses up the 3 as the width, so 5 is the value.
    QTest::newRow("star width") << "[%*d]" << Args{3, 5} << "[  5]";
    // -1 is taken as 32 bits, giving 2^32 - 1.
    QTest::newRow("unsigned of negative") << "%u" << Args{-1} << "4294967295";
    QTest::newRow("hex") << "%x" << Args{255} << "FF";
    QTest::newRow("text of a number") << "%s" << Args{12} << "12";
    QTest::newRow("fixed default precision") << "%f" << Args{2.5} << "2.50";
    QTest::newRow("fixed rounds") << "%1.1f" << Args{99.96} << "100.0";
    // The precision counts all digits of the mantissa, not just the decimals: 1234.5 keeps the
    // three digits 1.23. The exponent is padded to three digits.
    QTest::newRow("scientific") << "%.3e" << Args{1234.5} << "1.23E+003";
    QTest::newRow("number grouped") << "%n" << Args{1234567.891} << "1,234,567.89";
    QTest::newRow("upper case type") << "%D %S" << Args{4, "x"} << "4 x";
}

void TestFormat::fills()
{
    QFETCH(QString, format);
    QFETCH(Args, args);
    QFETCH(QString, expected);
    QCOMPARE(formatWith(format, args), expected);
}

void TestFormat::decimalSeparatorFollowsLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cs") << "cs_CZ" << "Rychlost: 1024,5 kB/s";
    QTest::newRow("en") << "en_US" << "Rychlost: 1024.5 kB/s";
    QTest::newRow("sk") << "sk_SK" << "Rychlost: 1024,5 kB/s";
}

void TestFormat::decimalSeparatorFollowsLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    // No thousands grouping in a fixed number.
    QCOMPARE(Format(QStringLiteral("Rychlost: %1.1f kB/s"), {1024.46}), expected);
}

void TestFormat::faultyTextsStayVisible_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<Args>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing argument") << "a %s b %s" << Args{"x"} << "a x b %s";
    // Only the placeholder stays; the doubled percent sign after it still becomes a single one.
    QTest::newRow("no arguments") << "%d%%" << Args{} << "%d%";
    QTest::newRow("number for text type") << "%d" << Args{"text"} << "%d";
    QTest::newRow("unknown type") << "%q and %s" << Args{"x"} << "%q and %s";
    QTest::newRow("dangling percent") << "50%" << Args{1} << "50%";
    QTest::newRow("dangling index") << "%1:" << Args{"a", "b"} << "%1:";
    QTest::newRow("index out of range") << "%7:s" << Args{"a"} << "%7:s";
    QTest::newRow("star without argument") << "%*d" << Args{} << "%*d";
}

void TestFormat::faultyTextsStayVisible()
{
    QFETCH(QString, format);
    QFETCH(Args, args);
    QFETCH(QString, expected);
    QCOMPARE(formatWith(format, args), expected);
}

void TestFormat::hugeWidthIsBounded()
{
    // A catalogue text on disk must not make the program allocate gigabytes.
    const QString text = Format(QStringLiteral("%999999999d|%.999999999d"), {1, 2});
    QVERIFY(text.size() < 4096);
    // The bar stands between the two fields, so finding it shows that the text after the first
    // oversized field was still reached.
    QVERIFY(text.contains(QLatin1Char('|')));
}

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
