// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/absolutepath.h"

#include <QTest>

// Checks, as pure text work, how MakeAbsolutePath joins a path to a base folder and tidies the
// result: the data function fills one row per case, and the test compares the returned string with
// the row's expected one, creating no file or folder.
class TestAbsolutePath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolvesAgainstTheBaseFolder_data();
    void resolvesAgainstTheBaseFolder();
};

void TestAbsolutePath::resolvesAgainstTheBaseFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    const QString base = QStringLiteral("/home/eva/dokumenty");
    QTest::newRow("absolute stays") << "/tmp/a.txt" << base << "/tmp/a.txt";
    QTest::newRow("relative name") << "a.txt" << base << "/home/eva/dokumenty/a.txt";
    QTest::newRow("dot parts") << "./x/./a.txt" << base << "/home/eva/dokumenty/x/a.txt";
    QTest::newRow("parent parts") << "../obrázky/b.png" << base << "/home/eva/obrázky/b.png";
    QTest::newRow("parent of an absolute path") << "/tmp/x/../a" << base << "/tmp/a";
    // The base lies three folders deep, so three of the five parent parts use it up and the other
    // two stay at the root instead of failing.
    QTest::newRow("above the root") << "../../../../../etc/hosts" << base << "/etc/hosts";
    QTest::newRow("root's parent") << "/.." << base << "/";
    QTest::newRow("repeated separators") << "//tmp///a" << base << "/tmp/a";
    QTest::newRow("trailing separator") << "/tmp/folder/" << base << "/tmp/folder";
    QTest::newRow("the root") << "/" << base << "/";
    QTest::newRow("empty is the base") << "" << base << base;
    QTest::newRow("another base folder") << "a.txt" << "/srv/druhý start" << "/srv/druhý start/a.txt";
    QTest::newRow("dots inside names") << "/a/.../..b/.c" << base << "/a/.../..b/.c";
    QTest::newRow("spaces at both ends kept") << "  a b  " << base << "/home/eva/dokumenty/  a b  ";
    // The C++ literal doubles each backslash, so the name is a\..\b: one single part, whose inner
    // dots must not count as a parent part.
    QTest::newRow("backslash is a name character") << "a\\..\\b" << base << "/home/eva/dokumenty/a\\..\\b";
    QTest::newRow("links are not resolved") << "/tmp/link/../a" << base << "/tmp/a";
}

void TestAbsolutePath::resolvesAgainstTheBaseFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QCOMPARE(MakeAbsolutePath(path, base), expected);
}

QTEST_GUILESS_MAIN(TestAbsolutePath)
#include "tst_absolutepath.moc"
