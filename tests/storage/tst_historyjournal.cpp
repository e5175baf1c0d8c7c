// SPDX-License-Identifier: GPL-3.0-or-later

// The history as a journal: rows appended to log.dat as files end, old rows
// never written again, appends of several writers under the file's lock,
// a whole rewrite under the same lock, and what an append does when the
// file cannot take it.

#include "core/definitions.h"
#include "core/filepath.h"
#include "storage/historyfile.h"
#include "storage/historyjournal.h"
#include "support/filesizelimit.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

THistoryRow row(int i)
{
    return HistoryRowOf(QStringLiteral("2.1.2026 10:00:%1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("/new/f%1.bin").arg(i), QStringLiteral("http://x/%1").arg(i),
                        QStringLiteral("v pořádku"));
}

QByteArray lineOf(const THistoryRow &r)
{
    QByteArray out;
    AppendHistoryLine(out, r);
    return out;
}

QList<QStringList> rowsIn(const QString &path)
{
    std::deque<THistoryRow> rows;
    ReadHistoryRows(path, rows);
    QList<QStringList> cells;
    for (const THistoryRow &r : rows)
        cells.append({r.Time.toString(), r.File.toString(), r.Url.toString(), r.Result});
    return cells;
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Holds log.dat's lock as another run would, until released.
class HeldLock
{
public:
    explicit HeldLock(const QString &path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    void release()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    bool held = false;

private:
    int fd;
};

} // namespace

class TestHistoryJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ResetProgramState(); }

    void appendLeavesOldBytesAlone_data();
    void appendLeavesOldBytesAlone();
    void madeFileIsPrivate();
    void nameThatIsNotUtf8KeepsItsBytes();
    void concurrentWritersNeverLoseOrDoubleARow();
    void heldLockIsWaitedForOrGivenUp();
    void rewriteWhileWaitingIsFollowed();
    void fileThatCannotTakeTheRowIsLeftWhole();
    void rowsThatCouldNotGoInWaitForTheNext();
    void specialFileIsRefused();

private:
    QString fresh(const char *name) { return dir.filePath(QString::number(++files) + QLatin1String(name)); }

    QTemporaryDir dir;
    int files = 0;
};

void TestHistoryJournal::appendLeavesOldBytesAlone_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("between"); // what the append puts before its row

    const QByteArray a = "\"1.1.2026 9:00:00\",\"/a\",\"http://x/a\",\"v pořádku\"";
    QTest::newRow("no file") << QByteArray() << QByteArray();
    QTest::newRow("CR LF lines") << a + "\r\n" + a + "\r\n" << QByteArray();
    QTest::newRow("LF lines") << a + "\n" + a + "\n" << QByteArray();
    // An older file, or an append cut short: the row never runs on from it.
    QTest::newRow("last line without its end") << a + "\r\n\"1.1.2026 9:00:01\",\"/cut" << QByteArray("\r\n");
    QTest::newRow("last line ends in a lone CR") << a + "\r" << QByteArray("\n");
    QTest::newRow("byte-order mark, blank lines, a fifth field, a lone CR inside")
        << "\xEF\xBB\xBF" + a + "\r\n\r\n\n\"t\",\"/b\",\"u\",\"r\",\"fifth\"\r\n\"t\",\"/c\r\",\"u\",\"r\"\r\n" + a
        << QByteArray("\r\n");
}

void TestHistoryJournal::appendLeavesOldBytesAlone()
{
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, between);
    const QString path = fresh("log.dat");
    if (!old.isEmpty())
        QVERIFY(WriteFileContents(path, old));
    const QList<QStringList> before = rowsIn(path);

    std::vector<HistoryFilePlace> places;
    QVERIFY(!AppendHistoryRows(path, {row(1), row(2)}, {}, &places));
    const QByteArray now = FileContents(path);
    QCOMPARE(now, old + between + lineOf(row(1)) + lineOf(row(2)));
    // Where each line begins, in this very file.
    QCOMPARE(places.size(), size_t(2));
    QCOMPARE(places[0].Offset, int64_t(old.size() + between.size()));
    QCOMPARE(places[1].Offset, int64_t(old.size() + between.size() + lineOf(row(1)).size()));
    QVERIFY(places[0].sameFile(HistoryFileEnd(path)));
    QCOMPARE(HistoryFileEnd(path).Offset, int64_t(now.size()));
    // The old rows read as before, the new ones after them.
    const QList<QStringList> after = rowsIn(path);
    QCOMPARE(after.mid(0, before.size()), before);
    QList<QStringList> added;
    for (const THistoryRow &r : {row(1), row(2)})
        added.append({r.Time.toString(), r.File.toString(), r.Url.toString(), r.Result});
    QCOMPARE(after.mid(before.size()), added);
}

void TestHistoryJournal::madeFileIsPrivate()
{
    const mode_t mask = ::umask(022);
    const QString path = fresh("sub/log.dat");
    const WriteError failed = AppendHistoryRows(path, {row(1)});
    ::umask(mask);
    QVERIFY(!failed);
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(modeOf(QFileInfo(path).path()), 0700);
}

void TestHistoryJournal::nameThatIsNotUtf8KeepsItsBytes()
{
    const QString path = fresh("log.dat");
    const QString name = PathFromBytes("/tmp/p\xf8\xedli\x9a.bin");
    QVERIFY(!AppendHistoryRows(path, {HistoryRowOf(QStringLiteral("t"), name, QString(), QStringLiteral("v pořádku"))}));
    std::deque<THistoryRow> rows;
    QVERIFY(ReadHistoryRows(path, rows));
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(PathBytes(rows[0].File.toString()), QByteArray("/tmp/p\xf8\xedli\x9a.bin"));
}

// Writers that each open the file themselves, as separate runs do, append
// at once: every row is there once, each line whole.
void TestHistoryJournal::concurrentWritersNeverLoseOrDoubleARow()
{
    const QString path = fresh("log.dat");
    const QByteArray old = lineOf(row(0)).repeated(20000);
    QVERIFY(WriteFileContents(path, old));
    constexpr int Writers = 8;
    constexpr int Rows = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < Rows; ++i)
                if (AppendHistoryRows(path, {row(100 * (w + 1) + i)}))
                    ++failures;
        });
    for (std::thread &writer : writers)
        writer.join();
    QCOMPARE(failures.load(), 0);
    const QByteArray now = FileContents(path);
    QVERIFY(now.startsWith(old));
    const QByteArray added = now.mid(old.size());
    QCOMPARE(added.count("\r\n"), Writers * Rows);
    for (int w = 0; w < Writers; ++w)
        for (int i = 0; i < Rows; ++i)
            QCOMPARE(added.count(lineOf(row(100 * (w + 1) + i))), 1);
}

void TestHistoryJournal::heldLockIsWaitedForOrGivenUp()
{
    const QString path = fresh("log.dat");
    QVERIFY(WriteFileContents(path, lineOf(row(0))));

    // Waited for as long as its holder lives, and said so.
    auto holder = std::make_unique<HeldLock>(path);
    QVERIFY(holder->held);
    std::atomic<int> waits{0};
    std::atomic<bool> stillWaiting{false};
    WriteError result = QStringLiteral("not done");
    std::thread appending([&] {
        result = AppendHistoryRows(path, {row(1)}, {{}, [&](bool waiting) {
                                                   stillWaiting = waiting;
                                                   waits += waiting ? 1 : 0;
                                               }});
    });
    QTRY_VERIFY(stillWaiting.load());
    QCOMPARE(FileContents(path), lineOf(row(0)));
    holder.reset();
    appending.join();
    QVERIFY(!result);
    QCOMPARE(waits.load(), 1);
    QVERIFY(!stillWaiting.load());
    QCOMPARE(FileContents(path), lineOf(row(0)) + lineOf(row(1)));

    // A run that is ending gives up, and the file is left as it was.
    HeldLock again(path);
    std::atomic<bool> ending{false};
    std::thread givingUp([&] {
        result = AppendHistoryRows(path, {row(2)}, {[&] { return ending.load(); }, [&](bool waiting) {
                                                   if (waiting)
                                                       ending = true;
                                               }});
    });
    givingUp.join();
    QCOMPARE(result.value_or(QString()),
             QStringLiteral("Do historie %1 nelze zapsat: drží ji jiný běh programu.").arg(path));
    QCOMPARE(FileContents(path), lineOf(row(0)) + lineOf(row(1)));
}

// A rewrite (the history cleared) puts a new file in place while an append
// waits for the old one's lock: the row goes into the new file.
void TestHistoryJournal::rewriteWhileWaitingIsFollowed()
{
    const QString path = fresh("log.dat");
    QVERIFY(WriteFileContents(path, lineOf(row(0))));
    auto holder = std::make_unique<HeldLock>(path);
    std::atomic<bool> waiting{false};
    WriteError result = QStringLiteral("not done");
    std::thread appending([&] { result = AppendHistoryRows(path, {row(1)}, {{}, [&](bool w) { waiting = w || waiting; }}); });
    QTRY_VERIFY(waiting.load());
    // What ReplaceHistoryFile does under the lock: a new file, renamed in.
    const QString replacement = path + QStringLiteral(".new");
    QVERIFY(WriteFileContents(replacement, lineOf(row(9))));
    QVERIFY(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path).constData()) == 0);
    holder.reset();
    appending.join();
    QVERIFY(!result);
    QCOMPARE(FileContents(path), lineOf(row(9)) + lineOf(row(1)));

    // And the rewrite itself, with the file it replaced and the one it made.
    HistoryFilePlace written;
    HistoryFilePlace replaced;
    const HistoryFilePlace before = HistoryFileEnd(path);
    QVERIFY(!ReplaceHistoryFile(path, lineOf(row(5)), {}, &written, &replaced));
    QVERIFY(replaced.sameFile(before));
    QVERIFY(!written.sameFile(before));
    QCOMPARE(written.Offset, int64_t(lineOf(row(5)).size()));
    QCOMPARE(FileContents(path), lineOf(row(5)));
    QCOMPARE(modeOf(path), 0600);
}

// A write that the disk takes only in part: what went in is cut off again,
// so the file stays as it was and the next append starts a line of its own.
void TestHistoryJournal::fileThatCannotTakeTheRowIsLeftWhole()
{
    const QString path = fresh("log.dat");
    const QByteArray old = lineOf(row(0)).repeated(40);
    QVERIFY(WriteFileContents(path, old));
    {
        const FileSizeLimit limit(rlim_t(old.size() + 10));
        QVERIFY(limit.active);
        QCOMPARE(AppendHistoryRows(path, {row(1)}).value_or(QString()), QStringLiteral("Unable to write to ") + path);
    }
    QCOMPARE(FileContents(path), old);
}

void TestHistoryJournal::rowsThatCouldNotGoInWaitForTheNext()
{
    const QString path = fresh("log.dat");
    QVERIFY(WriteFileContents(path, lineOf(row(0))));
    HistoryJournal journal(path);
    {
        const FileSizeLimit limit(rlim_t(lineOf(row(0)).size()));
        QVERIFY(journal.append({row(1)}));
        QVERIFY(journal.append({row(2)}));
    }
    QVERIFY(journal.hasWaiting());
    QCOMPARE(FileContents(path), lineOf(row(0)));
    // In their order, before the next one; then nothing waits.
    std::vector<HistoryFilePlace> places;
    QVERIFY(!journal.append({row(3)}, {}, &places));
    QVERIFY(!journal.hasWaiting());
    QCOMPARE(FileContents(path), lineOf(row(0)) + lineOf(row(1)) + lineOf(row(2)) + lineOf(row(3)));
    QCOMPARE(places.size(), size_t(1));
    QCOMPARE(places[0].Offset, int64_t(lineOf(row(0)).size() + lineOf(row(1)).size() + lineOf(row(2)).size()));
    QVERIFY(!journal.flush());
}

void TestHistoryJournal::specialFileIsRefused()
{
    const QString path = fresh("log.dat");
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    // Never waits for a writer at the FIFO's other end.
    QCOMPARE(AppendHistoryRows(path, {row(1)}).value_or(QString()),
             QStringLiteral("Soubor %1 není obyčejný soubor, ale pojmenovaná roura (FIFO).").arg(path));
    QCOMPARE(HistoryFileEnd(path).Inode, uint64_t(0));
    QVERIFY(ReplaceHistoryFile(path, QByteArray()));
    struct stat st;
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
}

QTEST_GUILESS_MAIN(TestHistoryJournal)
#include "tst_historyjournal.moc"
