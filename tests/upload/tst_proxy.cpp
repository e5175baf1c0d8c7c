// SPDX-License-Identifier: GPL-3.0-or-later

// The login and the upload through tinyproxy with Basic authentication.

#include "core/definitions.h"
#include "recordingevents.h"
#include "support/randombytes.h"
#include "support/standin.h"
#include "support/tinyproxy.h"
#include "upload/serviceprotocol.h"
#include "upload/transfererror.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestProxy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void loginAndUploadThroughTheProxy();
    void refusedCredentials_data();
    void refusedCredentials();

private:
    QTemporaryDir home;
    StandIn standIn;
    TinyProxy proxy;
};

static const QString TestProxyUser = QStringLiteral("jana");
static const QString TestProxyPassword = QStringLiteral("proxyheslo42");

void TestProxy::initTestCase()
{
    QVERIFY(home.isValid());
    // Set before the first ServiceProtocol is made, and pointing to a folder that lasts as long as
    // the test object.
    qputenv("PARCELO_UPLOADER_HOME", home.path().toUtf8());
    QVERIFY2(standIn.start({QStringLiteral("--account"), QStringLiteral("demo:demo")}), qPrintable(standIn.error()));
    QVERIFY2(proxy.start(TestProxyUser, TestProxyPassword), qPrintable(proxy.error()));
}

void TestProxy::init()
{
    // UserId outlives a test: without the reset, the 4700 from the first login would still be
    // there when refusedCredentials expects it to be empty.
    ResetProgramState();
}

void TestProxy::loginAndUploadThroughTheProxy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("přes proxy.bin"));
    const QByteArray bytes = RandomBytes(6 * 1024 * 1024 + 1, 3);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();

    RecordingEvents events;
    ServiceProtocol protocol(events, standIn.host());
    protocol.setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), TestProxyUser, TestProxyPassword);
    QVERIFY(protocol.Login(QStringLiteral("demo"), QStringLiteral("demo")));
    QCOMPARE(UserId.get(), QStringLiteral("4700"));
    QVERIFY(protocol.UploadFile(path, UserId.get()));
    QCOMPARE(protocol.OutcomeText, QStringLiteral("v pořádku"));

    const QList<StandIn::Upload> uploads = standIn.uploads();
    QVERIFY(!uploads.isEmpty());
    // A reference into the local list, which therefore has to stay alive for the checks below.
    const StandIn::Upload &upload = uploads.last();
    // The proxy marks what it forwards.
    QVERIFY2(upload.meta.value(QStringLiteral("via")).contains("tinyproxy"),
             upload.meta.value(QStringLiteral("via")).constData());
    // The session cookie from the login must pass through the proxy along with the upload.
    QVERIFY(upload.meta.value(QStringLiteral("cookie")).startsWith("PARCELOSESSION="));
    QVERIFY(upload.data() == bytes);

    // Switched off again, the same protocol goes direct.
    protocol.setProxy(false, QStringLiteral("127.0.0.1"), proxy.port(), TestProxyUser, TestProxyPassword);
    // There is no second login: session and UserId carry over the change of route.
    QVERIFY(protocol.UploadFile(path, UserId.get()));
    // A missing entry reads as an empty array, so this says that no via header came along.
    QCOMPARE(standIn.uploads().last().meta.value(QStringLiteral("via")), QByteArray());
}

void TestProxy::refusedCredentials_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<long>("status");
    // Both statuses are the proxy's, as the service's own login is right in either row. The L
    // matters, since QFETCH needs the exact type of the column.
    QTest::newRow("wrong password") << TestProxyUser << "wrongpassword" << 401L;
    QTest::newRow("no credentials") << "" << "" << 407L;
}

void TestProxy::refusedCredentials()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(long, status);

    RecordingEvents events;
    ServiceProtocol protocol(events, standIn.host());
    protocol.setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), user, password);
    try {
        protocol.Login(QStringLiteral("demo"), QStringLiteral("demo"));
        // QFAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        QFAIL("the login should have thrown");
    } catch (const TransferError &e) {
        QCOMPARE(e.status(), status);
        QVERIFY(!e.brokenOff());
        QVERIFY(!e.text().isEmpty());
        // The proxy password must not turn up in a text shown to the user. An empty one is left
        // out, because every string contains the empty string.
        QVERIFY2(password.isEmpty() || !e.text().contains(password), qPrintable(e.text()));
    }
    QVERIFY(UserId.isEmpty());
}

QTEST_GUILESS_MAIN(TestProxy)
#include "tst_proxy.moc"
