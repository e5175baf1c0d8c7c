// SPDX-License-Identifier: GPL-3.0-or-later

// What stands in the program folder in place of the program's own files: a
// FIFO, a folder, a socket or a device as settings.ini, files.dat, log.dat,
// instance.lock or upload.log. The real program, as a window and as
// --send, must never block on it, must say which file it is and what, and
// ends with status 1 where it cannot go on.

#include "support/programrun.h"
#include "support/randombytes.h"
#include "support/standin.h"
#include "support/testfiles.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>

namespace {

// A hang guard, not a timing check.
constexpr int Timeout = 20000;

enum class Thing { Fifo, Folder, Socket, Device };

const char *kindText(Thing thing, bool linkToDevice)
{
    switch (thing) {
    case Thing::Fifo:
        return "pojmenovaná roura (FIFO)";
    case Thing::Folder:
        return "složka";
    case Thing::Socket:
        return "soket";
    case Thing::Device:
        return linkToDevice ? "symbolický odkaz" : "znakové zařízení";
    }
    return "";
}

// Puts the thing at the path; false when it cannot be made here.
bool make(Thing thing, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    switch (thing) {
    case Thing::Fifo:
        return ::mkfifo(name.constData(), 0644) == 0;
    case Thing::Folder:
        return ::mkdir(name.constData(), 0755) == 0;
    case Thing::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof address.sun_path)
            return false;
        memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    case Thing::Device:
        // The null device itself where the test may make one; a link to it
        // otherwise.
        if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
            return true;
        return ::symlink("/dev/null", name.constData()) == 0;
    }
    return false;
}

bool isLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

class TestProgramFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void specialFiles_data();
    void specialFiles();
    void anotherUsersFifoAsTheLock();

private:
    ProgramHome &newHome(bool autostart);

    QTemporaryDir folder;
    std::unique_ptr<StandIn> standIn;
    std::unique_ptr<ProgramHome> home;
    int homes = 0;
};

void TestProgramFiles::initTestCase()
{
    QVERIFY(folder.isValid());
    // As root the program may run as another user, who must reach its folders.
    if (::geteuid() == 0)
        QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0711) == 0);
}

void TestProgramFiles::cleanup()
{
    standIn.reset();
    home.reset();
}

ProgramHome &TestProgramFiles::newHome(bool autostart)
{
    const QString root = folder.filePath(QString::number(++homes));
    home = std::make_unique<ProgramHome>(root, ProgramHome::OwnRuntime(root));
    QDir().mkpath(home->programFolder());
    QDir().mkpath(root + QStringLiteral("/work"));
    WriteFileContents(home->programFile("settings.ini"), QByteArray("[global]\r\nautostart=") + (autostart ? "1" : "0")
                                                             + "\r\n[login]\r\nname=demo\r\npass=demo\r\n");
    WriteFileContents(home->programFile("log.dat"), "\"1.1.2026 10:00:00\",\"/old\",\"http://old/x\",\"v pořádku\"\r\n");
    WriteFileContents(root + QStringLiteral("/work/a.bin"), RandomBytes(3000));
    WriteFileContents(root + QStringLiteral("/work/b.bin"), RandomBytes(5000));
    return *home;
}

void TestProgramFiles::specialFiles_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<Thing>("thing");
    QTest::addColumn<bool>("window");

    const std::pair<const char *, Thing> things[] = {
        {"FIFO", Thing::Fifo}, {"folder", Thing::Folder}, {"socket", Thing::Socket}, {"device", Thing::Device}};
    for (const char *place : {"settings.ini", "files.dat", "log.dat", "instance.lock", "upload.log"})
        for (const auto &[name, thing] : things)
            for (const bool window : {true, false})
                QTest::addRow("%s as %s, %s", name, place, window ? "window" : "--send")
                    << QString::fromLatin1(place) << thing << window;
}

void TestProgramFiles::specialFiles()
{
    QFETCH(QString, place);
    QFETCH(Thing, thing);
    QFETCH(bool, window);

    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({QStringLiteral("--account"), QStringLiteral("demo:demo")}), qPrintable(standIn->error()));
    ProgramHome &h = newHome(true);
    const QString path = h.programFolder() + QLatin1Char('/') + place;
    // The window sends what is queued, --send what it is given.
    if (place != QLatin1String("files.dat"))
        QVERIFY(WriteFileContents(h.programFile("files.dat"), h.root.toUtf8() + "/work/a.bin\r\n"));
    QFile::remove(path);
    QVERIFY(make(thing, path));
    const bool linked = isLink(path);
    // Only the lock file is never used through a link.
    const bool followed = place != QLatin1String("instance.lock");
    const QString said = QStringLiteral("Soubor %1 není obyčejný soubor, ale %2.")
                             .arg(path, QString::fromUtf8(kindText(thing, linked && !followed)));
    QVERIFY(h.setAnswers({QStringLiteral("OK")}));

    QProcessEnvironment env = h.environment();
    env.insert(QStringLiteral("PARCELO_API_HOST"), standIn->host());
    QProcess program;
    const QStringList arguments =
        window ? QStringList{} : QStringList{QStringLiteral("--send"), QStringLiteral("a.bin"), QStringLiteral("b.bin")};
    h.start(program, arguments, h.root + QStringLiteral("/work"), env);

    // Files the program cannot do without end the start at once; without
    // the activity log (and, for --send, without the lock, which only finds
    // a window), it goes on and sends.
    const bool needed = window ? place != QLatin1String("upload.log")
                               : place == QLatin1String("settings.ini") || place == QLatin1String("log.dat");
    if (window && !needed) {
        QVERIFY(QTest::qWaitFor([&] { return standIn->uploads().size() == 1; }, Timeout));
        ::kill(pid_t(program.processId()), SIGTERM);
    }
    const ProgramOutput result = FinishedOutput(program, Timeout);
    QVERIFY2(result.status >= 0, "the program did not end by itself");
    if (!window && place == QLatin1String("files.dat")) {
        // Never touched by --send: nothing to say.
        QCOMPARE(result.status, 0);
        QVERIFY2(!result.err.contains(QStringLiteral("obyčejný")), qPrintable(result.err));
    } else {
        QVERIFY2(result.err.contains(said), qPrintable(result.err));
        QCOMPARE(result.status, needed ? 1 : 0);
    }
    if (needed) {
        QCOMPARE(standIn->uploads().size(), 0);
        if (window) {
            const QStringList boxes = h.shownBoxes();
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes[0].startsWith(QStringLiteral("error OK Parcelo Uploader nemůže použít své soubory ve "
                                                        "složce %1 a ukončí se.\\r\\n")
                                             .arg(h.programFolder()))
                         && boxes[0].contains(said),
                     qPrintable(boxes[0]));
        }
    } else {
        QCOMPARE(standIn->uploads().size(), window ? 1 : 2);
        QVERIFY(!result.err.contains(QStringLiteral("has not ended")));
    }
    // What stands there is left as it was.
    QCOMPARE(isLink(path), linked);
    struct stat st;
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0);
    QVERIFY(!S_ISREG(st.st_mode));
}

// A FIFO as the lock file, another user's in a shared folder (mode 1777)
// where the program's user may read it but not write it: the start used to
// wait for a writer for good.
void TestProgramFiles::anotherUsersFifoAsTheLock()
{
    if (::geteuid() != 0)
        QSKIP("the FIFO must belong to another user: root makes it and the program runs as nobody");
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user nobody to run the program as");
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start({QStringLiteral("--account"), QStringLiteral("demo:demo")}), qPrintable(standIn->error()));
    ProgramHome &h = newHome(false);
    const QString lock = h.programFile("instance.lock");
    QVERIFY(::chmod(QFile::encodeName(h.programFolder()).constData(), 01777) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0644) == 0);
    for (const char *file : {"settings.ini", "log.dat"})
        QVERIFY(::chown(QFile::encodeName(h.programFile(file)).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
    // The build folder may be closed to other users: nobody runs a copy.
    const QString copy = h.root + QStringLiteral("/parcelo-uploader");
    QVERIFY(QFile::copy(h.executable, copy));
    h.executable = copy;
    for (const QString &path : QStringList{h.root, h.root + QStringLiteral("/home"), h.root + QStringLiteral("/runtime"),
                                h.answersFile(), copy})
        QVERIFY(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;

    for (const bool window : {true, false}) {
        QVERIFY(h.setAnswers({QStringLiteral("OK")}));
        QProcess program;
        QProcessEnvironment env = h.environment();
        env.insert(QStringLiteral("PARCELO_API_HOST"), standIn->host());
        h.start(program, window ? QStringList{} : QStringList{QStringLiteral("--send"), QStringLiteral("a.bin")},
                h.root + QStringLiteral("/work"), env, [uid, gid] {
                    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                        ::_exit(127);
                    ::prctl(PR_SET_PDEATHSIG, SIGTERM); // the change of user cleared it
                });
        const ProgramOutput result = FinishedOutput(program, Timeout);
        QVERIFY2(result.status >= 0, "the program did not end by itself");
        QVERIFY2(result.err.contains(QStringLiteral("Soubor %1 není obyčejný soubor, ale pojmenovaná roura (FIFO).")
                                         .arg(lock)),
                 qPrintable(result.err));
        // The window cannot run without its lock; --send stores its row in
        // log.dat under the history's own lock and needs none.
        QCOMPARE(result.status, window ? 1 : 0);
    }
}

QTEST_GUILESS_MAIN(TestProgramFiles)
#include "tst_programfiles.moc"
