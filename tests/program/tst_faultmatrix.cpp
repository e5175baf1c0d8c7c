// SPDX-License-Identifier: GPL-3.0-or-later

// The real program against faults of the network, the service, the disk and
// the process. Each case gives it a stored queue and history with sending on,
// lets the fault happen, ends it, and reads what it stored: every file of the
// start is still queued exactly once or has exactly one history row that took
// it out of the queue, and no stored file is ever torn.

#include "core/posixfile.h"
#include "core/instancelock.h"
#include "storage/historyfile.h"
#include "support/freeport.h"
#include "support/programrun.h"
#include "support/randombytes.h"
#include "support/stallfs.h"
#include "support/standin.h"
#include "support/testfiles.h"
#include "support/tinyproxy.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <memory>
#include <optional>

namespace {

constexpr int Timeout = 20000;

const QString Sent = QStringLiteral("v pořádku");
const QString Failed = QStringLiteral("chyba přenosu");
const QString Stopped = QStringLiteral("zastaveno");
const QStringList Account{QStringLiteral("--account"), QStringLiteral("demo:heslo")};
const QStringList StoredFiles{QStringLiteral("settings.ini"), QStringLiteral("files.dat"), QStringLiteral("log.dat")};

// The lines of the box log for a login that did not happen, and the settings
// dialog that follows it.
const QString LoginWarning = QStringLiteral(
    "warning OK Nepodařilo se přihlásit.\\r\\nZadejte v dialogu Nastavení správné údaje.\\r\\n");
const QString SettingsDialog = QStringLiteral("dialog - Parcelo Uploader - Nastavení");

enum class Service { StandIn, Nothing };
enum class Proxy { None, NeedsCredentials, Gone };

// One row of the matrix. Files are named by a letter; "A=20000" makes
// files/A.bin of 20000 bytes.
struct Fault
{
    Service service = Service::StandIn;
    QStringList standInArguments{};     // besides the account
    Proxy proxy = Proxy::None;
    int maxBaud = 0;                  // the program's speed cap
    int retries = 0;                  // [transfer] retries=; -1 leaves the key out (the default, 3)
    QString files = QStringLiteral("A=20000");
    QString queued = QStringLiteral("A"); // the stored queue at the start
    // Files that are links into a file system that stops answering: "A=open"
    // (opening never returns), "A=read" (reading stalls after 64 KiB).
    QString stalling{};
    QStringList steps{};                // what happens while it runs, in order
    QStringList answers{};              // to its boxes, in order
    qint64 fileSizeLimit = 0;         // largest file it may write; 0: no limit
    bool readOnlyFolder = false;      // its program folder cannot be written
    int oldHistoryRows = 3;           // rows of the stored history at the start
    bool stderrClosed = false;        // nobody reads its standard error
    bool loginStored = true;          // settings.ini holds the account (a password to seal at the save)
    int exitCode = 0;
    // Per file, in the order of its history row: sent, failed, stopped (still
    // queued, with a row), queued, resent (sent and its row stored, but still
    // queued: the save ended before the queue, so it goes again at the next
    // start), or lost (left the stored queue, and its row was never stored).
    QString outcomes{};
    int stored = 0;                   // uploads the service kept
    QString address{};                // a sent file's address, when it is not one at the service
    QStringList unchanged{};            // stored files left exactly as they were
    QStringList boxes{};                // the start of each box's log line
    // The upload entries of the activity log, "A:sent C:failed"; by default
    // one per file that left the queue; "-": no log at all.
    QString logged{};
    int posts = -1;                   // uploads that reached the service, where the case counts them
    QStringList details{};            // the upload entries' results, in order, where the case names them
};

QString letterPath(const QString &root, const QString &letter)
{
    return root + QStringLiteral("/files/") + letter + QStringLiteral(".bin");
}

std::map<QString, QString> pairs(const QString &text, QChar separator)
{
    std::map<QString, QString> map;
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        map[item.section(separator, 0, 0)] = item.section(separator, 1);
    return map;
}

QStringList storedLines(const QString &path)
{
    QStringList lines = QString::fromUtf8(FileContents(path)).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// "<date> <time> "upload" >path - detail" -> {path, detail}; nothing for
// another tag or a line that is not a whole entry.
std::optional<std::pair<QString, QString>> uploadEntry(const QString &line)
{
    static const QRegularExpression entry(QStringLiteral("^[^\"]+ \"upload\" >(.*)$"));
    const QRegularExpressionMatch match = entry.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const QString text = match.captured(1);
    const qsizetype dash = text.indexOf(QStringLiteral(".bin - "));
    if (dash < 0)
        return std::pair{text, QString()};
    return std::pair{text.left(dash + 4), text.mid(dash + 7)};
}

QString entryKind(const QString &detail)
{
    if (detail.startsWith(Sent + QStringLiteral(" - http://")))
        return QStringLiteral("sent");
    if (detail.startsWith(Failed + QStringLiteral(" (")) && detail.endsWith(QLatin1Char(')')))
        return QStringLiteral("failed");
    if (detail.isEmpty())
        return QStringLiteral("stopped");
    return QStringLiteral("odd: ") + detail;
}

// Whether the process holds the lock on the program folder's lock file, as
// /proc/locks lists it ("1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> ...").
bool holdsFolderLock(qint64 pid, const QString &programFolder)
{
    struct stat st;
    if (!StatPath(QFile::encodeName(programFolder + QLatin1Char('/') + QLatin1String(InstanceLockFileName)), st))
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ':' + QByteArray::number(quint64(st.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[4] == QByteArray::number(pid)
            && fields[5].endsWith(inode))
            return true;
    }
    return false;
}

// Ends with a whole entry: a write cut short leaves part of one.
bool endsWhole(const QByteArray &log)
{
    return log.isEmpty() || log.endsWith("\r\n");
}

QByteArray oldHistory(int rows, const char *lineEnd)
{
    QByteArray text;
    for (int i = 0; i < rows; ++i)
        text += "\"1.1.2026 10:" + QByteArray::number(10 + i / 60 % 50) + ':' + QByteArray::number(10 + i % 50)
                + "\",\"/old/soubor " + QByteArray::number(i) + ", hotový.bin\",\"http://127.0.0.1:9/soubory/" + QByteArray::number(i)
                + "/x\",\"v pořádku\"" + lineEnd;
    return text;
}

// Changes the owner of everything below and at the folder.
bool chownTree(const QString &folder, uid_t uid, gid_t gid)
{
    bool ok = ::lchown(QFile::encodeName(folder).constData(), uid, gid) == 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), uid, gid) == 0 && ok;
    return ok;
}

// Events of a folder's entries: a file put in place by a rename, or created.
class FolderEvents
{
public:
    explicit FolderEvents(const QString &folder) : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0 && ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CREATE) < 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~FolderEvents()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FolderEvents(const FolderEvents &) = delete;
    FolderEvents &operator=(const FolderEvents &) = delete;

    bool valid() const { return fd >= 0; }

    // Waits for an event whose name passes the test; false after the time.
    bool waitFor(uint32_t mask, const std::function<bool(const QString &)> &test, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if ((event->mask & mask) && test(name))
                    return true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

private:
    int fd;
};

// Looks without pause, for a moment that lasts a few milliseconds; false
// after the test's time-out.
bool spinUntil(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
        if (timer.elapsed() > Timeout)
            return false;
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestFaultMatrix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void matrix_data();
    void matrix();
    void killedWhileSaving_data();
    void killedWhileSaving();
    void killedWhileSending();

private:
    // What the stored files say after a run, each file by its letter.
    struct Stored
    {
        QStringList queue;   // the stored queue, in order
        QByteArray oldRows;  // the stored history's first rows, as stored
        QStringList rows;    // the rows after those, "A:sent", "B:failed"
        QStringList log;     // the activity log's upload entries, "A:sent"
    };

    // A fresh folder for one run of the program, its home and program folder in it.
    ProgramHome &newHome();
    // The case's files, peers and stored state.
    void prepare(const Fault &fault);
    bool runStep(const QString &step, const Fault &fault);
    Stored readStored(const Fault &fault) const;
    QStringList uploadEntries() const;
    // The program's standard error so far, kept for the end.
    QString programErrors();

    QTemporaryDir folder;
    int runs = 0;
    std::unique_ptr<ProgramHome> home;
    std::unique_ptr<StandIn> standIn;
    std::unique_ptr<TinyProxy> proxy;
    std::unique_ptr<StallFs> stalling;
    std::unique_ptr<QProcess> program;
    QProcessEnvironment env;
    QString apiHost;
    std::map<QString, QByteArray> contents; // of the case's files
    std::map<QString, QByteArray> before;   // the stored files at the start
    QString errors;
    QString readOnly;

    // The stored files a whole save writes in the case of the kill test, and
    // how long that save takes from the termination request on.
    std::map<QString, QByteArray> savedFiles;
    qint64 saveNs = 0;
};

void TestFaultMatrix::initTestCase()
{
    QVERIFY(folder.isValid());
    // As root the program may run as another user, who must reach its folders.
    if (::geteuid() == 0)
        QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0711) == 0);
}

void TestFaultMatrix::cleanup()
{
    if (program && program->state() != QProcess::NotRunning) {
        program->kill();
        program->waitForFinished(5000);
    }
    program.reset();
    standIn.reset();
    proxy.reset();
    stalling.reset();
    if (!readOnly.isEmpty())
        ::chmod(QFile::encodeName(readOnly).constData(), 0755);
    readOnly.clear();
    home.reset();
    contents.clear();
    before.clear();
    errors.clear();
}

ProgramHome &TestFaultMatrix::newHome()
{
    const QString root = folder.filePath(QString::number(++runs));
    QDir().mkpath(root + QStringLiteral("/program"));
    QDir().mkpath(root + QStringLiteral("/files"));
    home = std::make_unique<ProgramHome>(root, ProgramHome::OwnRuntime(root));
    return *home;
}

QString TestFaultMatrix::programErrors()
{
    if (program)
        errors += QString::fromLocal8Bit(program->readAllStandardError());
    return errors;
}

QStringList TestFaultMatrix::uploadEntries() const
{
    QStringList entries;
    for (const QString &line : storedLines(home->programFile("upload.log")))
        if (const auto entry = uploadEntry(line))
            entries << entry->first + QStringLiteral(" - ") + entry->second;
    return entries;
}

void TestFaultMatrix::matrix_data()
{
    QTest::addColumn<Fault>("fault");

    const QStringList ok{QStringLiteral("OK")};
    const QStringList loginFailed = {QStringLiteral("boxes 2")};

    QTest::newRow("connection refused: nothing listens at the service")
        << Fault{.service = Service::Nothing, .steps = loginFailed, .answers = ok, .outcomes = "A:queued",
                 .boxes = {LoginWarning + "Nelze se spojit se serverem: ", SettingsDialog}, .logged = "-"};

    // The service resets the connection once it has N bytes of the file.
    // The second, small file goes out when N is above its size.
    QTest::newRow("dropped after 0 bytes of the file")
        << Fault{.standInArguments = {"--drop-after", "0"}, .files = "A=50000 B=5000", .queued = "A B",
                 .steps = {"logged 2"}, .outcomes = "A:failed B:failed"};
    QTest::newRow("dropped after 7 bytes of the file")
        << Fault{.standInArguments = {"--drop-after", "7"}, .files = "A=50000 B=5000", .queued = "A B",
                 .steps = {"logged 2"}, .outcomes = "A:failed B:failed"};
    QTest::newRow("dropped in the middle of the file")
        << Fault{.standInArguments = {"--drop-after", "25000"}, .files = "A=50000 B=5000", .queued = "A B",
                 .steps = {"logged 2"}, .outcomes = "A:failed B:sent", .stored = 1};

    // A failure a later attempt may cure is tried again after the real
    // waits (2 s before the first retry); one row and one entry per file
    // whatever the attempts were.
    QTest::newRow("dropped at the first attempt, sent at the second")
        << Fault{.standInArguments = {"--drop-after", "0", "--faulty-uploads", "1"}, .retries = -1,
                 .steps = {"logged 1"}, .outcomes = "A:sent", .stored = 1, .posts = 2};
    QTest::newRow("answered 200 without a redirect for ever")
        << Fault{.standInArguments = {"--post-200"}, .retries = 1, .steps = {"logged 1"}, .outcomes = "A:failed",
                 .stored = 2, .posts = 2, .details = {"chyba přenosu (služba nevrátila adresu souboru, pokus 1/1)"}};
    QTest::newRow("503 with a Retry-After for ever")
        << Fault{.standInArguments = {"--post-status", "503", "--post-no-location", "--retry-after", "1"},
                 .retries = 2, .steps = {"logged 1"}, .outcomes = "A:failed", .posts = 3,
                 .details = {"chyba přenosu (HTTP 503, pokus 2/2)"}};
    // The wait asked for is ten minutes: the end breaks it off at once, and
    // the file stays queued as at any stop.
    QTest::newRow("ended while it waits to try again")
        << Fault{.standInArguments = {"--post-status", "503", "--post-no-location", "--retry-after", "600"},
                 .retries = -1, .steps = {"requested POST /ul/upload.cgi", "pause 1000"}, .outcomes = "A:stopped",
                 .posts = 1};

    // Ended while the service holds the exchange open and says nothing more.
    QTest::newRow("stalled: the login is never answered")
        << Fault{.standInArguments = {"--hang"}, .steps = {"requested GET /login.php"}, .outcomes = "A:queued",
                 .logged = "-"};
    QTest::newRow("stalled: the result page stops after its first byte")
        << Fault{.standInArguments = {"--slow-result", "3600000"}, .steps = {"requested GET /vysledek/"},
                 .outcomes = "A:failed", .stored = 1};

    QTest::newRow("result page 404")
        << Fault{.standInArguments = {"--no-result-page"}, .steps = {"logged 1"}, .outcomes = "A:failed",
                 .stored = 1};

    QTest::newRow("proxy wants credentials (407)")
        << Fault{.proxy = Proxy::NeedsCredentials, .steps = loginFailed, .answers = ok, .outcomes = "A:queued",
                 .boxes = {LoginWarning + "Proxy server nepřijal přihlašovací údaje.", SettingsDialog},
                 .logged = "-"};
    QTest::newRow("proxy gone: nothing listens at its address")
        << Fault{.proxy = Proxy::Gone, .steps = loginFailed, .answers = ok, .outcomes = "A:queued",
                 .boxes = {LoginWarning + "Nelze se spojit se serverem: ", SettingsDialog}, .logged = "-"};

    // No stored file can grow past a few bytes: the save fails at the
    // settings and writes nothing. The file sent meanwhile stays queued.
    QTest::newRow("disk full: nothing can be written")
        << Fault{.steps = {"stored 1"}, .fileSizeLimit = 64, .exitCode = 1, .outcomes = "A:queued", .stored = 1,
                 .unchanged = StoredFiles, .logged = "-"};
    // Room for the settings and the queue, not for the history: the sent
    // file has left the stored queue and its row is not stored; the
    // activity log keeps its address.
    // The row cannot be appended to the history (over the limit already):
    // it waits, the close cannot store it either, and so the queue is not
    // written: A stays queued rather than leave without its row.
    QTest::newRow("disk full: room for small files only")
        << Fault{.steps = {"logged 1"}, .fileSizeLimit = 4096, .oldHistoryRows = 60, .exitCode = 1,
                 .outcomes = "A:queued", .stored = 1, .unchanged = {"log.dat", "files.dat"}, .logged = "A:sent"};
    // The folder takes no new file, but the history file, the program's
    // user's, takes its row; the settings cannot be saved, nor the queue after them.
    QTest::newRow("program folder cannot be written")
        << Fault{.steps = {"rows 1"}, .readOnlyFolder = true, .exitCode = 1, .outcomes = "A:resent", .stored = 1,
                 .unchanged = {"settings.ini", "files.dat"}, .logged = "-"};

    // Held open by the speed cap (256 KiB/s, three seconds for A) while the
    // files change.
    QTest::newRow("file deleted while it is sent")
        << Fault{.maxBaud = 2048, .files = "A=786432 B=5000", .queued = "A B",
                 .steps = {"receiving", "delete A", "delete B", "logged 2"}, .outcomes = "A:sent B:failed",
                 .stored = 1};
    QTest::newRow("file truncated while it is sent")
        << Fault{.maxBaud = 2048, .files = "A=786432 B=5000", .queued = "A B",
                 .steps = {"receiving", "truncate A", "logged 2"}, .outcomes = "A:failed B:sent", .stored = 1};

    // A regular file when it was queued, a FIFO when its turn comes: the
    // worker neither waits for a writer nor sends what comes, and the next
    // file goes out.
    QTest::newRow("file replaced by a FIFO before its turn")
        << Fault{.maxBaud = 2048, .files = "A=786432 B=5000 C=5000", .queued = "A B C",
                 .steps = {"receiving", "fifo B", "logged 3"}, .outcomes = "A:sent B:failed C:sent", .stored = 2};
    // A network file system gone dead: the call into it never returns.
    // Ending the program breaks the upload off as at any stop; the stuck
    // call is left behind and the file stays queued.
    QTest::newRow("file system stops answering while the file is read")
        << Fault{.files = "A=0 B=5000", .queued = "A B", .stalling = "A=read", .steps = {"stalled read"},
                 .outcomes = "A:stopped B:queued"};
    QTest::newRow("file system stops answering when the file is opened")
        << Fault{.files = "A=0 B=5000", .queued = "A B", .stalling = "A=open", .steps = {"stalled open"},
                 .outcomes = "A:stopped B:queued"};

    // A result page that tries to add entries of its own to the activity
    // log: the address is written with its line breaks made visible, and
    // the history's cell holds spaces for them.
    QTest::newRow("result page with a forged log entry")
        << Fault{.standInArguments = {"--result-text",
                                      "OK  http://x/a\r\n1.1.2026 10:00:00 \"upload\" >/tmp/Z.bin - v pořádku - http://zlo/"},
                 .steps = {"logged 1"}, .outcomes = "A:sent", .stored = 1,
                 .address = "http://x/a  1.1.2026 10:00:00 \"upload\" >/tmp/Z.bin - v pořádku - http://zlo/"};
    // Handed over by a second start, a path with a line feed is refused with
    // a warning, as a missing file is; it is never queued, sent or dropped
    // from the stored queue in silence.
    QTest::newRow("file name with a line feed handed over")
        << Fault{.steps = {"logged 1", "hand-over-new zlomený\nnázev.bin", "boxes 2"}, .answers = {"Yes", "OK"},
                 .outcomes = "A:sent", .stored = 1,
                 .boxes = {"question Yes Chcete přidat 1 soubor do fronty?", "warning OK Soubor "}};

    // Standard error read by nobody, and the save fails, so the program says
    // so there: the write fails, the program goes on to its end. No password
    // to seal: the keyring's library would ignore SIGPIPE on its own.
    QTest::newRow("standard error closed while the save fails")
        << Fault{.files = "", .queued = "", .steps = {"holding its folder"}, .fileSizeLimit = 64, .stderrClosed = true,
                 .loginStored = false, .exitCode = 1, .unchanged = StoredFiles, .logged = "-"};

    // The service ends after the first file; a file handed over meanwhile
    // finds nothing listening and waits in the queue; the service comes back
    // on the same port, and that file and the next go out with the login
    // held from before.
    QTest::newRow("service restarted between files")
        << Fault{.files = "A=20000 B=20000 C=20000",
                 .steps = {"logged 1", "stop-service", "hand-over C", "boxes 1", "restart-service", "hand-over B",
                           "logged 3"},
                 .answers = {"Yes", "Yes"}, .outcomes = "A:sent C:sent B:sent", .stored = 3,
                 .boxes = {"question Yes Chcete přidat 1 soubor do fronty?",
                           "question Yes Chcete přidat 1 soubor do fronty?"}};
}

bool TestFaultMatrix::runStep(const QString &step, const Fault &fault)
{
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    const QString argument = step.section(QLatin1Char(' '), 1);
    const auto wait = [this](const std::function<bool()> &condition) {
        return QTest::qWaitFor(
            [&] {
                programErrors(); // read as it comes, so the program never blocks on it
                return condition();
            },
            Timeout);
    };
    if (verb == QLatin1String("boxes"))
        return wait([&] { return home->shownBoxes().size() >= argument.toInt(); });
    if (verb == QLatin1String("logged"))
        return wait([&] { return uploadEntries().size() >= argument.toInt(); });
    if (verb == QLatin1String("stored"))
        return wait([&] { return standIn->uploads().size() >= argument.toInt(); });
    // History rows beyond the old ones, in the file: a row goes in as its file ends.
    if (verb == QLatin1String("rows"))
        return wait([&] {
            return FileContents(home->programFile("log.dat")).count('\n')
                   >= before[QStringLiteral("log.dat")].count('\n') + argument.toInt();
        });
    if (verb == QLatin1String("requested"))
        return wait([&] {
            const QStringList requests = standIn->requests();
            return std::any_of(requests.begin(), requests.end(),
                               [&](const QString &request) { return request.startsWith(argument); });
        });
    if (verb == QLatin1String("receiving"))
        return wait([&] {
            const QFileInfoList data = QDir(standIn->storage()).entryInfoList({QStringLiteral("*.data")}, QDir::Files);
            return !data.isEmpty() && data.first().size() > 0;
        });
    if (verb == QLatin1String("pause")) {
        QTest::qWait(argument.toInt());
        return true;
    }
    if (verb == QLatin1String("delete"))
        return QFile::remove(letterPath(home->root, argument));
    if (verb == QLatin1String("truncate"))
        return QFile::resize(letterPath(home->root, argument), 1000);
    if (verb == QLatin1String("fifo"))
        return QFile::remove(letterPath(home->root, argument))
               && ::mkfifo(QFile::encodeName(letterPath(home->root, argument)).constData(), 0600) == 0;
    if (step == QLatin1String("holding its folder"))
        // It has taken its program folder's lock: the program is up. (With
        // nothing writable, its lock file cannot record a socket either.)
        return wait([&] { return holdsFolderLock(program->processId(), home->programFolder()); });
    if (verb == QLatin1String("stalled"))
        return wait([&] {
            const QStringList calls = stalling->stalledCalls();
            return std::any_of(calls.begin(), calls.end(),
                               [&](const QString &call) { return call.startsWith(argument); });
        });
    if (verb == QLatin1String("stop-service")) {
        standIn->stop();
        return true;
    }
    if (verb == QLatin1String("restart-service")) {
        const int port = standIn->port();
        return standIn->start(Account + fault.standInArguments
                              + QStringList{QStringLiteral("--port"), QString::number(port)});
    }
    if (verb == QLatin1String("hand-over")) {
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        home->start(second, {letterPath(home->root, argument)}, {}, env);
        return second.waitForFinished(Timeout) && second.exitStatus() == QProcess::NormalExit
               && second.exitCode() == 0;
    }
    if (verb == QLatin1String("hand-over-new")) {
        // A file of no letter, made now and handed over.
        const QString path = home->root + QStringLiteral("/files/") + argument;
        if (!WriteFileContents(path, "new"))
            return false;
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        home->start(second, {path}, {}, env);
        return second.waitForFinished(Timeout) && second.exitStatus() == QProcess::NormalExit
               && second.exitCode() == 0;
    }
    qWarning("unknown step %s", qPrintable(step));
    return false;
}

void TestFaultMatrix::prepare(const Fault &fault)
{
    ProgramHome &h = newHome();
    const std::map<QString, QString> stalls = pairs(fault.stalling, QLatin1Char('='));
    if (!stalls.empty()) {
        if (!StallFs::available())
            QSKIP("no FUSE device to mount a stalling file system with");
        stalling = std::make_unique<StallFs>();
        QVERIFY2(stalling->start(), qPrintable(stalling->error()));
    }
    for (const auto &[letter, size] : pairs(fault.files, QLatin1Char('='))) {
        contents[letter] = RandomBytes(size.toInt(), letter.at(0).unicode());
        const auto stall = stalls.find(letter);
        if (stall != stalls.end())
            QVERIFY(QFile::link(stalling->path(stall->second == QLatin1String("open") ? "open-stalls.bin"
                                                                                      : "reads-then-stall.bin"),
                                letterPath(h.root, letter)));
        else
            QVERIFY(WriteFileContents(letterPath(h.root, letter), contents[letter]));
    }
    apiHost = QStringLiteral("127.0.0.1:") + QString::number(FreeLocalPort());
    if (fault.service == Service::StandIn) {
        standIn = std::make_unique<StandIn>();
        QVERIFY2(standIn->start(Account + fault.standInArguments), qPrintable(standIn->error()));
        apiHost = standIn->host();
    }

    // Sending on from the start, logged in as the service's account.
    QByteArray settings = "[global]\r\nautostart=1\r\n";
    if (fault.loginStored)
        settings += "[login]\r\nname=demo\r\npass=heslo\r\n";
    if (fault.proxy != Proxy::None) {
        int port = FreeLocalPort();
        if (fault.proxy == Proxy::NeedsCredentials) {
            proxy = std::make_unique<TinyProxy>();
            QVERIFY2(proxy->start(QStringLiteral("proxyuser"), QStringLiteral("proxypass")), qPrintable(proxy->error()));
            port = proxy->port();
        }
        settings += "[proxy]\r\nuse=1\r\nhost=127.0.0.1\r\nport=" + QByteArray::number(port) + "\r\n";
    }
    settings += "[transfer]\r\nmaxbaud=" + QByteArray::number(fault.maxBaud) + "\r\n";
    if (fault.retries >= 0)
        settings += "retries=" + QByteArray::number(fault.retries) + "\r\n";
    QByteArray queue;
    for (const QString &letter : fault.queued.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        queue += letterPath(h.root, letter).toUtf8() + "\r\n";
    before = {{QStringLiteral("settings.ini"), settings},
              {QStringLiteral("files.dat"), queue},
              {QStringLiteral("log.dat"), oldHistory(fault.oldHistoryRows, "\r\n")}};
    for (const auto &[name, bytes] : before)
        QVERIFY(WriteFileContents(h.programFolder() + QLatin1Char('/') + name, bytes));
    QVERIFY(h.setAnswers(fault.answers));
}

TestFaultMatrix::Stored TestFaultMatrix::readStored(const Fault &fault) const
{
    std::map<QString, QString> letterOf;
    for (const auto &[letter, bytes] : contents)
        letterOf[letterPath(home->root, letter)] = letter;
    const auto letter = [&](const QString &path) {
        const auto found = letterOf.find(path);
        return found == letterOf.end() ? QStringLiteral("stray ") + path : found->second;
    };

    Stored stored;
    for (const QString &line : storedLines(home->programFile("files.dat")))
        stored.queue << letter(line);
    const QStringList history = storedLines(home->programFile("log.dat"));
    stored.oldRows = history.mid(0, fault.oldHistoryRows).join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    for (const QString &line : history.mid(fault.oldHistoryRows)) {
        const QStringList cells = SplitHistoryFields(line);
        if (cells.size() != 4 || cells[0].isEmpty()) {
            stored.rows << QStringLiteral("odd row ") + line;
            continue;
        }
        // Only a sent file has an address, one at the service unless the
        // case names another.
        const bool url = cells[3] != Sent                  ? cells[2].isEmpty()
                         : !fault.address.isEmpty() ? cells[2] == fault.address
                                                    : cells[2].startsWith(QStringLiteral("http://%1/soubory/").arg(apiHost));
        stored.rows << letter(cells[1]) + QLatin1Char(':') + (cells[3] == Sent     ? QStringLiteral("sent")
                                                            : cells[3] == Failed   ? QStringLiteral("failed")
                                                            : cells[3] == Stopped ? QStringLiteral("stopped")
                                                                                   : cells[3])
                           + (url ? QString() : QStringLiteral(" with the address ") + cells[2]);
    }
    for (const QString &line : storedLines(home->programFile("upload.log")))
        if (const auto entry = uploadEntry(line))
            stored.log << letter(entry->first) + QLatin1Char(':') + entryKind(entry->second);
    return stored;
}

void TestFaultMatrix::matrix()
{
    QFETCH(Fault, fault);
    prepare(fault);
    if (QTest::currentTestFailed())
        return;

    // A full disk, or a folder it may not write.
    std::function<void()> inChild;
    if (fault.fileSizeLimit > 0) {
        const rlim_t limit = rlim_t(fault.fileSizeLimit);
        // A write past the limit fails as on a full disk; the program itself
        // keeps the limit's signal from ending it.
        inChild = [limit] {
            const rlimit r{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &r);
        };
    }
    if (fault.readOnlyFolder) {
        readOnly = home->programFolder();
        if (::geteuid() == 0) {
            // Root writes anywhere: the program runs as nobody.
            const passwd *nobody = ::getpwnam("nobody");
            if (!nobody)
                QSKIP("running as root, and there is no user nobody to run the program as");
            const uid_t uid = nobody->pw_uid;
            const gid_t gid = nobody->pw_gid;
            // The build folder may be closed to other users (a checkout in a
            // private temporary folder): nobody runs a copy of the program.
            const QString copy = home->root + QStringLiteral("/parcelo-uploader");
            QVERIFY(QFile::copy(home->executable, copy));
            home->executable = copy;
            QVERIFY(chownTree(home->root, uid, gid));
            inChild = [uid, gid] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                    ::_exit(127);
                ::prctl(PR_SET_PDEATHSIG, SIGTERM); // the change of user cleared it
            };
        }
        QVERIFY(::chmod(QFile::encodeName(readOnly).constData(), 0555) == 0);
    }

    if (fault.stderrClosed) {
        // Its standard error a pipe whose reading end is gone: every write
        // there fails with EPIPE, or ends a program that lets SIGPIPE do so.
        inChild = [then = std::move(inChild)] {
            if (then)
                then();
            int ends[2];
            if (::pipe(ends) != 0 || ::dup2(ends[1], STDERR_FILENO) < 0)
                ::_exit(127);
            ::close(ends[0]);
            ::close(ends[1]);
        };
    }

    env = home->environment();
    env.insert(QStringLiteral("PARCELO_API_HOST"), apiHost);
    program = std::make_unique<QProcess>();
    home->start(*program, {}, {}, env, inChild);
    QVERIFY2(program->waitForStarted(Timeout), qPrintable(program->errorString()));
    for (const QString &step : fault.steps)
        QVERIFY2(runStep(step, fault), qPrintable(step + QStringLiteral("\n") + programErrors()));

    // Ended as a session ends it, while the fault is still in force.
    ::kill(pid_t(program->processId()), SIGTERM);
    QVERIFY2(program->waitForFinished(Timeout), "did not end after SIGTERM");
    const QString stderrText = programErrors();
    QVERIFY2(program->exitStatus() == QProcess::NormalExit, qPrintable(stderrText));
    QCOMPARE(program->exitCode(), fault.exitCode);
    // Ended by its own break-off, not by the end's fallback; no pass failed.
    for (const char *trouble : {"has not ended", "pass failed", "runtime error", "Sanitizer"})
        QVERIFY2(!stderrText.contains(QLatin1String(trouble)), qPrintable(stderrText));
    if (!fault.stderrClosed)
        QCOMPARE(stderrText.contains(QLatin1String("could not be saved")), fault.exitCode == 1);
    if (!readOnly.isEmpty())
        ::chmod(QFile::encodeName(readOnly).constData(), 0755);

    // Nothing torn, nothing left over.
    for (const QString &name : fault.unchanged)
        QVERIFY2(FileContents(home->programFolder() + QLatin1Char('/') + name) == before[name], qPrintable(name));
    const QStringList entries =
        QDir(home->programFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    for (const QString &entry : entries)
        QVERIFY2(StoredFiles.contains(entry) || entry == QLatin1String("upload.log")
                     || entry == QLatin1String("instance.lock"), qPrintable(entry));
    const QByteArray log = FileContents(home->programFile("upload.log"));
    if (fault.logged == QLatin1String("-"))
        QCOMPARE(log, QByteArray("<missing>"));
    else
        QVERIFY2(endsWhole(log), log.constData());

    // No file lost or doubled: each is queued exactly once, or taken out of
    // the queue by exactly one row of its own; lost only where the case says.
    const Stored stored = readStored(fault);
    QCOMPARE(stored.oldRows, before[QStringLiteral("log.dat")]);
    const std::map<QString, QString> expected = pairs(fault.outcomes, QLatin1Char(':'));
    for (const auto &[letter, bytes] : contents) {
        const qsizetype queued = stored.queue.count(letter);
        const qsizetype rows = std::count_if(stored.rows.begin(), stored.rows.end(),
                                             [&](const QString &row) { return row.startsWith(letter + QLatin1Char(':')); });
        // A stopped file is still queued, with a row that says so; so is one
        // sent whose queue could not be saved.
        const QString &outcome = expected.at(letter);
        const qsizetype stoppedRows = outcome == QLatin1String("stopped") || outcome == QLatin1String("resent") ? 1 : 0;
        const bool accounted = (queued == 1 && rows == stoppedRows) || (queued == 0 && rows == 1);
        QVERIFY2(accounted || expected.at(letter) == QLatin1String("lost"), qPrintable(letter));
    }

    // Each as the case expects: the queue in its order, the new rows in
    // theirs, an activity log entry for every upload that ended.
    QStringList queue;
    QStringList rows;
    QStringList logged;
    for (const QString &letter : fault.queued.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (expected.at(letter) == QLatin1String("queued") || expected.at(letter) == QLatin1String("stopped")
            || expected.at(letter) == QLatin1String("resent"))
            queue << letter;
    for (QString item : fault.outcomes.split(QLatin1Char(' '))) {
        item.replace(QLatin1String(":resent"), QLatin1String(":sent"));
        if (item.endsWith(QLatin1String(":sent")) || item.endsWith(QLatin1String(":failed"))
            || item.endsWith(QLatin1String(":stopped")))
            rows << item;
        if (!item.endsWith(QLatin1String(":queued")))
            logged << QString(item).replace(QLatin1String(":lost"), QLatin1String(":sent"));
    }
    if (!fault.logged.isEmpty())
        logged = fault.logged == QLatin1String("-") ? QStringList() : fault.logged.split(QLatin1Char(' '));
    QCOMPARE(stored.queue, queue);
    QCOMPARE(stored.rows, rows);
    QCOMPARE(stored.log, logged);

    // What the service kept is what was sent, byte for byte.
    if (standIn) {
        const QList<StandIn::Upload> uploads = standIn->uploads();
        QCOMPARE(uploads.size(), fault.stored);
        for (const QString &row : rows) {
            const QString letter = row.section(QLatin1Char(':'), 0, 0);
            if (row.endsWith(QLatin1String(":sent")))
                QVERIFY2(std::any_of(uploads.begin(), uploads.end(),
                                     [&](const StandIn::Upload &upload) { return upload.data() == contents[letter]; }),
                         qPrintable(letter));
        }
        if (fault.posts >= 0)
            QCOMPARE(standIn->requests().filter(QStringLiteral("POST /ul/upload.cgi")).size(), fault.posts);
    } else {
        QCOMPARE(fault.stored, 0);
    }
    if (!fault.details.isEmpty()) {
        QStringList details;
        for (const QString &entry : uploadEntries())
            details << entry.section(QStringLiteral(".bin - "), 1);
        QCOMPARE(details, fault.details);
    }

    // What the user was shown.
    const QStringList shown = home->shownBoxes();
    QCOMPARE(shown.size(), fault.boxes.size());
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(shown[i].startsWith(fault.boxes[i]), qPrintable(shown[i]));
}

void TestFaultMatrix::killedWhileSaving_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("at once") << "at once";
    QTest::newRow("settings.ini put in place") << "settings.ini";
    QTest::newRow("files.dat linked under its temporary name") << "files.dat.";
    QTest::newRow("files.dat put in place") << "files.dat";
    QTest::newRow("a quarter of the save") << "0.25";
    QTest::newRow("half of the save") << "0.5";
    QTest::newRow("three quarters of the save") << "0.75";
}

void TestFaultMatrix::killedWhileSaving()
{
    QFETCH(QString, moment);
    // The same stored state for every run: a queue whose second file is gone
    // (the save leaves it out), a file named on the command line, settings
    // and a large history in LF lines. Both files are sent before the end:
    // their rows are appended to the history as they end, its old rows left
    // as they are; the close then writes the settings with every key and
    // the queue empty. A start that changes nothing would write nothing.
    constexpr int HistoryRows = 60000;
    const QString files = folder.filePath(QStringLiteral("kill-files"));
    const QString kept = MakeFile(files + QStringLiteral("/kept.bin"), 100);
    const QString added = MakeFile(files + QStringLiteral("/added.bin"), 100);
    const QString gone = files + QStringLiteral("/gone.bin");
    std::map<QString, QByteArray> old{
        {QStringLiteral("settings.ini"), "[global]\nautostart=1\n[login]\nname=demo\n"},
        {QStringLiteral("files.dat"), kept.toUtf8() + '\n' + gone.toUtf8() + '\n'},
        {QStringLiteral("log.dat"), oldHistory(HistoryRows, "\n")},
    };
    // The history after the run: the old rows byte for byte, then a row for
    // each file sent, whose time and address differ from run to run.
    const QRegularExpression newRows(QStringLiteral("^\"[^\"]+\",\"") + QRegularExpression::escape(kept)
                                     + QStringLiteral("\",\"http://[^\"]+\",\"v pořádku\"\r\n\"[^\"]+\",\"")
                                     + QRegularExpression::escape(added)
                                     + QStringLiteral("\",\"http://[^\"]+\",\"v pořádku\"\r\n$"));
    const QByteArray &oldRows = old[QStringLiteral("log.dat")];
    const auto historyWithRows = [&](const QByteArray &now) {
        return now.startsWith(oldRows) && newRows.match(QString::fromUtf8(now.mid(oldRows.size()))).hasMatch();
    };
    // What the close writes, in its order.
    const QStringList closeWrites{QStringLiteral("settings.ini"), QStringLiteral("files.dat")};

    // Runs the program on the old state, asks it to end once both files are
    // sent, and hands over; false when something failed or the moment the
    // end waits for never came.
    const auto run = [&](const std::function<bool(FolderEvents &, QElapsedTimer &)> &end) {
        ProgramHome &h = newHome();
        for (const auto &[name, bytes] : old)
            if (!WriteFileContents(h.programFolder() + QLatin1Char('/') + name, bytes))
                return false;
        h.setAnswers({QStringLiteral("OK"), QStringLiteral("Yes")});
        standIn = std::make_unique<StandIn>();
        if (!standIn->start({QStringLiteral("--account"), QStringLiteral("demo:")}))
            return false;
        FolderEvents events(h.programFolder());
        if (!events.valid())
            return false;
        env = h.environment();
        env.insert(QStringLiteral("PARCELO_API_HOST"), standIn->host());
        program = std::make_unique<QProcess>();
        h.start(*program, {added}, {}, env);
        // The question about the named file comes after the history is loaded.
        if (!QTest::qWaitFor([&] { return h.shownBoxes().size() == 2 && uploadEntries().size() == 2; }, Timeout))
            return false;
        QElapsedTimer sinceTermination;
        ::kill(pid_t(program->processId()), SIGTERM);
        sinceTermination.start();
        const bool reached = end(events, sinceTermination);
        return program->waitForFinished(Timeout) && reached;
    };
    const auto renamed = [](const QString &file) {
        return [file](const QString &name) { return name == file; };
    };

    if (savedFiles.empty()) {
        // A whole close, once: what it writes, and how long it takes.
        QVERIFY(run([&](FolderEvents &events, QElapsedTimer &since) {
            if (!events.waitFor(IN_MOVED_TO, renamed(QStringLiteral("files.dat")), Timeout))
                return false;
            saveNs = since.nsecsElapsed();
            return true;
        }));
        QCOMPARE(program->exitCode(), 0);
        for (const QString &name : closeWrites) {
            savedFiles[name] = FileContents(home->programFolder() + QLatin1Char('/') + name);
            QVERIFY2(savedFiles[name] != old[name], qPrintable(name));
        }
        QCOMPARE(savedFiles[QStringLiteral("settings.ini")],
                 QByteArray("[global]\r\nautostart=1\r\nlanguage=\r\n[login]\r\nname=demo\r\npass=\r\n\r\n"
                            "[proxy]\r\nuse=0\r\nhost=\r\nport=3128\r\nname=\r\npass=\r\n\r\n[transfer]\r\nmaxbaud=0\r\n"));
        QCOMPARE(savedFiles[QStringLiteral("files.dat")], QByteArray());
        QVERIFY(historyWithRows(FileContents(home->programFile("log.dat"))));
        qInfo("a whole close takes %.1f ms from the termination request", double(saveNs) / 1e6);
        home.reset();
    }

    QVERIFY(run([&](FolderEvents &events, QElapsedTimer &since) {
        bool reached = true;
        if (moment.endsWith(QLatin1Char('.'))) {
            reached = events.waitFor(IN_CREATE, [&](const QString &name) { return name.startsWith(moment); }, Timeout);
        } else if (moment.endsWith(QLatin1String(".ini")) || moment.endsWith(QLatin1String(".dat"))) {
            reached = events.waitFor(IN_MOVED_TO, renamed(moment), Timeout);
        } else if (moment != QLatin1String("at once")) {
            const qint64 at = qint64(moment.toDouble() * double(saveNs));
            spinUntil([&] { return since.nsecsElapsed() >= at; });
        }
        program->kill();
        return reached;
    }));

    // The history holds both rows whenever the kill came: they went in as
    // the files ended. Each file the close writes is the old one or the new
    // one, never anything else, and the queue is new only when the settings are.
    QStringList states;
    QVERIFY2(historyWithRows(FileContents(home->programFile("log.dat"))), "log.dat is not the old rows and both new ones");
    bool newSoFar = true;
    for (const QString &name : closeWrites) {
        const QByteArray now = FileContents(home->programFolder() + QLatin1Char('/') + name);
        const bool isNew = now == savedFiles[name];
        QVERIFY2(isNew || now == old[name], qPrintable(name + QStringLiteral(" is torn")));
        QVERIFY2(!isNew || newSoFar, qPrintable(name + QStringLiteral(" is new before an earlier file")));
        newSoFar = newSoFar && isNew;
        states << name + (isNew ? QStringLiteral(" new") : QStringLiteral(" old"));
    }
    // A file left under a temporary name is a whole new copy.
    const QStringList entries = QDir(home->programFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    for (const QString &entry : entries) {
        if (StoredFiles.contains(entry) || entry == QLatin1String("upload.log")
                     || entry == QLatin1String("instance.lock"))
            continue;
        const QString base = entry.section(QLatin1Char('.'), 0, 1);
        QVERIFY2(savedFiles.count(base), qPrintable(entry));
        QVERIFY2(FileContents(home->programFolder() + QLatin1Char('/') + entry) == savedFiles[base], qPrintable(entry));
        states << entry + QStringLiteral(" left over, whole");
    }
    qInfo("killed at %s: %s", qPrintable(moment), qPrintable(states.join(QStringLiteral(", "))));
}

// kill -9 at a random moment while the queue goes out, or soon after the
// termination request: a file that has left the stored queue has its row
// in the stored history, whatever the moment. Counted over the runs.
void TestFaultMatrix::killedWhileSending()
{
    constexpr int Files = 200;
    constexpr int HistoryRows = 100000;
    constexpr int Runs = 10;
    QRandomGenerator random(QRandomGenerator::global()->generate());
    const QByteArray oldRows = oldHistory(HistoryRows, "\r\n");
    int lostInAll = 0;
    QStringList seen;
    for (int run = 0; run < Runs; ++run) {
        ProgramHome &h = newHome();
        QStringList queued;
        QByteArray queue;
        for (int i = 0; i < Files; ++i) {
            queued << MakeFile(h.root + QStringLiteral("/files/f%1.bin").arg(i, 3, 10, QLatin1Char('0')), 64);
            queue += queued.back().toUtf8() + "\r\n";
        }
        QVERIFY(WriteFileContents(h.programFile("settings.ini"), "[global]\r\nautostart=1\r\n[login]\r\nname=demo\r\npass=heslo\r\n"));
        QVERIFY(WriteFileContents(h.programFile("files.dat"), queue));
        QVERIFY(WriteFileContents(h.programFile("log.dat"), oldRows));
        standIn = std::make_unique<StandIn>();
        QVERIFY2(standIn->start(Account), qPrintable(standIn->error()));
        env = h.environment();
        env.insert(QStringLiteral("PARCELO_API_HOST"), standIn->host());
        program = std::make_unique<QProcess>();
        h.start(*program, {}, {}, env);

        // Some files out, then the end asked for; the kill comes at once or
        // while the close saves (up to 120 ms after the request).
        const int sentBefore = int(random.bounded(5, Files / 2));
        // Spread over the 120 ms, one stretch a run, the moment within it at random.
        const int killAfterUs = run * (120000 / Runs) + int(random.bounded(0, 120000 / Runs));
        QVERIFY(QTest::qWaitFor([&] { return uploadEntries().size() >= sentBefore; }, Timeout));
        ::kill(pid_t(program->processId()), SIGTERM);
        QElapsedTimer since;
        since.start();
        spinUntil([&] { return since.nsecsElapsed() >= qint64(killAfterUs) * 1000; });
        program->kill();
        QVERIFY(program->waitForFinished(Timeout));

        const QByteArray history = FileContents(h.programFile("log.dat"));
        QVERIFY2(history.startsWith(oldRows), "the old rows changed");
        const QByteArray newRows = history.mid(oldRows.size());
        const QList<QByteArray> stored = FileContents(h.programFile("files.dat")).split('\n');
        int lost = 0;
        for (const QString &file : queued) {
            const QByteArray path = file.toUtf8();
            const bool stillQueued = stored.contains(path + '\r') || stored.contains(path);
            const qsizetype rows = newRows.count(QByteArray("\",\"" + path + "\",\""));
            QVERIFY2(rows <= 1, qPrintable(file + QStringLiteral(" has two rows")));
            if (!stillQueued && rows == 0)
                ++lost;
        }
        lostInAll += lost;
        seen << QStringLiteral("%1 sent, kill %2 ms after: %3 lost").arg(uploadEntries().size()).arg(killAfterUs / 1000).arg(lost);
        program.reset();
        standIn.reset();
        home.reset();
    }
    qInfo("%s", qPrintable(seen.join(QStringLiteral("; "))));
    QCOMPARE(lostInAll, 0);
}

QTEST_GUILESS_MAIN(TestFaultMatrix)
#include "tst_faultmatrix.moc"
