// The real program's forms for terminals and scripts: --help and --version,
// usage errors, "--" before file names, and the manual page and the shell
// completion, which must name the options the help names.

#include "checks/version.h"
#include "core/singleinstance.h"
#include "support/programrun.h"
#include "support/testfiles.h"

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
    static const QRegularExpression word(QStringLiteral(R"((?:\\-)+[a-z]*)"));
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

    QTemporaryDir folder;
    int homes = 0;
};

void TestTerminalForms::initTestCase()
{
    QVERIFY(folder.isValid());
}

ProgramHome TestTerminalForms::newHome()
{
    const QString root = folder.filePath(QStringLiteral("home%1").arg(++homes));
    QDir().mkpath(root + QStringLiteral("/runtime"));
    ::chmod(QFile::encodeName(root + QStringLiteral("/runtime")).constData(), 0700);
    return ProgramHome(root, root + QStringLiteral("/runtime"));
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
    QTest::newRow("--version") << QStringList{"--version"} << QByteArray() << QStringList{} << version;
    QTest::newRow("-v") << QStringList{"-v"} << QByteArray() << QStringList{} << version;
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
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("--version") << QStringList{"--version"};
}

// Onto a full disk: a script must not take the missing text for success.
void TestTerminalForms::standardOutputThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);

    const ProgramHome home = newHome();
    QProcess program;
    program.setStandardOutputFile(QStringLiteral("/dev/full"));
    home.start(program, arguments);
    const ProgramOutput result = FinishedOutput(program, 20000);

    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(QStringLiteral("parcelo-uploader: Na standardní výstup nelze zapisovat: ")),
             qPrintable(result.err));
}

void TestTerminalForms::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("says");

    const QStringList hint{"Nápovědu vypíše parcelo-uploader --help."};
    QTest::newRow("unknown option") << QStringList{"--bogus", "a.txt"} << QString()
                                    << QStringList{"parcelo-uploader: Neznámá volba 'bogus'."} + hint;
    QTest::newRow("unknown short option") << QStringList{"-x"} << QString() << QStringList{"'x'"} + hint;
    QTest::newRow("a value for a switch") << QStringList{"--send=now", "a.txt"} << QString()
                                          << QStringList{"'--send'"} + hint;
    QTest::newRow("a toolkit option without its value") << QStringList{"a.txt", "-style"} << QString()
                                                        << QStringList{"'-style'"} + hint;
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
                                       << QStringList{"Volba --quiet platí jen spolu s --send."} + hint;
    QTest::newRow("in English") << QStringList{"--bogus"} << QStringLiteral("en")
                                << QStringList{"parcelo-uploader: Unknown option 'bogus'.",
                                               "For help, run parcelo-uploader --help."};
    // The toolkit's catalogue lacks its parser's texts in Slovak; ours has them.
    QTest::newRow("in Slovak") << QStringList{"--bogus"} << QStringLiteral("sk")
                               << QStringList{"parcelo-uploader: Neznáma voľba 'bogus'.",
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
}

void TestTerminalForms::optionListsAgree()
{
    QFETCH(QString, source);

    const ProgramHome home = newHome();
    const ProgramOutput help = run(home, {"--help"});
    QCOMPARE(help.status, 0);
    const QSet<QString> helped = helpOptions(help.out);
    // The help's own rows are read: a reader that found nothing would agree
    // with an empty list.
    QVERIFY2(helped.contains(QStringLiteral("--send")) && helped.contains(QStringLiteral("--")),
             qPrintable(help.out));

    QSet<QString> listed;
    if (source == QLatin1String("manual page")) {
        listed = manualPageOptions(QString::fromUtf8(FileContents(SourceDir + QStringLiteral("/packaging/parcelo-uploader.1"))));
    } else {
        // What the completion offers for a lone dash.
        QProcess bash;
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"),
                    QStringLiteral(". \"$1\"; COMP_WORDS=(parcelo-uploader -); COMP_CWORD=1; _parcelo_uploader; "
                                   "printf '%s\\n' \"${COMPREPLY[@]}\""),
                    QStringLiteral("bash"), SourceDir + QStringLiteral("/packaging/completion/parcelo-uploader")});
        QVERIFY(bash.waitForFinished(10000));
        QCOMPARE(bash.exitCode(), 0);
        for (const QString &line : QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (!line.isEmpty())
                listed.insert(line);
    }
    QStringList listedSorted(listed.begin(), listed.end());
    QStringList helpedSorted(helped.begin(), helped.end());
    listedSorted.sort();
    helpedSorted.sort();
    QCOMPARE(listedSorted, helpedSorted);
}

QTEST_GUILESS_MAIN(TestTerminalForms)
#include "tst_terminalforms.moc"
