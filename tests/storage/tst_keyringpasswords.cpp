// SPDX-License-Identifier: GPL-3.0-or-later

// The two passwords of settings.ini held by a real Secret Service: a private
// session bus with an unlocked gnome-keyring-daemon, in a throwaway home
// (support/session-bus.sh keyring). What the service holds is checked over
// its own D-Bus interface.

#include "core/definitions.h"
#include "storage/inifile.h"
#include "storage/passwordstore.h"
#include "storage/sealedbox.h"
#include "storage/settingsfile.h"
#include "support/testfiles.h"
#include "support/writeerrors.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Attributes = QMap<QString, QString>;

// Each test saves or writes a settings.ini in its own temporary program folder and compares up to
// three views of a password: the value in LoginPassword or ProxyPassword, the text left in the
// file, and the item that SearchItems finds in the service. Values stay in memory after a save, so
// freshRun() clears them before a load whose result has to come from the file and the service. The
// D-Bus helpers check the reply type themselves and end the whole run through qFatal when a call
// fails. init() renews the folder and the memory but not the service, so items of earlier tests
// remain and are told apart by their folder attribute.
class TestKeyringPasswords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void passwordsGoToTheKeyring();
    void twoProgramFoldersKeepTwoPasswords();
    void goneEntryReadsEmptyAndStays();
    void emptiedPasswordLeavesNoItem();
    void sealedFormOfARunWithoutKeyringStillOpens();

private:
    QString settingsPath() const { return program->filePath(QStringLiteral("settings.ini")); }
    QString stored(const char *section) const;
    void freshRun();

    // Assigning a new folder deletes the previous one with its files. Its path is also the folder
    // attribute under which items() looks for this test's passwords.
    std::unique_ptr<QTemporaryDir> program;
};

namespace {

const QString Secrets = QStringLiteral("org.freedesktop.secrets");

// Blocks until a reply or an error message arrives and returns either one, so the caller has to
// check type() before it reads the arguments.
QDBusMessage callSecrets(const QString &path, const QString &interface, const QString &method,
                         const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(Secrets, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// The unlocked items of the service with our two attributes.
QList<QDBusObjectPath> items(const QString &entry, const QString &folder)
{
    // QtDBus can marshal the Attributes map only after initTestCase() has registered the type.
    const QDBusMessage reply =
        callSecrets(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
                    QStringLiteral("SearchItems"),
                    {QVariant::fromValue(Attributes{{QStringLiteral("entry"), entry},
                                                    {QStringLiteral("folder"), folder}})});
    if (reply.type() != QDBusMessage::ReplyMessage)
        qFatal("SearchItems failed: %s", qPrintable(reply.errorMessage()));
    // SearchItems answers with two lists, unlocked items first and locked ones second. Reading
    // index 0 alone means that a locked item counts as absent.
    return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
}

// The secret of an item, through a plain-text session of the service.
QByteArray secretOf(const QDBusObjectPath &item)
{
    // GetSecret wants the path of an open session. With the "plain" algorithm the value comes back
    // unencrypted, so its bytes can be compared directly.
    const QDBusMessage opened =
        callSecrets(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
                    QStringLiteral("OpenSession"),
                    {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (opened.type() != QDBusMessage::ReplyMessage)
        qFatal("OpenSession failed: %s", qPrintable(opened.errorMessage()));
    // The reply holds the algorithm's output at index 0 and the session path at index 1.
    const auto session = qdbus_cast<QDBusObjectPath>(opened.arguments().at(1));
    const QDBusMessage reply = callSecrets(item.path(), QStringLiteral("org.freedesktop.Secret.Item"),
                                           QStringLiteral("GetSecret"), {QVariant::fromValue(session)});
    if (reply.type() != QDBusMessage::ReplyMessage)
        qFatal("GetSecret failed: %s", qPrintable(reply.errorMessage()));
    // The secret is one D-Bus structure, which QtDBus leaves undecoded as a QDBusArgument. Its
    // four fields have to be read in this order, even though just the value is used.
    const auto argument = reply.arguments().at(0).value<QDBusArgument>();
    QDBusObjectPath sessionOfSecret;
    QByteArray parameters, value;
    QString contentType;
    argument.beginStructure();
    argument >> sessionOfSecret >> parameters >> value >> contentType;
    argument.endStructure();
    return value;
}

// Removes an item without the password store knowing. The prompt path in the reply is not read;
// the caller's later items() check shows whether the item is gone.
void deleteItem(const QDBusObjectPath &item)
{
    const QDBusMessage reply =
        callSecrets(item.path(), QStringLiteral("org.freedesktop.Secret.Item"), QStringLiteral("Delete"));
    if (reply.type() != QDBusMessage::ReplyMessage)
        qFatal("Delete failed: %s", qPrintable(reply.errorMessage()));
}

// Needs XDG_DATA_HOME to be set; without it the path would start at the root folder.
QString keyFile()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/') + QCoreApplication::applicationName()
        + QStringLiteral("/secret.key");
}

} // namespace

// When a check fails here, QtTest runs none of the test functions, so no password reaches a home
// or keyring other than the throwaway ones.
void TestKeyringPasswords::initTestCase()
{
    qDBusRegisterMetaType<Attributes>();
    QVERIFY(qEnvironmentVariable("HOME").contains(QLatin1String("parcelo-bus.")));
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    // Asks for a current owner of the name; a service that could merely be started does not pass.
    QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(Secrets));
}

void TestKeyringPasswords::init()
{
    ResetProgramState();
    Passwords().clear();
    program = std::make_unique<QTemporaryDir>();
}

// Gives the raw text of the pass key, such as "keyring:login/pass", not the password it stands
// for.
QString TestKeyringPasswords::stored(const char *section) const
{
    return StoredPassword(settingsPath(), section);
}

// Plays a restart of the program: the memory is emptied while the file and the keyring items stay.
void TestKeyringPasswords::freshRun()
{
    ResetProgramState();
    Passwords().clear();
    LoadSettings(settingsPath(), {});
}

void TestKeyringPasswords::passwordsGoToTheKeyring()
{
    QVERIFY(WriteFileContents(settingsPath(), "[login]\r\nname=jan\r\npass=stare heslo\r\n"));
    LoadSettings(settingsPath(), {});
    // This password has no line in the file, so one save covers both a plain password that was
    // loaded and one known only in memory.
    ProxyPassword.set(QStringLiteral("proxy heslo"));
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));

    QCOMPARE(stored("login"), QStringLiteral("keyring:login/pass"));
    QCOMPARE(stored("proxy"), QStringLiteral("keyring:proxy/pass"));
    // The key file belongs to the home and init() does not remove it. QtTest runs the slots in the
    // order of their declaration, and the test that seals a password, and so makes the key, is
    // declared last.
    QVERIFY(!QFile::exists(keyFile()));
    const auto login = items(QStringLiteral("login/pass"), program->path());
    const auto proxy = items(QStringLiteral("proxy/pass"), program->path());
    // A failed QCOMPARE leaves the test, so the sizes have to be checked before element 0 is read.
    QCOMPARE(login.size(), 1);
    QCOMPARE(proxy.size(), 1);
    QCOMPARE(secretOf(login[0]), QByteArray("stare heslo"));
    QCOMPARE(secretOf(proxy[0]), QByteArray("proxy heslo"));

    freshRun();
    QCOMPARE(LoginPassword.get(), QStringLiteral("stare heslo"));
    QCOMPARE(ProxyPassword.get(), QStringLiteral("proxy heslo"));

    // A new password replaces the item's secret; no second item appears.
    LoginPassword.set(QStringLiteral("nové"));
    Passwords().passwordEntered(PasswordKey::Login);
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    const auto replaced = items(QStringLiteral("login/pass"), program->path());
    QCOMPARE(replaced.size(), 1);
    // The service holds UTF-8 bytes: the four letters of "nové" are five bytes.
    QCOMPARE(secretOf(replaced[0]), QStringLiteral("nové").toUtf8());
}

void TestKeyringPasswords::twoProgramFoldersKeepTwoPasswords()
{
    QTemporaryDir second;
    const QString secondSettings = second.filePath(QStringLiteral("settings.ini"));
    LoginPassword.set(QStringLiteral("první"));
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    // Without this the second save would start with what the store remembers of the first folder.
    ResetProgramState();
    Passwords().clear();
    LoginPassword.set(QStringLiteral("druhé"));
    QVERIFY_WRITTEN(SaveSettings(secondSettings));

    // The first folder is read after the second was saved. Had both used one item, "druhé" would
    // come back here.
    freshRun();
    QCOMPARE(LoginPassword.get(), QStringLiteral("první"));
    ResetProgramState();
    Passwords().clear();
    LoadSettings(secondSettings, {});
    QCOMPARE(LoginPassword.get(), QStringLiteral("druhé"));
}

void TestKeyringPasswords::goneEntryReadsEmptyAndStays()
{
    LoginPassword.set(QStringLiteral("heslo"));
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    const auto found = items(QStringLiteral("login/pass"), program->path());
    QCOMPARE(found.size(), 1);
    // The file still holds its reference, which now leads to nothing.
    deleteItem(found[0]);

    freshRun();
    QCOMPARE(LoginPassword.get(), QString());
    // The password in force is empty, but nobody entered it, so the save has to keep the reference
    // and must not create an item for the empty value.
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    QCOMPARE(stored("login"), QStringLiteral("keyring:login/pass"));
    QVERIFY(items(QStringLiteral("login/pass"), program->path()).isEmpty());
}

void TestKeyringPasswords::emptiedPasswordLeavesNoItem()
{
    ProxyPassword.set(QStringLiteral("heslo"));
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    // Shows that there is an item to remove; otherwise the last check would pass without proving
    // anything.
    QCOMPARE(items(QStringLiteral("proxy/pass"), program->path()).size(), 1);

    freshRun();
    ProxyPassword.set(QString());
    // This call sets an emptied password apart from one that could not be read.
    // goneEntryReadsEmptyAndStays() saves the same empty value without it, and there the reference
    // stays.
    Passwords().passwordEntered(PasswordKey::Proxy);
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    QCOMPARE(stored("proxy"), QString());
    QVERIFY(items(QStringLiteral("proxy/pass"), program->path()).isEmpty());
}

void TestKeyringPasswords::sealedFormOfARunWithoutKeyringStillOpens()
{
    // Sealed under the key file of the home. If sealing failed, only the prefix would be left, and
    // the comparison after the load would fail.
    const QString sealed = QStringLiteral("sealed:") + SealedBox().seal(QStringLiteral("zapečetěné")).value_or(QString());
    QVERIFY(WriteFileContents(settingsPath(), "[login]\r\npass=" + sealed.toLatin1() + "\r\n"));
    LoadSettings(settingsPath(), {});
    QCOMPARE(LoginPassword.get(), QStringLiteral("zapečetěné"));
    // Unchanged, it keeps its form.
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    // A working keyring alone is no reason to move the password: the sealed text stays and no item
    // appears.
    QCOMPARE(stored("login"), sealed);
    QVERIFY(items(QStringLiteral("login/pass"), program->path()).isEmpty());
}

// Creates a QCoreApplication, which also supplies the application name used in keyFile(); no
// display is needed.
QTEST_GUILESS_MAIN(TestKeyringPasswords)
#include "tst_keyringpasswords.moc"
