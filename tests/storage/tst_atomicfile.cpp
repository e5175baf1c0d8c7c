// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/atomicfile.h"
#include "support/filesizelimit.h"
#include "support/writeerrors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Checks that SaveFileAtomically either puts the whole new contents in place or leaves the old
// file as it was, and that a failed save returns a message naming the target path. The tests work
// in temporary folders of their own and read the result back through contents(), so none depends
// on another having run. Failure is provoked in three ways: a plain file where a folder is needed,
// a read-only folder, and a limit on the file size.
class TestAtomicFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replacesTheWholeFile();
    void createsTheFolder();
    void failureKeepsTheOldFileAndNamesThePath();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
};

// An unreadable file gives a marker text, not empty bytes, so a lost file is not mistaken for one
// that was emptied.
static QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void TestAtomicFile::replacesTheWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("files.dat"));
    // The long contents go first: bytes of them surviving the shorter save would show in the
    // comparison.
    QVERIFY_WRITTEN(SaveFileAtomically(path, QByteArray(100000, 'a')));
    QVERIFY_WRITTEN(SaveFileAtomically(path, "short\r\n"));
    QCOMPARE(contents(path), QByteArray("short\r\n"));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("files.dat")});
}

void TestAtomicFile::createsTheFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a/b/log.dat"));
    QVERIFY_WRITTEN(SaveFileAtomically(path, "x"));
    QCOMPARE(contents(path), QByteArray("x"));
}

void TestAtomicFile::failureKeepsTheOldFileAndNamesThePath()
{
    // A folder that is a plain file cannot be written into, even by root.
    QTemporaryDir scratch;
    QFile blocker(scratch.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = blocker.fileName() + QStringLiteral("/files.dat");
    const WriteError failure = SaveFileAtomically(impossible, "new");
    QVERIFY(failure);
    QCOMPARE(*failure, QStringLiteral("Unable to write to ") + impossible);

    // Only the read-only part is skipped for root; the checks above have already run.
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QVERIFY_WRITTEN(SaveFileAtomically(path, "old"));
    // The folder loses its write permission, not settings.ini: code that fell back to writing the
    // file in place would succeed and overwrite "old".
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const WriteError readOnly = SaveFileAtomically(path, "new");
    QVERIFY(readOnly);
    QCOMPARE(*readOnly, QStringLiteral("Unable to write to ") + path);
    // Without the permission back, QTemporaryDir could not delete the folder's contents at the
    // end.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(contents(path), QByteArray("old"));
}

void TestAtomicFile::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("size");
    // Smaller than the file's write buffer, and larger.
    QTest::newRow("a few hundred bytes") << 300;
    QTest::newRow("a megabyte") << 1024 * 1024;
}

void TestAtomicFile::fullDiskKeepsTheOldFile()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QVERIFY_WRITTEN(SaveFileAtomically(path, "old"));
    {
        // Room for 64 bytes of the new file: the first write goes through
        // in part, the rest fails.
        const FileSizeLimit limit(64);
        QVERIFY(limit.active);
        const WriteError failure = SaveFileAtomically(path, QByteArray(size, 'n'));
        QVERIFY(failure);
        QCOMPARE(*failure, QStringLiteral("Unable to write to ") + path);
    }
    QCOMPARE(contents(path), QByteArray("old"));
    // A half-written temporary file would appear here as a second name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.ini")});
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
