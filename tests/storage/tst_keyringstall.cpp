// SPDX-License-Identifier: GPL-3.0-or-later

// A session bus whose secrets service the bus starts but that never answers
// (support/session-bus.sh stalled-keyring): the load and the save give the
// keyring up after a bounded wait and carry on with sealed passwords.

#include "core/definitions.h"
#include "storage/passwordstore.h"
#include "storage/secretkeyring.h"
#include "storage/settingsfile.h"
#include "support/testfiles.h"
#include "support/writeerrors.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestKeyringStall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void givesUpAndFallsBackToSealing();
};

void TestKeyringStall::initTestCase()
{
    QVERIFY(qEnvironmentVariable("HOME").contains(QLatin1String("parcelo-bus.")));
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    QVERIFY(bus);
    // The service can be started, but nobody owns it.
    QVERIFY(bus->activatableServiceNames().value().contains(QStringLiteral("org.freedesktop.secrets")));
    QVERIFY(!bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")));
}

void TestKeyringStall::givesUpAndFallsBackToSealing()
{
    QTemporaryDir program;
    const QString path = program.filePath(QStringLiteral("settings.ini"));
    QVERIFY(WriteFileContents(path, "[login]\r\nname=jan\r\npass=keyring:login/pass\r\n"
                                    "[proxy]\r\npass=keyring:proxy/pass\r\n"));

    QElapsedTimer timer;
    timer.start();
    LoadSettings(path, {});
    qInfo("load with a stalled keyring: %lld ms", timer.elapsed());
    QCOMPARE(LoginName.get(), QStringLiteral("jan"));
    QCOMPARE(LoginPassword.get(), QString());
    QCOMPARE(ProxyPassword.get(), QString());

    LoginPassword.set(QStringLiteral("nove"));
    Passwords().passwordEntered(PasswordKey::Login);
    timer.restart();
    QVERIFY_WRITTEN(SaveSettings(path));
    qInfo("save with a stalled keyring: %lld ms", timer.elapsed());
    QVERIFY(StoredPassword(path, "login").startsWith(QLatin1String("sealed:")));
    QCOMPARE(StoredPassword(path, "proxy"), QStringLiteral("keyring:proxy/pass"));

    // The threads given up on end by themselves, touching nothing freed.
    QTRY_VERIFY_WITH_TIMEOUT(SecretKeyring::abandonedCalls() == 0, 60000);

    ResetProgramState();
    Passwords().clear();
    LoadSettings(path, {});
    QCOMPARE(LoginPassword.get(), QStringLiteral("nove"));
}

QTEST_GUILESS_MAIN(TestKeyringStall)
#include "tst_keyringstall.moc"
