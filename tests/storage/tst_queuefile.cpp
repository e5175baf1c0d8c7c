// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/definitions.h"
#include "core/filepath.h"
#include "core/queuemodel.h"
#include "intake/fileintake.h"
#include "storage/queuefile.h"
#include "support/dialoganswerer.h"
#include "support/intakefixture.h"
#include "support/testfiles.h"
#include "support/writeerrors.h"
#include "ui/messageboxes.h"
#include "ui/missingfilesdialog.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <thread>

namespace {

// Queue files are written by hand or by SaveQueue(), read through LoadQueue() into a FileIntake,
// and compared as rows and as bytes. The load drops a path that names no file and reports it in a
// dialog, so the tests create the files they list. A DialogAnswerer is set up before a load that
// may warn: it closes the dialogs, which would otherwise wait for a user, and records what they
// showed. Tests that read a queue back beside the first one build a second QueueModel with its own
// FileIntake. QueueCount and QueueLock are shared by the whole program, so the state is reset
// before and after each test.
QString missingText(const QString &path)
{
    return QStringLiteral("Soubor ") + path + QStringLiteral("\r\nneexistuje.\r\nNebude odeslán.");
}

// The form in which a save writes a UTF-8 path. Windows-1250 lines and names that are not UTF-8
// look different, and their tests put the bytes together themselves.
QByteArray line(const QString &path)
{
    return path.toUtf8() + "\r\n";
}

} // namespace

class TestQueueFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void savedPathsComeBackWithFreshSizes();
    void storedFileThatVanishedIsWarnedAndDropped();
    void linesAreReadAsStored();
    void longQueueComesBackWholeAndInOrder();
    void awkwardPathsSurviveARoundTrip();
    void namesThatAreNotUtf8KeepTheirBytes();
    void unchangedFileStaysByteForByte_data();
    void unchangedFileStaysByteForByte();
    void olderEncodingSurvivesOtherChanges();
    void pathWithALineFeedNeverReachesTheSave();
    void loadHoldsTheQueueLockThroughout();
    void missingOrUnreadableFileLoadsNothingQuietly();
    void badInputLoadsWhatItCan_data();
    void badInputLoadsWhatItCan();
    void failedSaveNamesTheFileAndFreesTheLock();

private:
    QString make(const QString &name, qint64 size = 0) const;
    QStringList queuedFiles() const { return fixture->queuedFiles(); }

    std::unique_ptr<IntakeFixture> fixture;
    // Path of the queue file, beside the files it lists. init() only names it, so a test starts
    // without the file.
    QString stored;
};

void TestQueueFile::init()
{
    ResetProgramState();
    fixture = std::make_unique<IntakeFixture>();
    QVERIFY(fixture->dir.isValid());
    stored = fixture->dir.filePath(QStringLiteral("files.dat"));
}

// The queue and its folder go first and the shared state is reset after them, the reverse of
// init().
void TestQueueFile::cleanup()
{
    fixture.reset();
    ResetProgramState();
}

// Used again on the same name with another size, it leaves the file with the new size.
QString TestQueueFile::make(const QString &name, qint64 size) const
{
    return MakeFile(fixture->dir.filePath(name), size);
}

void TestQueueFile::savedPathsComeBackWithFreshSizes()
{
    const QStringList files{make(QStringLiteral("a")), make(QStringLiteral("b"), 10), make(QStringLiteral("c"))};
    for (const QString &file : files)
        QVERIFY(fixture->intake.AddFile(file));
    QVERIFY_WRITTEN(SaveQueue(stored, fixture->queue));
    QCOMPARE(FileContents(stored), line(files[0]) + line(files[1]) + line(files[2]));

    // The file goes from 10 to 2048 bytes, and 2048 / 1024 gives the "2 KiB" expected below. The
    // queue file holds paths only, so the size has to come from the disk.
    make(QStringLiteral("b"), 2048); // grew since
    QueueModel again;
    FileIntake intakeAgain(again);
    LoadQueue(stored, intakeAgain);
    QCOMPARE(again.count(), 3);
    // The first queue still exists with its three rows, yet the shared count is 3 and not 6: it
    // follows the queue just loaded.
    QCOMPARE(QueueCount.load(), 3);
    for (int i = 0; i < 3; ++i) {
        // The number column counts from 1 while the rows count from 0.
        QCOMPARE(again.data(again.index(i, QueueModel::ColumnNumber)).toString(), QString::number(i + 1));
        QCOMPARE(again.row(i).File, files[i]);
    }
    QCOMPARE(again.data(again.index(1, QueueModel::ColumnSize)).toString(), QStringLiteral("2 KiB"));
}

void TestQueueFile::storedFileThatVanishedIsWarnedAndDropped()
{
    const QString a = make(QStringLiteral("a"));
    const QString gone = fixture->dir.filePath(QStringLiteral("gone"));
    const QString b = make(QStringLiteral("b"));
    QVERIFY(WriteFileContents(stored, line(a) + line(gone) + line(b)));

    DialogAnswerer answers;
    // The answer has to be ready beforehand, because LoadQueue() returns only after the warning is
    // closed.
    answers.thenClick(QMessageBox::Ok);
    LoadQueue(stored, fixture->intake);
    QCOMPARE(answers.shown, QStringList{missingText(gone)});
    QCOMPARE(queuedFiles(), (QStringList{a, b}));
    // The path that was dropped is not written again, so the next load will not warn about it.
    QVERIFY_WRITTEN(SaveQueue(stored, fixture->queue));
    QCOMPARE(FileContents(stored), line(a) + line(b));
    QCOMPARE(answers.unexpected, 0);
}

void TestQueueFile::linesAreReadAsStored()
{
    // LF or CR LF, empty lines skipped, no trimming, the last line without
    // its line end.
    const QString a = make(QStringLiteral("a"));
    // The name starts and ends with a space, so any trimming would look for a file that does not
    // exist.
    const QString spaced = make(QStringLiteral(" mezery na koncích "));
    const QString c = make(QStringLiteral("c"));
    // The LF right after the first path ends its line; the CR LF and the LF that follow are two
    // empty lines. The line of three spaces is not empty and counts as a path.
    QVERIFY(WriteFileContents(stored, a.toUtf8() + "\n\r\n\n" + spaced.toUtf8() + "\r\n   \r\n" + c.toUtf8()));

    DialogAnswerer answers;
    answers.thenClick(QMessageBox::Ok);
    LoadQueue(stored, fixture->intake);
    // The line of spaces reaches AddFile as it is.
    QCOMPARE(answers.shown, QStringList{missingText(QStringLiteral("   "))});
    QCOMPARE(queuedFiles(), (QStringList{a, spaced, c}));
    QCOMPARE(answers.unexpected, 0);
}

void TestQueueFile::longQueueComesBackWholeAndInOrder()
{
    // Long enough to be shared out among the look-up threads: every line
    // must come back once, in its place, with the encoding it was written in.
    const QByteArray folder = QFile::encodeName(fixture->dir.path());
    make(QStringLiteral("a"));
    make(QStringLiteral("b s mezerou"));
    make(QStringLiteral("příliš žluťoučký.txt"));
    // The same name as the third file, but in Windows-1250. No file has these bytes as its name,
    // so the load has to decode the line to find the UTF-8 one.
    const QByteArray legacy = folder + "/p\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd.txt";
    const QByteArray utf8 = QFile::encodeName(fixture->dir.filePath(QStringLiteral("příliš žluťoučký.txt")));
    const QByteArray lines[] = {folder + "/a", legacy, folder + "/b s mezerou", utf8};
    const char *const ends[] = {"\r\n", "\n", "\r\n\r\n", "\n\n\r\n"};
    // Starts with a UTF-8 byte order mark, which must not become part of the first path.
    QByteArray file = "\xEF\xBB\xBF";
    // What the save must write once row 0 is removed: no byte order mark, no empty lines, CR LF
    // after every path, and the path bytes as they were.
    QByteArray savedAfterFirst;
    QStringList expected;
    constexpr int Lines = 30011;
    for (int i = 0; i < Lines; ++i) {
        const QByteArray &path = lines[i % 4];
        file += path + ends[i % 3];
        if (i > 0)
            savedAfterFirst += path + "\r\n";
        // A Windows-1250 line is expected in the queue under its UTF-8 name, although the file
        // holds other bytes.
        expected << QString::fromUtf8(i % 4 == 1 ? utf8 : path);
    }
    file.chop(1); // the last line without its line feed
    // The last index is 30010, and 30010 % 3 is 1, so that line ends in a bare LF and one chop is
    // enough. A count ending on a CR LF needs this second one.
    if (file.endsWith('\r'))
        file.chop(1);
    QVERIFY(WriteFileContents(stored, file));

    DialogAnswerer answers;
    LoadQueue(stored, fixture->intake);
    QCOMPARE(answers.shown, QStringList());
    QCOMPARE(queuedFiles(), expected);
    // Eight rows are two rounds of the four paths; rows 1 and 5 are the Windows-1250 ones.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(fixture->queue.row(i).Encoding, i % 4 == 1 ? TextEncoding::Windows1250 : TextEncoding::Utf8);

    // Changed, the queue is written with each line in its own encoding.
    {
        // The row is removed under QueueLock, and the inner block gives the lock up before
        // SaveQueue() runs.
        LockHold hold(QueueLock);
        fixture->queue.removeAt(0);
    }
    QVERIFY_WRITTEN(SaveQueue(stored, fixture->queue));
    QCOMPARE(FileContents(stored), savedAfterFirst);
}

void TestQueueFile::awkwardPathsSurviveARoundTrip()
{
    // The last name has a CR in its middle. Without an LF behind it the CR is part of the name and
    // must not end the line.
    const QStringList files{make(QStringLiteral("čárky, tečky.txt")), make(QStringLiteral("\"uvozovky\" a 'apostrofy'")),
                            make(QStringLiteral("  mezery na obou koncích  ")), make(QStringLiteral("Příliš žluťoučký kůň")),
                            make(QStringLiteral("tab\tand\rcr"))};
    for (const QString &file : files)
        QVERIFY(fixture->intake.AddFile(file));
    QVERIFY_WRITTEN(SaveQueue(stored, fixture->queue));
    QByteArray expected;
    for (const QString &file : files)
        expected += line(file);
    QCOMPARE(FileContents(stored), expected);

    QueueModel again;
    FileIntake intakeAgain(again);
    LoadQueue(stored, intakeAgain);
    QStringList loaded;
    for (int i = 0; i < again.count(); ++i)
        loaded.append(again.row(i).File.toString());
    QCOMPARE(loaded, files);
}

// Names from old archives, Latin-1 and Latin-2: stored as URIs that read
// back to the same bytes, found again by them, beside a UTF-8 name and an
// older file's Windows-1250 line, which keep their own forms.
void TestQueueFile::namesThatAreNotUtf8KeepTheirBytes()
{
    const QByteArray folder = QFile::encodeName(fixture->dir.path());
    QStringList files;
    // The second literal is split because the e of "esk" is a hexadecimal digit and would be taken
    // into the \xe8 escape.
    for (const QByteArray &name : {QByteArray("lat1-\xe9t\xe9.txt"), QByteArray("\xe8" "esk\xfd 100%.txt")}) {
        const QByteArray bytes = folder + '/' + name;
        // Opened with the system call, since the name has to reach the disk as these exact bytes,
        // which are not valid UTF-8.
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "12345", 5), ssize_t(5));
        ::close(fd);
        // The string form carries the raw bytes along; PathBytes() gets them back for the
        // comparisons below.
        files.append(PathFromBytes(bytes));
    }
    make(QStringLiteral("příliš žluťoučký.txt"));
    const QByteArray legacy = folder + "/p\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd.txt\r\n";
    QVERIFY(WriteFileContents(stored, legacy));
    DialogAnswerer answers;
    // The old line becomes row 0, the two raw names rows 1 and 2, and the UTF-8 name added last
    // row 3.
    LoadQueue(stored, fixture->intake);
    for (const QString &file : std::as_const(files))
        QVERIFY(fixture->intake.AddFile(file));
    const QString czech = make(QStringLiteral("čárky.txt"));
    QVERIFY(fixture->intake.AddFile(czech));

    QVERIFY_WRITTEN(SaveQueue(stored, fixture->queue));
    // In the URI form a byte outside UTF-8 becomes a percent escape, 0xE9 giving %E9. The percent
    // sign in the name becomes %25, as it would otherwise read as the start of an escape, while
    // the space stays.
    QCOMPARE(FileContents(stored), legacy + "file://" + folder + "/lat1-%E9t%E9.txt\r\n" + "file://" + folder
                                       + "/%E8esk%FD 100%25.txt\r\n" + line(czech));

    QueueModel again;
    FileIntake intakeAgain(again);
    LoadQueue(stored, intakeAgain);
    QCOMPARE(answers.shown, QStringList());
    QCOMPARE(again.count(), 4);
    // Compared as bytes, which is what decides whether the right file on disk is meant.
    QCOMPARE(PathBytes(again.row(1).File.toString()), PathBytes(files[0]));
    QCOMPARE(PathBytes(again.row(2).File.toString()), PathBytes(files[1]));
    // The five bytes written above: the load has found the real file by its raw name.
    QCOMPARE(again.row(1).Size, uint64_t(5));
    // Shown with the bytes written out.
    QCOMPARE(again.data(again.index(1, QueueModel::ColumnFile)).toString(),
             fixture->dir.path() + QStringLiteral("/lat1-\\xE9t\\xE9.txt"));
    // Read as it was written, the file is written back the same.
    {
        // Row 3 is taken out and then added again, so the queue has gone through changes but ends
        // with the same rows. The save has to arrive at the same bytes.
        LockHold hold(QueueLock);
        again.removeAt(3);
    }
    QVERIFY(intakeAgain.AddFile(czech));
    const QByteArray before = FileContents(stored);
    QVERIFY_WRITTEN(SaveQueue(stored, again));
    QCOMPARE(FileContents(stored), before);
}

void TestQueueFile::unchangedFileStaysByteForByte_data()
{
    // "@" stands for the test folder, which holds "a", "b" and
    // "příliš žluťoučký.txt".
    QTest::addColumn<QByteArray>("file");
    // The names the rows must show, in order; the test puts the folder in front of them.
    QTest::addColumn<QStringList>("queued"); // names in the test folder
    QTest::newRow("as written") << QByteArray("@/a\r\n@/b\r\n") << QStringList{"a", "b"};
    // An older 8-bit file: the path read as Windows-1250 names the file.
    QTest::newRow("Windows-1250 path") << QByteArray("@/a\r\n@/p\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd.txt\r\n")
                                       << QStringList{"a", "příliš žluťoučký.txt"};
    // A changed queue is saved with CR LF after every line, so bare LFs that survive show that the
    // old bytes were kept.
    QTest::newRow("LF line ends, none after the last") << QByteArray("@/a\n@/b") << QStringList{"a", "b"};
    // Empty lines make no rows, yet they have to be there again after the save.
    QTest::newRow("empty lines") << QByteArray("\r\n@/a\r\n\n\r\n@/b\r\n\r\n") << QStringList{"a", "b"};
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF@/a\r\n") << QStringList{"a"};
}

void TestQueueFile::unchangedFileStaysByteForByte()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, queued);
    // Made for every row of the table, also where the queue file lists fewer of them.
    for (const char *name : {"a", "b", "příliš žluťoučký.txt"})
        make(QString::fromUtf8(name));
    // The folder can be filled in only now: QtTest calls the _data function before init(), when
    // the fixture does not exist yet.
    file.replace('@', QFile::encodeName(fixture->dir.path()));
    QVERIFY(WriteFileContents(stored, file));
    DialogAnswerer answers;
    LoadQueue(stored, fixture->intake);
    QStringList expected;
    for (const QString &name : queued)
        expected << fixture->dir.filePath(name);
    QCOMPARE(queuedFiles(), expected);
    QVERIFY_WRITTEN(SaveQueue(stored, fixture->queue));
    QCOMPARE(FileContents(stored), file);
    QCOMPARE(answers.shown, QStringList());
}

void TestQueueFile::olderEncodingSurvivesOtherChanges()
{
    const QString a = make(QStringLiteral("a"));
    make(QStringLiteral("příliš žluťoučký.txt"));
    const QByteArray legacy = QFile::encodeName(fixture->dir.path()) + "/p\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd.txt";
    // Both lines end in a bare LF, so the CR LF expected at the end shows that the file was
    // written anew and not copied.
    QVERIFY(WriteFileContents(stored, a.toUtf8() + "\n" + legacy + "\n"));
    DialogAnswerer answers;
    LoadQueue(stored, fixture->intake);
    QCOMPARE(answers.shown, QStringList());
    QCOMPARE(fixture->queue.count(), 2);
    // The first file leaves the queue, and a new one joins it.
    {
        LockHold hold(QueueLock);
        fixture->queue.removeAt(0);
    }
    const QString added = make(QStringLiteral("nový"));
    QVERIFY(fixture->intake.AddFile(added));
    QVERIFY_WRITTEN(SaveQueue(stored, fixture->queue));
    // The old path keeps its Windows-1250 bytes even though the row before it has gone, and the
    // new one is written as UTF-8.
    QCOMPARE(FileContents(stored), legacy + "\r\n" + line(added));
}

void TestQueueFile::pathWithALineFeedNeverReachesTheSave()
{
    // Written, it would come back as two other paths. It is refused when it
    // is added, with a warning, so the save writes the whole queue.
    const QString a = make(QStringLiteral("a"));
    const QString broken = make(QStringLiteral("zlomený\nnázev"));
    const QString b = make(QStringLiteral("b"));
    DialogAnswerer answers;
    answers.thenClick(QMessageBox::Ok);
    // The bad path stands in the middle, so this also shows that the files after it are still
    // added.
    fixture->intake.AddFiles({a, broken, b});
    QCOMPARE(answers.shown.size(), 1);
    // The warning shows the line feed as a backslash and an n. The replacement works on a copy
    // because replace() changes its string in place.
    QVERIFY2(answers.shown.first().contains(QString(broken).replace(QLatin1Char('\n'), QStringLiteral("\\n"))),
             qPrintable(answers.shown.first()));
    QCOMPARE(queuedFiles(), (QStringList{a, b}));
    QVERIFY_WRITTEN(SaveQueue(stored, fixture->queue));
    QCOMPARE(FileContents(stored), line(a) + line(b));
}

void TestQueueFile::loadHoldsTheQueueLockThroughout()
{
    const QString a = make(QStringLiteral("a"));
    const QString b = make(QStringLiteral("b"));
    // The missing file lies between two good ones, so the warning has to open during the load and
    // b must still follow it.
    QVERIFY(WriteFileContents(stored, line(a) + line(fixture->dir.filePath(QStringLiteral("gone"))) + line(b)));

    // A worker that wants the queue while the load's warning is open.
    std::atomic<bool> workerHasLock{false};
    // Stays -1 until the worker has the lock, a value no row count can have.
    std::atomic<int> rowsSeenByWorker{-1};
    std::thread worker;
    bool heldDuringWarning = false;
    DialogAnswerer answers;
    // Runs while LoadQueue() is waiting for the dialog, so the worker asks for the lock in the
    // middle of the load.
    answers.then([&](QDialog *box) {
        worker = std::thread([&] {
            LockHold hold(QueueLock);
            rowsSeenByWorker = QueueCount.load();
            workerHasLock = true;
        });
        // Gives the worker time to take the lock if it were free. With the lock held, no length of
        // pause can make the check fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Read before the click, since the load may finish and release the lock once the dialog
        // closes.
        heldDuringWarning = !workerHasLock;
        DialogAnswerer::click(QMessageBox::Ok)(box);
    });
    LoadQueue(stored, fixture->intake);
    // Returns only when the worker has had the lock, so the load must have released it. After this
    // the row count it saw can be read.
    worker.join();
    QVERIFY(heldDuringWarning);
    // It began only once the whole queue was there.
    QCOMPARE(rowsSeenByWorker.load(), 2);
}

void TestQueueFile::missingOrUnreadableFileLoadsNothingQuietly()
{
    DialogAnswerer answers;
    // The file does not exist yet, which is the ordinary case of a first start.
    LoadQueue(stored, fixture->intake);
    QCOMPARE(fixture->queue.count(), 0);
    QVERIFY(QDir().mkdir(stored)); // a folder in place of the file
    LoadQueue(stored, fixture->intake);
    QCOMPARE(fixture->queue.count(), 0);
    QVERIFY(answers.shown.isEmpty());
}

void TestQueueFile::badInputLoadsWhatItCan_data()
{
    QTest::addColumn<QByteArray>("junk");
    QByteArray random(20000, Qt::Uninitialized);
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    for (char &c : random)
        c = char(generator.bounded(256));
    QTest::newRow("binary junk") << random;
    static const char nuls[] = "x\0y\r\n\0\0\0\r\n";
    // The length is given because a constructor that looks for the end would stop at the first
    // NUL, after "x". One is taken off for the NUL the compiler adds.
    QTest::newRow("NUL bytes") << QByteArray(nuls, sizeof nuls - 1);
    // Holds bytes that never occur in UTF-8, a lead byte without its continuation, and an encoded
    // surrogate.
    QTest::newRow("invalid UTF-8") << QByteArray("/tmp/\xff\xfe\r\n\xc3\x28\xed\xa0\x80\r\n");
    QTest::newRow("a 10 MB line") << QByteArray(10 * 1024 * 1024, 'x') + "\r\n";
    QTest::newRow("lines of spaces") << QByteArray("   \r\n\t\r\n \n");
}

void TestQueueFile::badInputLoadsWhatItCan()
{
    QFETCH(QByteArray, junk);
    const QString a = make(QStringLiteral("a"));
    const QString b = make(QStringLiteral("b"));
    // A NUL after a real path must not make that file count.
    QByteArray data = line(a) + junk + "\n" + a.toUtf8() + QByteArray(1, '\0') + "tail\r\n" + line(b);
    QVERIFY(WriteFileContents(stored, data));

    // One warning for each line that is not empty and names no file.
    int nonEmpty = 0;
    // Counts lines the way the load should see them: split at LF, one CR taken off the end. The
    // empty piece after the last LF adds nothing.
    for (QByteArray l : data.split('\n')) {
        if (l.endsWith('\r'))
            l.chop(1);
        nonEmpty += l.isEmpty() ? 0 : 1;
    }
    // More than five are listed in one window.
    const int warnings = nonEmpty - 2;
    DialogAnswerer answers;
    QStringList listed;
    if (warnings > 5) {
        // The list has to be copied before the dialog is accepted. Another kind of dialog is
        // closed as well, so the load goes on, and the empty list then fails the comparison of
        // sizes.
        answers.then([&listed](QDialog *dialog) {
            if (auto *list = qobject_cast<MissingFilesDialog *>(dialog))
                listed = list->files();
            dialog->accept();
        });
    } else {
        for (int i = 0; i < warnings; ++i)
            answers.thenClick(QMessageBox::Ok);
    }
    LoadQueue(stored, fixture->intake);
    QCOMPARE(answers.unexpected, 0);
    if (warnings > 5) {
        QCOMPARE(answers.shown, QStringList{QStringLiteral("Chybějící soubory")});
        QCOMPARE(int(listed.size()), warnings);
        for (const QString &path : std::as_const(listed))
            QVERIFY2(path.size() < 5000, "a damaged line is shortened in the list");
    } else {
        QCOMPARE(int(answers.shown.size()), warnings);
        for (const QString &text : std::as_const(answers.shown)) {
            QVERIFY(text.startsWith(QStringLiteral("Soubor ")));
            QVERIFY(text.endsWith(QStringLiteral("\r\nneexistuje.\r\nNebude odeslán.")));
            // In the 10 MB row the whole line would otherwise stand in the message box.
            QVERIFY2(text.size() < 5000, "a damaged line is shortened in its warning");
        }
    }
    // The path a appears once: the line where a NUL and more text follow it was reported as
    // missing, although a system call would read it as the existing file.
    QCOMPARE(queuedFiles(), (QStringList{a, b}));
    QVERIFY_WRITTEN(SaveQueue(stored, fixture->queue));
    QCOMPARE(FileContents(stored), line(a) + line(b));
}

void TestQueueFile::failedSaveNamesTheFileAndFreesTheLock()
{
    QVERIFY(fixture->intake.AddFile(make(QStringLiteral("a"))));
    // A regular file where the path needs a folder makes the write fail whatever the user's
    // rights.
    const QString blocker = make(QStringLiteral("blocker"));
    const QString impossible = blocker + QStringLiteral("/files.dat");
    const WriteError failure = SaveQueue(impossible, fixture->queue);
    QVERIFY(failure);
    QCOMPARE(*failure, QStringLiteral("Unable to write to ") + impossible);
    // Another thread asks for the lock, and it can go on only if the failed save has given it up.
    std::thread other([] { LockHold hold(QueueLock); });
    other.join(); // would never return with the lock left held
}

// The warnings are widgets, so this test needs a full QApplication.
QTEST_MAIN(TestQueueFile)
#include "tst_queuefile.moc"
