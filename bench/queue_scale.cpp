// How the queue and the history scale: adding a folder tree, saving and
// loading both lists, removing row 1 over and over, and drawing, with the
// real main window attached (offscreen). Prints each time, the 100k/10k
// ratios and the ratio to `find DIR -type f` on the same tree.

#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/queueeditor.h"
#include "core/queuemodel.h"
#include "intake/fileintake.h"
#include "storage/historyfile.h"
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
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int FilesPerFolder = 1000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds of one run of the work, the median of several.
double timeMs(const std::function<void()> &prepare, const std::function<void()> &work, int runs = 5)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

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

double findMs(const QString &top)
{
    auto run = [&] {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"), {top, QStringLiteral("-type"), QStringLiteral("f")});
        find.waitForFinished(-1);
    };
    run(); // warms the caches
    return timeMs([] {}, run, 5);
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void report(const char *what, double small, double large, const char *smallName = "10k",
            const char *largeName = "100k")
{
    std::printf("%-34s %s %9.2f ms   %s %9.2f ms   ratio %5.2f\n", what, smallName, small, largeName, large,
                large / small);
}

int warnings = 0;

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    qputenv("PARCELO_UPLOADER_HOME", QFile::encodeName(root.filePath(QStringLiteral("program"))));
    QApplication app(argc, argv);

    // Questions are answered Yes; a warning would spoil the figures.
    DialogRunner::setResponder([](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (box && box->button(QMessageBox::Yes)) {
            box->button(QMessageBox::Yes)->click();
            return;
        }
        ++warnings;
        dialog->reject();
    });

    TMainForm form;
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
    const QString tree10k = root.filePath(QStringLiteral("t10k"));
    const QString tree100k = root.filePath(QStringLiteral("t100k"));
    makeTree(tree10k, 10000);
    makeTree(tree100k, 100000);

    // Adding a tree: scan, question, 64-bit size checks, rows, view updates.
    const double find10k = findMs(tree10k);
    const double find100k = findMs(tree100k);
    auto addTree = [&](const QString &tree) {
        return timeMs(clearQueue, [&] {
            intake.AddPaths({tree});
            settle();
        });
    };
    const double add10k = addTree(tree10k);
    const double add100k = addTree(tree100k);
    if (queue.count() != 100000)
        std::printf("!! %d rows after adding the 100k tree\n", queue.count());

    // The queue file: save all rows, load them back through AddFile.
    const QString queueFile = root.filePath(QStringLiteral("files.dat"));
    auto queueSave = [&](const QString &tree) {
        clearQueue();
        intake.AddPaths({tree});
        settle();
        return timeMs([] {}, [&] {
            if (const WriteError failure = SaveQueue(queueFile, queue))
                std::printf("!! %s\n", qPrintable(*failure));
        });
    };
    auto queueLoad = [&] {
        return timeMs(clearQueue, [&] {
            LoadQueue(queueFile, intake);
            settle();
        });
    };
    const double saveQueue10k = queueSave(tree10k);
    const double loadQueue10k = queueLoad();
    const double saveQueue100k = queueSave(tree100k);
    const double loadQueue100k = queueLoad();

    // The history file.
    const QString historyFile = root.filePath(QStringLiteral("log.dat"));
    auto fillHistory = [&](int rows) {
        history.clear();
        for (int i = 0; i < rows; ++i)
            history.append({QStringLiteral("31.12.2026 4:44:%1").arg(i % 60),
                            QStringLiteral("/home/eva/Dokumenty/složka, \"%1\"/soubor %1.bin").arg(i),
                            QStringLiteral("http://127.0.0.1/f/%1").arg(i), QStringLiteral("v pořádku")});
        settle();
    };
    auto historySave = [&](int rows) {
        fillHistory(rows);
        return timeMs([] {}, [&] {
            if (const WriteError failure = SaveHistory(historyFile, history))
                std::printf("!! %s\n", qPrintable(*failure));
        });
    };
    auto historyLoad = [&] {
        return timeMs([&] { history.clear(); settle(); },
                      [&] {
                          LoadHistory(historyFile, history);
                          settle();
                      });
    };
    const double saveHistory10k = historySave(10000);
    const double loadHistory10k = historyLoad();
    const double saveHistory100k = historySave(100000);
    const double loadHistory100k = historyLoad();

    // Removing row 1, as the worker does after each file: microseconds per
    // removal, bookkeeping alone and with the grid redrawn after each.
    auto fillQueue = [&](int rows) {
        LockHold hold(QueueLock);
        queue.clear();
        std::vector<TQueueRow> more;
        more.reserve(size_t(rows));
        for (int i = 0; i < rows; ++i)
            more.push_back({QStringLiteral("/tmp/soubor %1").arg(i), QStringLiteral("1 B"), 1});
        queue.appendRows(std::move(more));
    };
    auto removeRow1 = [&](int rows, bool draw) {
        constexpr int Removals = 50;
        std::vector<double> perRemoval;
        for (int round = 0; round < (draw ? 5 : 20); ++round) {
            fillQueue(rows);
            grid->setCurrentIndex(queue.index(rows / 2, 1));
            settle();
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < Removals; ++i) {
                {
                    LockHold hold(QueueLock);
                    editor.RemoveQueueRow(1, QueueCount, true);
                }
                if (draw)
                    grid->viewport()->repaint();
            }
            perRemoval.push_back(double(timer.nsecsElapsed()) / 1e3 / Removals);
            settle();
        }
        return median(perRemoval);
    };
    const double remove100 = removeRow1(100, false);
    const double remove100k = removeRow1(100000, false);
    const double removeDrawn100 = removeRow1(100, true);
    const double removeDrawn100k = removeRow1(100000, true);

    // The whole queue removed from the top, one row at a time, while the
    // totals line under the grid follows every removal: microseconds per
    // removal in the first and in the last tenth. A total made by walking
    // the queue would cost the most at the start, when it is longest.
    auto *totalsLine = form.findChild<QLabel *>(QStringLiteral("QueueTotals"));
    auto removeAllFromTheTop = [&] {
        {
            LockHold hold(QueueLock);
            queue.clear();
            std::vector<TQueueRow> more;
            more.reserve(100000);
            for (int i = 0; i < 100000; ++i)
                more.push_back({QStringLiteral("/tmp/soubor %1").arg(i), QStringLiteral("1 KiB"), 1024});
            queue.appendRows(std::move(more));
        }
        grid->setCurrentIndex(queue.index(0, 1));
        settle();
        std::vector<double> tenths;
        for (int tenth = 0; tenth < 10; ++tenth) {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < 10000; ++i) {
                LockHold hold(QueueLock);
                editor.RemoveQueueRow(1, QueueCount, true);
            }
            tenths.push_back(double(timer.nsecsElapsed()) / 1e3 / 10000);
        }
        settle();
        return tenths;
    };
    removeAllFromTheTop(); // warms the allocator
    const std::vector<double> totalsTenths = removeAllFromTheTop();
    fillQueue(3);
    const QString totalsFull = totalsLine->text();
    fillQueue(0);
    const QString totalsEmpty = totalsLine->text();

    // Drawing the grid at the end of the queue.
    auto drawAtEnd = [&](int rows) {
        fillQueue(rows);
        grid->scrollToBottom();
        settle();
        std::vector<double> times;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer timer;
            timer.start();
            grid->viewport()->repaint();
            times.push_back(double(timer.nsecsElapsed()) / 1e3);
        }
        return median(times);
    };
    const double draw10k = drawAtEnd(10000);
    const double draw100k = drawAtEnd(100000);

    std::printf("\nmedians of one run (times in ms unless said otherwise)\n");
    report("find DIR -type f", find10k, find100k);
    report("add a folder tree", add10k, add100k);
    std::printf("%-34s 10k %9.2f         100k %9.2f        (target <= 3)\n", "  add / find", add10k / find10k,
                add100k / find100k);
    report("save queue", saveQueue10k, saveQueue100k);
    report("load queue (through AddFile)", loadQueue10k, loadQueue100k);
    report("save history", saveHistory10k, saveHistory100k);
    report("load history", loadHistory10k, loadHistory100k);
    std::printf("%-34s 100  %8.2f us   100k %8.2f us   ratio %5.2f\n", "remove row 1 (bookkeeping)", remove100,
                remove100k, remove100k / remove100);
    std::printf("%-34s 100  %8.2f us   100k %8.2f us   ratio %5.2f\n", "remove row 1 and redraw", removeDrawn100,
                removeDrawn100k, removeDrawn100k / removeDrawn100);
    std::printf("%-34s 10k  %8.2f us   100k %8.2f us   ratio %5.2f\n", "redraw at the end of the queue", draw10k,
                draw100k, draw100k / draw10k);
    std::printf("%-34s first %7.2f us  last %7.2f us   ratio %5.2f  (median tenth %.2f us)\n",
                "remove 100k from the top, totals", totalsTenths.front(), totalsTenths.back(),
                totalsTenths.front() / totalsTenths.back(), median(totalsTenths));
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
