// SPDX-License-Identifier: GPL-3.0-or-later

// The real program's forms for terminals and scripts: --help and --version,
// usage errors, "--" before file names, and the manual page and the shell
// completion, which must name the options the help names.

#include "checks/version.h"
#include "core/singleinstance.h"
#include "support/programrun.h"
#include "support/testfiles.h"
#include "support/testlocales.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

namespace {

// Everything under a folder: each entry's path, kind, size, inode and
// modification time, so that a file written, replaced or added shows.
QStringList treeListing(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        entries.append(QStringLiteral("%1 %2 %3 %4 %5.%6")
                           .arg(path.mid(root.size()))
                           .arg(st.st_mode, 0, 8)
                           .arg(st.st_size)
                           .arg(st.st_ino)
                           .arg(st.st_mtim.tv_sec)
                           .arg(st.st_mtim.tv_nsec));
    }
    entries.sort();
    return entries;
}

// The option names of the help's option rows: two blanks, then the names
// ("-q, --quiet"), then the description.
QSet<QString> helpOptions(const QString &help)
{
    static const QRegularExpression row(QStringLiteral("^  (-[^ ,]*(?:, -[^ ,]+)*)(?: |$)"),
                                        QRegularExpression::MultilineOption);
    QSet<QString> names;
    for (auto it = row.globalMatch(help); it.hasNext();)
        for (const QString &name : it.next().captured(1).split(QStringLiteral(", ")))
            names.insert(name);
    return names;
}

// The option names of the manual page's OPTIONS section: the words of each
// line that follows a ".TP".
QSet<QString> manualPageOptions(const QString &page)
{
    const qsizetype start = page.indexOf(QStringLiteral("\n.SH OPTIONS\n"));
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    const QStringList lines = page.mid(start, end - start).split(QLatin1Char('\n'));
    static const QRegularExpression word(QStringLiteral(R"((?:\\-)+(?:[A-Za-z0-9]+(?:\\-[a-z]+)*)?)"));
    QSet<QString> names;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != QLatin1String(".TP"))
            continue;
        for (auto it = word.globalMatch(lines[i + 1]); it.hasNext();)
            names.insert(it.next().captured(0).replace(QStringLiteral("\\-"), QStringLiteral("-")));
    }
    return names;
}

const QString SourceDir = QStringLiteral(PARCELO_SOURCE_DIR);

} // namespace

class TestTerminalForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void printsAndTouchesNothing_data();
    void printsAndTouchesNothing();
    void standardOutputThatCannotBeWritten_data();
    void standardOutputThatCannotBeWritten();
    void textsInTheLocalesCharacterSet_data();
    void textsInTheLocalesCharacterSet();
    void usageErrors_data();
    void usageErrors();
    void filesAfterDoubleDash();
    void windowWithoutADisplay_data();
    void windowWithoutADisplay();
    void handOverWithoutADisplay();
    void optionListsAgree_data();
    void optionListsAgree();

private:
    // A fresh home with its own runtime folder, all under one root.
    ProgramHome newHome();
    // The home's program folder, with the language stored when one is named.
    static bool makeProgramFolder(const ProgramHome &home, const QString &language);
    ProgramOutput run(const ProgramHome &home, const QStringList &arguments, const QStringList &environment = {});

    // The locales the rows ask for, made once into a folder of the test's
    // own; a row whose locale could not be made is skipped.
    QString locales() const { return folder.filePath(QStringLiteral("locales")); }
    bool localeMade(const QString &name);

    QTemporaryDir folder;
    int homes = 0;
};

bool TestTerminalForms::localeMade(const QString &name)
{
    const QString territory = name.section(QLatin1Char('.'), 0, 0);
    const QString charset = name.section(QLatin1Char('.'), 1);
    return MakeTestLocale(locales(), territory, charset) == name;
}

void TestTerminalForms::initTestCase()
{
    QVERIFY(folder.isValid());
}

ProgramHome TestTerminalForms::newHome()
{
    const QString root = folder.filePath(QStringLiteral("home%1").arg(++homes));
    return ProgramHome(root, ProgramHome::OwnRuntime(root));
}

bool TestTerminalForms::makeProgramFolder(const ProgramHome &home, const QString &language)
{
    return QDir().mkpath(home.programFolder())
           && (language.isEmpty()
               || WriteFileContents(home.programFile("settings.ini"), "[global]\r\nlanguage=" + language.toUtf8()));
}

ProgramOutput TestTerminalForms::run(const ProgramHome &home, const QStringList &arguments, const QStringList &environment)
{
    QProcess program;
    QProcessEnvironment env = home.environment();
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    home.start(program, arguments, {}, env);
    return FinishedOutput(program, 20000);
}

void TestTerminalForms::printsAndTouchesNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("settings"); // settings.ini, none when empty
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("firstLine");

    const QString version = QStringLiteral("Parcelo Uploader ") + FileVersionText();
    QTest::newRow("--help") << QStringList{"--help"} << QByteArray() << QStringList{} << "Použití:";
    QTest::newRow("-h") << QStringList{"-h"} << QByteArray() << QStringList{} << "Použití:";
    QTest::newRow("-help, as the toolkit writes options")
        << QStringList{"-help"} << QByteArray() << QStringList{} << "Použití:";
    // The help wins over files and the other options.
    QTest::newRow("--help among files") << QStringList{"a.txt", "--send", "--help", "b"} << QByteArray()
                                        << QStringList{} << "Použití:";
    QTest::newRow("stored English") << QStringList{"--help"} << QByteArray("[global]\r\nlanguage=en\r\n")
                                    << QStringList{} << "Usage:";
    QTest::newRow("stored Slovak") << QStringList{"--help"} << QByteArray("[GLOBAL]\r\nLanguage=sk\r\n")
                                   << QStringList{"LANG=en_US.UTF-8"} << "Použitie:";
    QTest::newRow("the system's English") << QStringList{"--help"} << QByteArray() << QStringList{"LANG=en_US.UTF-8"}
                                          << "Usage:";
    QTest::newRow("stored Czech over the system's English")
        << QStringList{"--help"} << QByteArray("[global]\r\nlanguage=cs\r\n") << QStringList{"LANG=en_US.UTF-8"}
        << "Použití:";
    // gettext's rule: the first language of the list the program has texts for.
    QTest::newRow("LANGUAGE as a list") << QStringList{"--help"} << QByteArray() << QStringList{"LANGUAGE=fr:en"}
                                        << "Usage:";
    QTest::newRow("LANGUAGE's first with texts") << QStringList{"--help"} << QByteArray()
                                                 << QStringList{"LANGUAGE=fr:sk_SK:en", "LANG=en_US.UTF-8"}
                                                 << "Použitie:";
    QTest::newRow("Czech in LANGUAGE's list") << QStringList{"--help"} << QByteArray()
                                              << QStringList{"LANGUAGE=fr:cs:en", "LANG=en_US.UTF-8"} << "Použití:";
    QTest::newRow("--version") << QStringList{"--version"} << QByteArray() << QStringList{} << version;
    // As curl and wget write it: -v is --verbose.
    QTest::newRow("-V") << QStringList{"-V"} << QByteArray() << QStringList{} << version;
    QTest::newRow("-version") << QStringList{"-version"} << QByteArray() << QStringList{} << version;
    // Short options combined; the help wins over what they would need.
    QTest::newRow("-qh") << QStringList{"-qh"} << QByteArray() << QStringList{} << "Použití:";
    // Nothing is opened or claimed, not even with a display asked for.
    QTest::newRow("--version with a toolkit option")
        << QStringList{"-platform", "xcb", "--version"} << QByteArray() << QStringList{"DISPLAY=:99"} << version;
}

void TestTerminalForms::printsAndTouchesNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, environment);
    QFETCH(QString, firstLine);

    const ProgramHome home = newHome();
    QVERIFY(QDir().mkpath(home.programFolder()));
    if (!settings.isEmpty())
        QVERIFY(WriteFileContents(home.programFile("settings.ini"), settings));
    const QStringList before = treeListing(home.root);

    const ProgramOutput result = run(home, arguments, environment);

    QCOMPARE(result.status, 0);
    QCOMPARE(result.out.section(QLatin1Char('\n'), 0, 0), firstLine);
    QVERIFY(result.out.endsWith(QLatin1Char('\n')));
    QCOMPARE(result.err, QString());
    // No program file, key, socket or lock anywhere under the home.
    QCOMPARE(treeListing(home.root), before);
}

void TestTerminalForms::standardOutputThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("locale");   // made for the row, none when empty
    QTest::addColumn<QString>("language"); // stored in the settings, none when empty
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("says");

    const QString czech = QStringLiteral("parcelo-uploader: Na standardní výstup nelze zapisovat: ");
    // No Czech locale on the machine: the C library's English, quoted.
    QTest::newRow("--help") << QStringList{"--help"} << QString() << QString() << QStringList{"LANG=C.UTF-8"}
                            << czech + QStringLiteral("„No space left on device“\n");
    QTest::newRow("--version") << QStringList{"--version"} << QString() << QString() << QStringList{"LANG=C.UTF-8"}
                               << czech + QStringLiteral("„No space left on device“\n");
    // The C library's own words in the program's language, from a locale of that language.
    QTest::newRow("a Czech locale") << QStringList{"--help"} << QStringLiteral("cs_CZ.UTF-8") << QString()
                                    << QStringList{"LANG=cs_CZ.UTF-8"}
                                    << czech + QStringLiteral("Na zařízení není volné místo\n");
    QTest::newRow("Czech texts in another locale")
        << QStringList{"--help"} << QStringLiteral("cs_CZ.UTF-8") << QString() << QStringList{"LANG=C.UTF-8"}
        << czech + QStringLiteral("Na zařízení není volné místo\n");
    QTest::newRow("Slovak, stored") << QStringList{"--help"} << QStringLiteral("sk_SK.UTF-8") << QStringLiteral("sk")
                                    << QStringList{"LANG=C.UTF-8"}
                                    << QStringLiteral("parcelo-uploader: Na štandardný výstup nemožno zapisovať: Na "
                                                      "zariadení už nie je žiadne miesto\n");
    // The language the C library would take from LANGUAGE is not the program's.
    QTest::newRow("another language first in LANGUAGE")
        << QStringList{"--help"} << QStringLiteral("cs_CZ.UTF-8") << QStringLiteral("cs")
        << QStringList{"LANG=cs_CZ.UTF-8", "LANGUAGE=sk"} << czech + QStringLiteral("„No space left on device“\n");
    QTest::newRow("English") << QStringList{"--help"} << QString() << QStringLiteral("en")
                             << QStringList{"LANG=cs_CZ.UTF-8"}
                             << QStringLiteral("parcelo-uploader: Cannot write to standard output: No space left on "
                                               "device\n");
}

// Onto a full disk: a script must not take the missing text for success.
void TestTerminalForms::standardOutputThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QFETCH(QStringList, environment);
    QFETCH(QString, says);

    if (!locale.isEmpty() && !localeMade(locale))
        QSKIP("localedef cannot make the locale here (the locales package is missing)");
    const ProgramHome home = newHome();
    QVERIFY(makeProgramFolder(home, language));
    QProcess program;
    program.setStandardOutputFile(QStringLiteral("/dev/full"));
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("LOCPATH"), locales());
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QLatin1String(name));
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    home.start(program, arguments, {}, env);
    const ProgramOutput result = FinishedOutput(program, 20000);

    QCOMPARE(result.status, 1);
    QCOMPARE(result.err, says);
}

void TestTerminalForms::textsInTheLocalesCharacterSet_data()
{
    QTest::addColumn<QString>("locale"); // made for the row, none when empty
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("help"); // its first lines
    QTest::addColumn<QByteArray>("error"); // what a usage error says first

    QTest::newRow("UTF-8") << QString() << QStringList{"LANG=C.UTF-8"}
                           << QByteArray("Použití:\n  parcelo-uploader [--] [SOUBOR|ADRESÁŘ]...\n")
                           << QByteArray("parcelo-uploader: Neznámá volba '-ž'.\n");
    QTest::newRow("Latin-2") << QStringLiteral("cs_CZ.ISO-8859-2") << QStringList{"LANG=cs_CZ.ISO-8859-2"}
                             << QByteArray("Pou\xbeit\xed:\n  parcelo-uploader [--] [SOUBOR|ADRES\xc1\xd8]...\n")
                             << QByteArray("parcelo-uploader: Nezn\xe1m\xe1 volba '-\xbe'.\n");
    // The letters without their accents, not question marks.
    QTest::newRow("C") << QString() << QStringList{"LC_ALL=C"}
                       << QByteArray("Pouziti:\n  parcelo-uploader [--] [SOUBOR|ADRESAR]...\n")
                       << QByteArray("parcelo-uploader: Neznama volba '-z'.\n");
    QTest::newRow("Latin-1, which lacks some Czech letters")
        << QStringLiteral("de_DE.ISO-8859-1") << QStringList{"LANG=de_DE.ISO-8859-1", "LANGUAGE=cs"}
        << QByteArray("Pouzit\xed:\n  parcelo-uploader [--] [SOUBOR|ADRES\xc1R]...\n")
        << QByteArray("parcelo-uploader: Nezn\xe1m\xe1 volba '-z'.\n");
}

// Messages as the terminal's locale shows them: gettext programs write in
// its character set, not always in UTF-8.
void TestTerminalForms::textsInTheLocalesCharacterSet()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, help);
    QFETCH(QByteArray, error);

    if (!locale.isEmpty() && !localeMade(locale))
        QSKIP("localedef cannot make the locale here (the locales package is missing)");
    const ProgramHome home = newHome();
    QVERIFY(makeProgramFolder(home, {}));
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("LOCPATH"), locales());
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE", "LANG"})
        env.remove(QLatin1String(name));
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));

    QProcess program;
    home.start(program, {"--help"}, {}, env);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput().left(help.size()), help);

    // The option as typed, a Czech letter in it ("-ž" in UTF-8, as a shell
    // passes what was typed on a UTF-8 terminal).
    home.start(program, {QStringLiteral("-ž")}, {}, env);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(program.readAllStandardError().left(error.size()), error);
}

void TestTerminalForms::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("says");

    const QStringList hint{"Nápovědu vypíše parcelo-uploader --help."};
    // Each option named as it was typed, after the program's name.
    QTest::newRow("unknown option") << QStringList{"--bogus", "a.txt"} << QString()
                                    << QStringList{"parcelo-uploader: Neznámá volba '--bogus'.\n"} + hint;
    QTest::newRow("unknown short option") << QStringList{"-x"} << QString()
                                          << QStringList{"parcelo-uploader: Neznámá volba '-x'.\n"} + hint;
    // A file name written without "--" in front keeps its dash in the message.
    QTest::newRow("a name that looks like an option") << QStringList{"-x.txt"} << QString()
                                                      << QStringList{"parcelo-uploader: Neznámá volba '-x.txt'.\n"} + hint;
    QTest::newRow("a group with an unknown letter") << QStringList{"--send", "-qz", "a.txt"} << QString()
                                                    << QStringList{"parcelo-uploader: Neznámá volba '-qz'.\n"} + hint;
    QTest::newRow("a value for a switch") << QStringList{"--send=now", "a.txt"} << QString()
                                          << QStringList{"parcelo-uploader: Volba '--send' nepřijímá hodnotu.\n"} + hint;
    QTest::newRow("a toolkit option without its value") << QStringList{"a.txt", "-style"} << QString()
                                                        << QStringList{"Volba '-style' potřebuje hodnotu."} + hint;
    QTest::newRow("--files-from without its value")
        << QStringList{"--send", "--files-from"} << QString() << QStringList{"Volba '--files-from' potřebuje hodnotu."} + hint;
    QTest::newRow("--login without a name") << QStringList{"--login="} << QString()
                                            << QStringList{"Volba '--login' potřebuje hodnotu."} + hint;
    QTest::newRow("--login with a file") << QStringList{"--login", "demo", "a.txt"} << QString()
                                         << QStringList{"Volba --login nebere žádné soubory: 'a.txt'."} + hint;
    QTest::newRow("--send with --login") << QStringList{"--send", "a.txt", "--login", "demo"} << QString()
                                         << QStringList{"Volby --send a --login nelze použít spolu."} + hint;
    QTest::newRow("--send without paths") << QStringList{"--send", "--quiet"} << QString()
                                          << QStringList{"Volba --send potřebuje alespoň jeden soubor nebo adresář."}
                                                 + hint;
    // A script's empty "$FILE" names nothing.
    QTest::newRow("--send with only empty names")
        << QStringList{"--send", "--", "", ""} << QString()
        << QStringList{"Volba --send potřebuje alespoň jeden soubor nebo adresář."} + hint;
    QTest::newRow("--json without --send") << QStringList{"--json", "a.txt"} << QString()
                                           << QStringList{"Volba --json platí jen spolu s --send."} + hint;
    QTest::newRow("-q without --send") << QStringList{"a.txt", "-q"} << QString()
                                       << QStringList{"Volba -q platí jen spolu s --send."} + hint;
    QTest::newRow("--dry-run without --send") << QStringList{"--dry-run", "a.txt"} << QString()
                                              << QStringList{"Volba --dry-run platí jen spolu s --send."} + hint;
    QTest::newRow("-v without --send") << QStringList{"-v", "a.txt"} << QString()
                                       << QStringList{"Volba -v platí jen spolu s --send nebo --login."} + hint;
    QTest::newRow("-0 without --files-from") << QStringList{"--send", "-q0", "a.txt"} << QString()
                                             << QStringList{"Volba -0 platí jen spolu s --files-from."} + hint;
    QTest::newRow("in English") << QStringList{"--bogus"} << QStringLiteral("en")
                                << QStringList{"parcelo-uploader: Unknown option '--bogus'.",
                                               "For help, run parcelo-uploader --help."};
    QTest::newRow("in Slovak") << QStringList{"--bogus"} << QStringLiteral("sk")
                               << QStringList{"parcelo-uploader: Neznáma voľba '--bogus'.",
                                              "Pomocníka vypíše parcelo-uploader --help."};
}

void TestTerminalForms::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(QStringList, says);

    const ProgramHome home = newHome();
    QVERIFY(makeProgramFolder(home, language));
    const QStringList before = treeListing(home.root);

    const ProgramOutput result = run(home, arguments);

    QCOMPARE(result.status, 2);
    QCOMPARE(result.out, QString());
    for (const QString &text : says)
        QVERIFY2(result.err.contains(text), qPrintable(result.err));
    QCOMPARE(treeListing(home.root), before);
}

void TestTerminalForms::filesAfterDoubleDash()
{
    // Files named like options: the toolkit's "-reverse" and the program's own.
    const ProgramHome home = newHome();
    const QString work = home.root + QStringLiteral("/work");
    const QString reverse = MakeFile(work + QStringLiteral("/-reverse"), 1);
    const QString help = MakeFile(work + QStringLiteral("/--help"), 2);
    const QString send = MakeFile(work + QStringLiteral("/--send"), 3);
    QVERIFY(home.setAnswers({"Yes"}));

    QProcess program;
    // Before "--" the toolkit's option is the toolkit's; after it, a file.
    home.start(program, {"-reverse", "--", "-reverse", "--help", "--send", "--"}, work);
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 1, 10000);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);

    // "--" a second time is a file name too, and names nothing.
    QCOMPARE(home.shownBoxes(), QStringList{"question Yes Chcete přidat 3 soubory do fronty?"});
    QCOMPARE(FileContents(home.programFile("files.dat")),
             (reverse + QStringLiteral("\r\n") + help + QStringLiteral("\r\n") + send + QStringLiteral("\r\n"))
                 .toUtf8());
}

void TestTerminalForms::windowWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("says");

    const QStringList czech{"parcelo-uploader: Okno programu nelze otevřít: sada nástrojů Qt nenašla displej, který by "
                            "mohla použít.\n",
                            "parcelo-uploader: Bez okna odešle soubory parcelo-uploader --send; nápovědu vypíše "
                            "parcelo-uploader --help.\n"};
    // The toolkit's own choice, as in a shell over SSH.
    QTest::newRow("none named") << QStringList{"QT_QPA_PLATFORM="} << QString() << czech;
    QTest::newRow("one that cannot be reached") << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:4711"} << QString()
                                                << czech;
    QTest::newRow("stored English") << QStringList{"QT_QPA_PLATFORM="} << QStringLiteral("en")
                                    << QStringList{"The program's window cannot be opened: the Qt toolkit found no "
                                                   "display it can use.",
                                                   "Without a window, parcelo-uploader --send sends files"};
}

void TestTerminalForms::windowWithoutADisplay()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, language);
    QFETCH(QStringList, says);

    const ProgramHome home = newHome();
    QVERIFY(makeProgramFolder(home, language));
    const QStringList before = treeListing(home.root);

    const ProgramOutput result = run(home, {"a.txt"}, environment);

    // Ended by itself, not aborted by the toolkit.
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, QString());
    for (const QString &text : says)
        QVERIFY2(result.err.contains(text), qPrintable(result.err));
    QVERIFY2(!result.err.contains(QStringLiteral("Reinstalling")), qPrintable(result.err));
    // The toolkit's own word on the display it tried comes first.
    QVERIFY2(result.err.startsWith(QStringLiteral("qt.qpa.")), qPrintable(result.err));
    QCOMPARE(treeListing(home.root), before);
}

// A window runs on the folder (on the desktop) and a start without a
// display (over SSH) names a file: the file goes to the window.
void TestTerminalForms::handOverWithoutADisplay()
{
    const ProgramHome home = newHome();
    const QString work = home.root + QStringLiteral("/work");
    const QString file = MakeFile(work + QStringLiteral("/zpráva.txt"), 4);
    QVERIFY(home.setAnswers({"Yes"}));
    QProcess window;
    home.start(window, {}, work);
    QVERIFY(QTest::qWaitFor([&] { return !SingleInstance::RecordedSocket(home.programFolder()).isEmpty(); }, 20000));

    QProcess later;
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
    home.start(later, {"zpráva.txt"}, work, env);
    const ProgramOutput result = FinishedOutput(later, 20000);

    QCOMPARE(result.status, 0);
    // Nothing said of the display the toolkit did not find: the files went where they should.
    QCOMPARE(result.err, QString());
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes(), QStringList{"question Yes Chcete přidat 1 soubor do fronty?"}, 10000);
    ::kill(pid_t(window.processId()), SIGTERM);
    QVERIFY(window.waitForFinished(10000));
    QCOMPARE(FileContents(home.programFile("files.dat")), (file + QStringLiteral("\r\n")).toUtf8());
}

void TestTerminalForms::optionListsAgree_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("manual page") << "manual page";
    QTest::newRow("bash completion") << "bash completion";
    QTest::newRow("zsh completion") << "zsh completion";
    QTest::newRow("fish completion") << "fish completion";
}

namespace {

// The lines a shell printed, each a word it offers.
QSet<QString> offeredBy(const QString &program, const QStringList &arguments)
{
    QProcess shell;
    shell.start(program, arguments);
    if (!shell.waitForFinished(10000)) {
        shell.kill();
        shell.waitForFinished();
        qWarning("%s did not end", qPrintable(program));
        return {};
    }
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(program), shell.readAllStandardError().constData());
        return {};
    }
    QSet<QString> offered;
    for (const QString &line : QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.isEmpty())
            offered.insert(line.section(QLatin1Char('\t'), 0, 0)); // fish adds a tab and the description
    return offered;
}

} // namespace

void TestTerminalForms::optionListsAgree()
{
    QFETCH(QString, source);

    const ProgramHome home = newHome();
    const ProgramOutput help = run(home, {"--help"});
    QCOMPARE(help.status, 0);
    QSet<QString> helped = helpOptions(help.out);
    // The help's own rows are read: a reader that found nothing would agree
    // with an empty list.
    QVERIFY2(helped.contains(QStringLiteral("--send")) && helped.contains(QStringLiteral("--")),
             qPrintable(help.out));

    QSet<QString> listed;
    const QString completions = SourceDir + QStringLiteral("/packaging/completion");
    if (source == QLatin1String("manual page")) {
        listed = manualPageOptions(QString::fromUtf8(FileContents(SourceDir + QStringLiteral("/packaging/parcelo-uploader.1"))));
    } else if (source == QLatin1String("bash completion")) {
        // What the completion offers for a lone dash.
        listed = offeredBy(QStringLiteral("bash"),
                           {QStringLiteral("-c"),
                            QStringLiteral(". \"$1\"; COMP_WORDS=(parcelo-uploader -); COMP_CWORD=1; _parcelo_uploader; "
                                           "printf '%s\\n' \"${COMPREPLY[@]}\""),
                            QStringLiteral("bash"), completions + QStringLiteral("/parcelo-uploader")});
    } else {
        // zsh and fish end the options at "--" themselves, without offering it.
        helped.remove(QStringLiteral("--"));
        if (source == QLatin1String("zsh completion")) {
            listed = offeredBy(QStringLiteral("zsh"),
                               {QStringLiteral("-f"), SourceDir + QStringLiteral("/tests/support/zshcomplete.zsh"),
                                completions, QStringLiteral("parcelo-uploader -")});
        } else {
            const QString sourced = QStringLiteral("source ") + completions + QStringLiteral("/parcelo-uploader.fish; ");
            listed = offeredBy(QStringLiteral("fish"), {QStringLiteral("--no-config"), QStringLiteral("-c"),
                                                        sourced + QStringLiteral("complete -C'parcelo-uploader -'")});
            // After "--" every word is a file.
            QCOMPARE(offeredBy(QStringLiteral("fish"),
                               {QStringLiteral("--no-config"), QStringLiteral("-c"),
                                sourced + QStringLiteral("complete -C'parcelo-uploader -- -'")}),
                     QSet<QString>());
        }
    }
    QStringList listedSorted(listed.begin(), listed.end());
    QStringList helpedSorted(helped.begin(), helped.end());
    listedSorted.sort();
    helpedSorted.sort();
    QCOMPARE(listedSorted, helpedSorted);
}

QTEST_GUILESS_MAIN(TestTerminalForms)
#include "tst_terminalforms.moc"
