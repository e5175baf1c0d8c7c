// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/definitions.h"
#include "core/filepath.h"
#include "core/historymodel.h"
#include "storage/historyfile.h"
#include "support/testfiles.h"
#include "support/writeerrors.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks how the history file is split into fields, loaded into a HistoryModel and saved again.
// SplitHistoryFields is tried on single lines; the other tests pass files through LoadHistory and
// SaveHistory and compare the cells, flattened to strings by rowsOf, or the bytes on disk. Two
// cases are kept apart: a history saved as it was loaded must give the same file byte for byte,
// while one that has gained a row is written in the program's own form, with CRLF line ends and
// without the rows that lack a time.
QList<QStringList> rowsOf(const HistoryModel &history)
{
    QList<QStringList> rows;
    for (int i = 0; i < history.count(); ++i) {
        const THistoryRow &r = history.row(i);
        rows.append({r.Time.toString(), r.File.toString(), r.Url.toString(), r.Result});
    }
    return rows;
}

} // namespace

// Three of the tests are driven by tables: QTest calls the function with the _data suffix first,
// then runs the test of the same name once for each row it added.
class TestHistoryFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test and each table row, so that program-wide values such as
    // HistoryCount do not carry over.
    void init() { ResetProgramState(); }

    void splitsFields_data();
    void splitsFields();
    void everyPrefixOfALineSplitsWithinItself();
    void roundTripKeepsAwkwardCells();
    void readsLfAndCrLfAndSkipsEmptyLines();
    void shortLinesAreKeptAndSavedWhole();
    void unchangedFileStaysByteForByte_data();
    void unchangedFileStaysByteForByte();
    void olderEncodingSurvivesOtherChanges();
    void namesThatAreNotUtf8KeepTheirBytes();
    void missingFileLeavesTheHistoryAlone();
    void badInputLoadsWhatItCan_data();
    void badInputLoadsWhatItCan();
    void failedSaveNamesTheFile();

private:
    // One folder serves the whole run, and several tests use the name log.dat, so a test has to
    // write its file before loading it. Nothing may create none.dat, which
    // missingFileLeavesTheHistoryAlone needs to be absent.
    QTemporaryDir dir;
};

void TestHistoryFile::splitsFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("four quoted cells") << "\"1.2.2026 4:44:13\",\"/tmp/a.txt\",\"http://x/y\",\"v pořádku\""
                                       << QStringList{"1.2.2026 4:44:13", "/tmp/a.txt", "http://x/y", "v pořádku"};
    QTest::newRow("empty cells") << "\"t\",\"\",\"\",\"zastaveno\"" << QStringList{"t", "", "", "zastaveno"};
    // In the second cell, four quotes in a row, the first opens, the middle two stand for one
    // quote and the last closes, which leaves a single quote as the text.
    QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\",\"\"\"\",\"x\"" << QStringList{"say \"hi\"", "\"", "x"};
    QTest::newRow("commas and spaces inside") << "\" a, b  c \",\"d,e\"" << QStringList{" a, b  c ", "d,e"};
    QTest::newRow("a fifth field") << "\"a\",\"b\",\"c\",\"d\",\"e\"" << QStringList{"a", "b", "c", "d", "e"};
    QTest::newRow("short line") << "\"a\",\"b\"" << QStringList{"a", "b"};
    QTest::newRow("unquoted fields") << "a,b,c" << QStringList{"a", "b", "c"};
    // A blank separates unquoted fields just as a comma does, so one comma here still gives three
    // fields.
    QTest::newRow("an unquoted field ends at a blank") << "a b,c" << QStringList{"a", "b", "c"};
    QTest::newRow("blanks around fields") << "  \"a\" ,\t\"b\"  " << QStringList{"a", "b"};
    // A comma as the very last character opens one more, empty field. With a blank after it, as in
    // the next row, no field is added.
    QTest::newRow("comma at the end") << "\"a\"," << QStringList{"a", ""};
    QTest::newRow("comma and a blank at the end") << "\"a\", " << QStringList{"a"};
    QTest::newRow("lone comma") << "," << QStringList{"", ""};
    QTest::newRow("two commas") << ",," << QStringList{"", "", ""};
    // The closing quote ends the field, and the text right behind it starts a new one even without
    // a comma.
    QTest::newRow("text after a closing quote") << "\"a\"b,c" << QStringList{"a", "b", "c"};
    QTest::newRow("unterminated quote") << "\"a\",\"b c" << QStringList{"a", "b c"};
    // The two quotes at the end are read as one doubled quote, not as a closing quote with
    // something after it, so the cell is still open when the line ends and keeps the quote.
    QTest::newRow("unterminated after a doubled quote") << "\"ab\"\"" << QStringList{"ab\""};
    // An opening quote alone already makes a field, an empty one, unlike a line of blanks, which
    // has none.
    QTest::newRow("a lone quote") << "\"" << QStringList{""};
    QTest::newRow("only blanks") << " \t\r " << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    // The literal is broken before the b because a hex escape takes in all hex digits that follow:
    // \x02b would be one character.
    QTest::newRow("control characters are blanks") << QString::fromUtf8("\x01\"a\"\x1f,\x02" "b") << QStringList{"a", "b"};
    // A NUL ends only its own cell's text; between cells it is a blank.
    QTest::newRow("a NUL between cells") << QStringLiteral("\"a\",") + QChar(0) + QStringLiteral("\"b\"")
                                         << QStringList{"a", "b"};
    // The text after the NUL is dropped but still scanned by the quoting rules: the comma and the
    // doubled quotes in it must not end the cell, or the address and the result would move to
    // other columns.
    QTest::newRow("a NUL inside a quoted cell")
        << QStringLiteral("\"t\",\"/tmp/a") + QChar(0) + QStringLiteral("b, \"\"c\"\"\",\"http://x/y\",\"v pořádku\"")
        << QStringList{"t", "/tmp/a", "http://x/y", "v pořádku"};
    // Once the NUL has been met, the blank no longer ends the field: everything up to the comma is
    // skipped, so "b" and "c" do not become fields of their own.
    QTest::newRow("a NUL inside an unquoted cell") << QStringLiteral("a") + QChar(0) + QStringLiteral("b c,d")
                                                   << QStringList{"a", "d"};
    QTest::newRow("a NUL at the start of a cell") << QStringLiteral("\"") + QChar(0) + QStringLiteral("x\",\"y\"")
                                                  << QStringList{"", "y"};
    // The first field does not begin with a quote, so the quotes further in are plain text and
    // stay. The replacement character and DEL are text too, not blanks.
    QTest::newRow("junk characters") << QString::fromUtf8("\xef\xbf\xbd\x7f\"\xc3\xa9\",\xe2\x82\xac")
                                     << QStringList{QString::fromUtf8("\xef\xbf\xbd\x7f\"\xc3\xa9\""),
                                                    QString::fromUtf8("\xe2\x82\xac")};
}

void TestHistoryFile::splitsFields()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(SplitHistoryFields(line), fields);
}

void TestHistoryFile::everyPrefixOfALineSplitsWithinItself()
{
    // Cut anywhere, a line yields no more text than it holds (a reader that
    // ran past its end would make up characters, or crash).
    const QString line = QStringLiteral("  \"a \"\"b\"\", c\" , d,\"\",  \"e,") + QStringLiteral("\"\"\",");
    // The bounds take in both the empty prefix and the whole line.
    for (qsizetype n = 0; n <= line.size(); ++n) {
        // The view is not terminated at n: the rest of the line lies right behind it in memory, so
        // a reader that overran would pick up real characters and push the sum above n.
        const QStringView prefix = QStringView(line).left(n);
        qsizetype characters = 0;
        for (const QString &field : SplitHistoryFields(prefix))
            characters += field.size();
        QVERIFY2(characters <= n, qPrintable(prefix.toString()));
    }
    // The last quoted cell holds e, a comma and a doubled quote before it closes, which gives e,"
    // as its text; the comma that ends the line then adds the empty fifth field.
    QCOMPARE(SplitHistoryFields(line), (QStringList{"a \"b\", c", "d", "", "e,\"", ""}));
}

void TestHistoryFile::roundTripKeepsAwkwardCells()
{
    HistoryModel saved;
    // The first two rows hold what the format has to protect: blanks at the ends of a cell,
    // commas, quotes and letters outside ASCII.
    const QList<QStringList> rows{
        {"31.12.2026 4:44:13", " /tmp/mezery na koncích ", "http://x/a?b=1,2", "v pořádku"},
        {"1.1.2027 0:00:00", "/tmp/čárky, \"uvozovky\" a ''", "", "chyba přenosu"},
        {"", "/tmp/bez času", "", "zastaveno"}, // no time: not saved
        // No line end inside a cell: a reader that takes CR for one would
        // find a forged row after it.
        {"2.1.2027 10:00:00", "/tmp/řádek\r\nzlomený", "http://x/\r", "zastaveno"},
    };
    for (const QStringList &r : rows)
        saved.append(HistoryRowOf(r[0], r[1], r[2], r[3]));
    const QString file = dir.filePath(QStringLiteral("log.dat"));
    QVERIFY_WRITTEN(SaveHistory(file, saved));

    // Three of the four rows are written. CR and LF become one space each, so the broken name has
    // two spaces in the middle and the address ends in one.
    QCOMPARE(FileContents(file), QByteArray("\"31.12.2026 4:44:13\",\" /tmp/mezery na koncích \",\"http://x/a?b=1,2\",\"v pořádku\""
                                        "\r\n"
                                        "\"1.1.2027 0:00:00\",\"/tmp/čárky, \"\"uvozovky\"\" a ''\",\"\",\"chyba přenosu\""
                                        "\r\n"
                                        "\"2.1.2027 10:00:00\",\"/tmp/řádek  zlomený\",\"http://x/ \",\"zastaveno\"\r\n"));

    HistoryModel loaded;
    LoadHistory(file, loaded);
    QCOMPARE(rowsOf(loaded), (QList<QStringList>{rows[0], rows[1],
                                                 {"2.1.2027 10:00:00", "/tmp/řádek  zlomený", "http://x/ ", "zastaveno"}}));
    // HistoryCount belongs to the program, not to a model: it stands at the three rows just
    // loaded, although the saved model still holds four.
    QCOMPARE(HistoryCount.load(), 3);
}

void TestHistoryFile::readsLfAndCrLfAndSkipsEmptyLines()
{
    const QString file = dir.filePath(QStringLiteral("mixed.dat"));
    // The line ends in turn are LF, an empty line with CRLF, an empty line with LF, CRLF, and none
    // after the last row, which has to be read all the same.
    QVERIFY(WriteFileContents(file, "\"a\",\"1\",\"\",\"r\"\n\r\n\n\"b\",\"2\",\"\",\"r\"\r\n\"c\",\"3\",\"\",\"r\""));
    HistoryModel history;
    LoadHistory(file, history);
    QCOMPARE(rowsOf(history), (QList<QStringList>{{"a", "1", "", "r"}, {"b", "2", "", "r"}, {"c", "3", "", "r"}}));
}

void TestHistoryFile::shortLinesAreKeptAndSavedWhole()
{
    const QString file = dir.filePath(QStringLiteral("short.dat"));
    // The second line has two cells and the third has five: missing cells load as empty ones, and
    // the fifth is not taken into the row.
    QVERIFY(WriteFileContents(file, "\"t1\",\"f1\",\"u1\",\"r1\"\r\n\"t2\",\"f2\"\r\n\"t3\",\"f3\",\"u3\",\"r3\",\"extra\"\r\n"));
    HistoryModel history;
    LoadHistory(file, history);
    QCOMPARE(rowsOf(history),
             (QList<QStringList>{{"t1", "f1", "u1", "r1"}, {"t2", "f2", "", ""}, {"t3", "f3", "u3", "r3"}}));
    // Once the history has changed, it is written with four cells a row.
    history.append(HistoryRowOf("t4", "f4", "", "r4"));
    QVERIFY_WRITTEN(SaveHistory(file, history));
    // The added row is what allows the other lines to change: the short one is filled up to four
    // cells and "extra" is gone. Without it the file would have to stay as it was.
    QCOMPARE(FileContents(file), QByteArray("\"t1\",\"f1\",\"u1\",\"r1\"\r\n\"t2\",\"f2\",\"\",\"\"\r\n"
                                        "\"t3\",\"f3\",\"u3\",\"r3\"\r\n\"t4\",\"f4\",\"\",\"r4\"\r\n"));
}

void TestHistoryFile::unchangedFileStaysByteForByte_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QStringList>>("rows"); // as the program reads them
    const QByteArray row = "\"1.1.2026 10:00:00\",\"/tmp/a\",\"http://x/a\",\"v pořádku\"\r\n";
    const QStringList cells{"1.1.2026 10:00:00", "/tmp/a", "http://x/a", "v pořádku"};
    QTest::newRow("as written") << row << QList<QStringList>{cells};
    // An older 8-bit file: read as Windows-1250, written back as it was.
    QTest::newRow("Windows-1250 row")
        << row + "\"2.1.2026 8:00:00\",\"p\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2\",\"\",\"chyba p\xf8" "enosu\"\r\n"
        << QList<QStringList>{cells, {"2.1.2026 8:00:00", "příliš žluťoučký kůň", "", "chyba přenosu"}};
    // The NUL ends its cell only: the address and the result stay.
    QTest::newRow("a NUL inside a cell")
        << QByteArray("\"1.1.2026 10:00:00\",\"/tmp/a") + '\0' + "rest\",\"http://x/a\",\"v pořádku\"\r\n" + row
        << QList<QStringList>{cells, cells};
    // The replacement works on a copy, as it changes the array in place and row is used again.
    // Chopping two bytes takes the CRLF off the last line.
    QTest::newRow("LF line ends, none after the last") << QByteArray(row).replace("\r\n", "\n") + row.chopped(2)
                                                       << QList<QStringList>{cells, cells};
    // The model holds neither the empty lines nor the fifth field, yet the save has to bring both
    // back.
    QTest::newRow("empty lines and a fifth field")
        << "\r\n" + QByteArray(row).replace("\r\n", ",\"x\"\r\n\r\n") << QList<QStringList>{cells};
    // A row without a time is loaded and stays in an unchanged file, although a save after a
    // change leaves it out.
    QTest::newRow("a row without its time") << "\"\",\"/tmp/b\",\"\",\"zastaveno\"\r\n" + row
                                            << QList<QStringList>{{"", "/tmp/b", "", "zastaveno"}, cells};
}

void TestHistoryFile::unchangedFileStaysByteForByte()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QStringList>, rows);
    const QString path = dir.filePath(QStringLiteral("log.dat"));
    QVERIFY(WriteFileContents(path, file));
    HistoryModel history;
    LoadHistory(path, history);
    QCOMPARE(rowsOf(history), rows);
    // Saved to the path it was loaded from, with nothing changed in between. The cells alone could
    // not reproduce the file, as they do not tell LF from CRLF or hold the older encoding.
    QVERIFY_WRITTEN(SaveHistory(path, history));
    QCOMPARE(FileContents(path), file);
}

void TestHistoryFile::olderEncodingSurvivesOtherChanges()
{
    // A new row joins the history: the row in Windows-1250 keeps its bytes,
    // the new one is written in UTF-8.
    const QString path = dir.filePath(QStringLiteral("log.dat"));
    // Bytes such as \xf8 cannot occur in UTF-8, which marks the row as older text; read as
    // Windows-1250, p\xf8\xedli\x9a gives "příliš".
    const QByteArray legacy = "\"2.1.2026 8:00:00\",\"p\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2\",\"\",\"zastaveno\"";
    QVERIFY(WriteFileContents(path, legacy + "\n"));
    HistoryModel history;
    LoadHistory(path, history);
    history.append(HistoryRowOf("3.1.2026 9:00:00", "/tmp/kůň", "", "zastaveno"));
    QVERIFY_WRITTEN(SaveHistory(path, history));
    // The cells of the older row keep their bytes, but its line end does not: the LF it was loaded
    // with is written as CRLF.
    QCOMPARE(FileContents(path), legacy + "\r\n\"3.1.2026 9:00:00\",\"/tmp/kůň\",\"\",\"zastaveno\"\r\n");
    HistoryModel again;
    LoadHistory(path, again);
    // The file now holds both encodings, so the reader cannot settle on one for the whole file.
    QCOMPARE(rowsOf(again), (QList<QStringList>{{"2.1.2026 8:00:00", "příliš žluťoučký kůň", "", "zastaveno"},
                                                {"3.1.2026 9:00:00", "/tmp/kůň", "", "zastaveno"}}));
}

// The file cell of a name that is not UTF-8 is a URI that reads back to its
// bytes; the older file's Windows-1250 row beside it keeps its own.
void TestHistoryFile::namesThatAreNotUtf8KeepTheirBytes()
{
    const QString path = dir.filePath(QStringLiteral("log.dat"));
    const QByteArray legacy = "\"2.1.2026 8:00:00\",\"p\xf8\xedli\x9a\",\"\",\"zastaveno\"";
    QVERIFY(WriteFileContents(path, legacy + "\n"));
    HistoryModel history;
    LoadHistory(path, history);
    // Besides the bytes that are not UTF-8, the name has a quote, a comma and a percent sign,
    // which matter to the cell's quoting or to the URI.
    const QString latin1 = PathFromBytes("/tmp/lat1-\xe9t\xe9 \"q\", 1%.txt");
    // Broken after \xe8 because the e that follows is a hex digit and would be read as part of the
    // escape.
    const QString latin2 = PathFromBytes("/tmp/\xe8" "esk\xfd.txt");
    history.append(HistoryRowOf(QStringLiteral("3.1.2026 9:00:00"), latin1, QStringLiteral("http://x/1"),
                                QStringLiteral("v pořádku")));
    history.append(HistoryRowOf(QStringLiteral("3.1.2026 9:01:00"), latin2, QString(), QStringLiteral("chyba přenosu")));
    QVERIFY_WRITTEN(SaveHistory(path, history));
    // The byte \xe9 becomes %E9, and the name's own percent sign becomes %25, so that it cannot be
    // read back as the start of an escape. Spaces and the comma stay plain, and the quotes are
    // doubled as in other cells.
    QCOMPARE(FileContents(path), legacy + "\r\n"
                                 "\"3.1.2026 9:00:00\",\"file:///tmp/lat1-%E9t%E9 \"\"q\"\", 1%25.txt\",\"http://x/1\",\"v pořádku\"\r\n"
                                 "\"3.1.2026 9:01:00\",\"file:///tmp/%E8esk%FD.txt\",\"\",\"chyba přenosu\"\r\n");
    HistoryModel again;
    LoadHistory(path, again);
    QCOMPARE(again.count(), 3);
    QCOMPARE(again.row(0).File.toString(), QStringLiteral("příliš"));
    // Bytes are compared, since they are what finds the file on disk again.
    QCOMPARE(PathBytes(again.row(1).File.toString()), PathBytes(latin1));
    QCOMPARE(PathBytes(again.row(2).File.toString()), PathBytes(latin2));
    // Shown with the bytes written out.
    QCOMPARE(again.data(again.index(2, HistoryModel::ColumnFile)).toString(), QStringLiteral("/tmp/\\xE8esk\\xFD.txt"));
}

void TestHistoryFile::missingFileLeavesTheHistoryAlone()
{
    HistoryModel history;
    // A row is there beforehand, so a load that cleared the model before finding it had nothing to
    // read would be noticed.
    history.append(HistoryRowOf("t", "f", "u", "r"));
    LoadHistory(dir.filePath(QStringLiteral("none.dat")), history);
    QCOMPARE(history.count(), 1);
    // A folder in place of the file cannot be read either.
    LoadHistory(dir.path(), history);
    QCOMPARE(history.count(), 1);
}

void TestHistoryFile::badInputLoadsWhatItCan_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("rowsWithTime"); // -1: not counted
    QByteArray junk(200000, Qt::Uninitialized);
    // The fixed seed gives the same junk in each run, so a failure can be repeated.
    QRandomGenerator random(4);
    for (char &c : junk)
        c = char(random.bounded(256));
    // How many rows the junk yields is not laid down; only the save and reload further on are
    // checked for it.
    QTest::newRow("binary junk") << junk << -1;
    // The length is passed on explicitly because a plain C string would end at the first NUL; the
    // 1 taken off is the literal's own terminator.
    static const char withNuls[] = "\"a\",\"b\0c\",\"\",\"r\"\r\n\0\0\0\r\n\"d\",\"e\",\"\",\"r\"\r\n";
    QTest::newRow("NUL bytes") << QByteArray(withNuls, sizeof withNuls - 1) << 2;
    // The first row has a broken sequence or an encoded surrogate in three of its cells and must
    // still load, as must the row after it.
    QTest::newRow("invalid UTF-8") << QByteArray("\"\xff\xfe\",\"\xc3\x28\",\"\xed\xa0\x80\",\"r\"\r\n\"ok\",\"f\",\"\",\"r\"\r\n")
                                   << 2;
    // The file cell alone is 10,485,760 bytes; the short row behind it shows that reading goes on
    // after such a line.
    QTest::newRow("a 10 MB line") << (QByteArray("\"t\",\"") + QByteArray(10 * 1024 * 1024, 'x') + "\",\"\",\"r\"\r\n\"n\",\"f\",\"\",\"r\"\r\n")
                                  << 2;
    QTest::newRow("lines of spaces") << QByteArray("   \r\n\t \r\n\"t\",\"f\",\"\",\"r\"\r\n     ") << 1;
}

void TestHistoryFile::badInputLoadsWhatItCan()
{
    QFETCH(QByteArray, data);
    QFETCH(int, rowsWithTime);
    const QString file = dir.filePath(QStringLiteral("bad.dat"));
    QVERIFY(WriteFileContents(file, data));
    HistoryModel history;
    LoadHistory(file, history);
    // Only rows with a time are collected, because the save further down drops the others and they
    // could not be found again on reloading.
    QList<QStringList> timed;
    for (const QStringList &row : rowsOf(history))
        if (!row[0].isEmpty())
            timed.append(row);
    if (rowsWithTime >= 0)
        QCOMPARE(int(timed.size()), rowsWithTime);

    // Once the history has changed, the next save writes every row that was
    // loaded with a time, and they read back the same, but for a carriage
    // return, which is written as a space.
    for (QStringList &row : timed)
        for (QString &cell : row)
            cell.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // This row makes the history a changed one; without it the save would have to leave the bad
    // input as it was, and the rewriting would go untested.
    history.append(HistoryRowOf("new", "f", "", "r"));
    timed.append({"new", "f", "", "r"});
    QVERIFY_WRITTEN(SaveHistory(file, history));
    HistoryModel again;
    LoadHistory(file, again);
    QCOMPARE(rowsOf(again), timed);
}

void TestHistoryFile::failedSaveNamesTheFile()
{
    // A plain file where the folder should be cannot be written into, even by root.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QVERIFY(WriteFileContents(blocker, "x"));
    const QString impossible = blocker + QStringLiteral("/log.dat");
    HistoryModel history;
    history.append(HistoryRowOf("t", "f", "", "r"));
    const WriteError failure = SaveHistory(impossible, history);
    // Checked before the message is taken out, which is there only when the save failed.
    QVERIFY(failure);
    // The message names the full path of the history file, not the folder that stood in the way.
    QCOMPARE(*failure, QStringLiteral("Unable to write to ") + impossible);
}

QTEST_GUILESS_MAIN(TestHistoryFile)
#include "tst_historyfile.moc"
