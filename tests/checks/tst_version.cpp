// SPDX-License-Identifier: GPL-3.0-or-later

#include "checks/version.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Checks the program's version text, the comparison of versions and the handling of folder paths.
// The version text is held against the build's own value and the packaged release data, so the
// three cannot drift apart unnoticed. CompareVersions is expected to give 1, 0 or -1, and the rows
// fix its answers for incomplete and malformed input as well.
class TestVersion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versionTextIsTheProjectsVersion();
    void compares_data();
    void compares();
    void trailingSeparator_data();
    void trailingSeparator();
    void documentsFolderEndsWithSeparator();
};

void TestVersion::versionTextIsTheProjectsVersion()
{
    // Four numbers, the version the project declares, and the newest release
    // the AppStream data announces: a version raised in one place only shows
    // here.
    const QString text = FileVersionText();
    QVERIFY2(QRegularExpression(QStringLiteral("^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*)){3}$")).match(text).hasMatch(),
             qPrintable(text));
    QCOMPARE(text, QStringLiteral(PARCELO_VERSION));
    QFile metainfo(QStringLiteral(PARCELO_SOURCE_DIR "/packaging/cz.parcelo.Uploader.metainfo.xml"));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    // match() returns the first hit, so the newest release has to stand first in the metainfo
    // file.
    const auto release =
        QRegularExpression(QStringLiteral("<release version=\"([^\"]*)\"")).match(QString::fromUtf8(metainfo.readAll()));
    QVERIFY(release.hasMatch());
    QCOMPARE(release.captured(1), text);
}

void TestVersion::compares_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("newer release") << "1.1.2.0" << "1.1.1.122" << 1;
    QTest::newRow("older release") << "1.1.1.122" << "1.1.2.0" << -1;
    QTest::newRow("same") << "1.1.1.122" << "1.1.1.122" << 0;
    QTest::newRow("numeric, not textual") << "1.10.0.0" << "1.9.0.0" << 1;
    // The comparison stops at the end of the shorter version, so 1.2 equals every 1.2.x.y. An
    // empty text has no parts and therefore equals everything.
    QTest::newRow("prefix") << "1.2" << "1.2.5.7" << 0;
    QTest::newRow("prefix, other order") << "1.2.5.7" << "1.2" << 0;
    QTest::newRow("second number differs") << "1.2" << "1.1.1.122" << 1;
    QTest::newRow("equal short prefix") << "1.1" << "1.1.1.122" << 0;
    QTest::newRow("empty") << "" << "1.0.0.0" << 0;
    QTest::newRow("empty, other order") << "1.0.0.0" << "" << 0;
    // A part that is not a number counts as zero, and 0 is less than 1.
    QTest::newRow("word") << "beta" << "1.0.0.0" << -1;
    QTest::newRow("blanks around and line end") << "  1.3\r\n" << "1.2.9.9" << 1;
    QTest::newRow("blank separates parts") << "1 3" << "1.2" << 1;
    // The dot opens a second part that is empty and counts as zero: 0 against 5 gives -1.
    QTest::newRow("trailing dot gives an empty part") << "1." << "1.5" << -1;
    // x counts as 0 and ties with 0, so the third part decides: 5 against 4 gives 1.
    QTest::newRow("letters count as zero") << "1.x.5" << "1.0.4" << 1;
    QTest::newRow("negative part") << "1.-1" << "1.0" << -1;
    // The part does not fit an int and becomes 0, which is less than 1, so the huge number loses.
    QTest::newRow("part out of range counts as zero") << "1.99999999999" << "1.1" << -1;
}

void TestVersion::compares()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(CompareVersions(a, b), expected);
}

void TestVersion::trailingSeparator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("added") << "/home/u/Documents" << "/home/u/Documents/";
    QTest::newRow("kept") << "/home/u/Documents/" << "/home/u/Documents/";
    // An empty path is no exception: it becomes "/", which is the root folder.
    QTest::newRow("empty") << "" << "/";
}

void TestVersion::trailingSeparator()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(AddTrailingSeparator(path), expected);
}

void TestVersion::documentsFolderEndsWithSeparator()
{
    // Set without a final slash, so the separator has to be added. The variable stays set for the
    // rest of the process, and this test is the last to run.
    qputenv("XDG_DOCUMENTS_DIR", "/tmp/parcelo-docs");
    const QString folder = DocumentsFolder();
    QVERIFY(folder.endsWith(QLatin1Char('/')));
    QVERIFY(!folder.endsWith(QStringLiteral("//")));
}

QTEST_GUILESS_MAIN(TestVersion)
#include "tst_version.moc"
