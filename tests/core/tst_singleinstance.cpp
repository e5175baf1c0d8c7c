#include "core/handover.h"
#include "core/singleinstance.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

Q_DECLARE_METATYPE(THandOver)

namespace {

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
    qRegisterMetaType<THandOver>();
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
    QTest::addColumn<QByteArray>("payload");
    const QByteArray goodHeader = QByteArray("PUH1") + word(8);
    QTest::newRow("wrong magic") << (QByteArray("HTTP") + word(8)) << QByteArray();
    QTest::newRow("short header") << QByteArray("PUH1") << QByteArray();
    QTest::newRow("huge length") << (QByteArray("PUH1") + word(0x7fffffff)) << QByteArray();
    QTest::newRow("empty payload") << goodHeader << QByteArray();
    QTest::newRow("length past the end") << goodHeader << (word(0) + word(100) + "abc");
    QTest::newRow("cut length word") << goodHeader << (word(0) + "ab");
    QTest::newRow("invalid UTF-8") << goodHeader << (word(0) + word(2) + "\xc3\x28");
    QTest::newRow("NUL in a path") << goodHeader << (word(0) + word(3) + QByteArray("a\0b", 3));
}

void TestSingleInstance::malformedFramesAreRejected()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, payload);
    const auto length = HandOverFrame::PayloadLength(header);
    if (length)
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
    std::atomic<int> taken{-1};
    std::thread second([&] { taken = SingleInstance::HandOver(path, {{"/a", "/b c"}, "tok"}) ? 1 : 0; });
    QTRY_COMPARE(received.count(), 1);
    QTRY_COMPARE(taken.load(), 1);
    second.join();
    const auto handOver = received.first().first().value<THandOver>();
    QCOMPARE(handOver.Arguments, (QStringList{"/a", "/b c"}));
    QCOMPARE(handOver.ActivationToken, QStringLiteral("tok"));
}

void TestSingleInstance::nobodyListening()
{
    QVERIFY(!SingleInstance::HandOver(runtime.filePath(QStringLiteral("nothing.sock")), {}));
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

    QVERIFY(!SingleInstance::HandOver(path, {{"/x"}, {}}, 200));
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
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
