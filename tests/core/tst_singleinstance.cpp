#include "core/handover.h"
#include "core/singleinstance.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <atomic>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

Q_DECLARE_METATYPE(HandOverRequest)

namespace {

// A listening socket of the test's own at the path.
int listenRaw(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int connectRaw(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray word(uint32_t v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4); // the test machine is little endian
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void framesRoundTrip_data();
    void framesRoundTrip();
    void malformedFramesAreRejected_data();
    void malformedFramesAreRejected();
    void socketPerUserAndFolder();
    void handsOverToTheRunningInstance();
    void nobodyListening();
    void staleSocketIsReplaced();
    void garbageAndSilentPeersAreDropped();
    void busyInstanceReadsTheFrameLater();
    void claimMakesOneInstance();
    void claimWaitsForTheStartLock();
    void claimRetriesAnInstanceThatGoesAway_data();
    void claimRetriesAnInstanceThatGoesAway();
    void startLockSerialisesStarts();

private:
    QTemporaryDir runtime;
    QString socketPath() const { return SingleInstance::SocketPath(runtime.filePath(QStringLiteral("folder"))); }
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(runtime.isValid());
    QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qRegisterMetaType<HandOverRequest>();
}

void TestSingleInstance::framesRoundTrip_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("token");
    QTest::newRow("no arguments") << QStringList{} << QString();
    QTest::newRow("paths") << QStringList{"/home/u/a b.txt", "/tmp/x"} << "token-123";
    QTest::newRow("empty and Czech") << QStringList{"", "/home/u/Dokumenty/žluťoučký kůň.txt"} << QString();
}

void TestSingleInstance::framesRoundTrip()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, token);
    const QByteArray frame = HandOverFrame::Encode({arguments, token});
    const auto length = HandOverFrame::PayloadLength(frame.left(HandOverFrame::HeaderSize));
    QVERIFY(length);
    QCOMPARE(*length, frame.size() - HandOverFrame::HeaderSize);
    const auto decoded = HandOverFrame::DecodePayload(frame.mid(HandOverFrame::HeaderSize));
    QVERIFY(decoded);
    QCOMPARE(decoded->Arguments, arguments);
    QCOMPARE(decoded->ActivationToken, token);
}

void TestSingleInstance::malformedFramesAreRejected_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("headerAccepted");
    QTest::addColumn<QByteArray>("payload");
    const QByteArray goodHeader = QByteArray("PUH1") + word(8);
    // A refused header ends the exchange before any payload is read.
    QTest::newRow("wrong magic") << (QByteArray("HTTP") + word(8)) << false << QByteArray();
    QTest::newRow("short header") << QByteArray("PUH1") << false << QByteArray();
    QTest::newRow("huge length") << (QByteArray("PUH1") + word(HandOverFrame::MaxPayload + 1)) << false
                                 << QByteArray();
    QTest::newRow("length below one token") << (QByteArray("PUH1") + word(3)) << false << QByteArray();
    QTest::newRow("empty payload") << goodHeader << true << QByteArray();
    QTest::newRow("length past the end") << goodHeader << true << (word(0) + word(100) + "abc");
    QTest::newRow("cut length word") << goodHeader << true << (word(0) + "ab");
    QTest::newRow("invalid UTF-8") << goodHeader << true << (word(0) + word(2) + "\xc3\x28");
    QTest::newRow("NUL in a path") << goodHeader << true << (word(0) + word(3) + QByteArray("a\0b", 3));
}

void TestSingleInstance::malformedFramesAreRejected()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, headerAccepted);
    QFETCH(QByteArray, payload);
    QCOMPARE(bool(HandOverFrame::PayloadLength(header)), headerAccepted);
    if (headerAccepted)
        QVERIFY(!HandOverFrame::DecodePayload(payload));
}

void TestSingleInstance::socketPerUserAndFolder()
{
    const QString a = SingleInstance::SocketPath(QStringLiteral("/home/u/one"));
    const QString b = SingleInstance::SocketPath(QStringLiteral("/home/u/two"));
    QVERIFY(a.startsWith(runtime.path() + QLatin1Char('/')));
    QVERIFY(a != b);
    QCOMPARE(SingleInstance::SocketPath(QStringLiteral("/home/u/one/")), a);

    // A runtime folder that others can enter is not used; the private fallback is.
    QTemporaryDir open;
    ::chmod(QFile::encodeName(open.path()).constData(), 0777);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    const QString fallback = SingleInstance::SocketPath(QStringLiteral("/home/u/one"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QVERIFY(!fallback.startsWith(open.path()));
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(QFileInfo(fallback).path()).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
}

void TestSingleInstance::handsOverToTheRunningInstance()
{
    const QString path = socketPath();
    SingleInstance running;
    QVERIFY(running.listen(path));
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 077), 0); // only this user may connect

    QSignalSpy received(&running, &SingleInstance::handOverReceived);
    std::atomic<int> outcome{-1};
    std::thread second([&] { outcome = int(SingleInstance::HandOver(path, {{"/a", "/b c"}, "tok"})); });
    QTRY_COMPARE(received.count(), 1);
    QTRY_COMPARE(outcome.load(), int(SingleInstance::HandOverOutcome::Taken));
    second.join();
    const auto handOver = received.first().first().value<HandOverRequest>();
    QCOMPARE(handOver.Arguments, (QStringList{"/a", "/b c"}));
    QCOMPARE(handOver.ActivationToken, QStringLiteral("tok"));
}

void TestSingleInstance::nobodyListening()
{
    QCOMPARE(SingleInstance::HandOver(runtime.filePath(QStringLiteral("nothing.sock")), {}),
             SingleInstance::HandOverOutcome::NoInstance);
}

void TestSingleInstance::staleSocketIsReplaced()
{
    const QString path = SingleInstance::SocketPath(runtime.filePath(QStringLiteral("stale")));
    // A socket file whose process is gone, as a crash leaves it.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(path));

    QCOMPARE(SingleInstance::HandOver(path, {{"/x"}, {}}, 200), SingleInstance::HandOverOutcome::NoInstance);
    SingleInstance next;
    QVERIFY(next.listen(path));
    QSignalSpy received(&next, &SingleInstance::handOverReceived);
    std::thread second([&] { SingleInstance::HandOver(path, {{"/y"}, {}}); });
    QTRY_COMPARE(received.count(), 1);
    second.join();
}

void TestSingleInstance::garbageAndSilentPeersAreDropped()
{
    const QString path = SingleInstance::SocketPath(runtime.filePath(QStringLiteral("peers")));
    SingleInstance running;
    running.setReadTimeout(200);
    QVERIFY(running.listen(path));
    QSignalSpy received(&running, &SingleInstance::handOverReceived);

    auto closedByServer = [](int fd) {
        char byte;
        return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    };
    const int garbage = connectRaw(path);
    QVERIFY(garbage >= 0);
    QVERIFY(::send(garbage, "GET / HTTP/1.0\r\n\r\n", 18, 0) == 18);
    const int silent = connectRaw(path);
    QVERIFY(silent >= 0);
    const QByteArray badPayload = QByteArray("PUH1") + word(8) + word(0) + word(50);
    const int lying = connectRaw(path);
    QVERIFY(::send(lying, badPayload.constData(), size_t(badPayload.size()), 0) == badPayload.size());

    QTRY_VERIFY(closedByServer(garbage));
    QTRY_VERIFY(closedByServer(silent));
    QTRY_VERIFY(closedByServer(lying));
    for (int fd : {garbage, silent, lying})
        ::close(fd);
    QCOMPARE(received.count(), 0);

    // The instance still takes a proper hand-over afterwards.
    std::thread second([&] { SingleInstance::HandOver(path, {{"/z"}, {}}); });
    QTRY_COMPARE(received.count(), 1);
    second.join();
}

void TestSingleInstance::busyInstanceReadsTheFrameLater()
{
    const QString path = SingleInstance::SocketPath(runtime.filePath(QStringLiteral("busy")));
    SingleInstance running;
    QVERIFY(running.listen(path));
    QSignalSpy received(&running, &SingleInstance::handOverReceived);
    // The instance's event loop does not run meanwhile, so no answer comes:
    // the frame is still taken, and read once the loop runs, after the
    // sender has gone.
    QCOMPARE(SingleInstance::HandOver(path, {{"/later"}, {}}, 100), SingleInstance::HandOverOutcome::Taken);
    QCOMPARE(received.count(), 0);
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.first().first().value<HandOverRequest>().Arguments, QStringList{"/later"});
}

void TestSingleInstance::claimMakesOneInstance()
{
    const QString path = SingleInstance::SocketPath(runtime.filePath(QStringLiteral("claim")));
    SingleInstance::Claim first = SingleInstance::ClaimInstance(path, {{"/first"}, {}});
    QCOMPARE(first.outcome, SingleInstance::Claim::Outcome::Listening);
    QVERIFY(first.instance);
    QSignalSpy received(first.instance.get(), &SingleInstance::handOverReceived);

    std::atomic<int> second{-1};
    std::thread start([&] { second = int(SingleInstance::ClaimInstance(path, {{"/second"}, {}}).outcome); });
    QTRY_COMPARE(received.count(), 1);
    start.join();
    QCOMPARE(second.load(), int(SingleInstance::Claim::Outcome::HandedOver));
    QCOMPARE(received.first().first().value<HandOverRequest>().Arguments, QStringList{"/second"});

    // Without a usable socket the start runs alone and says why.
    for (const QString &unusable : {QString(), runtime.filePath(QStringLiteral("no-such-folder/x.sock"))}) {
        const SingleInstance::Claim alone = SingleInstance::ClaimInstance(unusable, {});
        QCOMPARE(alone.outcome, SingleInstance::Claim::Outcome::Alone);
        QVERIFY(!alone.instance);
        QVERIFY(!alone.problem.isEmpty());
    }
}

void TestSingleInstance::claimWaitsForTheStartLock()
{
    // Another start is deciding: this one neither connects nor listens until
    // that one is done, so two starts at once cannot both listen.
    const QString path = SingleInstance::SocketPath(runtime.filePath(QStringLiteral("waits")));
    QThread *testThread = QThread::currentThread();
    std::unique_ptr<SingleInstance> instance;
    std::thread start;
    bool listenedTooEarly = false;
    {
        SingleInstance::StartLock other(path);
        start = std::thread([&] {
            SingleInstance::Claim claim = SingleInstance::ClaimInstance(path, {});
            if (claim.instance)
                claim.instance->moveToThread(testThread);
            instance = std::move(claim.instance);
        });
        QTest::qWait(100);
        listenedTooEarly = QFileInfo::exists(path);
    }
    start.join();
    QVERIFY(!listenedTooEarly);
    QVERIFY(instance);
    QVERIFY(QFileInfo::exists(path));
}

void TestSingleInstance::claimRetriesAnInstanceThatGoesAway_data()
{
    QTest::addColumn<bool>("listenerEnds");
    QTest::addColumn<int>("outcome");
    // An instance that ends while a start hands over: the start takes its place.
    QTest::newRow("instance ends") << true << int(SingleInstance::Claim::Outcome::Listening);
    // One that keeps closing the connection without an answer: the start gives up.
    QTest::newRow("instance never answers") << false << int(SingleInstance::Claim::Outcome::Lost);
}

void TestSingleInstance::claimRetriesAnInstanceThatGoesAway()
{
    QFETCH(bool, listenerEnds);
    QFETCH(int, outcome);
    const QString path = SingleInstance::SocketPath(runtime.filePath(QString::fromLatin1(QTest::currentDataTag())));
    const int listener = listenRaw(path);
    QVERIFY(listener >= 0);
    std::atomic<int> accepted{0};
    std::thread instance([&] {
        for (;;) {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                return;
            ++accepted;
            if (listenerEnds) {
                ::unlink(QFile::encodeName(path).constData());
                ::close(connection);
                return;
            }
            ::close(connection);
        }
    });
    const SingleInstance::Claim claim = SingleInstance::ClaimInstance(path, {{"/x"}, {}});
    ::shutdown(listener, SHUT_RDWR);
    instance.join();
    ::close(listener);
    QCOMPARE(int(claim.outcome), outcome);
    QCOMPARE(bool(claim.instance), listenerEnds);
    QCOMPARE(accepted.load(), listenerEnds ? 1 : 3);
}

void TestSingleInstance::startLockSerialisesStarts()
{
    const QString path = socketPath();
    std::atomic<bool> secondIn{false};
    std::thread second;
    {
        SingleInstance::StartLock first(path);
        second = std::thread([&] {
            SingleInstance::StartLock lock(path);
            secondIn = true;
        });
        QTest::qWait(100);
        QVERIFY(!secondIn);
    }
    second.join();
    QVERIFY(secondIn);

    // Released early, the lock lets the next start in while its holder lives on.
    SingleInstance::StartLock held(path);
    held.release();
    std::thread third([&] { SingleInstance::StartLock lock(path); });
    third.join();
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
