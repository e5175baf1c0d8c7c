// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/definitions.h"
#include "core/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks which folder the program picks for its files, and in which order the candidates count.
// The rows hand the candidates to ResolveProgramFolder directly, while the later tests go through
// the process environment and the executable's own path.
class TestProgramFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstMatchWins_data();
    void firstMatchWins();
    void environmentNamesTheFolder();
    void localeFolderBesideExecutableComesFirst();

private:
    // One folder serves the whole run, so each test uses names of its own below it.
    QTemporaryDir scratch;
};

// Sets up the folders once for all rows: "portable" holds a settings.ini file, "plain" only a
// folder of that name.
void TestProgramFolder::firstMatchWins_data()
{
    QVERIFY(scratch.isValid());
    const QString portable = scratch.filePath(QStringLiteral("portable"));
    const QString plain = scratch.filePath(QStringLiteral("plain"));
    QDir().mkpath(portable);
    QDir().mkpath(plain);
    QFile settings(portable + QStringLiteral("/settings.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.close();
    // A folder called settings.ini does not make a portable copy.
    QDir().mkpath(plain + QStringLiteral("/settings.ini/"));
    // Only named here and not created, because firstMatchWins checks that it still doesn't exist
    // after each call.
    const QString appData = scratch.filePath(QStringLiteral("data/parcelo-uploader"));

    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("exeDir");
    QTest::addColumn<QString>("expected");
    // The given folder ends in a slash and the expected one doesn't, so the result must come back
    // without it. It also need not exist to be chosen.
    QTest::newRow("variable wins over a portable copy") << scratch.filePath(QStringLiteral("home/")) << portable
                                                        << scratch.filePath(QStringLiteral("home"));
    QTest::newRow("portable copy") << QString() << portable << portable;
    QTest::newRow("no settings beside the executable") << QString() << plain << appData;
    QTest::newRow("no executable folder") << QString() << QString() << appData;
}

void TestProgramFolder::firstMatchWins()
{
    QFETCH(QString, home);
    QFETCH(QString, exeDir);
    QFETCH(QString, expected);
    const QString appData = scratch.filePath(QStringLiteral("data/parcelo-uploader"));
    QCOMPARE(ResolveProgramFolder(home, exeDir, appData), expected);
    // Asking never creates anything.
    QVERIFY(!QFileInfo::exists(appData));
}

void TestProgramFolder::environmentNamesTheFolder()
{
    const QString home = scratch.filePath(QStringLiteral("env-home"));
    // Stays set for the rest of the process, so the test after this one runs with it too.
    qputenv("PARCELO_UPLOADER_HOME", QFile::encodeName(home));
    QCOMPARE(ProgramFolder(), home);
    QCOMPARE(ProgramFilePath(QueueFileName), home + QStringLiteral("/files.dat"));
    // Building the two paths above must not make the folder; only the next call does.
    QVERIFY(!QFileInfo::exists(home));
    QVERIFY(EnsureProgramFolder());
    QVERIFY(QFileInfo(home).isDir());
}

void TestProgramFolder::localeFolderBesideExecutableComesFirst()
{
    const QStringList folders = LocaleFolders();
    // With at least two entries, the first and the last checked below are different ones.
    QVERIFY(folders.size() >= 2);
    QCOMPARE(folders.first(), QCoreApplication::applicationDirPath() + QStringLiteral("/locale"));
    QVERIFY(folders.last().endsWith(QStringLiteral("parcelo-uploader/locale")));
}

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
