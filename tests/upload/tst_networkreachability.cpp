// SPDX-License-Identifier: GPL-3.0-or-later

// What the worker hears of the network: NetworkManager's word on a private
// system bus (python3-dbusmock's NetworkManager), nothing known without it,
// and the service on this machine needing no network at all.

#include "support/logindmock.h"
#include "upload/networkreachability.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

namespace {

// NetworkManager's global states.
constexpr uint Disconnected = 20;
constexpr uint ConnectedGlobal = 70;

} // namespace

// QTest runs the slots in the order they are declared, and the tests lean on it: one private bus
// serves the whole run, first without a NetworkManager and then with the mock that
// followsNetworkManager starts on it.
class TestNetworkReachability : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void loopbackHosts_data();
    void loopbackHosts();
    // In this order: the back end is the process's one.
    void withoutNetworkManagerNothingIsKnown();
    void followsNetworkManager();

private:
    bool setState(uint state) const;

    // The private system bus; the process uses it from the start.
    std::unique_ptr<LogindMock> systemBus;
    // Started by followsNetworkManager and left running when that test ends, whether it passed or
    // not; cleanupTestCase stops it.
    QProcess networkManager;
};

void TestNetworkReachability::initTestCase()
{
    // Qt opens its system bus connection once and keeps it for the process, so the private bus
    // must be there before anything asks for QDBusConnection::systemBus().
    systemBus = std::make_unique<LogindMock>();
    QVERIFY(systemBus->isReady());
}

void TestNetworkReachability::cleanupTestCase()
{
    // The process was never started if followsNetworkManager did not run or returned early.
    if (networkManager.state() != QProcess::NotRunning) {
        networkManager.terminate();
        // terminate() is a request the process may ignore, so after three seconds it is killed.
        // The second wait collects a killed process and returns at once for one that has already
        // ended.
        if (!networkManager.waitForFinished(3000))
            networkManager.kill();
        networkManager.waitForFinished(3000);
    }
    // The bus goes last, as the mock is connected to it until it ends.
    systemBus.reset();
}

void TestNetworkReachability::loopbackHosts_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("localhost with a port") << "localhost:8080" << true;
    QTest::newRow("LOCALHOST") << "LOCALHOST" << true;
    QTest::newRow("a name under localhost") << "parcelo.localhost:80" << true;
    QTest::newRow("127.0.0.1 with a port") << "127.0.0.1:5000" << true;
    QTest::newRow("elsewhere in 127/8") << "127.1.2.3" << true;
    // The brackets keep the colons of the address apart from the one before the port.
    QTest::newRow("::1") << "[::1]:80" << true;
    QTest::newRow("the service") << "parcelo.example" << false;
    // Only the last label counts: parcelo.localhost is this machine, while localhost.example.com
    // belongs to example.com.
    QTest::newRow("a name that only begins so") << "localhost.example.com" << false;
    QTest::newRow("a private address") << "10.0.0.1:80" << false;
    QTest::newRow("all addresses") << "0.0.0.0:80" << false;
    QTest::newRow("nothing") << "" << false;
}

void TestNetworkReachability::loopbackHosts()
{
    QFETCH(QString, host);
    QFETCH(bool, loopback);
    QCOMPARE(IsLoopbackHost(host), loopback);
}

void TestNetworkReachability::withoutNetworkManagerNothingIsKnown()
{
    const DesktopReachability desktop;
    QVERIFY(!desktop.Known());
    // Not knowing does not count as being offline. Offline() is false here just as with a working
    // network, so only Known() tells the two apart.
    QVERIFY(!desktop.Offline());
}

void TestNetworkReachability::followsNetworkManager()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Handed over explicitly, so that the mock's --system means the private bus and not the
    // machine's own.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus->busAddress());
    networkManager.setProcessEnvironment(env);
    networkManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    networkManager.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                                             QStringLiteral("--system"), QStringLiteral("--template"),
                                                             QStringLiteral("networkmanager")});
    QVERIFY(networkManager.waitForStarted());
    QDBusConnection bus = QDBusConnection::systemBus();
    // A started process has not yet claimed its name on the bus, so the test waits for the name
    // before it makes the object that looks for it.
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager")),
                             15000);

    const DesktopReachability desktop;
    QVERIFY(desktop.Known());
    QVERIFY(!desktop.Offline());
    QSignalSpy changes(&desktop, &DesktopReachability::offlineChanged);

    QVERIFY(setState(Disconnected));
    // The change arrives as a D-Bus signal, so the check has to be repeated while the event loop
    // runs.
    QTRY_VERIFY(desktop.Offline());
    QVERIFY(setState(ConnectedGlobal));
    QTRY_VERIFY(!desktop.Offline());
    // The spy was attached after construction, so the starting state is not among these: one
    // change to offline and one back, each carrying the new value.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
}

// Calls the mock's own control interface and blocks until it answers; an error reply gives false.
// The state must stay a uint, since Qt picks the D-Bus type of the argument from the C++ type.
bool TestNetworkReachability::setState(uint state) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop/NetworkManager"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetGlobalConnectionState"));
    call << state;
    return QDBusConnection::systemBus().call(call).type() == QDBusMessage::ReplyMessage;
}

QTEST_GUILESS_MAIN(TestNetworkReachability)
#include "tst_networkreachability.moc"
