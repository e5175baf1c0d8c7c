// SPDX-License-Identifier: GPL-3.0-or-later

// Where a file to be sent is read: on the sending thread for a local file
// system, on a thread of its own for anything else, and the same bytes
// either way.

#include "support/randombytes.h"
#include "support/stallfs.h"
#include "upload/filesource.h"
#include "upload/localfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <sys/statfs.h>

namespace {

// Threads of this process now.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

bool onLocalFileSystem(const QString &folder)
{
    struct statfs fs = {};
    return ::statfs(QFile::encodeName(folder).constData(), &fs) == 0 && IsLocalFileSystem(long(fs.f_type));
}

QByteArray readWhole(FileSource &source)
{
    QByteArray out;
    char buffer[70000];
    for (;;) {
        const int64_t got = source.read(buffer, sizeof buffer, {});
        if (got <= 0)
            return got < 0 ? QByteArray("failed") : out;
        out.append(buffer, qsizetype(got));
    }
}

} // namespace

class TestFileSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readPath_data();
    void readPath();
    void mountMadeAfterTheTableWasRead();
    void failuresReadTheSameOnEitherPath_data();
    void failuresReadTheSameOnEitherPath();
};

void TestFileSource::readPath_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("here"); // read on the calling thread
    QTest::newRow("tmpfs") << "/dev/shm" << true;
    QTest::newRow("the temporary folder") << QDir::tempPath() << true;
    QTest::newRow("a FUSE file system") << "fuse" << false;
}

// The file's bytes come whole either way; a local one makes no thread.
void TestFileSource::readPath()
{
    QFETCH(QString, where);
    QFETCH(bool, here);
    StallFs fuse;
    QString path;
    QByteArray bytes;
    std::optional<QTemporaryDir> folder;
    if (where == QLatin1String("fuse")) {
        if (!StallFs::available())
            QSKIP("no FUSE device to mount a file system with");
        QVERIFY2(fuse.start(), qPrintable(fuse.error()));
        // Its first 64 KiB can be read.
        path = fuse.path("reads-then-stall.bin");
    } else {
        if (!onLocalFileSystem(where))
            QSKIP("not a local file system here");
        folder.emplace(where + QStringLiteral("/parcelo-filesource-XXXXXX"));
        QVERIFY(folder->isValid());
        path = folder->filePath(QStringLiteral("soubor 1.bin"));
        bytes = RandomBytes(300 * 1024 + 17);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    LocalFiles local;
    FileSource source(&local);
    const int before = threadCount();
    QCOMPARE(source.open(path, {}).kind, FailureKind::None);
    QCOMPARE(source.readsHere(), here);
    QCOMPARE(threadCount() - before, here ? 0 : 1);
    if (here) {
        QCOMPARE(source.size(), int64_t(bytes.size()));
        QCOMPARE(readWhole(source), bytes);
        QCOMPARE(source.failure().kind, FailureKind::None);
    } else {
        char buffer[4096];
        QCOMPARE(source.read(buffer, sizeof buffer, {}), int64_t(sizeof buffer));
    }
}

// A mount made while the sending goes on is known as what it is: its files
// go to a thread and hold nothing.
void TestFileSource::mountMadeAfterTheTableWasRead()
{
    if (!StallFs::available())
        QSKIP("no FUSE device to mount a file system with");
    if (!onLocalFileSystem(QDir::tempPath()))
        QSKIP("the temporary folder is not on a local file system here");
    QTemporaryDir folder;
    QFile first(folder.filePath(QStringLiteral("first.bin")));
    QVERIFY(first.open(QIODevice::WriteOnly));
    first.write("abc");
    first.close();

    LocalFiles local;
    {
        FileSource source(&local);
        QCOMPARE(source.open(first.fileName(), {}).kind, FailureKind::None);
        QVERIFY(source.readsHere());
    }
    StallFs fuse;
    QVERIFY2(fuse.start(), qPrintable(fuse.error()));
    int asked = 0;
    FileSource source(&local);
    // Broken off while the opening hangs on its thread.
    const Failure opened = source.open(fuse.path("open-stalls.bin"), [&] { return ++asked > 10; });
    QCOMPARE(opened.kind, FailureKind::BrokenOff);
    QVERIFY(!source.readsHere());
    QCOMPARE(fuse.stalledCalls(), QStringList{QStringLiteral("open /open-stalls.bin")});
}

void TestFileSource::failuresReadTheSameOnEitherPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("missing") << "missing.bin" << int(FailureKind::FileUnreadable);
    QTest::newRow("a folder") << "folder" << int(FailureKind::NotRegularFile);
    QTest::newRow("a FIFO") << "fifo" << int(FailureKind::NotRegularFile);
    QTest::newRow("below a file") << "file.bin/x" << int(FailureKind::FileUnreadable);
}

// What is not a file to send fails alike whether the sending thread opens
// it or a thread of its own does.
void TestFileSource::failuresReadTheSameOnEitherPath()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    if (!onLocalFileSystem(QDir::tempPath()))
        QSKIP("the temporary folder is not on a local file system here");
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("fifo"))).constData(), 0600) == 0);
    QFile file(folder.filePath(QStringLiteral("file.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const QString path = folder.filePath(name);
    LocalFiles local;
    FileSource here(&local);
    FileSource onThread;
    const Failure hereFailed = here.open(path, {});
    const Failure threadFailed = onThread.open(path, {});
    QVERIFY(here.readsHere());
    QVERIFY(!onThread.readsHere());
    QCOMPARE(int(hereFailed.kind), kind);
    QCOMPARE(hereFailed.kind, threadFailed.kind);
    QCOMPARE(hereFailed.detail, threadFailed.detail);
    QCOMPARE(here.failure().kind, hereFailed.kind);
}

QTEST_GUILESS_MAIN(TestFileSource)
#include "tst_filesource.moc"
