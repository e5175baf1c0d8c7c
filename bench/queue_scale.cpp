// SPDX-License-Identifier: GPL-3.0-or-later

// How the queue and the history scale: adding a folder tree, saving and
// loading both lists, removing row 1 over and over, and drawing, with the
// real main window attached (offscreen), at 10,000 and 100,000 rows by
// default. Prints each time (medians), the large/small ratios and the ratio
// to `find DIR -type f` on the same tree.

#include "benchcommandline.h"
#include "benchscratch.h"
#include "benchsupport.h"
#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/queueeditor.h"
#include "core/queuemodel.h"
#include "intake/fileintake.h"
#include "storage/historyfile.h"
#include "storage/historyjournal.h"
#include "storage/queuefile.h"
#include "support/mainformaccess.h"
#include "ui/dialogrunner.h"
#include "ui/mainform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTableView>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times the same operations on a small and a large case in one window and prints them side by
// side. Most figures come from timeMs(), which runs an untimed preparation before each timed run;
// removal and drawing have loops of their own, since they count in microseconds. The order in main
// matters: each load reads the file that the save before it left, and the lists are refilled or
// cleared between the steps. settle() lets the window catch up, inside the timed part where view
// updates are to count and outside it elsewhere.
constexpr int FilesPerFolder = 1000;

// Replaced by --runs before the first timing.
int runsPerFigure = 5;

// Milliseconds of one run of the work, the median of several.
double timeMs(const std::function<void()> &prepare, const std::function<void()> &work)
{
    const int runs = runsPerFigure;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // Outside the timer, so that clearing or marking a list does not count as part of the
        // work.
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench::median(times);
}

// Spreads empty files over folders of at most FilesPerFolder: 2,500 files give d000 and d001 with
// 1,000 each and d002 with 500. The outer loop stops as soon as the next folder's first number
// reaches the total, so no empty folder is made.
void makeTree(const QString &top, int files)
{
    for (int folder = 0; folder * FilesPerFolder < files; ++folder) {
        const QString dir = QStringLiteral("%1/d%2").arg(top).arg(folder, 3, 10, QLatin1Char('0'));
        QDir().mkpath(dir);
        for (int i = 0; i < FilesPerFolder && folder * FilesPerFolder + i < files; ++i) {
            const QByteArray name = QFile::encodeName(QStringLiteral("%1/soubor %2.bin").arg(dir).arg(i));
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
}

// The yardstick for adding a tree. It includes starting and ending the process.
double findMs(const QString &top)
{
    auto run = [&] {
        QProcess find;
        // The list of names goes to the null device, so reading it through a pipe adds nothing to
        // the time.
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"), {top, QStringLiteral("-type"), QStringLiteral("f")});
        // -1 means no time limit; the default would give up after 30 seconds.
        find.waitForFinished(-1);
    };
    run(); // warms the caches
    return timeMs([] {}, run);
}

// Handles pending events; the second call takes those that the first one caused or left over.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// "10k" for 10,000 rows.
QByteArray rowsLabel(int rows)
{
    // Only whole thousands are shortened: 10,500 stays "10500" and 10 stays "10".
    return rows % 1000 == 0 ? QByteArray::number(rows / 1000) + 'k' : QByteArray::number(rows);
}

// Set in main from the row counts, before report() first uses them.
QByteArray smallLabel, largeLabel;

void report(const char *what, double small, double large)
{
    // The ratio is large over small: with ten times the rows, about 10 means a cost that grows in
    // step with the rows, and about 1 a cost that does not depend on them.
    std::printf("%-34s %5s %9.2f ms   %5s %9.2f ms   ratio %5.2f\n", what, smallLabel.constData(), small,
                largeLabel.constData(), large, large / small);
}

// Counted by the dialog responder and reported at the end, as a dialog in the middle of a timing
// distorts it.
int warnings = 0;

} // namespace

int main(int argc, char *argv[])
{
    bench::CommandLine options("queue_scale",
                               "Adding, saving, loading, removing row 1 and drawing with a small and a large queue "
                               "and history.",
                               {{"--small-rows", "N", 10000, 10, "rows of the small case"},
                                {"--large-rows", "N", 100000, 10, "rows of the large case"},
                                {"--runs", "N", 5, 1, "runs of each timing (the median is shown)"}});
    options.parse(argc, argv);
    // Declared before the application and the window, so the scratch folder is destroyed after
    // both.
    const bench::Scratch root;
    if (!root.isValid())
        return 1;
    bench::PrepareWindowProcess(root.path());
    QApplication app(argc, argv);
    const int smallRows = options.integer("--small-rows");
    const int largeRows = options.integer("--large-rows");
    runsPerFigure = options.integer("--runs");
    smallLabel = rowsLabel(smallRows);
    largeLabel = rowsLabel(largeRows);

    // Questions are answered Yes; a warning would spoil the figures.
    DialogRunner::setResponder([](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        // A box without a Yes button, or a dialog that is no message box, falls through and counts
        // as a warning.
        if (box && box->button(QMessageBox::Yes)) {
            box->button(QMessageBox::Yes)->click();
            return;
        }
        ++warnings;
        dialog->reject();
    });

    TMainForm form;
    bench::EndOnSignals();
    form.FormCreate();
    form.show();
    settle();
    QueueModel &queue = QueueOf(form);
    HistoryModel &history = HistoryOf(form);
    // The intake and the editing rules the window uses, on its queue.
    FileIntake intake(queue);
    QueueEditor editor(queue);
    auto *grid = form.findChild<QTableView *>(QStringLiteral("GridFiles"));
    auto clearQueue = [&] {
        LockHold hold(QueueLock);
        queue.clear();
        settle();
    };

    std::printf("making the trees...\n");
    const QString treeSmall = root.filePath(QStringLiteral("small"));
    const QString treeLarge = root.filePath(QStringLiteral("large"));
    makeTree(treeSmall, smallRows);
    makeTree(treeLarge, largeRows);

    // Adding a tree: scan, question, 64-bit size checks, rows, view updates.
    const double findSmall = findMs(treeSmall);
    const double findLarge = findMs(treeLarge);
    auto addTree = [&](const QString &tree) {
        // Each run starts from an empty queue, since a second adding on top of the first would
        // time a longer queue.
        return timeMs(clearQueue, [&] {
            intake.AddPaths({tree});
            settle();
        });
    };
    const double addSmall = addTree(treeSmall);
    const double addLarge = addTree(treeLarge);
    // Each run began empty, so the last one must leave exactly the large row count; otherwise the
    // figures belong to another number of rows.
    if (queue.count() != largeRows)
        std::printf("!! %d rows after adding the %s tree\n", queue.count(), largeLabel.constData());

    // The queue file: save all rows, load them back through AddFile.
    const QString queueFile = root.filePath(QStringLiteral("files.dat"));
    // Fills the queue once and then writes the same rows in each run. The file stays behind for
    // queueLoad.
    auto queueSave = [&](const QString &tree) {
        clearQueue();
        intake.AddPaths({tree});
        settle();
        // Each run saves as after a change: an unchanged queue is not written.
        return timeMs([&] { queue.markStored(queue.changeCount() - 1); }, [&] {
            // The result tests true on failure and then holds the message. A failed save is
            // printed but does not stop the benchmark.
            if (const WriteError failure = SaveQueue(queueFile, queue))
                std::printf("!! %s\n", qPrintable(*failure));
        });
    };
    // Takes no size: it reads whatever queueSave wrote last, so it must follow the save of the
    // size it is to measure.
    auto queueLoad = [&] {
        return timeMs(clearQueue, [&] {
            LoadQueue(queueFile, intake);
            settle();
        });
    };
    const double saveQueueSmall = queueSave(treeSmall);
    const double loadQueueSmall = queueLoad();
    const double saveQueueLarge = queueSave(treeLarge);
    const double loadQueueLarge = queueLoad();

    // The history file.
    const QString historyFile = root.filePath(QStringLiteral("log.dat"));
    auto fillHistory = [&](int rows) {
        // The paths carry a comma, quotes and letters outside ASCII, so the time includes whatever
        // the file format does with them. arg() replaces both %1 of the path with the same number.
        history.clear();
        for (int i = 0; i < rows; ++i)
            history.append(HistoryRowOf(QStringLiteral("31.12.2026 4:44:%1").arg(i % 60),
                            QStringLiteral("/home/eva/Dokumenty/složka, \"%1\"/soubor %1.bin").arg(i),
                            QStringLiteral("http://127.0.0.1/f/%1").arg(i), QStringLiteral("v pořádku")));
        settle();
    };
    auto historySave = [&](int rows) {
        fillHistory(rows);
        // Puts the stored mark one change behind, as for the queue, so that the history counts as
        // changed in every run.
        return timeMs([&] { history.markStored(history.changeCount() - 1); }, [&] {
            if (const WriteError failure = SaveHistory(historyFile, history))
                std::printf("!! %s\n", qPrintable(*failure));
        });
    };
    // Like queueLoad, reads the file of the latest save; the emptied view is settled before the
    // timer starts.
    auto historyLoad = [&] {
        return timeMs([&] { history.clear(); settle(); },
                      [&] {
                          LoadHistory(historyFile, history);
                          settle();
                      });
    };
    // One finished file's row into the stored history, as the worker and
    // --send store it: appended, the file as long as the history was saved.
    auto historyAppend = [&](int rows) {
        fillHistory(rows);
        history.markStored(history.changeCount() - 1);
        if (const WriteError failure = SaveHistory(historyFile, history))
            std::printf("!! %s\n", qPrintable(*failure));
        int next = 0;
        return timeMs([] {}, [&] {
            const THistoryRow row = HistoryRowOf(QStringLiteral("1.1.2027 10:00:00"),
                                                 QStringLiteral("/home/eva/nový %1.bin").arg(next++),
                                                 QStringLiteral("http://127.0.0.1/f/new"), QStringLiteral("v pořádku"));
            if (const WriteError failure = AppendHistoryRows(historyFile, {row}))
                std::printf("!! %s\n", qPrintable(*failure));
        });
    };
    // Small save, load and append come before the large ones because all of them share one file.
    const double saveHistorySmall = historySave(smallRows);
    const double loadHistorySmall = historyLoad();
    const double appendHistorySmall = historyAppend(smallRows);
    const double saveHistoryLarge = historySave(largeRows);
    const double loadHistoryLarge = historyLoad();
    const double appendHistoryLarge = historyAppend(largeRows);

    // Removing row 1, as the worker does after each file: microseconds per
    // removal, bookkeeping alone and with the grid redrawn after each.
    auto fillQueue = [&](int rows) {
        LockHold hold(QueueLock);
        queue.clear();
        std::vector<TQueueRow> more;
        more.reserve(size_t(rows));
        for (int i = 0; i < rows; ++i)
            more.push_back(QueueRowOf(QStringLiteral("/tmp/soubor %1").arg(i), 1));
        queue.appendRows(std::move(more));
    };
    auto removeRow1 = [&](int rows, bool draw) {
        // A queue of 100 rows shrinks to 50 in a round, one of 100,000 only to 99,950, so the
        // large case keeps its length nearly unchanged.
        constexpr int Removals = 50;
        std::vector<double> perRemoval;
        // Fewer rounds when drawing, as every removal then also pays for a repaint.
        for (int round = 0; round < (draw ? 5 : 20); ++round) {
            fillQueue(rows);
            // Puts the current row in the middle, so that the removals above it have to move it
            // along.
            grid->setCurrentIndex(queue.index(rows / 2, 1));
            settle();
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < Removals; ++i) {
                {
                    // The lock is held for one removal at a time and released before the repaint.
                    LockHold hold(QueueLock);
                    editor.RemoveQueueRow(1, QueueCount, true);
                }
                // repaint() paints at once, where update() would leave the painting to the event
                // loop and so outside the timer.
                if (draw)
                    grid->viewport()->repaint();
            }
            // Nanoseconds to microseconds, shared among the removals: 5,000,000 ns for 50 of them
            // is 100 us each.
            perRemoval.push_back(double(timer.nsecsElapsed()) / 1e3 / Removals);
            settle();
        }
        return bench::median(perRemoval);
    };
    // The small case is a fixed 100 rows here, whatever --small-rows says.
    const double remove100 = removeRow1(100, false);
    const double removeLarge = removeRow1(largeRows, false);
    const double removeDrawn100 = removeRow1(100, true);
    const double removeDrawnLarge = removeRow1(largeRows, true);

    // The whole queue removed from the top, one row at a time, while the
    // totals line under the grid follows every removal: microseconds per
    // removal in the first and in the last tenth. A total made by walking
    // the queue would cost the most at the start, when it is longest.
    auto *totalsLine = form.findChild<QLabel *>(QStringLiteral("QueueTotals"));
    // Rounded down, so the queue gets tenth * 10 rows: 100,000 rows give tenths of 10,000, but 25
    // rows give tenths of 2 and a queue of 20.
    const int tenth = std::max(1, largeRows / 10);
    auto removeAllFromTheTop = [&] {
        {
            LockHold hold(QueueLock);
            queue.clear();
            std::vector<TQueueRow> more;
            more.reserve(size_t(tenth) * 10);
            for (int i = 0; i < tenth * 10; ++i)
                more.push_back(QueueRowOf(QStringLiteral("/tmp/soubor %1").arg(i), 1024));
            queue.appendRows(std::move(more));
        }
        grid->setCurrentIndex(queue.index(0, 1));
        settle();
        std::vector<double> tenths;
        for (int part = 0; part < 10; ++part) {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < tenth; ++i) {
                LockHold hold(QueueLock);
                // Events that the removals leave pending are handled after the last tenth, outside
                // all the timers.
                editor.RemoveQueueRow(1, QueueCount, true);
            }
            tenths.push_back(double(timer.nsecsElapsed()) / 1e3 / tenth);
        }
        settle();
        return tenths;
    };
    removeAllFromTheTop(); // warms the allocator
    const std::vector<double> totalsTenths = removeAllFromTheTop();
    // Neither call is followed by settle(), so the texts are what the label holds directly after
    // the change.
    fillQueue(3);
    const QString totalsFull = totalsLine->text();
    fillQueue(0);
    const QString totalsEmpty = totalsLine->text();

    // Drawing the grid at the end of the queue.
    auto drawAtEnd = [&](int rows) {
        fillQueue(rows);
        grid->scrollToBottom();
        // Lets the scrolling and the layout finish first, so the loop below times the painting
        // alone.
        settle();
        std::vector<double> times;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer timer;
            timer.start();
            grid->viewport()->repaint();
            times.push_back(double(timer.nsecsElapsed()) / 1e3);
        }
        return bench::median(times);
    };
    const double drawSmall = drawAtEnd(smallRows);
    const double drawLarge = drawAtEnd(largeRows);

    std::printf("\nmedians of one run (times in ms unless said otherwise)\n");
    report("find DIR -type f", findSmall, findLarge);
    report("add a folder tree", addSmall, addLarge);
    // Below 1 would mean adding is quicker than find; 300 ms against 100 ms gives 3.00, just on
    // the target.
    std::printf("%-34s %5s %9.2f      %5s %9.2f      (target <= 3 at 100k)\n", "  add / find", smallLabel.constData(),
                addSmall / findSmall, largeLabel.constData(), addLarge / findLarge);
    report("save queue", saveQueueSmall, saveQueueLarge);
    report("load queue (through AddFile)", loadQueueSmall, loadQueueLarge);
    report("save history", saveHistorySmall, saveHistoryLarge);
    report("load history", loadHistorySmall, loadHistoryLarge);
    report("append a row to the history", appendHistorySmall, appendHistoryLarge);
    // How many single appends cost as much as writing the whole history once.
    std::printf("%-34s %5s %9.2f      %5s %9.2f\n", "  save / append", smallLabel.constData(),
                saveHistorySmall / appendHistorySmall, largeLabel.constData(), saveHistoryLarge / appendHistoryLarge);
    std::printf("%-34s   100 %9.2f us   %5s %9.2f us   ratio %5.2f\n", "remove row 1 (bookkeeping)", remove100,
                largeLabel.constData(), removeLarge, removeLarge / remove100);
    std::printf("%-34s   100 %9.2f us   %5s %9.2f us   ratio %5.2f\n", "remove row 1 and redraw", removeDrawn100,
                largeLabel.constData(), removeDrawnLarge, removeDrawnLarge / removeDrawn100);
    std::printf("%-34s %5s %9.2f us   %5s %9.2f us   ratio %5.2f\n", "redraw at the end of the queue",
                smallLabel.constData(), drawSmall, largeLabel.constData(), drawLarge, drawLarge / drawSmall);
    // Here the ratio is the first tenth over the last, so about 1 means that the queue's length
    // does not matter and a larger value that a long queue costs more. The temporary label lives
    // until printf returns.
    std::printf("%-34s first %7.2f us  last %7.2f us   ratio %5.2f  (median tenth %.2f us)\n",
                QByteArray(QByteArray("remove ") + rowsLabel(tenth * 10) + " from the top, totals").constData(),
                totalsTenths.front(), totalsTenths.back(),
                totalsTenths.front() / totalsTenths.back(), bench::median(totalsTenths));
    std::printf("  per tenth (us):");
    for (double t : totalsTenths)
        std::printf(" %.2f", t);
    std::printf("\n  totals line: \"%s\" ... \"%s\"\n", qPrintable(totalsFull), qPrintable(totalsEmpty));
    if (warnings)
        std::printf("!! %d unexpected warnings\n", warnings);

    clearQueue();
    history.clear();
    return 0;
}
