// SPDX-License-Identifier: GPL-3.0-or-later

// The history as the grid shows it: folding for search, natural order, the
// moment of a time cell, and the filtered and sorted view over the rows.

#include "core/datetimekey.h"
#include "core/datetimetext.h"
#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/historyview.h"
#include "core/textfold.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

using Mode = QAbstractItemModelTester::FailureReportingMode;
using Result = HistoryViewModel::Result;

// A small history: time, file, address, result.
const QList<THistoryRow> Fixture = {
    HistoryRowOf("9.1.2025 10:00:00", "/home/eva/Fotky/foto10.jpg", "http://parcelo.test/f/10", "v pořádku"),
    HistoryRowOf("10.1.2025 9:00:00", "/home/eva/Fotky/foto9.jpg", "", "chyba přenosu"),
    HistoryRowOf("10.1.2025 9:30:00", "/home/eva/Dokumenty/Příliš žluťoučký kůň.odt", "http://parcelo.test/f/42", "v pořádku"),
    HistoryRowOf("1.2.2025 8:00:00", "/home/eva/Dokumenty/PRILIS.txt", "", "zastaveno"),
    HistoryRowOf("2.2.2025 12:00:00", "/srv/data/zaloha.tar", "http://parcelo.test/f/foto", "v pořádku"),
    HistoryRowOf("3.2.2025 7:00:00", "/home/eva/Fotky/Foto2.JPG", "", "failed"),
    HistoryRowOf("", "/home/eva/bez času.txt", "", "chyba přenosu"),
};

// Lists the file names in the order the view shows them, by mapping each view row through
// sourceRow to the history and keeping what follows the last slash. It loops to shownCount and not
// to rowCount: with nothing shown the view still has one empty row, whose sourceRow is -1 and must
// not be used as a history index.
QStringList shownFiles(const HistoryViewModel &view)
{
    QStringList files;
    for (int i = 0; i < view.shownCount(); ++i)
        files << view.history().row(view.sourceRow(i)).File.toString().section(QLatin1Char('/'), -1);
    return files;
}

// Appends row by row, so a view that already exists sees each one arrive. Tests refer to Fixture
// by index, such as 3 for PRILIS.txt and 4 for zaloha.tar, so its order must stay as it is.
void fill(HistoryModel &history, const QList<THistoryRow> &rows = Fixture)
{
    for (const THistoryRow &row : rows)
        history.append(row);
}

// What the filter should show, computed the slow and obvious way.
QStringList expectedByHand(const HistoryModel &history, const QString &query, const QStringList &results)
{
    // Splits each letter from its accents, drops the accents and folds case, so Ř becomes r. It
    // does without FoldText, which lets it serve as a second opinion; letters that have no
    // decomposition, such as ł, keep their stroke here.
    auto fold = [](QString text) {
        text = text.normalized(QString::NormalizationForm_KD);
        QString out;
        for (QChar c : text)
            if (!c.isMark())
                out += c;
        return out.toCaseFolded();
    };
    QStringList files;
    for (int i = 0; i < history.count(); ++i) {
        const THistoryRow &row = history.row(i);
        if (!results.isEmpty() && !results.contains(row.Result))
            continue;
        if (fold(row.File.toString()).contains(fold(query)) || fold(row.Url.toString()).contains(fold(query)))
            files << row.File.toString().section(QLatin1Char('/'), -1);
    }
    return files;
}

} // namespace

// The first three tests call the folding, comparing and time reading functions directly; the
// others drive a HistoryViewModel over a HistoryModel. Each of those declares the history before
// the view, so that the view, which reads from it, is destroyed first.
class TestHistoryViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ResetProgramState(); }
    // Qt Test calls this after each data row, also when a comparison failed and left the test
    // early, so a locale chosen by one row cannot reach the next.
    void cleanup() { SetDateTimeLocale(std::nullopt); }

    void foldsCaseAndAccents_data();
    void foldsCaseAndAccents();
    void naturalOrder_data();
    void naturalOrder();
    void momentsOfTimeCells_data();
    void momentsOfTimeCells();

    void filterQueries_data();
    void filterQueries();
    void typingOnNarrowsToWhatAFreshFilterShows();
    void nothingMatchingLeavesTheEmptyRow();
    void sortOrders_data();
    void sortOrders();
    void sortKeepsTheFilterAndTheSelection();
    void appendedRowsTakeTheirPlace_data();
    void appendedRowsTakeTheirPlace();
    void keepsTheModelContract();
};

void TestHistoryViewModel::foldsCaseAndAccents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");
    QTest::newRow("accents") << "Příliš žluťoučký kůň.odt" << "prilis" << true;
    QTest::newRow("accents and case") << "Příliš žluťoučký kůň.odt" << "ZLUTOUCKY KUN" << true;
    QTest::newRow("query with accents") << "prilis zlutoucky" << "Příliš" << true;
    QTest::newRow("Slovak letters") << "Ľúbostná báseň.ôä" << "lubostna basen.oa" << true;
    QTest::newRow("other word") << "Příliš žluťoučký kůň.odt" << "kůň.doc" << false;
    // One character folds to two, so the folded text can be longer than the original and positions
    // in the two need not agree.
    QTest::newRow("German sharp s") << "Straße 5" << "strasse" << true;
    QTest::newRow("Polish l") << "Łódź.png" << "lodz" << true;
    QTest::newRow("ligature") << "ﬁnále" << "finale" << true;
    QTest::newRow("full-width letters") << "ＡＢＣ" << "abc" << true;
    QTest::newRow("ae") << "ÆON" << "aeon" << true;
    QTest::newRow("empty query") << "anything" << "" << true;
    QTest::newRow("empty text") << "" << "a" << false;
    QTest::newRow("a character beyond the first plane") << "foto😀x" << "😀X" << true;
    // The accents are separate combining characters behind plain letters, so mapping composed
    // letters alone would miss the match. Each hex escape is followed by a letter that is no hex
    // digit or by another escape; otherwise the compiler would read that letter into the escape.
    QTest::newRow("decomposed in the text") << QString::fromUtf8("Pr\xcc\x8ci\xcc\x81li\xcc\x8cs") << "prilis" << true;
}

void TestHistoryViewModel::foldsCaseAndAccents()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, found);
    QString buffer;
    QCOMPARE(ContainsFolded(text, FoldText(query), buffer), found);
    // The buffer carries nothing from one text to the next.
    QCOMPARE(ContainsFolded(QStringLiteral("x"), FoldText(query), buffer),
             query.isEmpty() || FoldText(query) == QLatin1String("x"));
}

void TestHistoryViewModel::naturalOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("9 before 10") << "foto9" << "foto10" << -1;
    QTest::newRow("10 after 9") << "foto10.jpg" << "foto9.jpg" << 1;
    QTest::newRow("numbers inside") << "a1b2" << "a1b10" << -1;
    // Both numbers exceed what 64 bits hold, so converting them to integers would overflow; the
    // order has to come from the digits themselves.
    QTest::newRow("longer numbers than 64 bits") << "x99999999999999999999999" << "x100000000000000000000000" << -1;
    QTest::newRow("leading zeros aside, then exact") << "foto010" << "foto10" << -1;
    QTest::newRow("case aside") << "alfa" << "Beta" << -1;
    QTest::newRow("accents aside") << "čaj" << "dort" << -1;
    QTest::newRow("same but for case") << "Foto" << "foto" << -1;
    QTest::newRow("same but for an accent") << "cesta" << "česta" << -1;
    QTest::newRow("equal") << "/a/b 1" << "/a/b 1" << 0;
    QTest::newRow("prefix first") << "foto" << "foto1" << -1;
    QTest::newRow("empty first") << "" << "a" << -1;
    QTest::newRow("digits before letters") << "1" << "a" << -1;
}

void TestHistoryViewModel::naturalOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(NaturalCompare(a, b), expected);
    // Swapping the arguments must flip the sign, as a sort relies on a consistent order. The
    // results are compared as exact values, so NaturalCompare has to return -1, 0 or 1 and not
    // just some negative or positive number.
    QCOMPARE(NaturalCompare(b, a), -expected);
}

void TestHistoryViewModel::momentsOfTimeCells_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    QTest::newRow("day by day, not by text") << "cs_CZ" << "9.1.2025 10:00:00" << "10.1.2025 9:00:00";
    QTest::newRow("the year") << "cs_CZ" << "31.12.2026 4:44:13" << "1.1.2027 0:00:00";
    QTest::newRow("the hour") << "cs_CZ" << "1.1.2027 9:59:59" << "1.1.2027 10:00:00";
    QTest::newRow("the second") << "cs_CZ" << "1.1.2027 10:00:00" << "1.1.2027 10:00:01";
    QTest::newRow("month first, afternoon") << "en_US" << "12/31/2026 11:00:00 AM" << "12/31/2026 4:44:13 PM";
    // 12:30 AM is half past midnight, hour 0, and 12:10 PM is hour 12; by the bare digits the two
    // would change places.
    QTest::newRow("noon and midnight") << "en_US" << "1/1/2027 12:30:00 AM" << "1/1/2027 12:10:00 PM";
    QTest::newRow("month first, by the month") << "en_US" << "9/30/2026 1:00:00 PM" << "10/1/2026 1:00:00 AM";
    QTest::newRow("year first") << "sv_SE" << "2026-09-30 23:00:00" << "2026-10-01 00:00:00";
    // 13 and 14 cannot be months, so reading these month first fails and the day-first form has to
    // be tried.
    QTest::newRow("written day first, read in a month-first locale")
        << "en_US" << "13.1.2026 10:00:00" << "14.1.2026 9:00:00";
    QTest::newRow("written year first, read here") << "cs_CZ" << "2026-01-13 10:00:00" << "14.1.2026 9:00:00";
    QTest::newRow("no time cell before any moment") << "cs_CZ" << "" << "1.1.1970 0:00:00";
    QTest::newRow("no moment before any moment") << "cs_CZ" << "zítra" << "1.1.1970 0:00:00";
}

void TestHistoryViewModel::momentsOfTimeCells()
{
    QFETCH(QString, locale);
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    SetDateTimeLocale(QLocale(locale));
    // The reader takes no locale argument, so the locale of the row has to be set before it is
    // made.
    const DateTimeKeyReader reader;
    QVERIFY2(reader.key(earlier) < reader.key(later),
             qPrintable(QStringLiteral("%1 -> %2, %3 -> %4").arg(earlier).arg(reader.key(earlier)).arg(later).arg(
                 reader.key(later))));
    // Only the later text must give a moment; the earlier may be unreadable, as in the row with
    // zítra, and then sorts below.
    QVERIFY(reader.key(later) >= 0);
    // What DateTimeText writes in the locale is read back as its moment.
    const QDateTime moment(QDate(2026, 12, 31), QTime(16, 44, 13));
    // The key is the date and time written as one decimal number: 2026 12 31 16 44 13 and 000
    // milliseconds. Keys therefore compare in time order, and -1, the answer for text that is no
    // date, lies below each of them.
    QCOMPARE(reader.key(DateTimeText(moment)), 20261231164413000LL);
    QCOMPARE(reader.key(QStringLiteral("31.13.2026 1:00:00")), -1);
}

void TestHistoryViewModel::filterQueries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("everything") << "" << int(Result::Any)
                                << QStringList{"foto10.jpg", "foto9.jpg", "Příliš žluťoučký kůň.odt", "PRILIS.txt",
                                               "zaloha.tar", "Foto2.JPG", "bez času.txt"};
    // zaloha.tar has no foto in its path; it is found by its address, which ends in f/foto.
    QTest::newRow("case") << "FOTO" << int(Result::Any)
                          << QStringList{"foto10.jpg", "foto9.jpg", "zaloha.tar", "Foto2.JPG"};
    QTest::newRow("accents both ways") << "prilis" << int(Result::Any)
                                       << QStringList{"Příliš žluťoučký kůň.odt", "PRILIS.txt"};
    QTest::newRow("accents in the query") << "PŘÍLIŠ" << int(Result::Any)
                                          << QStringList{"Příliš žluťoučký kůň.odt", "PRILIS.txt"};
    QTest::newRow("the address only") << "f/42" << int(Result::Any) << QStringList{"Příliš žluťoučký kůň.odt"};
    QTest::newRow("the address's host") << "parcelo.test" << int(Result::Any)
                                        << QStringList{"foto10.jpg", "Příliš žluťoučký kůň.odt", "zaloha.tar"};
    QTest::newRow("not the time") << "2025" << int(Result::Any) << QStringList{};
    QTest::newRow("not the result") << "pořádku" << int(Result::Any) << QStringList{};
    // filterQueries sets texts just for Failed, so v pořádku has to count as Sent by what the view
    // starts with.
    QTest::newRow("result alone") << "" << int(Result::Sent)
                                  << QStringList{"foto10.jpg", "Příliš žluťoučký kůň.odt", "zaloha.tar"};
    QTest::newRow("result and text") << "foto" << int(Result::Sent) << QStringList{"foto10.jpg", "zaloha.tar"};
    QTest::newRow("failed, in either language") << "" << int(Result::Failed)
                                                << QStringList{"foto9.jpg", "Foto2.JPG", "bez času.txt"};
    QTest::newRow("stopped") << "" << int(Result::Stopped) << QStringList{"PRILIS.txt"};
    QTest::newRow("a blank inside") << "bez č" << int(Result::Any) << QStringList{"bez času.txt"};
    QTest::newRow("nothing") << "nic takového" << int(Result::Any) << QStringList{};
}

void TestHistoryViewModel::filterQueries()
{
    QFETCH(QString, query);
    QFETCH(int, result);
    QFETCH(QStringList, expected);
    HistoryModel history;
    fill(history);
    HistoryViewModel view(history);
    // Fixture holds failures in two languages; with both texts given, the row stored as failed is
    // found beside those with chyba přenosu.
    view.setResultTexts(Result::Failed, {QStringLiteral("chyba přenosu"), QStringLiteral("failed")});
    view.setFilter(query, Result(result));
    QCOMPARE(shownFiles(view), expected);
    QCOMPARE(view.isFiltered(), !query.isEmpty() || result != int(Result::Any));
    // The history itself is untouched.
    QCOMPARE(history.count(), Fixture.size());
    QCOMPARE(history.row(2).File, Fixture[2].File);
    // Sorted, the same rows.
    view.sortBy(HistoryModel::ColumnFile, Qt::DescendingOrder);
    QStringList sorted = shownFiles(view);
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(sorted, expected);
}

void TestHistoryViewModel::typingOnNarrowsToWhatAFreshFilterShows()
{
    // A longer history, typed one letter at a time, with and without a
    // sort: each step shows what a filter set at once shows.
    HistoryModel history;
    // The three remainders overlap differently: each seventh row lies in Dokumenty, each third has
    // no address and each fifth failed, so row 105 is all three at once.
    for (int i = 0; i < 300; ++i)
        history.append(HistoryRowOf(QStringLiteral("1.1.2025 10:%1:00").arg(i % 60),
                        QStringLiteral("/data/%1/Soubor č. %2.bin").arg(i % 7 ? "Fotky" : "Dokumenty").arg(i),
                        i % 3 ? QStringLiteral("http://parcelo.test/f/%1").arg(i) : QString(),
                        i % 5 ? QStringLiteral("v pořádku") : QStringLiteral("chyba přenosu")));
    // -1 stands for no sort column, which leaves the rows in stored order.
    for (int column : {-1, int(HistoryModel::ColumnFile)}) {
        HistoryViewModel typed(history);
        typed.sortBy(column, Qt::AscendingOrder);
        const QString query = QStringLiteral("dokumenty/soubor c. 1");
        // Running to query.size() inclusive covers both ends: length 0 shows all 300 rows, and the
        // full query leaves 15, the multiples of 7 whose number begins with 1, that is 14 and 105
        // to 196.
        for (qsizetype length = 0; length <= query.size(); ++length) {
            typed.setFilter(query.left(length), Result::Any);
            // A new view has no earlier matches to narrow, while typed carries its state from step
            // to step; comparing the lists unsorted checks the order of the rows as well.
            HistoryViewModel fresh(history);
            fresh.sortBy(column, Qt::AscendingOrder);
            fresh.setFilter(query.left(length), Result::Any);
            QCOMPARE(shownFiles(typed), shownFiles(fresh));
            // Two views could agree on the same mistake, so the rows are also worked out without
            // the view. expectedByHand gives stored order, hence the sorting of both lists.
            QStringList byHand = expectedByHand(history, query.left(length), {});
            QStringList got = shownFiles(typed);
            std::sort(byHand.begin(), byHand.end());
            std::sort(got.begin(), got.end());
            QCOMPARE(got, byHand);
        }
        // Deleting letters widens it again.
        typed.setFilter(QStringLiteral("dok"), Result::Any);
        // From the 15 rows of the full query to 43, the multiples of 7 below 300: rows dropped
        // while typing have to come back.
        QCOMPARE(typed.shownCount(), expectedByHand(history, QStringLiteral("dok"), {}).size());
        typed.setFilter(QStringLiteral("dok"), Result::Failed);
        // Dokumenty and failed together means multiples of 35, from 0 to 280: 9 rows.
        QCOMPARE(typed.shownCount(), expectedByHand(history, QStringLiteral("dok"), {QStringLiteral("chyba přenosu")}).size());
    }
}

void TestHistoryViewModel::nothingMatchingLeavesTheEmptyRow()
{
    HistoryModel history;
    fill(history);
    HistoryViewModel view(history);
    QSignalSpy counted(&view, &HistoryViewModel::shownCountChanged);
    view.setFilter(QStringLiteral("nic takového"), Result::Any);
    QCOMPARE(view.shownCount(), 0);
    QCOMPARE(view.rowCount(), 1);
    for (int column = 0; column < view.columnCount(); ++column)
        QCOMPARE(view.index(0, column).data().toString(), QString());
    // An invalid value, not an empty string, means the empty row has no tooltip at all.
    QVERIFY(!view.index(0, HistoryModel::ColumnFile).data(Qt::ToolTipRole).isValid());
    QCOMPARE(view.sourceRow(0), -1);
    QCOMPARE(counted.count(), 1);

    // A row that matches fills the empty row; one that does not changes
    // only the count of the history.
    history.append(HistoryRowOf("1.3.2025 1:00:00", "/x/nic takového", "", "zastaveno"));
    QCOMPARE(view.shownCount(), 1);
    QCOMPARE(view.rowCount(), 1);
    QCOMPARE(view.index(0, HistoryModel::ColumnFile).data().toString(), QStringLiteral("/x/nic takového"));
    history.append(HistoryRowOf("1.3.2025 2:00:00", "/x/jiný", "", "zastaveno"));
    QCOMPARE(view.shownCount(), 1);
    // One signal came from setFilter and one from each append. The second append leaves shownCount
    // at 1 but still signals, because the history's count has changed.
    QCOMPARE(counted.count(), 3);

    // An empty history shows its empty row too.
    history.clear();
    QCOMPARE(view.shownCount(), 0);
    QCOMPARE(view.rowCount(), 1);
}

void TestHistoryViewModel::sortOrders_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending");
    // The time by its moment (the row without one first), not by its text.
    QTest::newRow("time") << int(HistoryModel::ColumnTime)
                          << QStringList{"bez času.txt", "foto10.jpg", "foto9.jpg", "Příliš žluťoučký kůň.odt",
                                         "PRILIS.txt", "zaloha.tar", "Foto2.JPG"};
    // Files in natural order of their paths.
    QTest::newRow("file") << int(HistoryModel::ColumnFile)
                          << QStringList{"bez času.txt", "Příliš žluťoučký kůň.odt", "PRILIS.txt", "Foto2.JPG",
                                         "foto9.jpg", "foto10.jpg", "zaloha.tar"};
    // Rows without an address keep their stored order among themselves.
    QTest::newRow("address") << int(HistoryModel::ColumnUrl)
                             << QStringList{"foto9.jpg", "PRILIS.txt", "Foto2.JPG", "bez času.txt", "foto10.jpg",
                                            "Příliš žluťoučký kůň.odt", "zaloha.tar"};
    // Sorted by the stored text: chyba přenosu, failed, v pořádku, zastaveno. Equal texts keep
    // their stored order, so foto9.jpg, row 1, precedes bez času.txt, row 6.
    QTest::newRow("result") << int(HistoryModel::ColumnResult)
                            << QStringList{"foto9.jpg", "bez času.txt", "Foto2.JPG", "foto10.jpg",
                                           "Příliš žluťoučký kůň.odt", "zaloha.tar", "PRILIS.txt"};
}

void TestHistoryViewModel::sortOrders()
{
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    // The fixture times are day first; read month first, 9.1.2025 would be the first of September
    // and the expected order by time would not hold.
    SetDateTimeLocale(QLocale(QStringLiteral("cs_CZ")));
    HistoryModel history;
    fill(history);
    HistoryViewModel view(history);
    const QStringList stored = shownFiles(view);

    view.sortBy(column, Qt::AscendingOrder);
    QCOMPARE(view.sortColumn(), column);
    QCOMPARE(shownFiles(view), ascending);
    // Descending is the exact reverse.
    view.sortBy(column, Qt::DescendingOrder);
    // Ties are reversed too: by result descending, zaloha.tar comes before foto10.jpg although
    // both read v pořádku and foto10.jpg is stored first. Merely swapping the compared values in a
    // stable sort would keep ties in stored order and fail here.
    QStringList reversed = ascending;
    std::reverse(reversed.begin(), reversed.end());
    QCOMPARE(shownFiles(view), reversed);
    // No column: the stored order, which the history kept all along.
    view.sortBy(-1, Qt::DescendingOrder);
    QCOMPARE(view.sortColumn(), -1);
    QCOMPARE(shownFiles(view), stored);
    for (int i = 0; i < history.count(); ++i)
        QCOMPARE(history.row(i).File, Fixture[i].File);
}

void TestHistoryViewModel::sortKeepsTheFilterAndTheSelection()
{
    HistoryModel history;
    fill(history);
    HistoryViewModel view(history);
    view.setFilter(QStringLiteral("foto"), Result::Any);
    QCOMPARE(shownFiles(view), (QStringList{"foto10.jpg", "foto9.jpg", "zaloha.tar", "Foto2.JPG"}));
    // What a selection holds on to.
    const QPersistentModelIndex foto9(view.index(1, HistoryModel::ColumnUrl));
    const QPersistentModelIndex zaloha(view.index(2, HistoryModel::ColumnFile));
    QSignalSpy layout(&view, &QAbstractItemModel::layoutChanged);
    view.sortBy(HistoryModel::ColumnFile, Qt::AscendingOrder);
    // A new sort has to announce itself as a layout change, not a reset, because a reset would
    // invalidate the persistent indexes above.
    QCOMPARE(layout.count(), 1);
    QCOMPARE(shownFiles(view), (QStringList{"Foto2.JPG", "foto9.jpg", "foto10.jpg", "zaloha.tar"}));
    QCOMPARE(foto9.row(), 1);
    QCOMPARE(foto9.column(), int(HistoryModel::ColumnUrl));
    QCOMPARE(zaloha.row(), 3);
    view.sortBy(HistoryModel::ColumnFile, Qt::DescendingOrder);
    // Descending order is zaloha.tar, foto10.jpg, foto9.jpg, Foto2.JPG, so both indexes move:
    // foto9.jpg from 1 to 2, zaloha.tar from 3 to 0.
    QCOMPARE(foto9.row(), 2);
    QCOMPARE(zaloha.row(), 0);
    QCOMPARE(view.index(zaloha.row(), HistoryModel::ColumnFile).data().toString(), Fixture[4].File);
    // viewRow goes the opposite way to sourceRow: from a row of the history to the row that shows
    // it, or -1.
    QCOMPARE(view.viewRow(4), 0);
    QCOMPARE(view.viewRow(3), -1); // hidden by the filter
}

void TestHistoryViewModel::appendedRowsTakeTheirPlace_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("stored order: at the end")
        << -1 << int(Qt::AscendingOrder) << "foto" << QStringList{"foto10.jpg", "foto9.jpg", "zaloha.tar", "Foto2.JPG",
                                                                  "foto3.jpg", "foto11.jpg"};
    QTest::newRow("by file: in their places")
        << int(HistoryModel::ColumnFile) << int(Qt::AscendingOrder) << "foto"
        << QStringList{"Foto2.JPG", "foto3.jpg", "foto9.jpg", "foto10.jpg", "foto11.jpg", "zaloha.tar"};
    QTest::newRow("by file, descending")
        << int(HistoryModel::ColumnFile) << int(Qt::DescendingOrder) << "foto"
        << QStringList{"zaloha.tar", "foto11.jpg", "foto10.jpg", "foto9.jpg", "foto3.jpg", "Foto2.JPG"};
    // The two rows without a time come last. other.txt stands before bez času.txt, though stored
    // later, because descending order reverses ties as well.
    QTest::newRow("by time, newest first")
        << int(HistoryModel::ColumnTime) << int(Qt::DescendingOrder) << ""
        << QStringList{"foto11.jpg", "Foto2.JPG", "zaloha.tar", "PRILIS.txt", "Příliš žluťoučký kůň.odt",
                       "foto9.jpg", "foto3.jpg", "foto10.jpg", "other.txt", "bez času.txt"};
}

void TestHistoryViewModel::appendedRowsTakeTheirPlace()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    SetDateTimeLocale(QLocale(QStringLiteral("cs_CZ")));
    HistoryModel history;
    fill(history);
    HistoryViewModel view(history);
    // The tester checks the view's signals and structure at each change from here on and reports a
    // breach as a test failure, so it has to exist before the sort, the filter and the appends.
    const QAbstractItemModelTester tester(&view, Mode::QtTest);
    view.sortBy(column, Qt::SortOrder(order));
    view.setFilter(query, Result::Any);
    // One at a time, as the worker appends them, and some at once, as a load does.
    history.append(HistoryRowOf("9.1.2025 11:00:00", "/home/eva/Fotky/foto3.jpg", "", "v pořádku"));
    history.appendRows({HistoryRowOf("4.2.2025 7:00:00", "/home/eva/Fotky/foto11.jpg", "", "v pořádku"),
                        HistoryRowOf("", "/x/other.txt", "", "v pořádku")});
    QCOMPARE(shownFiles(view), expected);
}

void TestHistoryViewModel::keepsTheModelContract()
{
    HistoryModel history;
    HistoryViewModel view(history);
    const QAbstractItemModelTester tester(&view, Mode::QtTest);
    // The view begins with its empty row, so the first append has to replace that row, and the
    // tester watches the exchange.
    fill(history);
    view.setFilter(QStringLiteral("foto"), Result::Any);
    view.sortBy(HistoryModel::ColumnFile, Qt::AscendingOrder);
    history.append(HistoryRowOf("5.2.2025 7:00:00", "/a/foto1", "", "v pořádku"));
    history.append(HistoryRowOf("5.2.2025 7:00:01", "/a/none", "", "v pořádku"));
    // Nothing contains nic yet, so the empty row is back until /a/nic is appended.
    view.setFilter(QStringLiteral("nic"), Result::Any);
    history.append(HistoryRowOf("5.2.2025 7:00:02", "/a/nic", "", "v pořádku"));
    view.sortBy(HistoryModel::ColumnTime, Qt::DescendingOrder);
    view.setFilter(QString(), Result::Stopped);
    view.sortBy(-1, Qt::AscendingOrder);
    history.setHeaderTexts({"čas", "soubor", "URL", "výsledek"});
    QCOMPARE(view.headerData(1, Qt::Horizontal).toString(), QStringLiteral("soubor"));
    history.clear();
    view.setFilter(QString(), Result::Any);
    fill(history);
    // After the clear, fill brings back the seven fixture rows and nothing of the earlier appends.
    QCOMPARE(view.shownCount(), Fixture.size());
}

QTEST_GUILESS_MAIN(TestHistoryViewModel)
#include "tst_historyviewmodel.moc"
