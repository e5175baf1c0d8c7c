// SPDX-License-Identifier: GPL-3.0-or-later

// The two passwords of settings.ini where no Secret Service answers: sealed
// under the user's own key file. Runs in a throwaway home without any session
// bus (support/session-bus.sh none).

#include "core/definitions.h"
#include "storage/inifile.h"
#include "storage/passwordstore.h"
#include "storage/sealedbox.h"
#include "storage/settingsfile.h"
#include "support/testfiles.h"
#include "support/writeerrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <sodium.h>

#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

// The tests put passwords into settings.ini or into memory, save, look at the raw pass text, and
// then clear the memory and load again to see what the file alone gives back. init() brings a new
// program folder and empty memory for each test, but the key file lies in the home and outlives
// them. A test that depends on the key being absent or damaged therefore removes, overwrites or
// redirects it first. Whether a save keeps a stored form or replaces it turns on two things the
// tests vary: the value in force and a call to passwordEntered().
class TestPasswordStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void plainPasswordsAreSealedAtTheNextSave();
    void keyFileIsPrivateAndShared();
    void unopenableFormsReadEmptyAndStay_data();
    void unopenableFormsReadEmptyAndStay();
    void enteredPasswordReplacesTheStoredForm();
    void passwordSetInMemoryIsNotLost();
    void unusableKeyIsReplaced();
    void noKeyFileMeansNoSave();
    void passwordsNeverReachTheLogOrOutput();

private:
    QString keyFile() const;
    QString stored(const char *section) const;
    void load() { LoadSettings(settingsPath(), {}); }
    void freshRun();
    QString settingsPath() const { return program->filePath(QStringLiteral("settings.ini")); }

    // Replaced by init(), which deletes the folder of the previous test; settingsPath() points
    // into it.
    std::unique_ptr<QTemporaryDir> program;
};

namespace {

// Returns the permission bits with setuid, setgid and sticky, so a comparison with 0600 also rules
// those out. A file that cannot be examined gives -1, which equals no mode.
int modeOf(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Everything written to the standard output and error streams, and through
// Qt's message handler, while the function runs.
QByteArray outputOf(const std::function<void()> &run)
{
    // Static because a message handler is a plain function pointer: the lambda can capture nothing
    // and reaches only static data. For the same reason the text of an earlier call has to be
    // cleared.
    static QByteArray messages;
    messages.clear();
    // While this handler is installed, Qt's messages no longer go to stderr, so they are gathered
    // here and appended to the result.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages += text.toUtf8() + '\n'; });
    QTemporaryFile capture;
    if (!capture.open())
        qFatal("no capture file");
    // Text still buffered from before belongs to the real streams; without the flush it would land
    // in the capture file.
    fflush(stdout);
    fflush(stderr);
    // Keeps the real streams open under other numbers, so they can be put back on 1 and 2
    // afterwards.
    const int savedOut = ::dup(1);
    const int savedErr = ::dup(2);
    ::dup2(capture.handle(), 1);
    ::dup2(capture.handle(), 2);
    run();
    // Has to come before the streams are put back, or buffered output of the function would go to
    // the real ones and be missed.
    fflush(stdout);
    fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    qInstallMessageHandler(previous);
    // The redirected streams share the file offset of the capture, which now stands after the last
    // byte written.
    capture.seek(0);
    // Stream output comes first and Qt's messages after it, so the result does not show how the
    // two were interleaved.
    return capture.readAll() + messages;
}

} // namespace

// The tests delete and overwrite the key file, so a run in a real home has to end here; QtTest
// skips the test functions when this one fails.
void TestPasswordStore::initTestCase()
{
    // The throwaway home of session-bus.sh.
    QVERIFY(qEnvironmentVariable("XDG_DATA_HOME").contains(QLatin1String("parcelo-bus.")));
    // An address with no bus behind it leaves the keyring out of reach, which makes the save seal
    // the passwords.
    QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").endsWith(QLatin1String("/no-bus")));
}

void TestPasswordStore::init()
{
    ResetProgramState();
    Passwords().clear();
    program = std::make_unique<QTemporaryDir>();
}

QString TestPasswordStore::keyFile() const
{
    // The user's own data folder, whatever the program folder.
    return qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/') + QCoreApplication::applicationName()
        + QStringLiteral("/secret.key");
}

QString TestPasswordStore::stored(const char *section) const
{
    return StoredPassword(settingsPath(), section);
}

// Plays a restart: what the password variables hold afterwards has come from the settings file and
// the key file.
void TestPasswordStore::freshRun()
{
    ResetProgramState();
    Passwords().clear();
    load();
}

void TestPasswordStore::plainPasswordsAreSealedAtTheNextSave()
{
    // Without this, a key left by an earlier test would spoil the check that loading makes none.
    QFile::remove(keyFile());
    // The spaces around the second value are dropped by the load, which gives "mezera".
    QVERIFY(WriteFileContents(settingsPath(), "[login]\r\nname=jan\r\npass=tajne\r\n[proxy]\r\npass= mezera \r\n"));
    load();
    QCOMPARE(LoginPassword.get(), QStringLiteral("tajne"));
    QCOMPARE(ProxyPassword.get(), QStringLiteral("mezera"));
    QVERIFY(!QFile::exists(keyFile()));

    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    const QByteArray saved = FileContents(settingsPath());
    // Searches the whole file, so a plain copy under any other key would be found too.
    QVERIFY(!saved.contains("tajne"));
    QVERIFY(!saved.contains("mezera"));
    for (const char *section : {"login", "proxy"}) {
        const QString form = stored(section);
        QVERIFY2(form.startsWith(QLatin1String("sealed:")), qPrintable(form));
        // The prefix "sealed:" is seven characters long and the rest is base64. The option turns a
        // foreign character into an error instead of skipping it.
        const auto box = QByteArray::fromBase64Encoding(form.mid(7).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(box);
        // The nonce takes 24 bytes and the authentication tag 16, so more than 40 means that some
        // ciphertext is there as well.
        QVERIFY(box.decoded.size() > int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES));
    }

    freshRun();
    QCOMPARE(LoginPassword.get(), QStringLiteral("tajne"));
    QCOMPARE(ProxyPassword.get(), QStringLiteral("mezera"));
}

void TestPasswordStore::keyFileIsPrivateAndShared()
{
    // Even with a permissive umask the key is never readable by others.
    QFile::remove(keyFile());
    // With a umask of 0 the mode asked for at creation is the mode the file gets, so an ordinary
    // 0666 would show up below. The umask belongs to the whole process and is put back after the
    // save.
    const mode_t oldMask = ::umask(0);
    LoginPassword.set(QStringLiteral("same"));
    ProxyPassword.set(QStringLiteral("same"));
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    ::umask(oldMask);

    QCOMPARE(modeOf(keyFile()), 0600);
    // The file is the bare key of 32 bytes, with no header or line end.
    QCOMPARE(QFileInfo(keyFile()).size(), qint64(crypto_secretbox_KEYBYTES));
    // No temporary file is left beside it.
    QCOMPARE(QDir(QFileInfo(keyFile()).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"secret.key"});
    // A fresh nonce each time.
    QVERIFY(stored("login") != stored("proxy"));

    // A second program folder uses the same key.
    const QByteArray key = FileContents(keyFile());
    QTemporaryDir other;
    const QString otherSettings = other.filePath(QStringLiteral("settings.ini"));
    // The sealed text is copied into another folder's settings. It can be opened there only if the
    // key does not depend on the program folder.
    QVERIFY(WriteFileContents(otherSettings, "[login]\r\npass=" + stored("login").toLatin1() + "\r\n"));
    ResetProgramState();
    Passwords().clear();
    LoadSettings(otherSettings, {});
    QCOMPARE(LoginPassword.get(), QStringLiteral("same"));
    // Opening a password leaves the key as it was.
    QCOMPARE(FileContents(keyFile()), key);

    // Two starts making the key at the same moment end up with one key that
    // opens what either sealed.
    for (int round = 0; round < 20; ++round) {
        // Removed in every round, so both threads can find no key and try to make one. The overlap
        // depends on timing, hence the repetition.
        QFile::remove(keyFile());
        QString first, second;
        std::thread a([&first] { first = SealedBox().seal(QStringLiteral("a")).value_or(QString()); });
        std::thread b([&second] { second = SealedBox().seal(QStringLiteral("b")).value_or(QString()); });
        // The threads write into first and second by reference, so both have to end before the
        // strings are read.
        a.join();
        b.join();
        // A new SealedBox opens both texts with the key now on disk. Had each thread sealed under
        // a key of its own, one of the two would not open.
        QCOMPARE(SealedBox().open(first), std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(SealedBox().open(second), std::optional<QString>(QStringLiteral("b")));
    }
}

void TestPasswordStore::unopenableFormsReadEmptyAndStay_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("dropKey");

    // Sealing also makes the key file if there is none, so the rows start with a usable key.
    const QString good = SealedBox().seal(QStringLiteral("heslo")).value_or(QString());
    QString tampered = good;
    // Swaps one base64 character for another, choosing B when it is already A, so the text always
    // changes but still decodes. Character 20 starts the sixth group of four, which alters byte
    // 15; the authentication has to notice it.
    tampered[20] = tampered[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QTemporaryDir elsewhere;
    // A valid text under a different key. The folder with that key is deleted when this function
    // returns, and only the text is kept.
    const QString otherKey =
        SealedBox(elsewhere.filePath(QStringLiteral("secret.key"))).seal(QStringLiteral("heslo")).value_or(QString());

    QTest::newRow("keyring entry without a keyring") << "keyring:login/pass" << false;
    QTest::newRow("tampered ciphertext") << QStringLiteral("sealed:") + tampered << false;
    // Thirty base64 characters are 22 bytes, fewer than the 40 that nonce and tag need.
    QTest::newRow("cut short") << QStringLiteral("sealed:") + good.left(30) << false;
    QTest::newRow("not base64") << "sealed:@@@@" << false;
    QTest::newRow("nothing sealed") << "sealed:" << false;
    QTest::newRow("another user's key") << QStringLiteral("sealed:") + otherKey << false;
    // The last row: the save makes a new key, after which the rows above would be unopenable for
    // that reason alone.
    QTest::newRow("key file gone") << QStringLiteral("sealed:") + good << true;
}

void TestPasswordStore::unopenableFormsReadEmptyAndStay()
{
    QFETCH(QString, form);
    QFETCH(bool, dropKey);
    if (dropKey)
        QFile::remove(keyFile());
    // The plain proxy password is the counterpart: one unopenable entry must not stop the rest
    // from being read and sealed.
    QVERIFY(WriteFileContents(settingsPath(), "[login]\r\nname=jan\r\npass=" + form.toLatin1() + "\r\n[proxy]\r\npass=plain\r\n"));
    load();
    QCOMPARE(LoginName.get(), QStringLiteral("jan"));
    QCOMPARE(LoginPassword.get(), QString());
    QCOMPARE(ProxyPassword.get(), QStringLiteral("plain"));

    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    // The empty value comes from a failed opening and not from the user, so the save writes the
    // old text back unchanged.
    QCOMPARE(stored("login"), form);
    QVERIFY(stored("proxy").startsWith(QLatin1String("sealed:")));
    // And again at the save after the next start.
    freshRun();
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    QCOMPARE(stored("login"), form);
}

void TestPasswordStore::enteredPasswordReplacesTheStoredForm()
{
    // Unopenable, and the user types a new password.
    QVERIFY(WriteFileContents(settingsPath(), "[login]\r\npass=keyring:login/pass\r\n[proxy]\r\npass=keyring:proxy/pass\r\n"));
    load();
    LoginPassword.set(QStringLiteral("nove"));
    Passwords().passwordEntered(PasswordKey::Login);
    // The user empties the field on purpose.
    Passwords().passwordEntered(PasswordKey::Proxy);
    // Both sections began with a reference that cannot be resolved. After passwordEntered()
    // neither is kept: login is sealed anew, and the empty proxy password clears its entry.
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    QVERIFY(stored("login").startsWith(QLatin1String("sealed:")));
    QCOMPARE(stored("proxy"), QString());

    freshRun();
    QCOMPARE(LoginPassword.get(), QStringLiteral("nove"));
    QCOMPARE(ProxyPassword.get(), QString());

    // Opened, and the user enters a different one: a new form.
    const QString before = stored("login");
    LoginPassword.set(QStringLiteral("jine"));
    Passwords().passwordEntered(PasswordKey::Login);
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    // A fresh nonce alone would make the texts differ; that the new password is inside is shown by
    // the reload.
    QVERIFY(stored("login") != before);
    freshRun();
    QCOMPARE(LoginPassword.get(), QStringLiteral("jine"));
}

void TestPasswordStore::passwordSetInMemoryIsNotLost()
{
    // Whoever changes the password in memory, the save stores what is in force.
    QVERIFY(WriteFileContents(settingsPath(), "[login]\r\npass=keyring:login/pass\r\n"));
    load();
    // There is no passwordEntered() here. The value differs from the empty one the load produced,
    // and that has to be enough for the save to replace the reference.
    LoginPassword.set(QStringLiteral("od jinud"));
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    freshRun();
    QCOMPARE(LoginPassword.get(), QStringLiteral("od jinud"));

    // Unchanged, it keeps its form: the same nonce, byte for byte.
    const QString form = stored("login");
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    QCOMPARE(stored("login"), form);
}

void TestPasswordStore::unusableKeyIsReplaced()
{
    LoginPassword.set(QStringLiteral("stare"));
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    const QString oldForm = stored("login");
    // Five bytes cannot be a key of 32, and the password sealed under the old key can no longer be
    // opened.
    QVERIFY(WriteFileContents(keyFile(), "short"));

    freshRun();
    QCOMPARE(LoginPassword.get(), QString());
    LoginPassword.set(QStringLiteral("nove"));
    Passwords().passwordEntered(PasswordKey::Login);
    // The save has to put a full key in place of the damaged one before it can seal, with the
    // private mode checked below.
    QVERIFY_WRITTEN(SaveSettings(settingsPath()));
    QCOMPARE(QFileInfo(keyFile()).size(), qint64(crypto_secretbox_KEYBYTES));
    QCOMPARE(modeOf(keyFile()), 0600);
    freshRun();
    QCOMPARE(LoginPassword.get(), QStringLiteral("nove"));
    QVERIFY(stored("login") != oldForm);
}

void TestPasswordStore::noKeyFileMeansNoSave()
{
    // The user's data folder cannot be made: the password is not written in
    // the clear, and the settings file stays as it was.
    QTemporaryDir scratch;
    // No folder can be made beneath a regular file, whatever the user's rights, so this fails for
    // root as well.
    const QString blocker = scratch.filePath(QStringLiteral("data"));
    QVERIFY(WriteFileContents(blocker, "a plain file where the data folder should be"));
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    const QByteArray before = "[mine]\r\nkeep=1\r\n";
    QVERIFY(WriteFileContents(settingsPath(), before));
    LoginPassword.set(QStringLiteral("tajne"));
    // The result is kept and the variable restored before anything is compared: a failed QCOMPARE
    // leaves the function and would pass the broken path on to later tests.
    const WriteError error = SaveSettings(settingsPath());
    qputenv("XDG_DATA_HOME", home);
    // The error names the key file, the one that could not be written, and not settings.ini.
    QCOMPARE(error.value_or(QString()), QStringLiteral("Unable to write to ") + blocker + QLatin1Char('/')
                 + QCoreApplication::applicationName() + QStringLiteral("/secret.key"));
    QCOMPARE(FileContents(settingsPath()), before);
}

void TestPasswordStore::passwordsNeverReachTheLogOrOutput()
{
    QVERIFY(WriteFileContents(settingsPath(), "[login]\r\npass=plain-secret-1\r\n[proxy]\r\npass=keyring:proxy/pass\r\n"));
    // Covers both ways a password comes in, read from the file and entered, together with the save
    // and a second load.
    const QByteArray output = outputOf([this] {
        load();
        ProxyPassword.set(QStringLiteral("entered-secret-2"));
        Passwords().passwordEntered(PasswordKey::Proxy);
        QVERIFY_WRITTEN(SaveSettings(settingsPath()));
        freshRun();
    });
    // Shows that the captured run really handled both passwords; an empty output would otherwise
    // prove nothing.
    QCOMPARE(LoginPassword.get(), QStringLiteral("plain-secret-1"));
    QCOMPARE(ProxyPassword.get(), QStringLiteral("entered-secret-2"));
    for (const char *secret : {"plain-secret-1", "entered-secret-2"})
        QVERIFY2(!output.contains(secret), output.constData());
    const QByteArray saved = FileContents(settingsPath());
    for (const char *secret : {"plain-secret-1", "entered-secret-2"})
        QVERIFY(!saved.contains(secret));
}

QTEST_GUILESS_MAIN(TestPasswordStore)
#include "tst_passwordstore.moc"
