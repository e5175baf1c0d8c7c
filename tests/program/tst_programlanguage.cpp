// SPDX-License-Identifier: GPL-3.0-or-later

// The real program starts in the stored language, else in the system's, and
// takes a catalogue beside its executable first.

#include "support/programrun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Runs the built program once per data row and reads its language off the first message box it
// shows. Each row pairs a language code in settings.ini with a LANG value and, for some, a German
// catalogue compiled next to a copy of the executable. Settings, queue and box answers must be in
// place before the start, since the warning about the missing queued file is the probe. The
// program is then ended with SIGTERM, so that the settings it saves can be compared with what was
// stored.
class TestProgramLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realProgramUsesTheStoredOrSystemLanguage_data();
    void realProgramUsesTheStoredOrSystemLanguage();
};

// The Czech text is the message id itself, so it is what appears when no usable catalogue exists
// for the stored code. In each warning, %1 stands for the path of the missing file, which differs
// on every run and is filled in by the test.
void TestProgramLanguage::realProgramUsesTheStoredOrSystemLanguage_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("germanCatalogue"); // beside a copy of the program: "", "good" or "malformed"
    QTest::addColumn<QString>("warning");
    QTest::newRow("stored code without catalogue") << QByteArray("de") << "C.UTF-8" << ""
                                                   << "Soubor %1\r\nneexistuje.";
    QTest::newRow("stored code with a catalogue") << QByteArray("de") << "C.UTF-8" << "good"
                                                  << "Die Datei %1\r\ngibt es nicht.";
    QTest::newRow("stored code with a malformed catalogue") << QByteArray("de") << "C.UTF-8" << "malformed"
                                                            << "Soubor %1\r\nneexistuje.";
    QTest::newRow("system English") << QByteArray() << "en_US.UTF-8" << "" << "The file %1\r\ndoes not exist.";
    // Both sources name a language here, and the Slovak text shows that the stored code wins over
    // LANG.
    QTest::newRow("stored Slovak over system English") << QByteArray("sk") << "en_US.UTF-8" << ""
                                                       << "Súbor %1\r\nneexistuje.";
}

void TestProgramLanguage::realProgramUsesTheStoredOrSystemLanguage()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, lang);
    QFETCH(QString, germanCatalogue);
    QFETCH(QString, warning);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // A desktop session of its own: the instance socket lies in its runtime folder.
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    // Owner-only access (0700) is what the XDG rules ask of a runtime folder.
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ProgramHome home(root.filePath(QStringLiteral("home")), runtime);
    QVERIFY(QDir().mkpath(home.programFolder()));
    // An empty stored code still writes the key, as "language=" with no value, and that row must
    // fall back to LANG.
    QVERIFY(WriteFileContents(home.programFile("settings.ini"), "[global]\r\nlanguage=" + stored + "\r\n"));
    // A stored queue entry that is gone: its warning shows the language in force.
    const QString gone = root.filePath(QStringLiteral("gone"));
    QVERIFY(WriteFileContents(home.programFile("files.dat"), gone.toUtf8() + "\r\n"));
    QVERIFY(home.setAnswers({QStringLiteral("OK")}));
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("LANG"), lang);
    // In gettext's order these three variables outrank LANG, so a value inherited from the
    // tester's session would decide the language instead of the row.
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));

    QString executable = QStringLiteral(PARCELO_BIN_DIR "/parcelo-uploader");
    if (!germanCatalogue.isEmpty()) {
        // The catalogues are looked for beside the executable first.
        const QString bin = root.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin + QStringLiteral("/locale/de/LC_MESSAGES")));
        QVERIFY(QFile::copy(executable, bin + QStringLiteral("/parcelo-uploader")));
        executable = bin + QStringLiteral("/parcelo-uploader");
        // The first two %s take the path and the line break. The rows expect only this first
        // sentence, which is why the box is compared by its beginning.
        QVERIFY(WriteFileContents(root.filePath(QStringLiteral("de.po")),
                                  "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                  "msgid \"Soubor %s%sneexistuje.%1:sNebude odeslán.\"\n"
                                  "msgstr \"Die Datei %s%sgibt es nicht.%1:sSie wird nicht gesendet.\"\n"));
        QProcess msgfmt;
        msgfmt.start(QStringLiteral("msgfmt"),
                     {QStringLiteral("-o"), bin + QStringLiteral("/locale/de/LC_MESSAGES/default.mo"),
                      root.filePath(QStringLiteral("de.po"))});
        // Also false when msgfmt could not be started, so the catalogue rows fail without the
        // gettext tools instead of being skipped.
        QVERIFY(msgfmt.waitForFinished(10000));
        QCOMPARE(msgfmt.exitCode(), 0);
        if (germanCatalogue == QLatin1String("malformed")) {
            // Cut inside its strings: rejected as a whole, as if missing.
            const QString mo = bin + QStringLiteral("/locale/de/LC_MESSAGES/default.mo");
            const QByteArray whole = FileContents(mo);
            QVERIFY(WriteFileContents(mo, whole.left(whole.size() - 20)));
        }
    }

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(root.path());
    EndPeerWithTest(program);
    program.start(executable, {});
    QVERIFY(program.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(home.shownBoxes().size(), 1, 10000);
    const QString line = home.shownBoxes().constFirst();
    // The box record keeps each line break as the four characters \r\n, so the expected text is
    // escaped the same way: "Soubor /tmp/x/gone", then a literal \r\n, then "neexistuje."
    const QString expected = warning.arg(gone).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"));
    QVERIFY2(line.startsWith(QStringLiteral("warning OK ") + expected), qPrintable(line));

    // The close writes the stored code back as it was.
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    const QByteArray saved = FileContents(home.programFile("settings.ini"));
    // For the row without a stored code the value must still be empty: the language taken from the
    // system is not saved as a choice.
    QVERIFY2(saved.startsWith(QByteArray("[global]\r\nlanguage=" + stored + "\r\n")), saved.constData());
}

QTEST_GUILESS_MAIN(TestProgramLanguage)
#include "tst_programlanguage.moc"
