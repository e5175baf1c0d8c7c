// SPDX-License-Identifier: GPL-3.0-or-later

// The real program's --login and --logout against the stand-in service,
// without a display: a machine set up from a terminal alone, the password
// from standard input or typed without echo, stored as the settings dialog
// stores it, and used by a following --send; and --send sealing a password
// it finds in the clear.

#include "core/singleinstance.h"
#include "storage/secretkeyring.h"
#include "support/programrun.h"
#include "support/standin.h"
#include "support/testfiles.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr int Timeout = 30000;

const QByteArray Password = "Tajn\xc3\xa9&=#1 x";

// Lines the program must keep as they are, around the login.
const QByteArray SettingsBefore = "; set up by hand\r\n[global]\r\nlanguage=\r\n[login]\r\nname = old\r\npass=\r\n"
                                  "[proxy]\r\nuse=0\r\n[kept]\r\nx = \"1\"\r\n";

// The settings with the stored form of each password written as <pass>.
QByteArray withPasswordsMasked(const QByteArray &settings)
{
    static const QRegularExpression pass(QStringLiteral("^pass=(?:sealed|keyring):.*$"),
                                         QRegularExpression::MultilineOption);
    return QString::fromUtf8(settings).replace(pass, QStringLiteral("pass=<pass>\r")).toUtf8();
}

} // namespace

class TestLoginCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void loginFromStandardInput_data();
    void loginFromStandardInput();
    void loginOnATerminal();
    void interruptedAtThePrompt();
    void logout();
    void notBesideAWindow_data();
    void notBesideAWindow();
    void sendSealsAPasswordInTheClear_data();
    void sendSealsAPasswordInTheClear();

private:
    ProgramHome &newHome(const QByteArray &settings);
    QString work(const ProgramHome &home) const { return home.root + QStringLiteral("/work"); }
    QProcessEnvironment environment(const ProgramHome &home) const;
    ProgramOutput run(const ProgramHome &home, const QStringList &arguments, const QByteArray &input = {});
    // The stored form the bus of the run gives: keyring: with gnome-keyring, else sealed:.
    static QString expectedForm();
    void startStandIn(const QStringList &arguments = {});

    QTemporaryDir folder;
    std::unique_ptr<StandIn> standIn;
    std::vector<std::unique_ptr<ProgramHome>> homes;
    int homeCount = 0;
};

void TestLoginCommand::initTestCase()
{
    QVERIFY(folder.isValid());
}

void TestLoginCommand::cleanup()
{
    standIn.reset();
    homes.clear();
}

ProgramHome &TestLoginCommand::newHome(const QByteArray &settings)
{
    const QString root = folder.filePath(QStringLiteral("home%1").arg(++homeCount));
    homes.push_back(std::make_unique<ProgramHome>(root, ProgramHome::OwnRuntime(root)));
    ProgramHome &home = *homes.back();
    QDir().mkpath(home.programFolder());
    if (!settings.isNull())
        WriteFileContents(home.programFile("settings.ini"), settings);
    MakeFile(work(home) + QStringLiteral("/a.txt"), 0);
    WriteFileContents(work(home) + QStringLiteral("/a.txt"), "some text");
    return home;
}

QProcessEnvironment TestLoginCommand::environment(const ProgramHome &home) const
{
    QProcessEnvironment env = home.environment();
    if (standIn) {
        env.insert(QStringLiteral("PARCELO_API_HOST"), standIn->host());
        env.insert(QStringLiteral("PARCELO_DISTRIBUTION_HOST"), standIn->host());
    }
    // The bus of the run, with its keyring, where the run has one.
    if (!qEnvironmentVariableIsEmpty("PARCELO_TEST_BUS"))
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

ProgramOutput TestLoginCommand::run(const ProgramHome &home, const QStringList &arguments, const QByteArray &input)
{
    QProcess program;
    home.start(program, arguments, work(home), environment(home));
    program.write(input);
    program.closeWriteChannel();
    return FinishedOutput(program, Timeout);
}

QString TestLoginCommand::expectedForm()
{
    return qEnvironmentVariable("PARCELO_TEST_BUS") == QLatin1String("keyring") ? QStringLiteral("keyring:")
                                                                                : QStringLiteral("sealed:");
}

void TestLoginCommand::startStandIn(const QStringList &arguments)
{
    standIn = std::make_unique<StandIn>();
    QVERIFY2(standIn->start(QStringList{"--account", "demo:" + QString::fromUtf8(Password)} + arguments),
             qPrintable(standIn->error()));
}

void TestLoginCommand::loginFromStandardInput_data()
{
    QTest::addColumn<QString>("service"); // "up", "refusing" or "none"
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says"); // on standard error; nothing when empty
    QTest::addColumn<bool>("stored");

    QTest::newRow("accepted") << "up" << Password + "\n" << 0 << QString() << true;
    // A password file written on another system; no line end at all.
    QTest::newRow("a CR LF line end") << "up" << Password + "\r\n" << 0 << QString() << true;
    QTest::newRow("no line end") << "up" << Password << 0 << QString() << true;
    QTest::newRow("refused") << "refusing" << Password + "\n" << 4
                             << "parcelo-uploader: Služba přihlášení odmítla; přihlášení není uloženo.\n" << false;
    QTest::newRow("a wrong password") << "up" << QByteArray("wrong\n") << 4
                                      << "parcelo-uploader: Služba přihlášení odmítla; přihlášení není uloženo.\n"
                                      << false;
    // Stored all the same: the machine sends once the service is back.
    QTest::newRow("the service away") << "none" << Password + "\n" << 1
                                      << "parcelo-uploader: Přihlášení se nepodařilo ověřit (" << true;
    QTest::newRow("no password") << "up" << QByteArray() << 1
                                 << "parcelo-uploader: Nebylo zadáno heslo; přihlášení není uloženo.\n" << false;
}

// Set up without a window or a password in the clear on disk, then used.
void TestLoginCommand::loginFromStandardInput()
{
    QFETCH(QString, service);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, says);
    QFETCH(bool, stored);

    if (service != QLatin1String("none"))
        startStandIn(service == QLatin1String("refusing") ? QStringList{"--refuse-login"} : QStringList{});
    ProgramHome &home = newHome(SettingsBefore + "[transfer]\r\nretries=0\r\n");
    const QByteArray before = FileContents(home.programFile("settings.ini"));

    const ProgramOutput result = run(home, {"--login", "demo", "--verbose"}, input);

    QCOMPARE(result.status, status);
    QCOMPARE(result.out, QString());
    if (!says.isEmpty())
        QVERIFY2(result.err.contains(says), qPrintable(result.err));
    // The check went out once, its password masked in the trace.
    if (service != QLatin1String("none") && !input.isEmpty()) {
        QVERIFY2(result.err.contains(QStringLiteral("> GET http://") + standIn->host()
                                     + QStringLiteral("/login.php?uzivatel=demo&heslo=***\n")),
                 qPrintable(result.err));
        QCOMPARE(standIn->requests().count(QStringLiteral("GET /login.php")), 1);
    }
    const QByteArray settings = FileContents(home.programFile("settings.ini"));
    QVERIFY(!settings.contains(Password));
    QVERIFY(!result.err.toUtf8().contains(Password));
    if (!stored) {
        QCOMPARE(settings, before);
        return;
    }
    // Only the login's two lines have changed.
    QVERIFY2(StoredPassword(home.programFile("settings.ini"), "login").startsWith(expectedForm()), settings.constData());
    QCOMPARE(withPasswordsMasked(settings), QByteArray(before).replace("name = old\r\npass=\r\n", "name=demo\r\npass=<pass>\r\n"));
    if (expectedForm() == QLatin1String("keyring:"))
        QCOMPARE(SecretKeyring(home.programFolder()).lookup(QStringLiteral("login/pass")), QString::fromUtf8(Password));

    // What was stored logs a later --send in.
    if (!standIn)
        startStandIn();
    const ProgramOutput sent = run(home, {"--send", "a.txt"});
    QCOMPARE(sent.status, 0);
    QCOMPARE(standIn->uploads().size(), 1);
    QCOMPARE(standIn->uploads().constFirst().data(), QByteArray("some text"));
}

// Typed on a terminal: asked for on standard error, never echoed.
void TestLoginCommand::loginOnATerminal()
{
    startStandIn();
    ProgramHome &home = newHome(SettingsBefore);
    int master = -1;
    int slave = -1;
    QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    QProcess program;
    program.setProcessEnvironment(environment(home));
    program.setWorkingDirectory(work(home));
    program.setChildProcessModifier([slave] {
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDERR_FILENO);
    });
    program.start(home.executable, {"--login", "demo"});
    QByteArray terminal;
    const auto readTerminal = [&] {
        char buffer[1024];
        pollfd ready{master, POLLIN, 0};
        while (::poll(&ready, 1, 20) > 0) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            terminal.append(buffer, got);
        }
        return terminal;
    };
    QVERIFY(QTest::qWaitFor([&] { return readTerminal().contains("Heslo pro demo: "); }, Timeout));
    QCOMPARE(::write(master, Password.constData(), size_t(Password.size())), ssize_t(Password.size()));
    QCOMPARE(::write(master, "\n", 1), ssize_t(1));
    QVERIFY(program.waitForFinished(Timeout));
    readTerminal();
    termios after{};
    QCOMPARE(::tcgetattr(slave, &after), 0);
    ::close(slave);
    ::close(master);

    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(!terminal.contains(Password), terminal.constData());
    // The echo is back for what the shell reads next.
    QVERIFY(after.c_lflag & ECHO);
    QVERIFY(StoredPassword(home.programFile("settings.ini"), "login").startsWith(expectedForm()));
}

// Ctrl+C at the prompt ends the program at once, stores nothing, and
// leaves the terminal's echo as it was.
void TestLoginCommand::interruptedAtThePrompt()
{
    ProgramHome &home = newHome(SettingsBefore);
    int master = -1;
    int slave = -1;
    QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    QProcess program;
    program.setProcessEnvironment(environment(home));
    program.setWorkingDirectory(work(home));
    program.setChildProcessModifier([slave] {
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDERR_FILENO);
    });
    program.start(home.executable, {"--login", "demo"});
    QByteArray terminal;
    QVERIFY(QTest::qWaitFor(
        [&] {
            char buffer[256];
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 20) > 0) {
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got > 0)
                    terminal.append(buffer, got);
            }
            return terminal.contains("Heslo pro demo: ");
        },
        Timeout));
    termios during{};
    QCOMPARE(::tcgetattr(slave, &during), 0);
    QVERIFY(!(during.c_lflag & ECHO));
    ::kill(pid_t(program.processId()), SIGINT);
    QVERIFY(program.waitForFinished(Timeout));
    termios after{};
    QCOMPARE(::tcgetattr(slave, &after), 0);
    ::close(slave);
    ::close(master);

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 130);
    QVERIFY(after.c_lflag & ECHO);
    QCOMPARE(FileContents(home.programFile("settings.ini")), SettingsBefore);
}

void TestLoginCommand::logout()
{
    startStandIn();
    ProgramHome &home = newHome(SettingsBefore);
    QCOMPARE(run(home, {"--login=demo"}, Password + "\n").status, 0);
    QVERIFY(StoredPassword(home.programFile("settings.ini"), "login").startsWith(expectedForm()));

    const ProgramOutput result = run(home, {"--logout"});

    QCOMPARE(result.status, 0);
    QCOMPARE(result.err, QString());
    QCOMPARE(FileContents(home.programFile("settings.ini")),
             QByteArray(SettingsBefore).replace("name = old\r\n", "name=\r\n"));
    // Nothing of the password is left behind in the keyring either.
    if (expectedForm() == QLatin1String("keyring:"))
        QCOMPARE(SecretKeyring(home.programFolder()).lookup(QStringLiteral("login/pass")), std::optional<QString>());
    const ProgramOutput sent = run(home, {"--send", "a.txt"});
    QCOMPARE(sent.status, 3);
    // A second --logout has nothing to do and writes nothing.
    const QByteArray now = FileContents(home.programFile("settings.ini"));
    QCOMPARE(run(home, {"--logout"}).status, 0);
    QCOMPARE(FileContents(home.programFile("settings.ini")), now);
}

void TestLoginCommand::notBesideAWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--login") << QStringList{"--login", "demo"};
    QTest::newRow("--logout") << QStringList{"--logout"};
}

// A window on the folder writes its own login at its close: changing it
// beside the window would be undone, so nothing is changed and it is said.
void TestLoginCommand::notBesideAWindow()
{
    QFETCH(QStringList, arguments);

    startStandIn();
    ProgramHome &home = newHome(SettingsBefore);
    QProcess window;
    home.start(window, {}, work(home), environment(home));
    QVERIFY(QTest::qWaitFor([&] { return !SingleInstance::RecordedSocket(home.programFolder()).isEmpty(); }, Timeout));

    const ProgramOutput result = run(home, arguments, Password + "\n");

    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.startsWith(QStringLiteral("parcelo-uploader: Se složkou programu ") + home.programFolder()
                                   + QStringLiteral(" běží okno programu")),
             qPrintable(result.err));
    // The window asks for the size limit and news; nobody checks a login.
    QCOMPARE(standIn->requests().count(QStringLiteral("GET /login.php")), 0);
    ::kill(pid_t(window.processId()), SIGTERM);
    QVERIFY(window.waitForFinished(Timeout));
    QCOMPARE(StoredPassword(home.programFile("settings.ini"), "login"), QString());
}

void TestLoginCommand::sendSealsAPasswordInTheClear_data()
{
    QTest::addColumn<bool>("window");
    QTest::newRow("no window") << false;
    // The window seals it at its close; nothing is written beside it.
    QTest::newRow("a window on the folder") << true;
}

// A pass= written by hand (as scripts/try does) is sealed the first time
// --send reads it, the rest of the file byte for byte.
void TestLoginCommand::sendSealsAPasswordInTheClear()
{
    QFETCH(bool, window);

    startStandIn();
    const QByteArray clear = "; by hand\r\n[login]\r\nname = demo\r\npass=" + Password + "\r\n[proxy]\r\nuse=0\r\n"
                             "pass=proxy secret\r\n[kept]\r\nx = \"1\"\r\n";
    ProgramHome &home = newHome(clear);
    QProcess windowProcess;
    if (window) {
        home.start(windowProcess, {}, work(home), environment(home));
        QVERIFY(QTest::qWaitFor([&] { return !SingleInstance::RecordedSocket(home.programFolder()).isEmpty(); },
                                Timeout));
    }

    QCOMPARE(run(home, {"--send", "a.txt"}).status, 0);

    const QByteArray settings = FileContents(home.programFile("settings.ini"));
    if (window) {
        QCOMPARE(settings, clear);
        ::kill(pid_t(windowProcess.processId()), SIGTERM);
        QVERIFY(windowProcess.waitForFinished(Timeout));
        return;
    }
    QVERIFY(!settings.contains(Password) && !settings.contains("proxy secret"));
    QCOMPARE(withPasswordsMasked(settings),
             QByteArray(clear).replace(QByteArray("pass=" + Password), "pass=<pass>").replace("pass=proxy secret", "pass=<pass>"));
    QVERIFY(StoredPassword(home.programFile("settings.ini"), "login").startsWith(expectedForm()));
    // The sealed form opens: the next run logs in with it, and leaves the file as it is.
    QCOMPARE(run(home, {"--send", "a.txt"}).status, 0);
    QCOMPARE(standIn->uploads().size(), 2);
    QCOMPARE(FileContents(home.programFile("settings.ini")), settings);
}

QTEST_GUILESS_MAIN(TestLoginCommand)
#include "tst_logincommand.moc"
