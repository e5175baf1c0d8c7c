// Runs the real program offscreen and ends it as a session would.

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// True once the process has installed its handler for the signal.
bool catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask >> (signalNumber - 1)) & 1;
        }
    }
    return false;
}

// The program's own files; anything else in its folder is left over.
bool onlyProgramFiles(const QString &folder)
{
    const QStringList known{"settings.ini", "files.dat", "log.dat", "upload.log"};
    const QStringList entries = QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    for (const QString &entry : entries)
        if (!known.contains(entry))
            return false;
    return true;
}

} // namespace

class TestLifecycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsCleanlyOnSessionSignals_data();
    void endsCleanlyOnSessionSignals();
    void keepsWhatTheSettingsFileHolds();

private:
    // Starts the program on the folders of the home, ends it with the signal.
    void runAndEnd(const QTemporaryDir &home, int signalNumber);
};

void TestLifecycle::endsCleanlyOnSessionSignals_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestLifecycle::runAndEnd(const QTemporaryDir &home, int signalNumber)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PARCELO_UPLOADER_HOME"), home.filePath(QStringLiteral("program")));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("PARCELO_API_HOST"), QStringLiteral("127.0.0.1:9"));
    env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), QStringLiteral("127.0.0.1:9"));
    // No desktop session: passwords are sealed under the key in the data folder.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(PARCELO_BIN_DIR "/parcelo-uploader"), {});
    QVERIFY(program.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), signalNumber), 10000);
    // It keeps running on its own.
    QVERIFY(!program.waitForFinished(300));

    ::kill(pid_t(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestLifecycle::endsCleanlyOnSessionSignals()
{
    QFETCH(int, signalNumber);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    runAndEnd(home, signalNumber);
    if (QTest::currentTestFailed())
        return;

    // The settings were loaded (none there), so they are written with every
    // key at its default.
    const QString programFolder = home.filePath(QStringLiteral("program"));
    QCOMPARE(FileContents(programFolder + QStringLiteral("/settings.ini")),
             QByteArray("[global]\r\nautostart=0\r\nlanguage=\r\n\r\n"
                        "[login]\r\nname=\r\npass=\r\n\r\n"
                        "[proxy]\r\nuse=0\r\nhost=\r\nport=3128\r\nname=\r\npass=\r\n\r\n"
                        "[transfer]\r\nmaxbaud=0\r\n"));
    QVERIFY(onlyProgramFiles(programFolder));
    // No password, no key.
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("data/parcelo-uploader/secret.key"))));
}

void TestLifecycle::keepsWhatTheSettingsFileHolds()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString programFolder = home.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(programFolder));
    QVERIFY(WriteFileContents(programFolder + QStringLiteral("/settings.ini"),
                              "; written by hand\n"
                              "[Global]\n"
                              "AutoStart=0\n"
                              "Language=en\n"
                              "\n"
                              "[extra]\n"
                              "key=value with  spaces\n"
                              "\xff\xfe not text\n"
                              "[login]\n"
                              "name=jan\n"
                              "pass=plain-old-password\n"
                              "[proxy]\n"
                              "port=0x50"));
    runAndEnd(home, SIGTERM);
    if (QTest::currentTestFailed())
        return;

    QByteArray saved = FileContents(programFolder + QStringLiteral("/settings.ini"));
    QVERIFY(!saved.contains("plain-old-password"));
    // The sealed form differs each time; everything else is exact.
    const QString text = QString::fromLatin1(saved).replace(
        QRegularExpression(QStringLiteral("pass=sealed:[A-Za-z0-9+/]+=*")), QStringLiteral("pass=sealed:*"));
    QCOMPARE(text.toLatin1(), QByteArray("; written by hand\r\n"
                                         "[Global]\r\n"
                                         "AutoStart=0\r\n"
                                         "Language=en\r\n"
                                         "\r\n"
                                         "[extra]\r\n"
                                         "key=value with  spaces\r\n"
                                         "\xff\xfe not text\r\n"
                                         "[login]\r\n"
                                         "name=jan\r\n"
                                         "pass=sealed:*\r\n"
                                         "[proxy]\r\n"
                                         "port=80\r\n"
                                         "use=0\r\n"
                                         "host=\r\n"
                                         "name=\r\n"
                                         "pass=\r\n"
                                         "\r\n"
                                         "[transfer]\r\n"
                                         "maxbaud=0\r\n"));
    QVERIFY(onlyProgramFiles(programFolder));
    const QFile::Permissions keyMode =
        QFile::permissions(home.filePath(QStringLiteral("data/parcelo-uploader/secret.key")));
    QCOMPARE(keyMode, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

QTEST_GUILESS_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
