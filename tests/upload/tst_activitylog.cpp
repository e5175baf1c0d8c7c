// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/datetimetext.h"
#include "support/filesizelimit.h"
#include "support/testfiles.h"
#include "support/writeerrors.h"
#include "upload/activitylog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <thread>

// Tests the functions that append timed, tagged entries to a log file: the layout, the escaping of
// control characters, the reopening of the file and the behaviour when writing fails. Each test
// works in a temporary folder of its own and reads the file back as bytes. The log stays open in
// the process between calls, so the order of entries and of changes to the file matters within a
// test. Success is an empty WriteError; a failure holds a message that names the path.
class TestActivityLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryLayout_data();
    void entryLayout();
    void entryOfSeveralLines();
    void createsThenAppends();
    void reopenedWhenTheNameLeadsElsewhere_data();
    void reopenedWhenTheNameLeadsElsewhere();
    void emptyPathWritesNothing();
    void failureReturnedAndTheLockReleased_data();
    void failureReturnedAndTheLockReleased();
    void fullDiskLeavesNoPartOfAnEntry();
};

// The entry as it must be written at one of two moments (the clock may
// pass a second boundary during the call).
static bool isEntry(const QByteArray &written, const QString &before, const QString &after, const QString &tag,
                    const QString &text)
{
    // The text follows the ">" with no space, as in: 1.1.2026 1:02:03 "upload" >first, and then CR
    // LF. The callers take the time just before and just after writing, and either one may be in
    // the entry.
    const QString rest = QStringLiteral(" \"") + tag + QStringLiteral("\" >") + text + QStringLiteral("\r\n");
    return written == (before + rest).toUtf8() || written == (after + rest).toUtf8();
}

void TestActivityLog::entryLayout_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    const QString upload = QStringLiteral("/home/jana/Fotky/léto 2026.jpg - v pořádku - http://h/soubory/1/x");
    // The same text is expected back: accented letters are not control characters and go in as
    // plain UTF-8.
    QTest::newRow("upload") << "upload" << upload << upload;
    QTest::newRow("stopped upload ends in a dash") << "upload" << "/tmp/a.bin - " << "/tmp/a.bin - ";
    QTest::newRow("empty text") << "cmdline" << "" << "";
    // Whatever a server or a file name puts in, one entry stays one line.
    QTest::newRow("a forged entry in an address")
        << "upload" << "/tmp/a.bin - v pořádku - http://h/x\r\n1.1.2026 1:02:03 \"upload\" >/tmp/b.bin - v pořádku - http://zlo/"
        << "/tmp/a.bin - v pořádku - http://h/x\\r\\n1.1.2026 1:02:03 \"upload\" >/tmp/b.bin - v pořádku - http://zlo/";
    // A carriage return and a line feed each become a backslash and a letter, so the only real
    // line end is the one that closes the entry.
    QTest::newRow("line breaks of a command line") << "cmdline" << "/tmp/a\r\n/tmp/b\n" << "/tmp/a\\r\\n/tmp/b\\n";
    QTest::newRow("terminal escapes") << "upload" << "/tmp/\x1b[2J\x1b[31mčervený.bin - " << "/tmp/\\x1b[2J\\x1b[31mčervený.bin - ";
    QTest::newRow("other control characters")
        << "upload" << QStringLiteral("a\tb") + QChar(0) + QStringLiteral("c\x7f") + QChar(0x85) + QChar(0x2028) + QStringLiteral("d")
        << "a\\tb\\x00c\\x7f\\u0085\\u2028d";
}

void TestActivityLog::entryLayout()
{
    QFETCH(QString, tag);
    QFETCH(QString, text);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upload.log"));

    const QString before = DateTimeText();
    QVERIFY_WRITTEN(AppendLogEntry(path, tag, text));
    const QString after = DateTimeText();

    const QByteArray file = FileContents(path);
    QVERIFY2(isEntry(file, before, after, tag, written), file.constData());
}

void TestActivityLog::entryOfSeveralLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upload.log"));
    const QString before = DateTimeText();
    // Each line's own control characters are written out; the lines end in CR LF.
    QVERIFY_WRITTEN(AppendLogEntryLines(path, QStringLiteral("cmdline"),
                                        {QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b\nc\r"), QStringLiteral("/tmp/ž")}));
    const QString after = DateTimeText();
    const QByteArray file = FileContents(path);
    // Each of the three lines brings its own CR LF and isEntry() adds one more, so the entry ends
    // in an empty line. There is one time and one tag for all the lines.
    QVERIFY2(isEntry(file, before, after, QStringLiteral("cmdline"), QStringLiteral("/tmp/a\r\n/tmp/b\\nc\\r\r\n/tmp/ž\r\n")),
             file.constData());
}

void TestActivityLog::createsThenAppends()
{
    QTemporaryDir dir;
    // The folder does not exist yet, so the first entry has to create it as well as the file.
    const QString path = dir.filePath(QStringLiteral("new folder/upload.log"));

    QVERIFY_WRITTEN(AppendLogEntry(path, QStringLiteral("upload"), QStringLiteral("first")));
    QVERIFY_WRITTEN(AppendLogEntry(path, QStringLiteral("cmdline"), QStringLiteral("second")));
    QList<QByteArray> lines = FileContents(path).split('\n');
    // Two lines that end in CR LF split into three parts: each line keeps its "\r", and the last
    // part is empty.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].endsWith(" \"upload\" >first\r"));
    QVERIFY(lines[1].endsWith(" \"cmdline\" >second\r"));
    QVERIFY(lines[2].isEmpty());

    // Another program moved the file away: the next entry starts a new one.
    QVERIFY(QFile::remove(path));
    QVERIFY_WRITTEN(AppendLogEntry(path, QStringLiteral("upload"), QStringLiteral("third")));
    lines = FileContents(path).split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].endsWith(" \"upload\" >third\r"));

    // What another run left stays in front.
    QFile old(dir.filePath(QStringLiteral("old.log")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("from an earlier run\r\n");
    old.close();
    QVERIFY_WRITTEN(AppendLogEntry(old.fileName(), QStringLiteral("upload"), QStringLiteral("x")));
    QVERIFY(FileContents(old.fileName()).startsWith("from an earlier run\r\n"));
    QVERIFY(FileContents(old.fileName()).endsWith(" \"upload\" >x\r\n"));
}

// How many of this process's descriptors are open on the file.
static int descriptorsOn(const QString &path)
{
    // The links in /proc/self/fd lead to resolved paths, so the path is resolved as well, in case
    // the temporary folder lies behind a link. It is empty for a file that does not exist, and the
    // count is then 0.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    // QDir::System is needed for entries that lead to no ordinary file, such as sockets and pipes.
    // A deleted file's link has " (deleted)" after its path and does not match.
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        count += !target.isEmpty() && fd.symLinkTarget() == target;
    return count;
}

void TestActivityLog::reopenedWhenTheNameLeadsElsewhere_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("left alone") << "none";
    QTest::newRow("moved away") << "moved";
    QTest::newRow("deleted") << "deleted";
    QTest::newRow("another file put in its place") << "replaced";
}

// The log stays open from one entry to the next; an entry after the name
// was moved, deleted or given to another file goes to the file of that name.
void TestActivityLog::reopenedWhenTheNameLeadsElsewhere()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upload.log"));
    const QString aside = dir.filePath(QStringLiteral("upload.log.1"));
    QVERIFY_WRITTEN(AppendLogEntry(path, QStringLiteral("upload"), QStringLiteral("first")));
    // Shows that the log was left open after the entry; without that, the cases below would test
    // nothing but a fresh open.
    QCOMPARE(descriptorsOn(path), 1);
    const QByteArray first = FileContents(path);

    if (change == QLatin1String("moved")) {
        QVERIFY(QFile::rename(path, aside));
    } else if (change == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QLatin1String("replaced")) {
        QVERIFY(WriteFileContents(aside, "rotated\r\n"));
        // The system's rename() replaces an existing file in one step, whereas QFile::rename()
        // refuses when the new name is taken.
        QVERIFY(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) == 0);
    }
    QVERIFY_WRITTEN(AppendLogEntry(path, QStringLiteral("upload"), QStringLiteral("second")));
    QVERIFY_WRITTEN(AppendLogEntry(path, QStringLiteral("upload"), QStringLiteral("third")));

    // The two new entries are counted from the end, because what stands before them differs:
    // "first" when the file was left alone, "rotated" when it was replaced, and nothing when it
    // was moved or deleted. With the empty last part that makes 4, 4 and 3 parts.
    const QList<QByteArray> lines = FileContents(path).split('\n');
    QVERIFY2(lines.size() >= 3, FileContents(path).constData());
    QVERIFY(lines[lines.size() - 3].endsWith(" \"upload\" >second\r"));
    QVERIFY(lines[lines.size() - 2].endsWith(" \"upload\" >third\r"));
    if (change == QLatin1String("none"))
        QCOMPARE(lines.size(), 4);
    else if (change == QLatin1String("replaced"))
        QCOMPARE(lines.first(), QByteArray("rotated\r"));
    else
        QCOMPARE(lines.size(), 3);
    // What was moved away got nothing more.
    if (change == QLatin1String("moved"))
        QCOMPARE(FileContents(aside), first);
    // One descriptor, on the file of that name; none left on the old one.
    QCOMPARE(descriptorsOn(path), 1);
    // The path now names a new file, so the old one has to be looked for under the name it was
    // moved to.
    if (change == QLatin1String("moved"))
        QCOMPARE(descriptorsOn(aside), 0);
}

void TestActivityLog::emptyPathWritesNothing()
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // From inside the empty folder, a file made by mistake under a relative name would show up in
    // the listing.
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY_WRITTEN(AppendLogEntry(QString(), QStringLiteral("upload"), QStringLiteral("lost")));
    const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Put back before the comparison, which returns on failure and would leave the process in a
    // folder about to be removed.
    QDir::setCurrent(previous);
    QCOMPARE(left, QStringList());
}

void TestActivityLog::failureReturnedAndTheLockReleased_data()
{
    QTest::addColumn<QString>("where");
    // The two rows fail at different steps: here the parent folder cannot be made because a file
    // has its name, and in the next row the log itself cannot be opened for writing because it is
    // a folder.
    QTest::newRow("folder is a plain file") << "blocker/upload.log";
    QTest::newRow("a folder has the log's name") << "taken";
}

void TestActivityLog::failureReturnedAndTheLockReleased()
{
    QFETCH(QString, where);
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));

    const QString path = dir.filePath(where);
    const WriteError failure = AppendLogEntry(path, QStringLiteral("upload"), QStringLiteral("lost"));
    QVERIFY(failure);
    QVERIFY2(failure->contains(path), qPrintable(*failure));

    // Another thread can still write: the lock was released. (If it were
    // still held the thread would wait forever and the test time out.)
    const QString good = dir.filePath(QStringLiteral("good.log"));
    // Starts out as an error, so the check below passes only if the thread has really stored a
    // success. The join() before it makes the value ready to read.
    WriteError afterwards = QStringLiteral("not written");
    std::thread other([&] { afterwards = AppendLogEntry(good, QStringLiteral("upload"), QStringLiteral("after")); });
    other.join();
    QVERIFY_WRITTEN(afterwards);
    QVERIFY(FileContents(good).endsWith(" \"upload\" >after\r\n"));
}

void TestActivityLog::fullDiskLeavesNoPartOfAnEntry()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upload.log"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.log"));
    QVERIFY_WRITTEN(AppendLogEntry(path, QStringLiteral("upload"), QStringLiteral("first")));
    const QByteArray before = FileContents(path);
    {
        // Room for a few more bytes: the entry would go in only in part.
        const FileSizeLimit limit(rlim_t(before.size() + 10));
        // Without a working limit the writes below would succeed, so this is checked first. The
        // limit ends with the block.
        QVERIFY(limit.active);
        // The limit is the first entry plus 10 bytes. The existing log has only those 10 left; the
        // new one starts from 0, but its 36 characters of text against the 5 of "first" make the
        // entry about 31 bytes longer, so it does not fit either.
        for (const QString &target : {path, fresh}) {
            const WriteError failure =
                AppendLogEntry(target, QStringLiteral("upload"), QStringLiteral("a text far longer than the room left"));
            QVERIFY(failure);
            QVERIFY2(failure->contains(target), qPrintable(*failure));
        }
    }
    // The log is as it was, and the next entry starts on a line of its own.
    QCOMPARE(FileContents(path), before);
    // A log that was created for the failed entry must not stay behind, even empty.
    QVERIFY(!QFile::exists(fresh));
    QVERIFY_WRITTEN(AppendLogEntry(path, QStringLiteral("upload"), QStringLiteral("second")));
    const QList<QByteArray> lines = FileContents(path).split('\n');
    // Two whole entries and the empty part after the last line end; a remnant of the failed entry
    // would show up in the second line or as a further one.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[1].endsWith(" \"upload\" >second\r"));
}

// No widgets are used, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestActivityLog)
#include "tst_activitylog.moc"
