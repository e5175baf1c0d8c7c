// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/posixfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// The owning descriptor and the file calls made by hand.
class TestPosixFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so a row that changes the
    // file leaves nothing for the next.
    void init();

    void namesWithNulNameNothing_data();
    void namesWithNulNameNothing();
    void descriptorClosesOnceAndFollowsMoves();
    void readsAndWritesWhole();

private:
    // F_GETFD fails on a number that isn't open. The answer holds only until that number is handed
    // out again, so the tests ask before opening anything else.
    static bool isOpenDescriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

    std::unique_ptr<QTemporaryDir> dir;
    QByteArray real; // a file of ten bytes
};

// The local QFile closes at the end of the scope, which flushes its ten bytes before a test looks
// at the size.
void TestPosixFile::init()
{
    // Assigning the new folder destroys the former one, and its files with it.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    real = QFile::encodeName(dir->filePath(QStringLiteral("real")));
    QFile file(QFile::decodeName(real));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("ten bytes!"), qint64(10));
}

void TestPosixFile::namesWithNulNameNothing_data()
{
    QTest::addColumn<QByteArray>("suffix");
    QTest::addColumn<bool>("names");
    QTest::newRow("the file") << QByteArray() << true;
    // The length is given because the constructor would otherwise stop at the NUL and leave an
    // empty suffix, the same as the first row. Six bytes are the NUL and "other".
    QTest::newRow("cut short by a NUL") << QByteArray("\0other", 6) << false;
    QTest::newRow("ends with a NUL") << QByteArray("\0", 1) << false;
}

void TestPosixFile::namesWithNulNameNothing()
{
    QFETCH(QByteArray, suffix);
    QFETCH(bool, names);
    // Passed on as a C string, the name would end at the NUL and match the existing file, so a
    // missing check would show up as a success.
    const QByteArray name = real + suffix;
    struct stat st;
    // Cleared so that the ENOENT below can only come from this call.
    errno = 0;
    QCOMPARE(StatPath(name, st), names);
    if (names)
        QCOMPARE(st.st_size, off_t(10));
    else
        QCOMPARE(errno, ENOENT);
    // O_CREAT too: no file is made at the name cut short.
    QCOMPARE(FileDescriptor::Open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0600).isOpen(), names);

    QVERIFY(!StatPath(QByteArray(), st));
    QVERIFY(!FileDescriptor::Open(QByteArray(), O_RDONLY).isOpen());
}

void TestPosixFile::descriptorClosesOnceAndFollowsMoves()
{
    // Declared outside the block, so the number can still be checked after the owners are
    // destroyed.
    int raw = -1;
    {
        FileDescriptor first = FileDescriptor::Open(real, O_RDONLY | O_CLOEXEC);
        QVERIFY(first.isOpen());
        raw = first.get();
        FileDescriptor second(std::move(first));
        QVERIFY(!first.isOpen());
        QCOMPARE(second.get(), raw);
        FileDescriptor third;
        third = std::move(second);
        QCOMPARE(third.get(), raw);
        // The number is still open after two moves, with both emptied objects alive.
        QVERIFY(isOpenDescriptor(raw));

        // Taking another closes the one held.
        FileDescriptor other = FileDescriptor::Open(real, O_RDONLY | O_CLOEXEC);
        // The first descriptor is still open here, so this number differs from it.
        const int otherRaw = other.get();
        third = std::move(other);
        QVERIFY(!isOpenDescriptor(raw));
        QCOMPARE(third.get(), otherRaw);
        raw = otherRaw;
    }
    // The last owner has closed it on leaving the block.
    QVERIFY(!isOpenDescriptor(raw));
}

void TestPosixFile::readsAndWritesWhole()
{
    // O_APPEND puts the new bytes after the first ten instead of over them.
    const FileDescriptor file = FileDescriptor::Open(real, O_RDWR | O_APPEND | O_CLOEXEC);
    QVERIFY(file.isOpen());
    // 1 << 20 is 1048576 bytes, so the file should end up 1048586 bytes long.
    const QByteArray more(1 << 20, 'x');
    QVERIFY(WriteAll(file.get(), more.constData(), size_t(more.size())));
    QCOMPARE(QFile(QFile::decodeName(real)).size(), qint64(10 + more.size()));

    // Asked for more than there is: what there is.
    const FileDescriptor reader = FileDescriptor::Open(real, O_RDONLY | O_CLOEXEC);
    QByteArray buffer(2 << 20, '\0');
    QCOMPARE(ReadUpTo(reader.get(), buffer.data(), size_t(buffer.size())), size_t(10 + more.size()));
    QVERIFY(buffer.startsWith("ten bytes!xxx"));
    // The reader now stands at the end of the file, where nothing read counts as zero bytes.
    QCOMPARE(ReadUpTo(reader.get(), buffer.data(), 1), size_t(0));

    // A descriptor that is not open: nothing read, the write fails.
    QCOMPARE(ReadUpTo(-1, buffer.data(), 1), size_t(0));
    QVERIFY(!WriteAll(-1, "a", 1));
}

QTEST_GUILESS_MAIN(TestPosixFile)
#include "tst_posixfile.moc"
