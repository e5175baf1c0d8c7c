#include "core/ioerror.h"
#include "storage/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestAtomicFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replacesTheWholeFile();
    void createsTheFolder();
    void failureKeepsTheOldFileAndNamesThePath();
};

static QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void TestAtomicFile::replacesTheWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("files.dat"));
    SaveFileAtomically(path, QByteArray(100000, 'a'));
    SaveFileAtomically(path, "short\r\n");
    QCOMPARE(contents(path), QByteArray("short\r\n"));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("files.dat")});
}

void TestAtomicFile::createsTheFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a/b/log.dat"));
    SaveFileAtomically(path, "x");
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
    try {
        SaveFileAtomically(impossible, "new");
        QFAIL("the save should have failed");
    } catch (const IoError &e) {
        QCOMPARE(e.text(), QStringLiteral("Unable to write to ") + impossible);
    }

    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    SaveFileAtomically(path, "old");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    try {
        SaveFileAtomically(path, "new");
        QFAIL("the save should have failed");
    } catch (const IoError &e) {
        QCOMPARE(e.text(), QStringLiteral("Unable to write to ") + path);
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(contents(path), QByteArray("old"));
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
