// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/shellquote.h"

#include <QProcess>
#include <QTest>

// Checks the quoting in two ways: against the exact expected text, and by letting a real shell
// read it back. Plain arguments must stay unquoted, so the exact text matters as well as the
// meaning.
class TestShellQuote : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quotesWhatAShellWouldRead_data();
    void quotesWhatAShellWouldRead();
    void joinsWithSpaces();
};

void TestShellQuote::quotesWhatAShellWouldRead_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain path") << "/home/u/a-b_c.1,2@x%y+z=w:v" << "/home/u/a-b_c.1,2@x%y+z=w:v";
    // The space forces the quotes, not the accented letters, as the next row shows.
    QTest::newRow("Czech letters") << "/home/u/žluťoučký kůň" << "'/home/u/žluťoučký kůň'";
    QTest::newRow("letters only") << "Dokumenty/příliš.txt" << "Dokumenty/příliš.txt";
    // Without the quotes an empty argument would vanish from the command line.
    QTest::newRow("empty") << "" << "''";
    // Nothing can be escaped inside single quotes, so the quoted text is closed, a backslashed
    // quote added, and the text opened again: 'it' then \' then 's'.
    QTest::newRow("single quote") << "it's" << "'it'\\''s'";
    QTest::newRow("only a quote") << "'" << "''\\'''";
    QTest::newRow("home tilde") << "~/x" << "'~/x'";
    QTest::newRow("comment sign") << "#x" << "'#x'";
    QTest::newRow("variable") << "$HOME" << "'$HOME'";
    QTest::newRow("command") << "`id`;ls|x&y" << "'`id`;ls|x&y'";
    QTest::newRow("wildcards") << "*.txt?[a]" << "'*.txt?[a]'";
    QTest::newRow("double quote and backslash") << "a\"b\\c" << "'a\"b\\c'";
    QTest::newRow("line break") << "a\nb" << "'a\nb'";
    QTest::newRow("no-break space") << QStringLiteral("a\u00a0b") << QStringLiteral("'a\u00a0b'");
}

void TestShellQuote::quotesWhatAShellWouldRead()
{
    QFETCH(QString, argument);
    QFETCH(QString, quoted);
    QCOMPARE(ShellQuote(argument), quoted);

    // A shell reads it back as the one argument it was.
    QProcess shell;
    // printf %s adds no line break, so the output can be compared as it is. An unquoted "a b"
    // would arrive as two arguments and print "ab".
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + quoted});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), argument);
}

void TestShellQuote::joinsWithSpaces()
{
    QCOMPARE(ShellQuotedCommandLine({"/usr/bin/parcelo-uploader", "-platform", "xcb", "a b", ""}),
             QStringLiteral("/usr/bin/parcelo-uploader -platform xcb 'a b' ''"));
    // No arguments give an empty line, unlike one empty argument, which gives two quotes.
    QCOMPARE(ShellQuotedCommandLine({}), QString());
}

QTEST_GUILESS_MAIN(TestShellQuote)
#include "tst_shellquote.moc"
