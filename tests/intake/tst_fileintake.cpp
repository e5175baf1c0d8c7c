// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/definitions.h"
#include "core/languageswitch.h"
#include "core/queuemodel.h"
#include "intake/fileintake.h"
#include "intake/filelookup.h"
#include "support/addquestion.h"
#include "support/dialoganswerer.h"
#include "support/intakefixture.h"
#include "support/testfiles.h"
#include "ui/messageboxes.h"
#include "ui/missingfilesdialog.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// 64 bits wide, so that products with plain ints stay exact: 3 * GiB is 3221225472, more than an
// int can hold.
constexpr qint64 MiB = 1048576;
constexpr qint64 GiB = 1024 * MiB;

// The expected warnings are compared character by character, line ends included. The path is
// joined with + rather than put in by arg(), so a percent sign in a name is never taken for a
// placeholder.
QString missingText(const QString &path)
{
    return QStringLiteral("Soubor ") + path + QStringLiteral("\r\nneexistuje.\r\nNebude odeslán.");
}

QString notRegularText(const QString &path)
{
    return QStringLiteral("Soubor ") + path + QStringLiteral("\r\nnení běžný soubor.\r\nNebude odeslán.");
}

// The path with its line feeds written out.
QString lineFeedText(const QString &path)
{
    // The copy is needed because replace changes the string it is called on. Each line feed
    // becomes two characters, a backslash and an n.
    return QStringLiteral("Soubor ") + QString(path).replace(QLatin1Char('\n'), QStringLiteral("\\n"))
           + QStringLiteral("\r\nmá v názvu konec řádku.\r\nNebude odeslán.");
}

// QString::number ignores the default locale, so 2000 is written without a grouping space.
QString tooLargeText(const QString &path, int limitMB)
{
    return QStringLiteral("Soubor ") + path + QStringLiteral("\r\npřesahuje povolenou velikost ")
           + QString::number(limitMB) + QStringLiteral(" MB.\r\nNebude odeslán.");
}

// The entries of a folder in the order readdir returns them.
QStringList readdirOrder(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened gives an empty list, just as an empty folder does, so callers
    // should check the length they expect.
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Without this test filesInReaddirOrder would descend into the folder itself and its
        // parent without end.
        if (name != "." && name != "..")
            names.append(QFile::decodeName(name));
    }
    ::closedir(dir);
    return names;
}

// Every file below the folder, depth first, each folder in readdir's order
// (a tree without links).
QStringList filesInReaddirOrder(const QString &folder)
{
    QStringList files;
    for (const QString &name : readdirOrder(folder)) {
        const QString path = folder + QLatin1Char('/') + name;
        // isDir follows links, so a link to a folder above would make this recursion go round.
        // That is why the tests with links build their expected lists from readdirOrder instead.
        if (QFileInfo(path).isDir())
            files += filesInReaddirOrder(path);
        else
            files.append(path);
    }
    return files;
}

// Lowers the limit of open files and uses up every descriptor left, so that
// no folder can be opened, for root too. Everything is given back at the end.
class NoDescriptorsLeft
{
public:
    NoDescriptorsLeft()
    {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lowered = saved;
        // Only the soft limit goes down. The hard limit stays as it was, so the destructor may
        // raise the soft one again without privileges. The minimum keeps a limit already below 512
        // from being raised.
        lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 512);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        // Each dup takes one free descriptor, and the loop ends at the first failure. It relies on
        // descriptor 0 being open, since dup would otherwise fail at once and leave the rest free.
        for (int fd; (fd = ::dup(0)) >= 0;)
            taken.push_back(fd);
    }
    ~NoDescriptorsLeft()
    {
        for (int fd : taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved);
    }
    // A copy would close the same descriptors a second time, by when they might belong to
    // something else.
    NoDescriptorsLeft(const NoDescriptorsLeft &) = delete;
    NoDescriptorsLeft &operator=(const NoDescriptorsLeft &) = delete;

private:
    rlimit saved{};
    std::vector<int> taken;
};

} // namespace

// Runs the file intake against real files in the fixture's folder and compares the boxes that
// appeared with the rows that ended up in the queue. AddPaths scans files and folders and then
// asks, ConfirmAndAddFiles asks about a ready list, and AddFiles queues without a question. A
// DialogAnswerer gets its answers before the intake is called, because that call does not return
// until its boxes are closed. The fixture is new for each row, while the size limit, the queue
// count, the language and the current folder belong to the process and have to be put back.
class TestFileIntake : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void addFileTestsTheFile_data();
    void addFileTestsTheFile();
    void sizeLimitIn64Bits_data();
    void sizeLimitIn64Bits();
    void oneQuestionPerBatch_data();
    void oneQuestionPerBatch();
    void questionCountsInEveryLanguage_data();
    void questionCountsInEveryLanguage();
    void emptyPathNamesNothing_data();
    void emptyPathNamesNothing();
    void scanFollowsTheListingOrder();
    void linksBackIntoTheTreeAreNotFollowed();
    void unlistableFolderContributesNothing_data();
    void unlistableFolderContributesNothing();
    void relativePathsResolveAgainstTheCurrentFolder();
    void fileVanishedAfterTheScanIsOnlyWarned();
    void rowsBeforeAWarningAreAlreadyQueued();
    void fileRemovedWhileAWarningIsOpenIsWarnedToo();
    void manyFilesAreLookedUpInOrder();
    void lookUpsFollowLinksAndFolders_data();
    void lookUpsFollowLinksAndFolders();
    void manyMissingFilesAreListedOnce_data();
    void manyMissingFilesAreListedOnce();
    void endingMakesNoWarnings_data();
    void endingMakesNoWarnings();
    void fileOverTheLimitWaitsForTheService_data();
    void fileOverTheLimitWaitsForTheService();
    void limitArrivingDuringABatchWaitsForItsEnd();

private:
    // Usable only between init and cleanup, while the fixture exists.
    QString path(const QString &relative) const { return fixture->dir.filePath(relative); }
    QString make(const QString &relative, qint64 size = 0) const;
    QString makeFolder(const QString &relative) const;
    QStringList queuedFiles() const { return fixture->queuedFiles(); }

    std::unique_ptr<IntakeFixture> fixture;
    QString savedCurrentFolder;
};

void TestFileIntake::init()
{
    // Tests change globals such as UploadSizeLimitMB and do not put them back themselves, so the
    // reset runs both here and in cleanup.
    ResetProgramState();
    // The expected size texts need the Czech decimal comma, as in 1,95 GiB.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    fixture = std::make_unique<IntakeFixture>();
    QVERIFY(fixture->dir.isValid());
    savedCurrentFolder = QDir::currentPath();
}

void TestFileIntake::cleanup()
{
    // Some tests move into the fixture's folder; the process leaves it here before that folder is
    // removed.
    QDir::setCurrent(savedCurrentFolder);
    if (fixture) {
        // Folders made unreadable by a test are opened again for the removal.
        QFile::setPermissions(path(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        fixture.reset();
    }
    QLocale::setDefault(QLocale::c());
    ResetProgramState();
}

QString TestFileIntake::make(const QString &relative, qint64 size) const
{
    return MakeFile(path(relative), size); // a large size makes a sparse file
}

QString TestFileIntake::makeFolder(const QString &relative) const
{
    const QString folder = path(relative);
    // mkpath creates missing parents too and accepts a folder that already exists.
    QDir().mkpath(folder);
    return folder;
}

// The kind selects the branch that prepares the candidate, and added is the value AddFile has to
// return.
void TestFileIntake::addFileTestsTheFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("added");
    QTest::newRow("a file") << "file" << true;
    QTest::newRow("a link to a file") << "link" << true;
    QTest::newRow("nothing there") << "missing" << false;
    QTest::newRow("a folder") << "folder" << false;
    QTest::newRow("a dangling link") << "dangling" << false;
    // There, but no file to send: the warning says so rather than that it is missing.
    QTest::newRow("a pipe") << "fifo" << false;
    QTest::newRow("a device") << "device" << false;
    QTest::newRow("a file of the kernel's with no size of its own") << "proc" << false;
    QTest::newRow("a NUL that would name another file") << "nul" << false;
    QTest::newRow("an empty path") << "empty" << false;
    // A path with a line feed could not be one line of the stored queue.
    QTest::newRow("a line feed in the name") << "line feed" << false;
    QTest::newRow("a line feed in a folder's name") << "line feed in the folder" << false;
    // A carriage return comes back from the stored queue as it went in.
    QTest::newRow("a carriage return in the name") << "carriage return" << true;
}

void TestFileIntake::addFileTestsTheFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, added);
    // This file exists in every row. The link leads to it, and the path with a NUL would reach it
    // if it were cut short.
    const QString file = make(QStringLiteral("a.txt"), 5);
    // The kind "empty" has no branch below, so its candidate stays an empty string.
    QString candidate;
    if (kind == QLatin1String("file")) {
        candidate = file;
    } else if (kind == QLatin1String("link")) {
        candidate = path(QStringLiteral("link"));
        QVERIFY(QFile::link(file, candidate));
    } else if (kind == QLatin1String("missing")) {
        candidate = path(QStringLiteral("nothing"));
    } else if (kind == QLatin1String("folder")) {
        candidate = makeFolder(QStringLiteral("folder"));
    } else if (kind == QLatin1String("dangling")) {
        candidate = path(QStringLiteral("dangling"));
        QVERIFY(QFile::link(path(QStringLiteral("gone")), candidate));
    } else if (kind == QLatin1String("fifo")) {
        candidate = path(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(candidate).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        candidate = QStringLiteral("/dev/null");
    } else if (kind == QLatin1String("proc")) {
        // The system reports this as a regular file of 0 bytes although reading it yields text, so
        // the file type alone would not tell it from an empty file.
        candidate = QStringLiteral("/proc/self/status");
    } else if (kind == QLatin1String("nul")) {
        // A C string ends at the NUL, so a system call given this path would open a.txt, which
        // exists. The whole path has to count as missing.
        candidate = file + QChar(0) + QStringLiteral(".bak");
    } else if (kind == QLatin1String("line feed")) {
        candidate = make(QStringLiteral("zlomený\nnázev.txt"), 5);
    } else if (kind == QLatin1String("line feed in the folder")) {
        candidate = make(QStringLiteral("složka\nzlomená/a.txt"), 5);
    } else if (kind == QLatin1String("carriage return")) {
        candidate = make(QStringLiteral("návrat\r.txt"), 5);
    }

    DialogAnswerer answers;
    // One answer for one warning. Rows that are added get none, so a box there would be an error.
    if (!added)
        answers.thenClick(QMessageBox::Ok);
    QCOMPARE(fixture->intake.AddFile(candidate), added);
    if (added) {
        QVERIFY(answers.shown.isEmpty());
        QCOMPARE(queuedFiles(), QStringList{candidate});
        // Each file that is accepted has 5 bytes. For the link this shows the size of the file it
        // leads to, not that of the link.
        QCOMPARE(fixture->queue.data(fixture->queue.index(0, QueueModel::ColumnSize)).toString(), QStringLiteral("5 B"));
        QCOMPARE(fixture->queue.data(fixture->queue.index(0, QueueModel::ColumnNumber)).toString(), QStringLiteral("1"));
        QCOMPARE(QueueCount.load(), 1);
    } else {
        // There are three wordings for a refusal. A line feed anywhere in the path is tested
        // first, then come the things that exist but are not files to send. The rest count as
        // missing, and that includes a folder and a dangling link.
        const bool there = kind == QLatin1String("fifo") || kind == QLatin1String("device") || kind == QLatin1String("proc");
        QCOMPARE(answers.shown, QStringList{kind.startsWith(QLatin1String("line feed")) ? lineFeedText(candidate)
                                            : there                                     ? notRegularText(candidate)
                                                                                        : missingText(candidate)});
        QCOMPARE(answers.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
        QCOMPARE(fixture->queue.count(), 0);
        QCOMPARE(QueueCount.load(), 0);
    }
    QCOMPARE(answers.unexpected, 0);
}

void TestFileIntake::sizeLimitIn64Bits_data()
{
    QTest::addColumn<int>("limitMB");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("sizeText"); // empty: refused
    // The limit counts in MiB and is inclusive: 2000 * 1048576 is 2097152000 bytes, which is
    // accepted, and one byte more is refused.
    QTest::newRow("exactly 2000 MiB") << 2000 << 2000 * MiB << "1,95 GiB";
    QTest::newRow("one byte over 2000 MiB") << 2000 << 2000 * MiB + 1 << "";
    QTest::newRow("3 GiB under 5000") << 5000 << 3 * GiB << "3 GiB";
    // Cut to 32 bits, 5 GiB would become 1 GiB and slip under the limit of 2000.
    QTest::newRow("5 GiB over 2000") << 2000 << 5 * GiB << "";
    QTest::newRow("5 GiB under 6000") << 6000 << 5 * GiB << "5 GiB";
    // A limit of 0 is a real limit and does not mean unlimited: an empty file passes and a single
    // byte is too much.
    QTest::newRow("limit 0, empty file") << 0 << qint64(0) << "0 B";
    QTest::newRow("limit 0, one byte") << 0 << qint64(1) << "";
    // 2147483647 * 1048576 is just under 2^51, so the limit in bytes has to be worked out in 64
    // bits; in 32 it would wrap.
    QTest::newRow("largest limit") << std::numeric_limits<int32_t>::max() << 5 * GiB << "5 GiB";
}

void TestFileIntake::sizeLimitIn64Bits()
{
    QFETCH(int, limitMB);
    QFETCH(qint64, size);
    QFETCH(QString, sizeText);
    UploadSizeLimitMB = limitMB;
    const QString file = make(QStringLiteral("big.bin"), size);
    // Confirms that the file system made a file of the full length, as the rest of the test means
    // nothing without it.
    QCOMPARE(QFileInfo(file).size(), size);

    DialogAnswerer answers;
    answers.thenClick(QMessageBox::Yes);
    // The question comes first and the size warning second. A file over the limit is still counted
    // in the question, because sizes are judged only after Yes.
    if (sizeText.isEmpty())
        answers.thenClick(QMessageBox::Ok);
    fixture->intake.ConfirmAndAddFiles({file});

    if (sizeText.isEmpty()) {
        QCOMPARE(answers.shown, (QStringList{AddQuestion(1), tooLargeText(file, limitMB)}));
        QCOMPARE(fixture->queue.count(), 0);
    } else {
        QCOMPARE(answers.shown, QStringList{AddQuestion(1)});
        QCOMPARE(queuedFiles(), QStringList{file});
        QCOMPARE(fixture->queue.data(fixture->queue.index(0, QueueModel::ColumnSize)).toString(), sizeText);
    }
    QCOMPARE(answers.unexpected, 0);
}

// The number asked about is what the scan found, not what was given. A missing path drops out, a
// file given twice counts twice, and an empty folder still brings a question, about 0 files.
void TestFileIntake::oneQuestionPerBatch_data()
{
    QTest::addColumn<QStringList>("given"); // relative to the test folder; "-" is a missing file
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("queued");
    const QStringList three{"one.txt", "two.txt", "three.txt"};
    QTest::newRow("three files, yes") << three << true << 3 << three;
    QTest::newRow("three files, no") << three << false << 3 << QStringList{};
    QTest::newRow("a missing path is passed over") << QStringList{"one.txt", "-"} << true << 1 << QStringList{"one.txt"};
    QTest::newRow("the same file twice") << QStringList{"one.txt", "one.txt"} << true << 2 << QStringList{"one.txt", "one.txt"};
    QTest::newRow("empty folder, yes") << QStringList{"empty"} << true << 0 << QStringList{};
    QTest::newRow("empty folder, no") << QStringList{"empty"} << false << 0 << QStringList{};
    QTest::newRow("nothing given") << QStringList{} << true << 0 << QStringList{};
}

void TestFileIntake::oneQuestionPerBatch()
{
    QFETCH(QStringList, given);
    QFETCH(bool, yes);
    QFETCH(int, asked);
    QFETCH(QStringList, queued);
    for (const char *name : {"one.txt", "two.txt", "three.txt"})
        make(QString::fromLatin1(name));
    makeFolder(QStringLiteral("empty"));
    QStringList paths;
    for (const QString &name : given)
        paths.append(name == QLatin1String("-") ? path(QStringLiteral("missing")) : path(name));

    DialogAnswerer answers;
    // One answer only, so a second question, or a warning about the missing path, would be
    // unexpected.
    answers.thenClick(yes ? QMessageBox::Yes : QMessageBox::No);
    fixture->intake.AddPaths(paths);

    // The exact list shows that AddPaths passes over a missing path in silence, whereas
    // ConfirmAndAddFiles warns of one.
    QCOMPARE(answers.shown, QStringList{AddQuestion(asked)});
    QCOMPARE(answers.icons, QList<QMessageBox::Icon>{QMessageBox::Question});
    QStringList expected;
    for (const QString &name : queued)
        expected.append(path(name));
    QCOMPARE(queuedFiles(), expected);
    // Numbers in the queue start at 1 and have no gaps, so row 0 shows 1.
    for (int i = 0; i < fixture->queue.count(); ++i)
        QCOMPARE(fixture->queue.data(fixture->queue.index(i, QueueModel::ColumnNumber)).toString(), QString::number(i + 1));
    QCOMPARE(QueueCount.load(), int(expected.size()));
    QCOMPARE(answers.unexpected, 0);
}

// Czech and Slovak have one form for 1, another for 2 to 4 and a third from 5 up, so the counts 1,
// 2 and 5 reach each of them. English uses its plural for both 2 and 5.
void TestFileIntake::questionCountsInEveryLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cs 1") << "cs" << 1 << "Chcete přidat 1 soubor do fronty?";
    QTest::newRow("cs 2") << "cs" << 2 << "Chcete přidat 2 soubory do fronty?";
    QTest::newRow("cs 5") << "cs" << 5 << "Chcete přidat 5 souborů do fronty?";
    QTest::newRow("sk 1") << "sk" << 1 << "Chcete pridať 1 súbor do frontu?";
    QTest::newRow("sk 2") << "sk" << 2 << "Chcete pridať 2 súbory do frontu?";
    QTest::newRow("sk 5") << "sk" << 5 << "Chcete pridať 5 súborov do frontu?";
    QTest::newRow("en 1") << "en" << 1 << "Do you want to add 1 file to the queue?";
    QTest::newRow("en 2") << "en" << 2 << "Do you want to add 2 files to the queue?";
    QTest::newRow("en 5") << "en" << 5 << "Do you want to add 5 files to the queue?";
}

void TestFileIntake::questionCountsInEveryLanguage()
{
    QFETCH(QString, code);
    QFETCH(int, files);
    QFETCH(QString, expected);
    // The catalogues of the build lie beside the test program.
    QVERIFY(code == QLatin1String("cs") || !CatalogueFileFor(code).isEmpty());
    SwitchLanguage(code);
    // A failing QCOMPARE returns from the function at once. The guard switches back even then, so
    // later tests still find the Czech texts they compare with.
    const auto czechAgain = qScopeGuard([] { SwitchLanguage(QStringLiteral("cs")); });
    QStringList paths;
    for (int i = 0; i < files; ++i)
        paths << make(QStringLiteral("f%1.txt").arg(i));

    DialogAnswerer answers;
    answers.thenClick(QMessageBox::Yes);
    fixture->intake.AddPaths(paths);
    QCOMPARE(answers.shown, QStringList{expected});
    QCOMPARE(fixture->queue.count(), files);
}

void TestFileIntake::emptyPathNamesNothing_data()
{
    QTest::addColumn<bool>("handedOver"); // ConfirmAndAddFiles as for a hand-over, else AddPaths
    QTest::addColumn<QStringList>("given"); // relative to the test folder; "" as it is
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("queued");
    // An empty argument made absolute would be the current folder, or a
    // folder handed over that is reported as no file.
    QTest::newRow("alone") << false << QStringList{""} << 0 << QStringList{};
    QTest::newRow("beside a file") << false << QStringList{"", "one.txt", ""} << 1 << QStringList{"one.txt"};
    QTest::newRow("handed over alone") << true << QStringList{""} << 0 << QStringList{};
    QTest::newRow("handed over beside a file") << true << QStringList{"one.txt", ""} << 1 << QStringList{"one.txt"};
}

void TestFileIntake::emptyPathNamesNothing()
{
    QFETCH(bool, handedOver);
    QFETCH(QStringList, given);
    QFETCH(int, asked);
    QFETCH(QStringList, queued);
    make(QStringLiteral("one.txt"));
    // With two files here, an empty path taken for the current folder would make AddPaths ask
    // about 2 files instead of 0 in the row "alone".
    make(QStringLiteral("two.txt"));
    // The current folder holds files that an empty path must not name.
    QVERIFY(QDir::setCurrent(fixture->dir.path()));
    QStringList paths;
    for (const QString &name : given)
        paths.append(name.isEmpty() ? QString() : path(name));

    DialogAnswerer answers;
    // The answer is Yes even where nothing should be added, so a path wrongly let through would
    // also show up as a row.
    answers.thenClick(QMessageBox::Yes);
    if (handedOver)
        fixture->intake.ConfirmAndAddFiles(paths);
    else
        fixture->intake.AddPaths(paths);
    QCOMPARE(answers.shown, QStringList{AddQuestion(asked)});
    // Only the named files are expected, in the order given. The empty entries leave neither a row
    // nor a gap.
    QStringList expected;
    for (const QString &name : queued)
        expected.append(path(name));
    QCOMPARE(queuedFiles(), expected);
    QCOMPARE(answers.unexpected, 0);
}

void TestFileIntake::scanFollowsTheListingOrder()
{
    // Enough names that the file system's order is not the order of creation.
    const QString top = makeFolder(QStringLiteral("tree"));
    // Hidden names are in the list on purpose, at the top and inside a folder, because the scan
    // has to collect them too.
    for (const char *name : {"b.txt", "a.txt", ".hidden", "sub/c.txt", "sub/deeper/e", "sub/d.txt", "z", "m/.x"})
        make(QStringLiteral("tree/") + QString::fromLatin1(name));
    for (int i = 0; i < 20; ++i)
        make(QStringLiteral("tree/n%1").arg(i));
    makeFolder(QStringLiteral("tree/empty"));

    const QStringList expected = filesInReaddirOrder(top);
    // 8 named files and 20 numbered ones make 28, and the empty folder adds none. The check also
    // stops the test if the helper could not list the tree, since two empty lists would compare
    // equal.
    QCOMPARE(expected.size(), 28);
    QStringList collected;
    fixture->intake.CollectPath(top, collected);
    QCOMPARE(collected, expected);

    // Through AddPaths: one question for all, rows in the same order.
    DialogAnswerer answers;
    answers.thenClick(QMessageBox::Yes);
    // The folder is scanned a second time here. The order can be compared with the first listing
    // because nothing in the tree has changed in between.
    fixture->intake.AddPaths({top});
    QCOMPARE(answers.shown, QStringList{AddQuestion(28)});
    QCOMPARE(queuedFiles(), expected);
}

void TestFileIntake::linksBackIntoTheTreeAreNotFollowed()
{
    const QString top = makeFolder(QStringLiteral("tree"));
    make(QStringLiteral("tree/f1"));
    make(QStringLiteral("tree/sub/f2"));
    // A relative target counts from the folder that holds the link, so this one leads from
    // tree/sub to tree. Together with "self" and the absolute link "top" it would send a scan that
    // follows every link round in circles.
    QVERIFY(QFile::link(QStringLiteral(".."), path(QStringLiteral("tree/sub/up"))));
    QVERIFY(QFile::link(QStringLiteral("."), path(QStringLiteral("tree/self"))));
    QVERIFY(QFile::link(top, path(QStringLiteral("tree/sub/top"))));
    // A link to a folder that is not on the way down is followed.
    QVERIFY(QFile::link(QStringLiteral("sub"), path(QStringLiteral("tree/alias"))));

    // Three paths are expected: f1, sub/f2 and alias/f2. The last two are the same file reached in
    // two ways, and both count. The names "self", "up" and "top" add nothing. The order of the top
    // folder decides whether "sub" or "alias" comes first.
    QStringList expected;
    for (const QString &name : readdirOrder(top)) {
        if (name == QLatin1String("f1"))
            expected.append(top + QStringLiteral("/f1"));
        else if (name == QLatin1String("sub") || name == QLatin1String("alias"))
            expected.append(top + QLatin1Char('/') + name + QStringLiteral("/f2"));
    }
    QStringList collected;
    fixture->intake.CollectPath(top, collected);
    QCOMPARE(collected, expected);
}

void TestFileIntake::unlistableFolderContributesNothing_data()
{
    QTest::addColumn<bool>("byPermissions");
    QTest::newRow("no permission to list") << true;
    QTest::newRow("no descriptor left to open it") << false;
}

void TestFileIntake::unlistableFolderContributesNothing()
{
    QFETCH(bool, byPermissions);
    const QString before = make(QStringLiteral("a.txt"));
    make(QStringLiteral("locked/inside.txt"));
    const QString after = make(QStringLiteral("b.txt"));
    // The name matters beyond this test: cleanup gives the permissions back to "locked", and a
    // folder under another name would stay unreadable and could hinder the removal.
    const QString locked = path(QStringLiteral("locked"));

    QStringList collected;
    if (byPermissions) {
        if (::geteuid() == 0)
            QSKIP("root lists folders whatever their permissions; the other row covers root");
        // Write permission alone allows neither listing the folder nor entering it.
        QVERIFY(QFile::setPermissions(locked, QFile::WriteOwner));
        for (const QString &p : {before, locked, after})
            fixture->intake.CollectPath(p, collected);
    } else {
        // Lives only in this block, so the descriptors are free again before the comparison and
        // the cleanup. The plain files on both sides of the folder must be collected even now,
        // which means CollectPath has to recognise a file without opening it.
        const NoDescriptorsLeft exhausted;
        for (const QString &p : {before, locked, after})
            fixture->intake.CollectPath(p, collected);
    }
    // The folder leaves no trace in the list, neither as an entry nor by stopping the paths that
    // come after it.
    QCOMPARE(collected, (QStringList{before, after}));
}

void TestFileIntake::relativePathsResolveAgainstTheCurrentFolder()
{
    make(QStringLiteral("a.txt"));
    make(QStringLiteral("b c.txt"));
    make(QStringLiteral("nested/n.txt"));
    QVERIFY(QDir::setCurrent(path(QStringLiteral("nested"))));

    DialogAnswerer answers;
    answers.thenClick(QMessageBox::Yes);
    // The current folder is "nested". The first path goes up, down and up again to a.txt, the
    // second goes up to "b c.txt", and the dot is the folder itself, which holds n.txt. The queue
    // must hold absolute paths without the dots.
    fixture->intake.AddPaths({QStringLiteral("../nested/../a.txt"), QStringLiteral("./../b c.txt"), QStringLiteral(".")});
    QCOMPARE(answers.shown, QStringList{AddQuestion(3)});
    QCOMPARE(queuedFiles(), (QStringList{path(QStringLiteral("a.txt")), path(QStringLiteral("b c.txt")),
                                         path(QStringLiteral("nested/n.txt"))}));
}

void TestFileIntake::fileVanishedAfterTheScanIsOnlyWarned()
{
    const QString a = make(QStringLiteral("f/a"));
    const QString b = make(QStringLiteral("f/b"));
    const QString c = make(QStringLiteral("f/c"));
    QStringList collected;
    // The list is a snapshot: b is removed after the scan but keeps its entry.
    fixture->intake.CollectPath(path(QStringLiteral("f")), collected);
    QCOMPARE(collected.size(), 3);
    QVERIFY(QFile::remove(b));

    // No adds nothing and warns of nothing.
    DialogAnswerer answers;
    answers.thenClick(QMessageBox::No);
    // The question still says 3, since it counts the list without looking at the disk again. The
    // missing file comes to light only when the files are added.
    fixture->intake.ConfirmAndAddFiles(collected);
    QCOMPARE(answers.shown, QStringList{AddQuestion(3)});
    QCOMPARE(fixture->queue.count(), 0);

    // The same answerer goes on, so its list of shown boxes still begins with the question
    // answered by No.
    answers.thenClick(QMessageBox::Yes).thenClick(QMessageBox::Ok);
    fixture->intake.ConfirmAndAddFiles(collected);
    QCOMPARE(answers.shown, (QStringList{AddQuestion(3), AddQuestion(3), missingText(b)}));
    // Taking b out of the collected list, rather than writing a and c, keeps whatever order the
    // folder listing gave.
    collected.removeOne(b);
    QCOMPARE(queuedFiles(), collected);
    QCOMPARE(answers.unexpected, 0);
}

void TestFileIntake::rowsBeforeAWarningAreAlreadyQueued()
{
    const QString a = make(QStringLiteral("a"));
    const QString b = make(QStringLiteral("b"));
    const QString gone = path(QStringLiteral("gone"));

    // -1 means that the handler never ran, which no real row count could be mistaken for.
    int rowsDuringWarning = -1;
    int countDuringWarning = -1;
    DialogAnswerer answers;
    // The handler runs while the box is open and has to close it itself, here with Ok, or the
    // intake would never go on.
    answers.thenClick(QMessageBox::Yes).then([&](QDialog *box) {
        rowsDuringWarning = fixture->queue.count();
        countDuringWarning = QueueCount;
        DialogAnswerer::click(QMessageBox::Ok)(box);
    });
    fixture->intake.ConfirmAndAddFiles({a, gone, b});
    // At the warning about the second path, a is already a row and b is not. Files are therefore
    // queued piece by piece, and the worker may start on the first ones while a box waits.
    QCOMPARE(rowsDuringWarning, 1);
    QCOMPARE(countDuringWarning, 1);
    QCOMPARE(queuedFiles(), (QStringList{a, b}));
    QCOMPARE(QueueCount.load(), 2);
    QCOMPARE(answers.unexpected, 0);
}

void TestFileIntake::fileRemovedWhileAWarningIsOpenIsWarnedToo()
{
    const QString a = make(QStringLiteral("a"));
    const QString gone = path(QStringLiteral("gone"));
    const QString b = make(QStringLiteral("b"));
    const QString c = make(QStringLiteral("c"));

    DialogAnswerer answers;
    answers.thenClick(QMessageBox::Yes)
        .then([&](QDialog *box) {
            QFile::remove(b); // while the user reads the first warning
            DialogAnswerer::click(QMessageBox::Ok)(box);
        })
        .thenClick(QMessageBox::Ok);
    // All of the files but "gone" exist when this call starts. A result for b looked up before the
    // first warning is out of date once that box closes, so the remaining files have to be looked
    // up again.
    fixture->intake.ConfirmAndAddFiles({a, gone, b, c});
    QCOMPARE(answers.shown, (QStringList{AddQuestion(4), missingText(gone), missingText(b)}));
    QCOMPARE(queuedFiles(), (QStringList{a, c}));
    QCOMPARE(answers.unexpected, 0);
}

void TestFileIntake::manyFilesAreLookedUpInOrder()
{
    // Enough paths for the look-ups to be shared among threads.
    constexpr int Count = 12000;
    QStringList paths;
    // The remainder by 3 decides: 0 gives a file of i bytes, 1 a missing path and 2 an empty file.
    // Index 3 is thus 3 bytes long, 4 is missing and 5 is empty. Sizes that differ by index reveal
    // results that changed places between threads.
    for (int i = 0; i < Count; ++i)
        paths.append(i % 3 == 1 ? path(QStringLiteral("missing %1").arg(i)) : make(QStringLiteral("f%1").arg(i), i % 3 ? 0 : i));
    const std::vector<FileLookup> found = LookUpFiles(paths);
    // One result for each path, missing ones included, so that the same index fits both lists.
    QCOMPARE(int(found.size()), Count);
    for (int i = 0; i < Count; ++i) {
        QCOMPARE(found[size_t(i)].isFile, i % 3 != 1);
        QCOMPARE(found[size_t(i)].size, uint64_t(i % 3 ? 0 : i));
    }
}

void TestFileIntake::lookUpsFollowLinksAndFolders_data()
{
    QTest::addColumn<QString>("name"); // in the test's folder
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<qint64>("size");
    QTest::newRow("file") << "sub/file" << true << qint64(7);
    QTest::newRow("missing") << "sub/none" << false << qint64(0);
    QTest::newRow("folder") << "sub/inner" << false << qint64(0);
    QTest::newRow("link to a file") << "sub/to-file" << true << qint64(7);
    QTest::newRow("dangling link") << "sub/to-none" << false << qint64(0);
    QTest::newRow("through a linked folder") << "linked/file" << true << qint64(7);
    QTest::newRow("up and down again") << "sub/inner/../file" << true << qint64(7);
    // This names the folder "sub", which exists, but a folder is no file to send.
    QTest::newRow("dot dot at the end") << "sub/inner/.." << false << qint64(0);
    // A slash at the end demands a folder, so the system refuses this path although the file
    // without the slash exists.
    QTest::newRow("slash at the end") << "sub/file/" << false << qint64(0);
    QTest::newRow("in a missing folder") << "none/file" << false << qint64(0);
    QTest::newRow("in a file") << "sub/file/x" << false << qint64(0);
}

void TestFileIntake::lookUpsFollowLinksAndFolders()
{
    QFETCH(QString, name);
    QFETCH(bool, isFile);
    QFETCH(qint64, size);
    makeFolder(QStringLiteral("sub/inner"));
    make(QStringLiteral("sub/file"), 7);
    QVERIFY(QFile::link(path(QStringLiteral("sub/file")), path(QStringLiteral("sub/to-file"))));
    QVERIFY(QFile::link(path(QStringLiteral("sub/gone")), path(QStringLiteral("sub/to-none"))));
    QVERIFY(QFile::link(path(QStringLiteral("sub")), path(QStringLiteral("linked"))));
    // Alone, and among others of its folder, one after another.
    const QString tested = path(name);
    const QString neighbour = path(QStringLiteral("sub/file"));
    // The second list repeats both paths in turn, so anything remembered from one look-up in a
    // folder and wrongly used for the next would show, whichever of the two came first.
    for (const QStringList &paths : {QStringList{tested}, QStringList{neighbour, tested, neighbour, tested}}) {
        const std::vector<FileLookup> found = LookUpFiles(paths);
        for (qsizetype i = 0; i < paths.size(); ++i) {
            // In the row "file" the tested path equals the neighbour. All entries then count as
            // tested, and the expected values are the same either way.
            const bool isTested = paths[i] == tested;
            QCOMPARE(found[size_t(i)].isFile, isTested ? isFile : true);
            QCOMPARE(found[size_t(i)].size, uint64_t(isTested ? size : 7));
        }
    }
    // The look-up of a single path has to agree with the one for lists.
    const FileLookup single = LookUpFile(tested);
    QCOMPARE(single.isFile, isFile);
    QCOMPARE(single.size, uint64_t(size));
}

void TestFileIntake::manyMissingFilesAreListedOnce_data()
{
    QTest::addColumn<int>("missing");
    QTest::addColumn<bool>("listed");
    // A few files named by mistake are warned about one by one, as ever.
    QTest::newRow("five") << 5 << false;
    QTest::newRow("six") << 6 << true;
    QTest::newRow("twenty thousand") << 20000 << true;
}

void TestFileIntake::manyMissingFilesAreListedOnce()
{
    QFETCH(int, missing);
    QFETCH(bool, listed);
    // Present files, missing ones and one too large, mixed.
    QStringList paths;
    QStringList present;
    QStringList absent;
    for (int i = 0; i < missing; ++i) {
        if (i % 2 == 0)
            present << make(QStringLiteral("here %1").arg(i));
        absent << path(QStringLiteral("gone %1").arg(i));
        // For an even i, mid takes the file just made; for an odd i it starts at the end and gives
        // nothing. Five missing files thus begin as here 0, gone 0, gone 1, here 2, gone 2.
        paths << present.mid(present.size() - (i % 2 == 0 ? 1 : 0)) << absent.last();
    }
    const QString large = make(QStringLiteral("large"), 3 * GiB);
    // At index 1 the large file stands before the first missing one, so its warning is the first
    // box in both modes.
    paths.insert(1, large);

    DialogAnswerer answers;
    QStringList listedFiles;
    QString listedText;
    int queuedWhileListed = -1;
    // One box for the large file, plus one window if the missing files are listed or one box for
    // each if not. For five that makes 6 answers, for twenty thousand only 2.
    for (int i = 0; i < (listed ? 1 : missing) + 1; ++i) {
        answers.then([&](QDialog *dialog) {
            // The same handler serves both kinds of box. The cast gives null for a plain warning,
            // which is then closed with Ok below.
            if (auto *list = qobject_cast<MissingFilesDialog *>(dialog)) {
                listedFiles = list->files();
                listedText = list->text();
                queuedWhileListed = fixture->queue.count();
                list->accept();
                return;
            }
            DialogAnswerer::click(QMessageBox::Ok)(dialog);
        });
    }
    fixture->intake.AddFiles(paths);

    QCOMPARE(queuedFiles(), present);
    QCOMPARE(answers.unexpected, 0);
    if (listed) {
        // The size warning, then one window with every missing file in order.
        QCOMPARE(answers.shown, (QStringList{tooLargeText(large, 2000), QStringLiteral("Chybějící soubory")}));
        QCOMPARE(listedFiles, absent);
        QCOMPARE(listedText, QStringLiteral("Těchto %1 souborů neexistuje.\nNebudou odeslány.").arg(missing));
        // The window comes only after the whole batch: all present files are rows by then,
        // including those that follow the last missing path.
        QCOMPARE(queuedWhileListed, int(present.size()));
    } else {
        QStringList expected;
        // Without the window, the size warning and the missing files are reported in the order of
        // the paths.
        for (const QString &path : std::as_const(paths))
            if (path == large)
                expected << tooLargeText(large, 2000);
            else if (absent.contains(path))
                expected << missingText(path);
        QCOMPARE(answers.shown, expected);
    }
}

void TestFileIntake::endingMakesNoWarnings_data()
{
    QTest::addColumn<int>("missing");
    QTest::newRow("a few") << 3;
    QTest::newRow("many") << 20000;
}

void TestFileIntake::endingMakesNoWarnings()
{
    // Once the program is told to end, not one box more is made, however
    // many files are missing: the end is not held up.
    QFETCH(int, missing);
    QStringList paths;
    const QString kept = make(QStringLiteral("kept"));
    // The large file is over the limit and would bring a warning of its own, so this covers both
    // reasons for a box.
    paths << kept << make(QStringLiteral("large"), 3 * GiB);
    for (int i = 0; i < missing; ++i)
        paths << path(QStringLiteral("gone %1").arg(i));
    DialogAnswerer answers;
    DialogRunner::refuseAll();
    // The test compares the counter with its earlier value, so boxes from tests before this one do
    // not matter.
    const int seenBefore = DialogRunner::dialogsSeen();
    fixture->intake.AddFiles(paths);
    QCOMPARE(DialogRunner::dialogsSeen(), seenBefore);
    // Refusing boxes does not stop the queueing: the good file goes in, and the others are left
    // out in silence.
    QCOMPARE(queuedFiles(), QStringList{kept});
    // The refusal is not tied to this test's objects; left on, it would keep later tests from
    // getting their boxes.
    DialogRunner::resetRefusing();
}

void TestFileIntake::fileOverTheLimitWaitsForTheService_data()
{
    QTest::addColumn<int>("answer"); // 0: the check failed, the limit stays 2000
    QTest::addColumn<bool>("removedMeanwhile");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("warning"); // "size" or "missing" or empty
    // The file has 3 GiB, which is 3072 MiB, so a limit of 5000 keeps it and 2500 or the unchanged
    // 2000 does not.
    QTest::newRow("the service allows 5000") << 5000 << false << true << "";
    QTest::newRow("the service allows 2500") << 2500 << false << false << "size";
    QTest::newRow("the check failed") << 0 << false << false << "size";
    QTest::newRow("the file went meanwhile") << 5000 << true << false << "missing";
}

void TestFileIntake::fileOverTheLimitWaitsForTheService()
{
    QFETCH(int, answer);
    QFETCH(bool, removedMeanwhile);
    QFETCH(bool, kept);
    QFETCH(QString, warning);
    const QString small = make(QStringLiteral("small"), 10);
    const QString big = make(QStringLiteral("big"), 3 * GiB);
    const QString after = make(QStringLiteral("after"), 10);
    // The startup check has not answered yet.
    UploadSizeLimitKnown = false;
    DialogAnswerer answers;
    fixture->intake.AddFiles({small, big, after});
    // Nothing refused on the default: the file waits in its place, and the
    // worker is not given it.
    QCOMPARE(answers.shown, QStringList());
    // The big file already has its row between the other two, so a later approval need not move
    // anything.
    QCOMPARE(queuedFiles(), (QStringList{small, big, after}));
    QVERIFY(!fixture->queue.row(0).AwaitingSizeLimit);
    QVERIFY(fixture->queue.row(1).AwaitingSizeLimit);
    QVERIFY(!fixture->queue.row(2).AwaitingSizeLimit);

    // Removed while its row waits, so the file has to be looked up again when the limit is
    // settled. The limit of 5000 would have allowed it.
    if (removedMeanwhile)
        QVERIFY(QFile::remove(big));
    if (answer)
        UploadSizeLimitMB = answer;
    // Both values have to be in place before SizeLimitSettled is called, as it judges the waiting
    // row by them.
    UploadSizeLimitKnown = true;
    if (!warning.isEmpty())
        answers.thenClick(QMessageBox::Ok);
    // The warning appears inside this call, which is why its answer is prepared above.
    fixture->intake.SizeLimitSettled();

    const int limit = answer ? answer : 2000;
    QStringList boxes;
    if (warning == QLatin1String("size"))
        boxes << tooLargeText(big, limit);
    else if (warning == QLatin1String("missing"))
        boxes << missingText(big);
    QCOMPARE(answers.shown, boxes);
    QCOMPARE(queuedFiles(), (kept ? QStringList{small, big, after} : QStringList{small, after}));
    // Once the limit is settled no row may go on waiting, as the worker would not be given it.
    for (int i = 0; i < fixture->queue.count(); ++i)
        QVERIFY(!fixture->queue.row(i).AwaitingSizeLimit);
    if (kept)
        QCOMPARE(fixture->queue.data(fixture->queue.index(1, QueueModel::ColumnSize)).toString(), QStringLiteral("3 GiB"));
    QCOMPARE(answers.unexpected, 0);
}

void TestFileIntake::limitArrivingDuringABatchWaitsForItsEnd()
{
    // The load's first warning is open when the limit comes: the waiting
    // row later in the same batch is settled once the batch has been added.
    const QString gone = path(QStringLiteral("gone"));
    const QString big = make(QStringLiteral("big"), 3 * GiB);
    UploadSizeLimitKnown = false;
    DialogAnswerer answers;
    // SizeLimitSettled is called here from within AddFiles, which is still held up by its first
    // warning. Working on the queue at this point would cut into a batch that is only half added.
    answers.then([&](QDialog *box) {
        UploadSizeLimitMB = 2500;
        UploadSizeLimitKnown = true;
        fixture->intake.SizeLimitSettled();
        DialogAnswerer::click(QMessageBox::Ok)(box);
    });
    // This answers the size warning, which must come after the handler's box and not inside it.
    answers.thenClick(QMessageBox::Ok);
    fixture->intake.AddFiles({gone, big});
    // The second text names 2500, the limit that arrived during the batch, and not the one in
    // force when AddFiles was called. At 3072 MiB the file is over it, so the queue ends up empty.
    QCOMPARE(answers.shown, (QStringList{missingText(gone), tooLargeText(big, 2500)}));
    QCOMPARE(queuedFiles(), QStringList());
    QCOMPARE(answers.unexpected, 0);
}

// The boxes are widgets and need a QApplication, which QTEST_MAIN creates when Qt Widgets is
// linked; the guiless variant would not do.
QTEST_MAIN(TestFileIntake)
#include "tst_fileintake.moc"
