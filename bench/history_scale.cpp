// SPDX-License-Identifier: GPL-3.0-or-later

// Finding things in a long history, with the real main window attached
// (offscreen): a filter applied per keystroke over 100,000 rows (typing on,
// deleting, a fresh query, the choice of result), sorting them by each
// column, and a row appended to a sorted and filtered view. Each time
// includes the grid's update and one repaint. Prints medians and the worst.

#include "benchcommandline.h"
#include "benchscratch.h"
#include "benchsupport.h"
#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/historyview.h"
#include "support/mainformaccess.h"
#include "ui/mainform.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// main() overwrites this with --runs before the first sort is timed.
int runsPerSort = 3;

double median(const std::vector<double> &values)
{
    return bench::median(values);
}

// Neither call waits, so a timer that isn't due yet won't fire here. The second pass gives events
// queued during the first, such as a layout or paint request, their turn before the caller reads
// its clock.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Times are in milliseconds and steps is the number of samples behind them. The lambdas in main()
// fill it by position, so the order of the members matters.
struct Figures
{
    double median = 0, worst = 0;
    int steps = 0;
};

void report(const char *what, const Figures &f)
{
    // %-44s pads by bytes, so a label with accented letters would shift the columns; keep labels
    // ASCII and at most 44 long.
    std::printf("%-44s median %8.2f ms   worst %8.2f ms   (%d steps)\n", what, f.median, f.worst, f.steps);
}

} // namespace

int main(int argc, char *argv[])
{
    bench::CommandLine options("history_scale",
                               "Filtering per keystroke, sorting and appending over a long history, with the main "
                               "window attached.",
                               {{"--rows", "N", 100000, 10, "history rows"},
                                {"--runs", "N", 3, 1, "runs of each sort (the median is shown)"}});
    options.parse(argc, argv);
    // Declared before the application and the window, so it is destroyed after both and the folder
    // outlives them.
    const bench::Scratch root;
    if (!root.isValid())
        return 1;
    // Has to come before QApplication, whose constructor picks the platform plugin; an offscreen
    // setting made later would have no effect.
    bench::PrepareWindowProcess(root.path());
    QApplication app(argc, argv);
    const int Rows = options.integer("--rows");
    runsPerSort = options.integer("--runs");

    TMainForm form;
    bench::EndOnSignals();
    form.FormCreate();
    form.show();
    settle();
    HistoryModel &history = HistoryOf(form);
    HistoryViewModel &view = HistoryViewOf(form);
    // Widgets are looked up by object name here and below, so these strings must match the names
    // the window gives them.
    auto *grid = form.findChild<QTableView *>(QStringLiteral("GridHistory"));

    // A history of some years: folders of projects, Czech names, addresses,
    // now and then a failure or a stop.
    std::vector<THistoryRow> rows;
    rows.reserve(Rows);
    const char *folders[] = {"Dokumenty", "Fotky", "Videa", "Zálohy", "Plocha"};
    for (int i = 0; i < Rows; ++i) {
        // Every thirteenth row, starting with row 0, was not sent and has no address: row 13 is
        // odd and reads as a failed transfer, row 26 is even and reads as stopped.
        const bool sent = i % 13 != 0;
        // Days stop at 28, so the date exists in every month. Row 30 becomes 3.2.2020 6:30:30.
        // Months start over after 336 rows while the year changes only every 20,000, so the rows
        // are not stored in time order and sorting by time has real work to do.
        rows.push_back(HistoryRowOf(QStringLiteral("%1.%2.%3 %4:%5:%6")
                            .arg(1 + i % 28)
                            .arg(1 + i / 28 % 12)
                            .arg(2020 + i / 20000 % 8)
                            .arg(i % 24)
                            .arg(i % 60, 2, 10, QLatin1Char('0'))
                            .arg(i * 7 % 60, 2, 10, QLatin1Char('0')),
                        QStringLiteral("/home/eva/%1/Projekt %2/příloha_%3.jpg")
                            .arg(QString::fromUtf8(folders[i % 5]))
                            .arg(i / 100)
                            .arg(i),
                        sent ? QStringLiteral("http://parcelo.test/soubory/%1/%2").arg(i * 7919 % 100003).arg(i)
                             : QString(),
                        sent ? QStringLiteral("v pořádku")
                             : (i % 2 ? QStringLiteral("chyba přenosu") : QStringLiteral("zastaveno"))));
    }
    history.appendRows(std::move(rows));
    // repaint() draws nothing on a widget that isn't visible, so the page is switched before
    // anything is timed.
    form.findChild<QTabWidget *>(QStringLiteral("MainPageControl"))->setCurrentIndex(1);
    form.findChild<QAction *>(QStringLiteral("ActionHledat"))->trigger();
    settle();
    auto *field = form.findChild<QLineEdit *>(QStringLiteral("EditHistoryFilter"));
    auto *choice = form.findChild<QComboBox *>(QStringLiteral("ComboHistoryResult"));

    // One keystroke as the bar applies it once the typing pauses, the
    // grid's update and a repaint included.
    auto keystroke = [&](const QString &text) {
        QElapsedTimer timer;
        timer.start();
        field->setText(text);
        // setText() doesn't emit this signal, so it is emitted by hand; settle() wouldn't wait for
        // a typing pause to end.
        Q_EMIT field->returnPressed();
        settle();
        // repaint() draws at once, where update() would only queue the drawing, so its cost falls
        // inside the measured time.
        grid->viewport()->repaint();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    // Going forward applies prefixes of 1 to size() letters, going back size() - 1 down to 1. The
    // 17 letters of the first query give 17 steps on and 16 back. Deleting needs a query of at
    // least two letters, or there is no time to take the maximum of.
    auto typing = [&](const QString &query, bool forward) {
        std::vector<double> times;
        if (forward)
            for (qsizetype n = 1; n <= query.size(); ++n)
                times.push_back(keystroke(query.left(n)));
        else
            for (qsizetype n = query.size() - 1; n >= 1; --n)
                times.push_back(keystroke(query.left(n)));
        return Figures{median(times), *std::max_element(times.begin(), times.end()), int(times.size())};
    };

    // The paths spell it "Zálohy/Projekt 47", so a match depends on ignoring case and accents.
    // With 100,000 rows, 20 paths of project 47 and 200 of projects 470 to 479 contain it.
    const QString query = QStringLiteral("zalohy/projekt 47");
    keystroke(QString());
    const Figures typedOn = typing(query, true);
    // Read before the deleting starts, while the whole query is still applied.
    const int shownTyped = view.shownCount();
    const Figures deleted = typing(query, false);
    // Queries that share nothing with the last: every row is looked at.
    std::vector<double> fresh;
    // These range from a text that is in no row to "jpg", which is in every path.
    const QStringList queries{QStringLiteral("soubory/4"), QStringLiteral("příloha_99"), QStringLiteral("nic takového"),
                              QStringLiteral("FOTKY"), QStringLiteral("parcelo.test"), QStringLiteral("jpg")};
    for (int round = 0; round < 3; ++round)
        for (const QString &q : queries) {
            // Untimed. No query contains an x, so none can build on the rows this filter leaves.
            keystroke(QStringLiteral("x"));
            fresh.push_back(keystroke(q));
        }
    const Figures freshQueries{median(fresh), *std::max_element(fresh.begin(), fresh.end()), int(fresh.size())};
    std::vector<double> choices;
    // Every path contains "eva", so the text excludes nothing and the choice of result alone does
    // the narrowing.
    keystroke(QStringLiteral("eva"));
    for (int round = 0; round < 3; ++round)
        for (int index : {1, 2, 3, 0}) {
            QElapsedTimer timer;
            timer.start();
            choice->setCurrentIndex(index);
            // Qt emits activated() only when the user picks an entry, not for setCurrentIndex().
            Q_EMIT choice->activated(index);
            settle();
            grid->viewport()->repaint();
            choices.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    const Figures resultChoices{median(choices), *std::max_element(choices.begin(), choices.end()),
                                int(choices.size())};
    choice->setCurrentIndex(0);
    keystroke(QString());

    // Sorting all 100,000 rows by a header, with the grid attached.
    QHeaderView *header = grid->horizontalHeader();
    auto sortTime = [&](int column, Qt::SortOrder order) {
        std::vector<double> times;
        for (int run = 0; run < runsPerSort; ++run) {
            // Column -1 takes the sorting away, untimed. Without it the second run would set the
            // same column and order again, which QHeaderView ignores, and would time no sort.
            header->setSortIndicator(-1, Qt::AscendingOrder);
            settle();
            QElapsedTimer timer;
            timer.start();
            header->setSortIndicator(column, order);
            settle();
            grid->viewport()->repaint();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        return Figures{median(times), *std::max_element(times.begin(), times.end()), int(times.size())};
    };
    const Figures byTime = sortTime(HistoryModel::ColumnTime, Qt::AscendingOrder);
    const Figures byTimeDown = sortTime(HistoryModel::ColumnTime, Qt::DescendingOrder);
    const Figures byFile = sortTime(HistoryModel::ColumnFile, Qt::AscendingOrder);
    const Figures byUrl = sortTime(HistoryModel::ColumnUrl, Qt::AscendingOrder);
    const Figures byResult = sortTime(HistoryModel::ColumnResult, Qt::AscendingOrder);

    // Filtering a sorted view; then what the worker does: a row appended
    // to it, taking its place.
    header->setSortIndicator(HistoryModel::ColumnFile, Qt::DescendingOrder);
    settle();
    // This first pass over all rows stays untimed; the typing below starts with the same letter.
    keystroke(QStringLiteral("p"));
    const Figures sortedTyped = typing(QStringLiteral("projekt 99"), true);
    // Microseconds of the append itself, the models and the grid's
    // bookkeeping (the drawing that follows is the event loop's).
    auto appendRows = [&] {
        std::vector<double> appends;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer timer;
            timer.start();
            history.append(HistoryRowOf(QStringLiteral("1.1.2026 10:00:00"),
                            QStringLiteral("/home/eva/Plocha/projekt %1.txt").arg(i),
                            QStringLiteral("http://parcelo.test/soubory/x/%1").arg(i), QStringLiteral("v pořádku")));
            // Microseconds here, not milliseconds. The clock is read before settle(), which then
            // clears the queued work so that it doesn't weigh on the next append.
            appends.push_back(double(timer.nsecsElapsed()) / 1e3);
            settle();
        }
        return appends;
    };
    // Must run while the sort by file and the last typed filter are still in force.
    const std::vector<double> appends = appendRows();
    // The same without sort or filter, as the grid was before.
    keystroke(QString());
    header->setSortIndicator(-1, Qt::AscendingOrder);
    settle();
    const std::vector<double> plainAppends = appendRows();

    std::printf("history of %d rows, medians of one run\n", Rows);
    std::printf("filter per keystroke (target: median <= 100 ms)\n");
    report("  typing on, \"zalohy/projekt 47\"", typedOn);
    std::printf("      rows left: %d\n", shownTyped);
    report("  deleting back to one letter", deleted);
    report("  a fresh query (every row looked at)", freshQueries);
    report("  the choice of result", resultChoices);
    report("  typing on, sorted by file", sortedTyped);
    std::printf("sorting all rows by a header click\n");
    report("  time (by the moment)", byTime);
    report("  time, newest first", byTimeDown);
    report("  file (natural order)", byFile);
    report("  address", byUrl);
    report("  result", byResult);
    // Printed directly because report() labels its figures as milliseconds.
    std::printf("%-44s median %8.2f us   worst %8.2f us\n", "a row appended to a sorted, filtered view",
                median(appends), *std::max_element(appends.begin(), appends.end()));
    std::printf("%-44s median %8.2f us   worst %8.2f us\n", "a row appended, stored order, no filter",
                median(plainAppends), *std::max_element(plainAppends.begin(), plainAppends.end()));
    return 0;
}
