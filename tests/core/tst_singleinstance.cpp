// SPDX-License-Identifier: GPL-3.0-or-later

// One running program per program folder: the folder's lock, the socket the
// holder records in it, and the hand-over of a later start's command line.

#include "core/definitions.h"
#include "core/filepath.h"
#include "core/handover.h"
#include "core/handoverinbox.h"
#include "core/historyplace.h"
#include "core/instancelock.h"
#include "core/singleinstance.h"
#include "support/instancesocket.h"
#include "support/testfiles.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A listening socket of the test's own at the path.
FileDescriptor listenRaw(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof address.sun_path)
        return {};
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::bind(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd.get(), 8) != 0)
        fd.reset();
    return fd;
}

QByteArray word(uint32_t v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4); // the test machine is little endian
}

QByteArray header(uint32_t kind, uint32_t length)
{
    return QByteArray("PUH2") + word(kind) + word(length);
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

uid_t ownerOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}

// Waits, without running the event loop, until a connection to the
// instance waits to be accepted.
bool connectionPending(SingleInstance &instance)
{
    const auto *server = instance.findChild<QLocalServer *>();
    if (!server)
        return false;
    pollfd listening{int(server->socketDescriptor()), POLLIN, 0};
    int ready;
    while ((ready = ::poll(&listening, 1, 10000)) < 0 && errno == EINTR) {
    }
    return ready == 1;
}

// Whether a socket of that name fits in a socket address.
bool socketPathFits(const QString &folder)
{
    // As the program makes it: the folder, one of its own, the socket.
    return QFile::encodeName(folder + QStringLiteral("/parcelo-uploader-XXXXXX/socket")).size()
           < qsizetype(sizeof(sockaddr_un::sun_path));
}

// Short waits, for tests that make a start give up.
constexpr HandOverTiming Quick{300, 2000, 2000};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void framesRoundTrip_data();
    void framesRoundTrip();
    void historyRowFramesRoundTrip();
    void malformedFramesAreRejected_data();
    void malformedFramesAreRejected();
    void oneLockPerFolderWhateverItsSpelling_data();
    void oneLockPerFolderWhateverItsSpelling();
    void lockFileNotOurOwnIsNeverUsed_data();
    void lockFileNotOurOwnIsNeverUsed();
    void claimMakesOneInstance();
    void socketFolderIsPrivateAndFresh_data();
    void socketFolderIsPrivateAndFresh();
    void handOverNeedsTheLockHolderItself();
    void staleSocketOfAKilledHolderIsCleared();
    void garbageAndSilentPeersAreDropped();
    void drippingAndFloodingPeersAreCut();
    void busyInstanceIsWaitedFor();
    void senderThatGaveUpLeavesNothingKept();
    void endingInstanceIsWaitedFor();
    void holderThatCannotBeReachedIsNeverJoined_data();
    void holderThatCannotBeReachedIsNeverJoined();
    void endClearsTheRecordAndTheSocket();

private:
    QString folder(const QString &name) const { return scratch.filePath(name); }
    // Where a socket of the test's own fits, whatever the length of TMPDIR.
    QString socketPath(const QString &name) const { return runtime.filePath(name); }
    // The user's runtime folder, short as /run/user/ID is: the program's
    // socket fits in it, which need not be so in a long TMPDIR.
    QTemporaryDir runtime{QStringLiteral("/tmp/parcelo-runtime-XXXXXX")};
    QTemporaryDir scratch;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(runtime.isValid());
    QVERIFY(scratch.isValid());
    QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
}

void TestSingleInstance::framesRoundTrip_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("folder");
    QTest::newRow("no arguments") << QStringList{} << QString() << "/home/u";
    QTest::newRow("paths") << QStringList{"a b.txt", "/tmp/x", "../y"} << "token-123" << "/home/u/there";
    QTest::newRow("empty and Czech") << QStringList{"", "Dokumenty/žluťoučký kůň.txt"} << QString()
                                     << "/home/u/Stažené";
    // Names from old archives, Latin-1 and Latin-2, in a folder of the same kind: their bytes arrive.
    QTest::newRow("names that are not UTF-8")
        << QStringList{PathFromBytes("lat1-\xe9t\xe9.txt"), PathFromBytes("\xe8" "esk\xfd.txt")} << "t"
        << PathFromBytes("/home/u/archiv-\xe9");
}

void TestSingleInstance::framesRoundTrip()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, token);
    QFETCH(QString, folder);
    const QByteArray frame =
        HandOverFrame::Encode({.Arguments = arguments, .ActivationToken = token, .WorkingFolder = folder});
    const auto head = HandOverFrame::ReadHeader(frame.left(HandOverFrame::HeaderSize));
    QVERIFY(head);
    QCOMPARE(head->kind, HandOverFrame::Kind::CommandLine);
    QCOMPARE(head->payloadLength, frame.size() - HandOverFrame::HeaderSize);
    const auto decoded = HandOverFrame::DecodeCommandLine(frame.mid(HandOverFrame::HeaderSize));
    QVERIFY(decoded);
    QCOMPARE(decoded->Arguments, arguments);
    QCOMPARE(decoded->ActivationToken, token);
    QCOMPARE(decoded->WorkingFolder, folder);
    for (qsizetype i = 0; i < arguments.size(); ++i)
        QCOMPARE(PathBytes(decoded->Arguments[i]), PathBytes(arguments[i]));
}

void TestSingleInstance::historyRowFramesRoundTrip()
{
    const std::vector<THistoryRow> rows{
        HistoryRowOf(QStringLiteral("31.12.2026 4:44:13"), QStringLiteral("/home/u/žluťoučký kůň.txt"),
         QStringLiteral("https://parcelo.cz/x"), QStringLiteral("v pořádku")),
        // A failed one: no address.
        HistoryRowOf(QStringLiteral("31.12.2026 4:45:00"), QStringLiteral("/tmp/\"a, b\""), QString(), QStringLiteral("chyba přenosu")),
        // A name that is not UTF-8 keeps its bytes.
        HistoryRowOf(QStringLiteral("31.12.2026 4:46:00"), PathFromBytes("/tmp/lat1-\xe9t\xe9.txt"),
                     QStringLiteral("https://parcelo.cz/y"), QStringLiteral("v pořádku")),
    };
    const QByteArray frame = HandOverFrame::EncodeHistoryRows(rows);
    const auto head = HandOverFrame::ReadHeader(frame.left(HandOverFrame::HeaderSize));
    QVERIFY(head);
    QCOMPARE(head->kind, HandOverFrame::Kind::HistoryRows);
    QCOMPARE(head->payloadLength, frame.size() - HandOverFrame::HeaderSize);
    const auto decoded = HandOverFrame::DecodeHistoryRows(frame.mid(HandOverFrame::HeaderSize));
    QVERIFY(decoded);
    QCOMPARE(decoded->size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const THistoryRow &row = (*decoded)[i];
        QCOMPARE((QStringList{row.Time.toString(), row.File.toString(), row.Url.toString(), row.Result}),
                 (QStringList{rows[i].Time.toString(), rows[i].File.toString(), rows[i].Url.toString(), rows[i].Result}));
        QCOMPARE(PathBytes(row.File.toString()), PathBytes(rows[i].File.toString()));
    }
    // Rows stored already travel with their place in the history file.
    std::vector<PlacedHistoryRow> placed;
    for (size_t i = 0; i < rows.size(); ++i)
        placed.push_back({rows[i], {64769, 131075 + i, int64_t(1000 * i)}});
    const QByteArray storedFrame = HandOverFrame::EncodeStoredHistoryRows(placed);
    QCOMPARE(HandOverFrame::ReadHeader(storedFrame.left(HandOverFrame::HeaderSize))->kind,
             HandOverFrame::Kind::StoredHistoryRows);
    const auto stored = HandOverFrame::DecodeStoredHistoryRows(storedFrame.mid(HandOverFrame::HeaderSize));
    QVERIFY(stored);
    QCOMPARE(stored->size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        const PlacedHistoryRow &got = (*stored)[i];
        QCOMPARE(got.Place.Device, placed[i].Place.Device);
        QCOMPARE(got.Place.Inode, placed[i].Place.Inode);
        QCOMPARE(got.Place.Offset, placed[i].Place.Offset);
        QCOMPARE(PathBytes(got.Row.File.toString()), PathBytes(rows[i].File.toString()));
        QCOMPARE(got.Row.Url.toString(), rows[i].Url.toString());
    }
    // A place written otherwise than the sender writes it, or none at all.
    QByteArray odd = storedFrame.mid(HandOverFrame::HeaderSize);
    const QByteArray device = QByteArray::number(64769);
    QVERIFY(!HandOverFrame::DecodeStoredHistoryRows(odd.replace(4, device.size(), QByteArray("00005"))));
    QVERIFY(!HandOverFrame::DecodeStoredHistoryRows(HandOverFrame::EncodeHistoryRows(rows).mid(HandOverFrame::HeaderSize)));
    // Nor is one frame kind read as the other.
    QVERIFY(!HandOverFrame::DecodeHistoryRows(HandOverFrame::Encode({.Arguments = {"/a"}}).mid(HandOverFrame::HeaderSize)));
}

void TestSingleInstance::malformedFramesAreRejected_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("headAccepted");
    QTest::addColumn<QByteArray>("payload");
    const QByteArray good = header(1, 8);
    // A refused header ends the exchange before any payload is read.
    QTest::newRow("wrong magic") << (QByteArray("HTTP") + word(1) + word(8)) << false << QByteArray();
    QTest::newRow("the frame of an older version") << (QByteArray("PUH1") + word(8) + word(0)) << false << QByteArray();
    QTest::newRow("a kind this program does not take") << header(3, 16) << false << QByteArray();
    QTest::newRow("short header") << QByteArray("PUH2") << false << QByteArray();
    QTest::newRow("huge length") << header(1, HandOverFrame::MaxPayload + 1) << false << QByteArray();
    QTest::newRow("length below a token and a folder") << header(1, 7) << false << QByteArray();
    QTest::newRow("empty payload") << good << true << QByteArray();
    QTest::newRow("only the token") << good << true << word(0);
    QTest::newRow("length past the end") << good << true << (word(0) + word(0) + word(100) + "abc");
    QTest::newRow("cut length word") << good << true << (word(0) + word(0) + "ab");
    // A path may be any bytes; the token and a row's other cells are text.
    QTest::newRow("a token that is not UTF-8") << good << true << (word(2) + "\xc3\x28" + word(0));
    QTest::newRow("NUL in a path") << good << true << (word(0) + word(0) + word(3) + QByteArray("a\0b", 3));
    const QByteArray rows = header(2, 16);
    QTest::newRow("rows shorter than one row's lengths") << header(2, 15) << false << QByteArray();
    QTest::newRow("no rows") << rows << true << QByteArray();
    QTest::newRow("three cells") << rows << true << (word(0) + word(0) + word(0));
    QTest::newRow("a row and a cell") << rows << true << (word(0) + word(0) + word(0) + word(0) + word(0));
    QTest::newRow("NUL in a row's path") << rows << true << (word(0) + word(3) + QByteArray("a\0b", 3) + word(0) + word(0));
    QTest::newRow("a row cut short") << rows << true << (word(0) + word(0) + word(0) + word(5) + "ab");
    QTest::newRow("an address that is not UTF-8") << rows << true << (word(0) + word(1) + "a" + word(1) + "\xe9" + word(0));
}

void TestSingleInstance::malformedFramesAreRejected()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, headAccepted);
    QFETCH(QByteArray, payload);
    const auto header = HandOverFrame::ReadHeader(head);
    QCOMPARE(bool(header), headAccepted);
    if (!header)
        return;
    if (header->kind == HandOverFrame::Kind::CommandLine)
        QVERIFY(!HandOverFrame::DecodeCommandLine(payload));
    else
        QVERIFY(!HandOverFrame::DecodeHistoryRows(payload));
}

void TestSingleInstance::oneLockPerFolderWhateverItsSpelling_data()
{
    QTest::addColumn<QString>("spelling"); // of the folder "spelled", for the second taker
    QTest::newRow("the same") << "spelled";
    QTest::newRow("with a trailing slash and a dot") << "spelled/./";
    QTest::newRow("through a symbolic link") << "link";
    QTest::newRow("through a parent's link") << "parent-link/spelled";
}

void TestSingleInstance::oneLockPerFolderWhateverItsSpelling()
{
    QFETCH(QString, spelling);
    const QString real = folder(QStringLiteral("spelled"));
    QVERIFY(QDir().mkpath(real));
    QFile::link(real, folder(QStringLiteral("link")));
    QFile::link(scratch.path(), folder(QStringLiteral("parent-link")));

    InstanceLock first = InstanceLock::Take(real);
    QCOMPARE(first.state(), InstanceLock::State::Held);
    QCOMPARE(modeOf(real + QStringLiteral("/instance.lock")), 0600);
    InstanceLock second = InstanceLock::Take(folder(spelling));
    QCOMPARE(second.state(), InstanceLock::State::HeldElsewhere);
    QVERIFY(!second.tryTake());
    // The holder's record is what the second one finds.
    QVERIFY(first.writeRecord(QStringLiteral("/some/socket")));
    const auto record = second.record();
    QVERIFY(record);
    QCOMPARE(record->Pid, ::getpid());
    QCOMPARE(record->SocketPath, QStringLiteral("/some/socket"));
    // Once the holder has gone, it is the second's.
    first = InstanceLock();
    QVERIFY(second.tryTake());
    QCOMPARE(second.state(), InstanceLock::State::Held);
    QVERIFY(!second.record()); // the holder wiped its record
}

void TestSingleInstance::lockFileNotOurOwnIsNeverUsed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("writable by others") << "open";
    QTest::newRow("a symbolic link") << "link";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("another user's") << "foreign";
}

void TestSingleInstance::lockFileNotOurOwnIsNeverUsed()
{
    QFETCH(QString, kind);
    const QString programFolder = folder(QStringLiteral("unusable-") + kind);
    const QString lockFile = programFolder + QStringLiteral("/instance.lock");
    QVERIFY(QDir().mkpath(programFolder));
    if (kind == QLatin1String("open")) {
        QVERIFY(WriteFileContents(lockFile, "x"));
        QVERIFY(::chmod(QFile::encodeName(lockFile).constData(), 0666) == 0);
    } else if (kind == QLatin1String("link")) {
        QVERIFY(WriteFileContents(folder(QStringLiteral("target-") + kind), "x"));
        QVERIFY(QFile::link(folder(QStringLiteral("target-") + kind), lockFile));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(lockFile));
    } else {
        if (::geteuid() != 0)
            QSKIP("needs root to give a file to another user");
        QVERIFY(WriteFileContents(lockFile, "x"));
        QVERIFY(::chown(QFile::encodeName(lockFile).constData(), 65534, 65534) == 0);
    }
    const InstanceLock lock = InstanceLock::Take(programFolder);
    QCOMPARE(lock.state(), InstanceLock::State::Unusable);
    QVERIFY(!lock.problem().isEmpty());
    const SingleInstance::Claim claim = SingleInstance::ClaimInstance(programFolder, {}, Quick);
    QCOMPARE(claim.outcome, SingleInstance::Claim::Outcome::Unlockable);
    QVERIFY(!claim.instance);
}

void TestSingleInstance::claimMakesOneInstance()
{
    const QString programFolder = folder(QStringLiteral("claim"));
    HandOverInbox inbox;
    SingleInstance::Claim first = SingleInstance::ClaimInstance(programFolder, {});
    QCOMPARE(first.outcome, SingleInstance::Claim::Outcome::Listening);
    QVERIFY(first.instance);
    first.instance->setInbox(&inbox);
    QSignalSpy received(first.instance.get(), &SingleInstance::handOverReceived);
    QCOMPARE(SingleInstance::RecordedSocket(programFolder), first.instance->socketPath());

    std::atomic<int> second{-1};
    std::thread start([&] {
        second = int(SingleInstance::ClaimInstance(
                         programFolder, {.Arguments = {"b c", "/x"}, .ActivationToken = "tok", .WorkingFolder = "/w"})
                         .outcome);
    });
    QTRY_COMPARE(received.count(), 1);
    start.join();
    QCOMPARE(second.load(), int(SingleInstance::Claim::Outcome::HandedOver));
    QVERIFY(!inbox.isEmpty());
    QCOMPARE(inbox.first().Arguments, (QStringList{"b c", "/x"}));
    QCOMPARE(inbox.first().ActivationToken, QStringLiteral("tok"));
    QCOMPARE(HandOverInbox::AbsoluteArguments(inbox.first()), (QStringList{"/w/b c", "/x"}));

    // A program folder that cannot even be made holds nothing to protect:
    // the start runs, and says why nobody can hand over to it.
    QVERIFY(WriteFileContents(folder(QStringLiteral("plain-file")), "x"));
    const SingleInstance::Claim alone = SingleInstance::ClaimInstance(folder(QStringLiteral("plain-file/sub")), {});
    QCOMPARE(alone.outcome, SingleInstance::Claim::Outcome::Alone);
    QVERIFY(!alone.problem.isEmpty());
}

void TestSingleInstance::socketFolderIsPrivateAndFresh_data()
{
    QTest::addColumn<QString>("runtimeKind"); // "private", "open" (others may enter), "unset"
    QTest::addColumn<QString>("tmpKind");     // "sticky", "open" (others may write, no sticky bit)
    QTest::newRow("the private runtime folder") << "private" << "sticky";
    QTest::newRow("a runtime folder others may enter") << "open" << "sticky";
    QTest::newRow("no runtime folder") << "unset" << "sticky";
    QTest::newRow("no runtime folder, a temporary folder anyone may write") << "unset" << "open";
}

void TestSingleInstance::socketFolderIsPrivateAndFresh()
{
    QFETCH(QString, runtimeKind);
    QFETCH(QString, tmpKind);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString openRuntime = folder(QStringLiteral("open-runtime-") + tag);
    const QString tmp = folder(QStringLiteral("tmp-") + tag);
    QVERIFY(QDir().mkpath(openRuntime) && QDir().mkpath(tmp));
    QVERIFY(::chmod(QFile::encodeName(openRuntime).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(tmp).constData(), tmpKind == QLatin1String("sticky") ? 01777 : 0777) == 0);
    // The folder an older version would have used, taken by someone else.
    QVERIFY(QDir().mkpath(tmp + QStringLiteral("/parcelo-uploader-%1").arg(::geteuid())));
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeKind == QLatin1String("open"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(openRuntime));
    else if (runtimeKind == QLatin1String("unset"))
        qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));

    const SingleInstance::Claim claim = SingleInstance::ClaimInstance(folder(QStringLiteral("private-") + tag), {});
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qunsetenv("TMPDIR");
    QCOMPARE(claim.outcome, SingleInstance::Claim::Outcome::Listening);
    const QString socket = claim.instance->socketPath();
    const QString socketFolder = QFileInfo(socket).path();
    const QString parent = QFileInfo(socketFolder).path();
    // A folder of its own, this user's, that nobody else may enter.
    QCOMPARE(modeOf(socketFolder), 0700);
    QCOMPARE(ownerOf(socketFolder), ::geteuid());
    QVERIFY(QFileInfo(socketFolder).fileName().startsWith(QLatin1String("parcelo-uploader-")));
    QVERIFY(QFileInfo(socketFolder).fileName() != QStringLiteral("parcelo-uploader-%1").arg(::geteuid()));
    // The first folder that may hold it and where its name fits, /tmp at
    // the latest; never in a folder anyone may rename things in.
    if (runtimeKind == QLatin1String("private"))
        QCOMPARE(parent, runtime.path());
    else if (tmpKind == QLatin1String("sticky") && socketPathFits(tmp))
        QCOMPARE(parent, tmp);
    else
        QCOMPARE(parent, QStringLiteral("/tmp"));
    QVERIFY(parent != openRuntime);
    QCOMPARE(modeOf(socket) & 077, 0);
}

void TestSingleInstance::handOverNeedsTheLockHolderItself()
{
    // The record names a socket on which another process of this user
    // listens, not the holder: it is never given the command line.
    const QString programFolder = folder(QStringLiteral("impostor"));
    InstanceLock holder = InstanceLock::Take(programFolder);
    QCOMPARE(holder.state(), InstanceLock::State::Held);
    const QString socket = socketPath(QStringLiteral("impostor.sock"));
    // Made before the fork: the child only makes system calls.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socket);
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    int toChild[2];
    QVERIFY(::pipe(toChild) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listening, 1) != 0)
            ::_exit(2);
        char go;
        [[maybe_unused]] ssize_t ready = ::read(toChild[0], &go, 1);
        const int connection = ::accept(listening, nullptr, nullptr);
        char byte;
        // Exit status 1: it was sent something.
        ::_exit(connection >= 0 && ::recv(connection, &byte, 1, 0) > 0 ? 1 : 0);
    }
    QTRY_VERIFY(QFileInfo::exists(socket));
    QVERIFY(holder.writeRecord(socket));
    QCOMPARE(SingleInstance::HandOver(*holder.record(), {.Arguments = {"/secret"}}, 1000),
             SingleInstance::HandOverOutcome::Unreachable);
    [[maybe_unused]] ssize_t sent = ::write(toChild[1], "g", 1);
    ::close(toChild[1]);
    ::close(toChild[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestSingleInstance::staleSocketOfAKilledHolderIsCleared()
{
    // What a holder killed with -9 leaves: its record, its socket folder
    // and a socket nobody listens on.
    const QString programFolder = folder(QStringLiteral("stale"));
    const QString lockFile = programFolder + QStringLiteral("/instance.lock");
    QByteArray staleFolder = QFile::encodeName(runtime.path()) + "/parcelo-uploader-XXXXXX";
    QVERIFY(::mkdtemp(staleFolder.data()));
    const QString staleSocket = QFile::decodeName(staleFolder) + QStringLiteral("/socket");
    QVERIFY(listenRaw(staleSocket).isOpen()); // closed again: nobody listens
    QByteArray record;
    {
        InstanceLock killed = InstanceLock::Take(programFolder);
        QVERIFY(killed.writeRecord(staleSocket));
        record = FileContents(lockFile);
    }
    // The record stays, as a kill leaves it; the lock went with the process.
    QVERIFY(WriteFileContents(lockFile, record));
    QVERIFY(QFileInfo::exists(staleSocket));
    QCOMPARE(SingleInstance::RecordedSocket(programFolder), staleSocket);

    const SingleInstance::Claim next = SingleInstance::ClaimInstance(programFolder, {}, Quick);
    QCOMPARE(next.outcome, SingleInstance::Claim::Outcome::Listening);
    QVERIFY(!QFileInfo::exists(staleSocket));
    QVERIFY(!QFileInfo::exists(QFileInfo(staleSocket).path()));
    QCOMPARE(SingleInstance::RecordedSocket(programFolder), next.instance->socketPath());
}

void TestSingleInstance::garbageAndSilentPeersAreDropped()
{
    const QString programFolder = folder(QStringLiteral("peers"));
    HandOverInbox inbox;
    SingleInstance::Claim running = SingleInstance::ClaimInstance(programFolder, {});
    QVERIFY(running.instance);
    running.instance->setInbox(&inbox);
    running.instance->setReadTimeout(200);
    const QString path = running.instance->socketPath();

    auto closedByServer = [](const FileDescriptor &fd) {
        char byte;
        return ::recv(fd.get(), &byte, 1, MSG_DONTWAIT) == 0;
    };
    QList<QByteArray> garbage{QByteArray("GET / HTTP/1.0\r\n\r\n"), header(7, 8) + word(0) + word(0),
                              header(1, 12) + word(0) + word(0) + word(50)};
    std::vector<FileDescriptor> peers;
    for (const QByteArray &bytes : garbage) {
        peers.push_back(ConnectToInstance(path));
        QVERIFY(peers.back().isOpen());
        QVERIFY(::send(peers.back().get(), bytes.constData(), size_t(bytes.size()), 0) == bytes.size());
    }
    peers.push_back(ConnectToInstance(path)); // says nothing at all
    for (const FileDescriptor &peer : peers)
        QTRY_VERIFY(closedByServer(peer));
    QVERIFY(inbox.isEmpty());

    // The instance still takes a proper hand-over afterwards.
    std::atomic<int> outcome{-1};
    std::thread second([&] { outcome = int(SingleInstance::ClaimInstance(programFolder, {.Arguments = {"/z"}}).outcome); });
    QTRY_VERIFY(!inbox.isEmpty());
    second.join();
    QCOMPARE(outcome.load(), int(SingleInstance::Claim::Outcome::HandedOver));
}

void TestSingleInstance::drippingAndFloodingPeersAreCut()
{
    const QString programFolder = folder(QStringLiteral("flood"));
    HandOverInbox inbox;
    SingleInstance::Claim running = SingleInstance::ClaimInstance(programFolder, {});
    QVERIFY(running.instance);
    running.instance->setInbox(&inbox);
    const QString path = running.instance->socketPath();
    const auto closedByServer = [](const FileDescriptor &fd) {
        char byte;
        const ssize_t got = ::recv(fd.get(), &byte, 1, MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    };

    // A byte every 200 ms is never silent for the read time-out, and would
    // bring its frame in whole after some seconds: the deadline ends it first.
    running.instance->setConnectionDeadline(500);
    const QByteArray frame = HandOverFrame::Encode({.Arguments = {QStringLiteral("/dripped")}});
    const FileDescriptor drip = ConnectToInstance(path);
    QVERIFY(drip.isOpen());
    qsizetype dripped = 0;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (closedByServer(drip))
                return true;
            if (dripped < frame.size() && clock.elapsed() >= 200 * dripped)
                dripped += std::max<ssize_t>(0, ::send(drip.get(), frame.constData() + dripped, 1, MSG_NOSIGNAL));
            return false;
        },
        20000));
    QVERIFY2(dripped < frame.size(), "the whole frame went out before the connection was cut");
    QVERIFY(inbox.isEmpty());

    // Forty connections at once from one process, each with a byte of a
    // header: all but a few are closed at once, long before any time-out.
    running.instance->setConnectionDeadline(60000);
    running.instance->setReadTimeout(60000);
    std::vector<FileDescriptor> flood;
    for (int i = 0; i < 40; ++i) {
        flood.push_back(ConnectToInstance(path));
        QVERIFY(flood.back().isOpen());
        QCOMPARE(::send(flood.back().get(), "P", 1, MSG_NOSIGNAL), ssize_t(1));
    }
    const auto cut = [&] {
        return int(std::count_if(flood.begin(), flood.end(), closedByServer));
    };
    QTRY_VERIFY_WITH_TIMEOUT(cut() >= 40 - SingleInstance::MaxConnectionsOfOnePeer, 10000);

    // Another start is not kept out by them: a child hands its frame over
    // while the flood's last connections are still open.
    const QByteArray handOver = HandOverFrame::Encode({.Arguments = {QStringLiteral("/wanted")}});
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        char answer = 0;
        const bool taken = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                           && ::send(fd, handOver.constData(), size_t(handOver.size()), MSG_NOSIGNAL) == handOver.size()
                           && ::recv(fd, &answer, 1, 0) == 1 && answer == HandOverFrame::Acknowledgement;
        ::_exit(taken ? 0 : 1);
    }
    int status = -1;
    if (!QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        QFAIL("the hand-over was not answered");
    }
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(!inbox.isEmpty());
    QCOMPARE(inbox.first().Arguments, QStringList{QStringLiteral("/wanted")});
    QVERIFY(cut() < 40);
}

void TestSingleInstance::busyInstanceIsWaitedFor()
{
    // The running program is busy (its event loop does not run for a
    // while): the later start waits for its answer, and ends with 0 only
    // once the command line is kept.
    const QString programFolder = folder(QStringLiteral("busy"));
    HandOverInbox inbox;
    SingleInstance::Claim running = SingleInstance::ClaimInstance(programFolder, {});
    QVERIFY(running.instance);
    running.instance->setInbox(&inbox);
    std::atomic<int> outcome{-1};
    std::thread second([&] {
        outcome = int(SingleInstance::ClaimInstance(programFolder, {.Arguments = {"/later"}}).outcome);
    });
    // The later start has reached the program while its event loop did not
    // run; only then does the program get to it.
    QVERIFY(connectionPending(*running.instance));
    QTRY_COMPARE(outcome.load(), int(SingleInstance::Claim::Outcome::HandedOver));
    second.join();
    QCOMPARE(inbox.first().Arguments, QStringList{"/later"});
}

void TestSingleInstance::senderThatGaveUpLeavesNothingKept()
{
    // A start whose patience ran out while the program was busy has told its
    // user it failed: the program, reading its frame later, keeps nothing.
    const QString programFolder = folder(QStringLiteral("gave-up"));
    HandOverInbox inbox;
    SingleInstance::Claim running = SingleInstance::ClaimInstance(programFolder, {});
    QVERIFY(running.instance);
    running.instance->setInbox(&inbox);
    const auto holder = InstanceLock::Peek(programFolder);
    QVERIFY(holder);
    QSignalSpy ended(running.instance.get(), &SingleInstance::connectionEnded);
    QCOMPARE(SingleInstance::HandOver(*holder, {.Arguments = {"/given-up"}}, 100),
             SingleInstance::HandOverOutcome::NoAnswer);
    // The event loop runs: the frame is read and answered into nothing.
    QVERIFY(ended.wait());
    QVERIFY(inbox.isEmpty());
}

void TestSingleInstance::endingInstanceIsWaitedFor()
{
    // The running program saves for its end and takes nothing more: the
    // later start waits for it to let go of the folder and becomes the
    // running program itself, with its own command line.
    const QString programFolder = folder(QStringLiteral("ending"));
    HandOverInbox inbox;
    SingleInstance::Claim running = SingleInstance::ClaimInstance(programFolder, {});
    QVERIFY(running.instance);
    running.instance->setInbox(&inbox);
    inbox.stopTaking();
    QThread *testThread = QThread::currentThread();
    std::unique_ptr<SingleInstance> next;
    std::atomic<bool> done{false};
    QSignalSpy ended(running.instance.get(), &SingleInstance::connectionEnded);
    std::thread second([&] {
        SingleInstance::Claim claim = SingleInstance::ClaimInstance(programFolder, {.Arguments = {"/mine"}});
        if (claim.instance)
            claim.instance->moveToThread(testThread);
        next = std::move(claim.instance);
        done = true;
    });
    // The later start has been told the program is ending.
    QVERIFY(ended.wait());
    running.instance.reset(); // the program has ended
    QTRY_VERIFY(done.load());
    second.join();
    QVERIFY(inbox.isEmpty());
    QVERIFY(next);
    QCOMPARE(SingleInstance::RecordedSocket(programFolder), next->socketPath());
}

void TestSingleInstance::holderThatCannotBeReachedIsNeverJoined_data()
{
    QTest::addColumn<QString>("holder");
    // The lock is held, and nothing is recorded (a holder that cannot make
    // a socket, or one of an older version).
    QTest::newRow("no record") << "none";
    // The recorded socket's listener takes connections and closes them.
    QTest::newRow("never answers") << "closes";
    // It ends meanwhile: the start becomes the running program.
    QTest::newRow("ends meanwhile") << "ends";
}

void TestSingleInstance::holderThatCannotBeReachedIsNeverJoined()
{
    QFETCH(QString, holder);
    const QString programFolder = folder(QStringLiteral("held-") + holder);
    auto lock = std::make_unique<InstanceLock>(InstanceLock::Take(programFolder));
    QCOMPARE(lock->state(), InstanceLock::State::Held);
    const QString socket = socketPath(QStringLiteral("held-%1.sock").arg(holder));
    FileDescriptor listening;
    std::atomic<int> accepted{0};
    std::thread peer;
    if (holder != QLatin1String("none")) {
        listening = listenRaw(socket);
        QVERIFY(listening.isOpen());
        QVERIFY(lock->writeRecord(socket));
        peer = std::thread([&] {
            for (;;) {
                const int connection = ::accept(listening.get(), nullptr, nullptr);
                if (connection < 0)
                    return;
                ++accepted;
                ::close(connection);
                if (holder == QLatin1String("ends")) {
                    lock.reset();
                    return;
                }
            }
        });
    }
    const SingleInstance::Claim claim = SingleInstance::ClaimInstance(programFolder, {.Arguments = {"/x"}}, Quick);
    ::shutdown(listening.get(), SHUT_RDWR);
    if (peer.joinable())
        peer.join();
    if (holder == QLatin1String("ends")) {
        QCOMPARE(claim.outcome, SingleInstance::Claim::Outcome::Listening);
        QCOMPARE(accepted.load(), 1);
    } else {
        QCOMPARE(claim.outcome, SingleInstance::Claim::Outcome::Unreachable);
        QVERIFY(!claim.instance);
        QVERIFY(claim.problem.contains(programFolder));
        QCOMPARE(accepted.load() > 0, holder == QLatin1String("closes"));
    }
}

void TestSingleInstance::endClearsTheRecordAndTheSocket()
{
    const QString programFolder = folder(QStringLiteral("end"));
    SingleInstance::Claim running = SingleInstance::ClaimInstance(programFolder, {});
    QVERIFY(running.instance);
    const QString socket = running.instance->socketPath();
    QVERIFY(QFileInfo::exists(socket));
    running.instance.reset();
    QVERIFY(!QFileInfo::exists(socket));
    QVERIFY(!QFileInfo::exists(QFileInfo(socket).path()));
    QCOMPARE(SingleInstance::RecordedSocket(programFolder), QString());
    // The lock file stays: it is the folder's, not the run's.
    QVERIFY(QFileInfo::exists(programFolder + QStringLiteral("/instance.lock")));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
