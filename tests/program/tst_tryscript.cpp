// SPDX-License-Identifier: GPL-3.0-or-later

// scripts/try as a new user runs it on a machine without a display: the
// stand-in service started, the sample files sent with --send, their
// addresses printed. The addresses are then fetched over HTTP from a
// stand-in started again on the storage the try left, and must give back
// the samples byte for byte.

#include "support/standin.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// The program's own folder layout: the build's bin folder is bin/ in it.
const QString BuildFolder = QFileInfo(QStringLiteral(PARCELO_BIN_DIR)).absolutePath();

// The body of a GET, through curl: a client that shares nothing with the
// program; empty when it fails.
QByteArray fetch(const QString &address)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("--silent"), QStringLiteral("--fail"), QStringLiteral("--noproxy"),
                                        QStringLiteral("*"), address});
    if (!curl.waitForFinished(30000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        return {};
    return curl.readAllStandardOutput();
}

// What a run of the try printed, and whether it ended by itself with status 0.
struct TryRun
{
    bool ok = false;
    QString out;
    QString err;
};

// Runs scripts/try on the build as it is, without a display, in the folder
// given, with the arguments; home is PARCELO_TRY_HOME.
TryRun runTry(const QString &home, const QString &folder, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PARCELO_UPLOADER_HOME"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("PARCELO_TRY_PREPARED"), QStringLiteral("1"));
    env.insert(QStringLiteral("PARCELO_TRY_HOME"), home);
    env.insert(QStringLiteral("PARCELO_BUILD_DIR"), BuildFolder);
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::SeparateChannels);
    run.setWorkingDirectory(folder);
    run.start(QStringLiteral("bash"), QStringList{QStringLiteral(PARCELO_SOURCE_DIR "/scripts/try")} + arguments);
    TryRun result;
    if (!run.waitForFinished(120000)) {
        // SIGTERM lets the script end what it started.
        run.terminate();
        run.waitForFinished(10000);
        result.err = QStringLiteral("the try did not end");
        return result;
    }
    result.out = QString::fromUtf8(run.readAllStandardOutput());
    result.err = QString::fromUtf8(run.readAllStandardError());
    result.ok = run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    return result;
}

// The "ADDRESS<TAB>PATH" lines of standard output.
QList<QPair<QString, QString>> sentLines(const QString &out)
{
    QList<QPair<QString, QString>> sent;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() == 2)
            sent.append({cells[0], cells[1]});
    }
    return sent;
}

} // namespace

class TstTryScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendsTheSamplesWithoutADisplay();
    void sendsTheFilesNamedWithoutADisplay();
};

void TstTryScript::sendsTheSamplesWithoutADisplay()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString home = root.filePath(QStringLiteral("try-home"));
    QVERIFY(QDir().mkpath(home));
    // A queue the user left in an earlier try is kept as it is.
    const QByteArray leftQueue = "/home/user/Dokumenty/zpráva.pdf\r\n";
    QVERIFY(WriteFileContents(home + QStringLiteral("/files.dat"), leftQueue));

    const TryRun run = runTry(home, root.path(), {});
    const QString &out = run.out;
    QVERIFY2(run.ok, qPrintable(run.out + run.err));

    // Three samples of different sizes, one of them named in Czech.
    const QDir samples(home + QStringLiteral("/samples"));
    const QFileInfoList sampleFiles = samples.entryInfoList(QDir::Files);
    QCOMPARE(sampleFiles.size(), 3);
    QSet<qint64> sizes;
    bool czechName = false;
    for (const QFileInfo &file : sampleFiles) {
        sizes.insert(file.size());
        czechName = czechName || file.fileName().contains(QRegularExpression(QStringLiteral("[ěščřžýáíéůúťďňó]")));
    }
    QCOMPARE(sizes.size(), 3);
    QVERIFY(!sizes.contains(0));
    QVERIFY(czechName);

    // One "ADDRESS<TAB>PATH" line per sample on standard output, from the
    // stand-in the try started.
    const QString port = QString::fromUtf8(FileContents(home + QStringLiteral("/standin.port"))).trimmed();
    QVERIFY(!port.isEmpty());
    const QList<QPair<QString, QString>> sent = sentLines(out); // address, path
    QStringList sentPaths;
    for (const auto &[address, path] : sent)
        sentPaths.append(path);
    QStringList samplePaths;
    for (const QFileInfo &file : sampleFiles)
        samplePaths.append(file.absoluteFilePath());
    sentPaths.sort();
    samplePaths.sort();
    QCOMPARE(sentPaths, samplePaths);
    QVERIFY2(out.contains(QStringLiteral("xvfb-run ./scripts/try")), qPrintable(out));

    // What the addresses serve: the stand-in again, on the try's storage.
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--storage"), home + QStringLiteral("/standin-files")}),
             qPrintable(standIn.error()));
    for (const auto &[sentAddress, path] : sent) {
        QUrl address(sentAddress);
        QCOMPARE(address.scheme(), QStringLiteral("http"));
        QCOMPARE(address.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(QString::number(address.port()), port);
        address.setPort(standIn.port());
        const QByteArray served = fetch(address.toString(QUrl::FullyEncoded));
        QVERIFY2(!served.isEmpty(), qPrintable(sentAddress));
        QVERIFY2(served == FileContents(path), qPrintable(sentAddress));
    }

    // The first try's login, which --send read; the user's queue untouched.
    const QByteArray settings = FileContents(home + QStringLiteral("/settings.ini"));
    QVERIFY2(settings.contains("[login]\r\nname=demo\r\npass=sealed:"), settings.constData());
    QCOMPARE(FileContents(home + QStringLiteral("/files.dat")), leftQueue);
}

// Files named on the try's command line are the user's: a relative name
// means the folder the try was started in, and a name that begins with a
// dash is a file too.
void TstTryScript::sendsTheFilesNamedWithoutADisplay()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString home = root.filePath(QStringLiteral("try-home"));
    // Deep enough that the program folder's relative name, read from here,
    // would name another folder.
    const QString mine = root.filePath(QStringLiteral("one/two/mine"));
    const QStringList names{QStringLiteral("zpráva.txt"), QStringLiteral("-reverse")};
    QVERIFY(QDir().mkpath(mine));
    for (const QString &name : names)
        QVERIFY(WriteFileContents(mine + QLatin1Char('/') + name, name.toUtf8() + " of the user's own\n"));

    // The program folder named as the script has always read it: against the
    // sources' folder.
    const TryRun run = runTry(QDir(QStringLiteral(PARCELO_SOURCE_DIR)).relativeFilePath(home), mine, names);
    QVERIFY2(run.ok, qPrintable(run.out + run.err));

    // Each named file's line, its path as given, and the address serves it.
    const QList<QPair<QString, QString>> sent = sentLines(run.out);
    QCOMPARE(sent.size(), names.size());
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--storage"), home + QStringLiteral("/standin-files")}),
             qPrintable(standIn.error()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        QCOMPARE(sent[i].second, names[i]);
        QUrl address(sent[i].first);
        address.setPort(standIn.port());
        QCOMPARE(fetch(address.toString(QUrl::FullyEncoded)), FileContents(mine + QLatin1Char('/') + names[i]));
    }
}

QTEST_GUILESS_MAIN(TstTryScript)
#include "tst_tryscript.moc"
