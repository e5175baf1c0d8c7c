// SPDX-License-Identifier: GPL-3.0-or-later

// settings.ini through LoadSettings and SaveSettings. Runs without a session
// bus, in a throwaway home (support/session-bus.sh none).

#include "core/definitions.h"
#include "storage/passwordstore.h"
#include "storage/inifile.h"
#include "storage/settingsfile.h"
#include "storage/windowlayout.h"
#include "support/testfiles.h"
#include "support/writeerrors.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Drives LoadSettings and SaveSettings against a real file in a temporary folder and compares both
// the settings the program then holds and the exact bytes on disk. The settings are globals, so a
// test sets them directly, saves, and reads them back after a load. Qt Test runs init() before
// each test function and each data row, which keeps values from leaking between cases. Slots
// ending in _data fill a table whose rows the slot of the same name fetches one at a time. The
// file-level helper setting() lets those rows name a global by text.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void defaultsWithoutAFile();
    void loadsInOrder();
    void readsValues_data();
    void readsValues();
    void savedValuesLoadAgain();
    void desktopKeysWrittenOnceSet();
    void keepsEverythingElse();
    void unchangedFileStaysByteForByte_data();
    void unchangedFileStaysByteForByte();
    void olderEncodingSurvivesOtherChanges();
    void anyBytesLoadAndSurvive();
    void failedSaveNamesThePath_data();
    void failedSaveNamesThePath();
    void windowLayoutRoundTrips_data();
    void windowLayoutRoundTrips();

private:
    // One folder serves the whole run and is deleted with the test object. Tests share the same
    // file path in it, which is why init() removes the file.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("settings.ini")); }
};

namespace {

// One setting as text, by its file key.
QString setting(const QString &name)
{
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    if (name == QLatin1String("autostart"))
        return flag(AutoStart);
    if (name == QLatin1String("language"))
        return LanguageCode.get();
    // The key "name" exists in both [login] and [proxy], as does "pass", so these four carry a
    // section prefix. The other keys are looked up by their bare name.
    if (name == QLatin1String("login/name"))
        return LoginName.get();
    if (name == QLatin1String("login/pass"))
        return LoginPassword.get();
    if (name == QLatin1String("use"))
        return flag(ProxyUse);
    if (name == QLatin1String("host"))
        return ProxyHost.get();
    if (name == QLatin1String("port"))
        return QString::number(ProxyPort);
    if (name == QLatin1String("proxy/name"))
        return ProxyUserName.get();
    if (name == QLatin1String("proxy/pass"))
        return ProxyPassword.get();
    if (name == QLatin1String("maxbaud"))
        return QString::number(MaxBaud);
    if (name == QLatin1String("retries"))
        return QString::number(TransferRetries);
    if (name == QLatin1String("parallel"))
        return QString::number(TransfersAtOnce);
    if (name == QLatin1String("notifications"))
        return flag(Notifications);
    if (name == QLatin1String("closetotray"))
        return flag(CloseToTray);
    if (name == QLatin1String("copyonsend"))
        return flag(CopyOnSend);
    // Aborts the run on a misspelt name in a data row, instead of comparing against an empty
    // string that might happen to match. qFatal does not return, so no return value is needed
    // after it.
    qFatal("unknown setting %s", qPrintable(name));
}

// The exact bytes a save produces when settings hold their defaults and no file exists. Keys such
// as retries, parallel, notifications, closetotray and copyonsend are absent on purpose: they are
// not written while they hold their default. Sections are separated by an empty line and lines end
// in CRLF, so a change to the writer's format shows up here first.
const QByteArray DefaultFile("[global]\r\nautostart=0\r\nlanguage=\r\n\r\n"
                             "[login]\r\nname=\r\npass=\r\n\r\n"
                             "[proxy]\r\nuse=0\r\nhost=\r\nport=3128\r\nname=\r\npass=\r\n\r\n"
                             "[transfer]\r\nmaxbaud=0\r\n");

} // namespace

// Puts the globals, the password store and the file back to a fresh start. The result of the
// remove is ignored because the file is normally missing before the first test.
void TestSettingsFile::init()
{
    ResetProgramState();
    Passwords().clear();
    QFile::remove(path());
}

void TestSettingsFile::defaultsWithoutAFile()
{
    QStringList languages;
    // The callback must run exactly once even without a file, with an empty code. The list records
    // each call, so a second call or a missing one would fail the comparison below.
    LoadSettings(path(), [&languages](const QString &code) { languages << code; });
    QCOMPARE(languages, QStringList{QString()});
    QVERIFY(!AutoStart);
    QVERIFY(!UploadSwitch);
    QVERIFY(LanguageCode.isEmpty() && LoginName.isEmpty() && LoginPassword.isEmpty());
    QVERIFY(!ProxyUse);
    QVERIFY(ProxyHost.isEmpty() && ProxyUserName.isEmpty() && ProxyPassword.isEmpty());
    QCOMPARE(ProxyPort.load(), 3128);
    QCOMPARE(MaxBaud.load(), 0);

    // Saving the state just checked must create the file in full, including keys whose value is
    // empty.
    QVERIFY_WRITTEN(SaveSettings(path()));
    QCOMPARE(FileContents(path()), DefaultFile);
    // Empty passwords need no key.
    QVERIFY(!QFile::exists(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           + QStringLiteral("/secret.key")));
}

void TestSettingsFile::loadsInOrder()
{
    QVERIFY(WriteFileContents(path(), "[global]\r\nautostart=1\r\nlanguage=en\r\n[login]\r\nname=jan\r\n"));
    // A marker value: if the callback still sees "before", the login section has not been read yet
    // at that moment.
    LoginName.set(QStringLiteral("before"));
    struct Seen
    {
        QString code;
        bool autoStart;
        bool uploadSwitch;
        QString loginName;
    };
    QList<Seen> seen;
    // Takes a snapshot of the globals at the moment the language is handed over. Checking them
    // after the load would show the final state and say nothing about the order.
    LoadSettings(path(), [&seen](const QString &code) {
        seen.append({code, AutoStart, UploadSwitch, LoginName.get()});
    });
    // The language is applied after autostart is read, before the switch
    // follows it and before the login is read.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].code, QStringLiteral("en"));
    QVERIFY(seen[0].autoStart);
    QVERIFY(!seen[0].uploadSwitch);
    QCOMPARE(seen[0].loginName, QStringLiteral("before"));
    QVERIFY(UploadSwitch);
    QCOMPARE(LoginName.get(), QStringLiteral("jan"));

    // Without autostart the switch goes off.
    QVERIFY(WriteFileContents(path(), "[global]\r\nautostart=0\r\n"));
    // Switched on by hand first, so that finding it off afterwards proves the load cleared it. The
    // empty callback is also a case of its own: LoadSettings has to accept a caller with no
    // interest in the language.
    UploadSwitch = true;
    LoadSettings(path(), {});
    QVERIFY(!UploadSwitch);
}

// Each row gives a whole file, the setting to look at and its value as text. The rows fix the
// rules for missing, malformed and out-of-range values, which differ from key to key.
void TestSettingsFile::readsValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected");

    // A flag is read as a number: text that is no number counts as 0, and a number other than 0 is
    // true, negative ones included.
    QTest::newRow("autostart yes is false") << QByteArray("[global]\r\nautostart=yes\r\n") << "autostart" << "0";
    QTest::newRow("autostart 2 is true") << QByteArray("[global]\r\nautostart=2\r\n") << "autostart" << "1";
    QTest::newRow("autostart -1 is true") << QByteArray("[global]\r\nautostart=-1\r\n") << "autostart" << "1";
    QTest::newRow("notifications on without the key") << QByteArray("[global]\r\nautostart=1\r\n") << "notifications"
                                                      << "1";
    QTest::newRow("notifications off") << QByteArray("[global]\r\nnotifications=0\r\n") << "notifications" << "0";
    QTest::newRow("closetotray off without the key") << QByteArray("[global]\r\nautostart=1\r\n") << "closetotray"
                                                     << "0";
    QTest::newRow("closetotray on") << QByteArray("[global]\r\nclosetotray=1\r\n") << "closetotray" << "1";
    QTest::newRow("closetotray elsewhere is not ours") << QByteArray("[transfer]\r\nclosetotray=1\r\n")
                                                       << "closetotray" << "0";
    QTest::newRow("copyonsend off without the key") << QByteArray("[global]\r\nautostart=1\r\n") << "copyonsend"
                                                    << "0";
    QTest::newRow("copyonsend on") << QByteArray("[global]\r\ncopyonsend=1\r\n") << "copyonsend" << "1";
    QTest::newRow("language de taken") << QByteArray("[global]\r\nlanguage=de\r\n") << "language" << "de";
    QTest::newRow("proxy use") << QByteArray("[proxy]\r\nuse=1\r\n") << "use" << "1";
    // Both prefixes mark a hexadecimal number: 0x50 and $50 are 5 * 16 + 0 = 80.
    QTest::newRow("port 0x50") << QByteArray("[proxy]\r\nport=0x50\r\n") << "port" << "80";
    QTest::newRow("port $50") << QByteArray("[proxy]\r\nport=$50\r\n") << "port" << "80";
    QTest::newRow("port missing") << QByteArray("[proxy]\r\nhost=h\r\n") << "port" << "3128";
    QTest::newRow("port empty") << QByteArray("[proxy]\r\nport=\r\n") << "port" << "3128";
    QTest::newRow("port no number") << QByteArray("[proxy]\r\nport=http\r\n") << "port" << "3128";
    // The port has no range check on load, unlike retries and parallel. Numbers such as 0 and
    // 99999 are taken as they are, and the default 3128 stands in just for a missing, empty or
    // non-numeric value.
    QTest::newRow("port 0 taken") << QByteArray("[proxy]\r\nport=0\r\n") << "port" << "0";
    QTest::newRow("port 99999 taken") << QByteArray("[proxy]\r\nport=99999\r\n") << "port" << "99999";
    QTest::newRow("port in another section") << QByteArray("[global]\r\nport=80\r\n") << "port" << "3128";
    QTest::newRow("file cut inside a key") << QByteArray("[proxy]\r\npo") << "port" << "3128";
    // The 77 is no default; readsValues() sets it before the load. It shows that a missing or
    // unreadable maxbaud leaves the global untouched, where the port would fall back to its
    // default.
    QTest::newRow("maxbaud missing keeps its value") << QByteArray("[transfer]\r\n") << "maxbaud" << "77";
    QTest::newRow("maxbaud no number keeps its value") << QByteArray("[transfer]\r\nmaxbaud=fast\r\n") << "maxbaud"
                                                        << "77";
    QTest::newRow("maxbaud negative taken") << QByteArray("[transfer]\r\nmaxbaud=-5\r\n") << "maxbaud" << "-5";
    // Out of its range the count of retries is the default, as when missing.
    QTest::newRow("retries missing") << QByteArray("[transfer]\r\nmaxbaud=0\r\n") << "retries" << "3";
    QTest::newRow("retries 0 taken") << QByteArray("[transfer]\r\nretries=0\r\n") << "retries" << "0";
    QTest::newRow("retries 20 taken") << QByteArray("[transfer]\r\nretries=20\r\n") << "retries" << "20";
    QTest::newRow("retries 21 the default") << QByteArray("[transfer]\r\nretries=21\r\n") << "retries" << "3";
    QTest::newRow("retries -1 the default") << QByteArray("[transfer]\r\nretries=-1\r\n") << "retries" << "3";
    QTest::newRow("retries no number the default") << QByteArray("[transfer]\r\nretries=many\r\n") << "retries"
                                                   << "3";
    // Out of its range the count of uploads at once is clamped into it.
    QTest::newRow("parallel missing") << QByteArray("[transfer]\r\nmaxbaud=0\r\n") << "parallel" << "1";
    QTest::newRow("parallel 4 taken") << QByteArray("[transfer]\r\nparallel=4\r\n") << "parallel" << "4";
    QTest::newRow("parallel 8 taken") << QByteArray("[transfer]\r\nparallel=8\r\n") << "parallel" << "8";
    QTest::newRow("parallel 9 clamped") << QByteArray("[transfer]\r\nparallel=9\r\n") << "parallel" << "8";
    QTest::newRow("parallel 0 clamped") << QByteArray("[transfer]\r\nparallel=0\r\n") << "parallel" << "1";
    QTest::newRow("parallel no number") << QByteArray("[transfer]\r\nparallel=all\r\n") << "parallel" << "1";
    QTest::newRow("host verbatim") << QByteArray("[proxy]\r\nhost=proxy.local:8080/x\r\n") << "host"
                                   << "proxy.local:8080/x";
    // Section and key names match regardless of case, while the value keeps its own case.
    QTest::newRow("keys in other case") << QByteArray("[PROXY]\r\nNAME=Petr\r\n") << "proxy/name" << "Petr";
    QTest::newRow("login and proxy names apart") << QByteArray("[proxy]\r\nname=p\r\n[login]\r\nname=l\r\n")
                                                 << "login/name" << "l";
    // A password standing in the file as plain text is accepted as it is, so files from before
    // passwords were protected still load.
    QTest::newRow("plain password of an older file") << QByteArray("[login]\r\npass=tajne heslo\r\n")
                                                     << "login/pass" << "tajne heslo";
}

void TestSettingsFile::readsValues()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    // Both values differ from the defaults on purpose. MaxBaud must survive a file without a
    // usable number, while TransferRetries must not: a missing key has to give 3, and a leftover 7
    // would show that the load skipped it.
    MaxBaud = 77;
    TransferRetries = 7;
    QVERIFY(WriteFileContents(path(), file));
    LoadSettings(path(), {});
    // The fetched column is a local variable also called setting, which hides the helper function;
    // the leading :: reaches the function.
    QCOMPARE(::setting(setting), expected);
}

// Uses values that a careless INI writer would damage, saves them, wipes the program state and
// loads them again.
void TestSettingsFile::savedValuesLoadAgain()
{
    AutoStart = true;
    LanguageCode.set(QStringLiteral("sk"));
    // The reader strips blanks and one pair of quotes around a value, so the writer has to protect
    // values that begin or end with them. Here the outer blanks must come back, as must the single
    // quotes around the proxy name below.
    LoginName.set(QStringLiteral(" Jiří \"J\" Novák "));
    LoginPassword.set(QStringLiteral("heslo s mezerou "));
    ProxyUse = true;
    ProxyHost.set(QStringLiteral("10.0.0.1"));
    ProxyPort = -1;
    ProxyUserName.set(QStringLiteral("'proxy'"));
    ProxyPassword.set(QStringLiteral("p=ss;#"));
    MaxBaud = 2048;
    // Zero is a real choice and differs from the default of 3, so the key has to be written.
    // Treating 0 as "not set" would bring back 3 on the next load.
    TransferRetries = 0;
    Notifications = false;
    CloseToTray = true;
    CopyOnSend = true;
    QVERIFY_WRITTEN(SaveSettings(path()));
    const QByteArray saved = FileContents(path());
    // Neither password may be readable in the file. The first check leaves out the trailing blank,
    // so it also catches a copy that was trimmed.
    QVERIFY(!saved.contains("heslo s mezerou"));
    QVERIFY(!saved.contains("p=ss;#"));

    // With the globals and the password store emptied, the values below have to come from what was
    // saved to disk.
    ResetProgramState();
    Passwords().clear();
    LoadSettings(path(), {});
    QVERIFY(AutoStart);
    // Never set in this test: the load derives it from autostart.
    QVERIFY(UploadSwitch);
    QCOMPARE(LanguageCode.get(), QStringLiteral("sk"));
    QCOMPARE(LoginName.get(), QStringLiteral(" Jiří \"J\" Novák "));
    QCOMPARE(LoginPassword.get(), QStringLiteral("heslo s mezerou "));
    QVERIFY(ProxyUse);
    QCOMPARE(ProxyHost.get(), QStringLiteral("10.0.0.1"));
    QCOMPARE(ProxyPort.load(), -1);
    QCOMPARE(ProxyUserName.get(), QStringLiteral("'proxy'"));
    QCOMPARE(ProxyPassword.get(), QStringLiteral("p=ss;#"));
    QCOMPARE(MaxBaud.load(), 2048);
    QCOMPARE(TransferRetries.load(), 0);
    QVERIFY(!Notifications);
    QVERIFY(CloseToTray);
    QVERIFY(CopyOnSend);

    // A second save of what was loaded changes nothing.
    QVERIFY_WRITTEN(SaveSettings(path()));
    QCOMPARE(FileContents(path()), saved);
}

void TestSettingsFile::desktopKeysWrittenOnceSet()
{
    // An older file gains the two keys only once one holds something else
    // than its default; from then on the file keeps them, defaults included.
    QVERIFY(WriteFileContents(path(), DefaultFile));
    // Loading and saving an older file must not add keys by itself, hence the comparison with
    // DefaultFile before anything is changed.
    LoadSettings(path(), {});
    QVERIFY(Notifications);
    QVERIFY(!CloseToTray);
    QVERIFY_WRITTEN(SaveSettings(path()));
    QCOMPARE(FileContents(path()), DefaultFile);

    CloseToTray = true;
    QVERIFY_WRITTEN(SaveSettings(path()));
    // A new key goes behind the last key of [global]. Keys are judged one by one: closetotray now
    // differs from its default and appears, while notifications is still on and stays out.
    QVERIFY(FileContents(path()).contains("language=\r\nclosetotray=1\r\n"));
    QVERIFY(!FileContents(path()).contains("notifications"));
    CloseToTray = false;
    Notifications = false;
    QVERIFY_WRITTEN(SaveSettings(path()));
    QVERIFY(FileContents(path()).contains("closetotray=0\r\nnotifications=0\r\n"));
    // Back at its default, the key is not dropped but rewritten as 1, because it already stands in
    // the file. copyonsend follows the same rule further down.
    Notifications = true;
    QVERIFY_WRITTEN(SaveSettings(path()));
    QVERIFY(FileContents(path()).contains("closetotray=0\r\nnotifications=1\r\n"));
    QVERIFY(!FileContents(path()).contains("copyonsend"));
    CopyOnSend = true;
    QVERIFY_WRITTEN(SaveSettings(path()));
    QVERIFY(FileContents(path()).contains("copyonsend=1\r\n"));
    CopyOnSend = false;
    QVERIFY_WRITTEN(SaveSettings(path()));
    QVERIFY(FileContents(path()).contains("copyonsend=0\r\n"));
    ResetProgramState();
    LoadSettings(path(), {});
    QVERIFY(Notifications);
    QVERIFY(!CloseToTray);
}

void TestSettingsFile::keepsEverythingElse()
{
    // Mixes what a hand-edited file may hold: a key before any section, unknown keys and sections,
    // odd case, LF line ends, a duplicate key and a last line without an end. The autostart=7
    // under [plugins] belongs to someone else and must be neither read nor rewritten.
    QVERIFY(WriteFileContents(path(), "; written by hand\n"
                                            "orphan=1\n"
                                            "[Global]\n"
                                            "AutoStart = 1\n"
                                            "theme=dark\n"
                                            "\n"
                                            "[plugins]\n"
                                            "autostart=7\n"
                                            "; keep me\n"
                                            "[LOGIN]\n"
                                            "Name=jan\n"
                                            "name=duplicate\n"
                                            "[proxy]\n"
                                            "port=0x50"));
    LoadSettings(path(), {});
    QVERIFY(AutoStart);
    QCOMPARE(ProxyPort.load(), 80);
    // Only these two settings change. The first Name line becomes "petr" and the duplicate below
    // it stays; maxbaud=16 needs a [transfer] section, which is added at the end. As the file has
    // to be rewritten anyway, its LF line ends turn into CRLF.
    LoginName.set(QStringLiteral("petr"));
    MaxBaud = 16;
    QVERIFY_WRITTEN(SaveSettings(path()));
    // Keys the file lacks go after the last key of their section; a key
    // whose value stays keeps its spelling ("AutoStart = 1", "0x50").
    QCOMPARE(FileContents(path()), QByteArray("; written by hand\r\n"
                                          "orphan=1\r\n"
                                          "[Global]\r\n"
                                          "AutoStart = 1\r\n"
                                          "theme=dark\r\n"
                                          "language=\r\n"
                                          "\r\n"
                                          "[plugins]\r\n"
                                          "autostart=7\r\n"
                                          "; keep me\r\n"
                                          "[LOGIN]\r\n"
                                          "Name=petr\r\n"
                                          "name=duplicate\r\n"
                                          "pass=\r\n"
                                          "[proxy]\r\n"
                                          "port=0x50\r\n"
                                          "use=0\r\n"
                                          "host=\r\n"
                                          "name=\r\n"
                                          "pass=\r\n"
                                          "\r\n"
                                          "[transfer]\r\n"
                                          "maxbaud=16\r\n"));
}

void TestSettingsFile::unchangedFileStaysByteForByte_data()
{
    // A file with every key, loaded and saved with nothing changed between.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected"); // as the program reads it
    // Holds the keys a save writes unconditionally, so no row gives the writer a reason to add
    // one. Each variation changes just the detail its row is named after.
    const QByteArray all = "[global]\r\nautostart=0\r\nlanguage=cs\r\n[login]\r\nname=jan\r\npass=\r\n"
                           "[proxy]\r\nuse=0\r\nhost=\r\nport=3128\r\nname=\r\npass=\r\n[transfer]\r\nmaxbaud=0\r\n";
    QTest::newRow("as written") << all << "login/name" << "jan";
    // An older 8-bit file: read as Windows-1250, written back as it was.
    QTest::newRow("Windows-1250 value") << QByteArray(all).replace("name=jan", "name=J\xed\xf8\xed") << "login/name"
                                        << "Jíří";
    // The host literal is split after \xf9 because a hexadecimal escape takes in all hex digits
    // that follow, and the "c" of "chod" is one. The bytes in the comment line are never shown as
    // a setting but have to survive as well.
    QTest::newRow("Windows-1250 proxy host and comment")
        << QByteArray(all).replace("host=", "host=pr\xf9" "chod").replace("[transfer]", "; \x9elu\x9dou\xe8k\xfd\r\n[transfer]")
        << "host" << "průchod";
    // These bytes have no character in Windows-1250. They are read as the code points of the same
    // number, 0x81 as U+0081, so that no byte is lost.
    QTest::newRow("bytes Windows-1250 leaves unassigned")
        << QByteArray(all).replace("name=jan", "name=\x81\x83\x88\x90\x98") << "login/name"
        << QString::fromUtf16(u"\u0081\u0083\u0088\u0090\u0098");
    // With nothing changed even the LF line ends stay, although a save that changes a value
    // converts them to CRLF.
    QTest::newRow("LF line ends") << QByteArray(all).replace("\r\n", "\n") << "autostart" << "0";
    QTest::newRow("no line end after the last line") << all.chopped(2) << "maxbaud" << "0";
    // 0xC38 is 12 * 256 + 3 * 16 + 8 = 3128. The value is equal, so the save must leave the
    // spelling alone instead of writing it in decimal.
    QTest::newRow("hexadecimal port") << QByteArray(all).replace("port=3128", "port=0xC38") << "port" << "3128";
    QTest::newRow("2 for true") << QByteArray(all).replace("autostart=0", "autostart=2") << "autostart" << "1";
    // Written only where it is not 1, or was there already.
    QTest::newRow("uploads at once") << all + "parallel=4\r\n" << "parallel" << "4";
    QTest::newRow("one upload at once written out") << all + "parallel=1\r\n" << "parallel" << "1";
    QTest::newRow("blanks and quotes around values")
        << QByteArray(all).replace("name=jan", " Name =  \"jan\"  ") << "login/name" << "jan";
    QTest::newRow("byte order mark, other sections, a duplicate key")
        << "\xEF\xBB\xBF; mine\r\n[extra]\r\nx=1\r\n" + QByteArray(all).replace("name=jan", "name=jan\r\nname=other")
        << "login/name" << "jan";
}

// The value is checked before the save, so a row cannot pass merely because the loader ignored the
// line and the writer left it in place.
void TestSettingsFile::unchangedFileStaysByteForByte()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    QVERIFY(WriteFileContents(path(), file));
    LoadSettings(path(), {});
    QCOMPARE(::setting(setting), expected);
    QVERIFY_WRITTEN(SaveSettings(path()));
    QCOMPARE(FileContents(path()), file);
}

void TestSettingsFile::olderEncodingSurvivesOtherChanges()
{
    // Another key changes: the line in Windows-1250 keeps its bytes, the
    // changed one is written in UTF-8.
    QVERIFY(WriteFileContents(path(), "[login]\nname=J\xed\xf8\xed\n[proxy]\nhost=pr\xf9" "chod\n"));
    LoadSettings(path(), {});
    ProxyHost.set(QStringLiteral("nový průchod"));
    QVERIFY_WRITTEN(SaveSettings(path()));
    const QByteArray saved = FileContents(path());
    QVERIFY2(saved.startsWith("[login]\r\nname=J\xed\xf8\xed\r\n"), saved.constData());
    QVERIFY2(saved.contains("\r\nhost=nový průchod\r\n"), saved.constData());
    // The file now holds both encodings, so this load works only if the encoding is decided for
    // each line and not once for the whole file.
    LoadSettings(path(), {});
    QCOMPARE(LoginName.get(), QStringLiteral("Jíří"));
    QCOMPARE(ProxyHost.get(), QStringLiteral("nový průchod"));
}

// Feeds two megabytes of noise through a load and a save: nothing in it may be taken for a
// setting, and nothing may be lost.
void TestSettingsFile::anyBytesLoadAndSurvive()
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    QByteArray noise(2 * 1024 * 1024, '\0');
    // fillRange counts in 32-bit numbers, not bytes, hence the division by 4. The buffer size is a
    // multiple of 4, so it is filled completely.
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    // Without carriage returns each line end is a bare LF, which makes the expected output a plain
    // replacement. Without "[" no section can begin, so no line can count as one of the program's
    // keys.
    noise.replace("\r", "");
    noise.replace('[', '(');
    noise.append('x'); // ends inside a line
    QVERIFY(WriteFileContents(path(), noise));

    LoadSettings(path(), {});
    QVERIFY(!AutoStart);
    QCOMPARE(ProxyPort.load(), 3128);
    QVERIFY_WRITTEN(SaveSettings(path()));

    // The expected file is the noise with CRLF line ends, an end for its unfinished last line, an
    // empty line, and then the full set of default sections, since the noise contained none of
    // them.
    QByteArray kept = noise;
    kept.replace("\n", "\r\n");
    QCOMPARE(FileContents(path()), kept + "\r\n\r\n" + DefaultFile);
}

void TestSettingsFile::failedSaveNamesThePath_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("program folder is a plain file") << "file";
    QTest::newRow("settings.ini is a folder") << "folder";
    QTest::newRow("read-only program folder") << "read-only";
}

// Makes the target impossible to write in one of three ways and expects an error that names the
// full path. It works in a folder of its own, away from the shared one, because it changes
// permissions.
void TestSettingsFile::failedSaveNamesThePath()
{
    QFETCH(QString, layout);
    QTemporaryDir scratch;
    QString target = scratch.filePath(QStringLiteral("program/settings.ini"));
    QByteArray before;
    if (layout == QLatin1String("file")) {
        QVERIFY(WriteFileContents(scratch.filePath(QStringLiteral("program")), "not a folder"));
    } else if (layout == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(target));
    } else {
        // Permission bits do not hold root back, so the save would succeed and the test would fail
        // for the wrong reason.
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("program"))));
        before = "[mine]\r\nkeep=1\r\n";
        QVERIFY(WriteFileContents(target, before));
        // The folder can still be entered and read, but no entry can be created or replaced in it.
        // The file keeps its own permissions, so the failure has to come from the folder.
        QFile::setPermissions(scratch.filePath(QStringLiteral("program")), QFile::ReadOwner | QFile::ExeOwner);
    }
    LoginName.set(QStringLiteral("jan"));
    // The result tests as true on failure and then yields the message; a successful save gives an
    // empty result.
    const WriteError failure = SaveSettings(target);
    QVERIFY(failure);
    QCOMPARE(*failure, QStringLiteral("Unable to write to ") + target);
    if (layout == QLatin1String("read-only")) {
        // Write access is given back so that the temporary folder can be deleted at the end. The
        // old content must be intact: a failed save may not leave a truncated file.
        QFile::setPermissions(scratch.filePath(QStringLiteral("program")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(FileContents(target), before);
    }
}

// Each row pairs a layout with the text it must produce, in two parts because the sort order is
// stored in [global] and the rest in [window].
void TestSettingsFile::windowLayoutRoundTrips_data()
{
    QTest::addColumn<WindowLayout>("layout");
    QTest::addColumn<QByteArray>("window"); // the [window] section as written
    QTest::addColumn<QByteArray>("sort");   // the historysort line
    // Unknown size and position leave their four keys out altogether, while unknown columns and
    // sort order are written as empty values.
    WindowLayout none;
    QTest::newRow("nothing known") << none
                                   << QByteArray("maximized=0\r\npage=queue\r\nqueuecolumns=\r\nhistorycolumns=\r\n")
                                   << QByteArray("historysort=\r\n");
    WindowLayout all;
    all.Size = QSize(930, 640);
    // A negative coordinate is valid, so it cannot serve as a mark for "unknown".
    all.Position = QPoint(-20, 7);
    all.Maximized = true;
    all.PageShown = WindowLayout::Page::History;
    all.QueueColumns = {40, 700, 67};
    all.HistoryColumns = {120, 300, 150, 120};
    // The file names the column instead of numbering it: 2 is written as "url" and 0 as "time".
    all.HistorySortColumn = 2;
    all.HistorySortDescending = true;
    QTest::newRow("everything") << all
                                << QByteArray("width=930\r\nheight=640\r\nx=-20\r\ny=7\r\nmaximized=1\r\n"
                                              "page=history\r\nqueuecolumns=40,700,67\r\n"
                                              "historycolumns=120,300,150,120\r\n")
                                << QByteArray("historysort=url,desc\r\n");
    WindowLayout sized;
    sized.Size = QSize(510, 197);
    // Column 0 is a real choice and must not be confused with no sorting, which is written as an
    // empty value. The direction is left at its default and comes out as "asc".
    sized.HistorySortColumn = 0;
    QTest::newRow("a size, sorted by time")
        << sized << QByteArray("width=510\r\nheight=197\r\nmaximized=0\r\npage=queue\r\nqueuecolumns=\r\nhistorycolumns=\r\n")
        << QByteArray("historysort=time,asc\r\n");
}

void TestSettingsFile::windowLayoutRoundTrips()
{
    QFETCH(WindowLayout, layout);
    QFETCH(QByteArray, window);
    QFETCH(QByteArray, sort);
    QVERIFY(WriteFileContents(path(), "[global]\r\nautostart=1\r\n[mine]\r\nkeep=1\r\n"));
    LoadSettings(path(), {});
    // Passing a layout adds its keys to the normal save. The sort order lands behind the last key
    // of [global], and [window] becomes the last section, after the foreign [mine], which is kept.
    QVERIFY_WRITTEN(SaveSettings(path(), &layout));
    const QByteArray saved = FileContents(path());
    QVERIFY2(saved.contains(QByteArray(QByteArray("autostart=1\r\nlanguage=\r\n") + sort)), saved.constData());
    QVERIFY2(saved.endsWith(QByteArray(QByteArray("\r\n[window]\r\n") + window)), saved.constData());
    QVERIFY(saved.contains("[mine]\r\nkeep=1\r\n"));
    QCOMPARE(LoadWindowLayout(path()), layout);
    // Without a layout given, the keys stay as they are.
    QVERIFY_WRITTEN(SaveSettings(path()));
    QCOMPARE(FileContents(path()), saved);
}

// Runs the tests with a core application and no GUI, so no display is needed. The .moc file has to
// be included here because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
