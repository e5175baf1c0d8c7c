// SPDX-License-Identifier: GPL-3.0-or-later

// The window's layout through real starts and closes of the program: what
// settings.ini's [window] section and historysort hold is applied within the
// screens of the start (offscreen screens of a given size), and written back
// as the window then stands; a start that changes nothing writes nothing.

#include "storage/inifile.h"
#include "support/programrun.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {

constexpr int Timeout = 15000;

// True once the process has installed its handler for the signal.
bool catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask >> (signalNumber - 1)) & 1;
        }
    return false;
}

// The screens of the offscreen platform, "x,y,width,height" each.
QByteArray screensJson(const QStringList &screens)
{
    QByteArray json = "{ \"screens\": [";
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QStringList r = screens[i].split(QLatin1Char(','));
        json += (i ? ", " : " ") + QStringLiteral("{ \"name\": \"S%1\", \"x\": %2, \"y\": %3, \"width\": %4, "
                                                   "\"height\": %5, \"logicalDpi\": 96, \"dpr\": 1 }")
                                       .arg(i).arg(r[0], r[1], r[2], r[3]).toUtf8();
    }
    return json + " ] }";
}

const QByteArray OtherSettings = "[global]\r\nautostart=0\r\nlanguage=\r\n\r\n[login]\r\nname=jan\r\npass=\r\n\r\n"
                                 "[proxy]\r\nuse=0\r\nhost=\r\nport=3128\r\nname=\r\npass=\r\n\r\n"
                                 "[transfer]\r\nmaxbaud=0\r\n";

// The keys of [window] and historysort as one line, for comparing.
QString layoutKeys(const QString &settingsPath)
{
    const IniFile ini = IniFile::read(settingsPath).value_or(IniFile{});
    QStringList keys;
    for (const char *key : {"width", "height", "x", "y", "maximized", "page", "queuecolumns", "historycolumns"})
        keys << QLatin1String(key) + QLatin1Char('=')
                    + ini.readString(u"window", QString::fromLatin1(key), QStringLiteral("-"));
    keys << QStringLiteral("historysort=") + ini.readString(u"global", u"historysort", QStringLiteral("-"));
    return keys.join(QLatin1Char(' '));
}

} // namespace

class TestWindowState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void layoutWithinTheScreens_data();
    void layoutWithinTheScreens();
    void unchangedRunWritesNothing();

private:
    // Starts the program on the home with the screens, lets it finish its
    // creation and ends it the way a session does; false when that failed.
    bool runOnce(ProgramHome &home, const QStringList &screens);

    QTemporaryDir root;
    QString runtime;
    int homes = 0;
};

void TestWindowState::initTestCase()
{
    QVERIFY(root.isValid());
    runtime = root.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

bool TestWindowState::runOnce(ProgramHome &home, const QStringList &screens)
{
    const QString config = home.root + QStringLiteral("/screens.json");
    if (!WriteFileContents(config, screensJson(screens)))
        return false;
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    QProcess program;
    home.start(program, {}, {}, env);
    if (!program.waitForStarted())
        return false;
    if (!QTest::qWaitFor([&] { return catches(program.processId(), SIGTERM); }, Timeout))
        return false;
    // The end waits for the creation, the restored layout included.
    ::kill(pid_t(program.processId()), SIGTERM);
    return program.waitForFinished(Timeout) && program.exitStatus() == QProcess::NormalExit
           && program.exitCode() == 0;
}

void TestWindowState::layoutWithinTheScreens_data()
{
    QTest::addColumn<QStringList>("screens");
    QTest::addColumn<QByteArray>("stored");   // the [window] section and historysort
    QTest::addColumn<QString>("expected");    // as layoutKeys gives it after the close

    const QStringList small{"0,0,1024,768"};
    const QByteArray rest = "maximized=0\r\npage=history\r\nqueuecolumns=40,500,90\r\n"
                            "historycolumns=150,300,200,100\r\n";
    const QString restKeys = QStringLiteral("maximized=0 page=history queuecolumns=40,500,90 "
                                            "historycolumns=150,300,200,100 historysort=file,desc");
    // The offscreen platform's windows have a frame of 2 px on every side,
    // which stays within the screen too.
    QTest::newRow("larger than the screen: clipped to it")
        << small << "width=1600\r\nheight=1200\r\nx=500\r\ny=400\r\n" + rest
        << QStringLiteral("width=1020 height=764 x=2 y=2 ") + restKeys;
    QTest::newRow("placed off the screen: moved back onto it")
        << small << "width=800\r\nheight=600\r\nx=3000\r\ny=2000\r\n" + rest
        << QStringLiteral("width=800 height=600 x=222 y=166 ") + restKeys;
    QTest::newRow("above and left of the screen")
        << small << "width=700\r\nheight=500\r\nx=-400\r\ny=-90\r\n" + rest
        << QStringLiteral("width=700 height=500 x=2 y=2 ") + restKeys;
    QTest::newRow("smaller than the window may be: its smallest size")
        << small << "width=100\r\nheight=50\r\nx=-1\r\ny=0\r\n" + rest
        << QStringLiteral("width=510 height=197 x=2 y=2 ") + restKeys;
    // The screen that holds the stored place keeps the window; a second
    // screen that is gone leaves it on the one there is.
    const QStringList two{"0,0,1024,768", "1024,0,1280,1024"};
    QTest::newRow("on the second screen, clipped to it")
        << two << "width=1400\r\nheight=900\r\nx=1500\r\ny=300\r\n" + rest
        << QStringLiteral("width=1276 height=900 x=1026 y=122 ") + restKeys;
    QTest::newRow("the second screen gone")
        << small << "width=900\r\nheight=700\r\nx=1500\r\ny=300\r\n" + rest
        << QStringLiteral("width=900 height=700 x=122 y=66 ") + restKeys;
}

void TestWindowState::layoutWithinTheScreens()
{
    QFETCH(QStringList, screens);
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    ProgramHome home(root.filePath(QStringLiteral("home%1").arg(++homes)), runtime);
    QVERIFY(QDir().mkpath(home.programFolder()));
    const QString settings = home.programFile("settings.ini");
    QVERIFY(WriteFileContents(settings, QByteArray(OtherSettings).replace("language=\r\n",
                                                                          "language=\r\nhistorysort=file,desc\r\n")
                                            + "\r\n[window]\r\n" + stored));
    QVERIFY(runOnce(home, screens));
    QCOMPARE(layoutKeys(settings), expected);
    // The other settings as they were.
    QVERIFY(FileContents(settings).startsWith(
        "[global]\r\nautostart=0\r\nlanguage=\r\nhistorysort=file,desc\r\n\r\n[login]\r\nname=jan\r\n"));

    // What it wrote fits this screen: the next start changes nothing.
    const QByteArray written = FileContents(settings);
    QVERIFY(runOnce(home, screens));
    QCOMPARE(FileContents(settings), written);
}

void TestWindowState::unchangedRunWritesNothing()
{
    // Nothing stored about the window, and nothing changed in the run: the
    // file stays as it was, byte for byte; with a layout that fits, too.
    const QByteArray fitting = OtherSettings + "\r\n[window]\r\nwidth=900\r\nheight=650\r\nx=10\r\ny=20\r\n"
                                               "maximized=0\r\npage=queue\r\nqueuecolumns=\r\nhistorycolumns=\r\n";
    for (const QByteArray &contents : {OtherSettings, fitting}) {
        ProgramHome home(root.filePath(QStringLiteral("home%1").arg(++homes)), runtime);
        QVERIFY(QDir().mkpath(home.programFolder()));
        const QString settings = home.programFile("settings.ini");
        QVERIFY(WriteFileContents(settings, contents));
        QVERIFY(runOnce(home, {QStringLiteral("0,0,1920,1080")}));
        QCOMPARE(FileContents(settings), contents);
    }
}

QTEST_GUILESS_MAIN(TestWindowState)
#include "tst_windowstate.moc"
