// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/historydelegate.h"
#include "ui/queuedelegate.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the screenshot script once and then checks the PNG files it leaves. The script fills one
// temporary folder before any test; the data-driven tests only read from it, so they depend on
// that first step but not on each other. Each data row gives part of a file name, from which the
// test builds the paths of two related pictures: the same one at two scales, or a window and the
// whole screen around it. The pictures are judged by size, number of colours and certain colours,
// not against stored images.
bool contains(const QImage &image, QColor colour)
{
    // QColor::rgb() has a full alpha byte, so both sides are masked to their lower 24 bits: a
    // pixel 0x80ff0000 matches a wanted 0xffff0000.
    const QRgb wanted = colour.rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (wanted & 0xffffff))
                return true;
    return false;
}

// Counts whole QRgb values, alpha included, so one colour at two opacities counts twice. A null
// image has no rows and gives 0.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

class TestScreenshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pictures_data();
    void pictures();
    void smallScreens_data();
    void smallScreens();

private:
    // A member, so that the folder outlives initTestCase() and is removed with the test object.
    QTemporaryDir out;
};

void TestScreenshots::initTestCase()
{
    QVERIFY(out.isValid());
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PARCELO_BUILD_DIR"), QDir(QStringLiteral(PARCELO_BIN_DIR "/..")).absolutePath());
    // In a sanitizer build: the X keyboard library copies a bounded buffer
    // without a terminating zero with strndup, which the strict string
    // check reports though nothing is read past the bound.
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
    script.setProcessEnvironment(environment);
    // The script's error output goes to the test's own, so the reason for a failed run can be read
    // in the test's log.
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral(PARCELO_SOURCE_DIR "/scripts/screenshot"), {QStringLiteral("--no-build"), out.path()});
    // False when the script could not be started as well as when it runs over 90 seconds. The exit
    // status comes before the code, because the code means nothing after a crash.
    QVERIFY(script.waitForFinished(90000));
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    QCOMPARE(script.exitCode(), 0);
}

void TestScreenshots::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("smallest"); // logical pixels
    QTest::addColumn<QColor>("showing"); // a colour the picture must hold
    QTest::newRow("queue page") << "mainwindow-queue" << QSize(800, 600) << QColor(QueueDelegate::BusyColor);
    QTest::newRow("history page") << "mainwindow-history" << QSize(800, 600) << QColor(HistoryDelegate::FailedColor);
    QTest::newRow("history page, finding") << "mainwindow-history-find" << QSize(800, 600)
                                           << QColor(HistoryDelegate::FailedColor);
    // The dialogs at least at their designed sizes, in Czech and English.
    const std::pair<const char *, QSize> dialogs[] = {{"settings", QSize(330, 489)},
                                                      {"information", QSize(379, 260)},
                                                      {"about", QSize(298, 213)},
                                                      {"update", QSize(373, 311)},
                                                      {"shutdown", QSize(385, 148)}};
    // Five dialogs in two languages make ten rows, such as "settings" and "settings-en". The
    // invalid QColor() makes pictures() leave out the colour check.
    for (const auto &[name, size] : dialogs)
        for (const char *suffix : {"", "-en"})
            QTest::addRow("%s%s", name, suffix) << QString::fromLatin1(name) + QLatin1String(suffix) << size << QColor();
    QTest::newRow("icons") << "icons" << QSize(408, 128) << QColor();
}

void TestScreenshots::pictures()
{
    QFETCH(QString, name);
    QFETCH(QSize, smallest);
    QFETCH(QColor, showing);
    const QImage one(out.filePath(name + QStringLiteral(".png")));
    // The same file name in the folder x2. For "settings", at least 330x489 in the first picture
    // becomes at least 660x978 here.
    const QImage two(out.filePath(QStringLiteral("x2/") + name + QStringLiteral(".png")));
    QVERIFY(!one.isNull() && !two.isNull());
    QVERIFY(one.width() >= smallest.width() && one.height() >= smallest.height());
    // Drawn at two device pixels per logical pixel; the layout may take a
    // little more room there, where the font's measures are finer.
    QVERIFY2(two.width() >= smallest.width() * 2 && two.height() >= smallest.height() * 2,
             qPrintable(QStringLiteral("%1x%2").arg(two.width()).arg(two.height())));
    // Real pictures, not a blank surface.
    QVERIFY2(colourCount(one) > 20, qPrintable(QString::number(colourCount(one))));
    QVERIFY(colourCount(two) > 20);
    if (showing.isValid()) {
        QVERIFY(contains(one, showing));
        QVERIFY(contains(two, showing));
    }
    // The failed colour is already asked for by the row; here the other two results are added, at
    // the single scale only. The picture taken while finding has another name and is not held to
    // them.
    if (name == QLatin1String("mainwindow-history")) {
        for (QColor result : {HistoryDelegate::SentColor, HistoryDelegate::StoppedColor})
            QVERIFY(contains(one, result));
    }
}

void TestScreenshots::smallScreens_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QSize>("screen"); // device pixels
    QTest::addColumn<QString>("name");
    for (const char *name : {"mainwindow-queue", "settings", "settings-en"}) {
        QTest::addRow("1024x600 %s", name) << "1024x600" << QSize(1024, 600) << QString::fromLatin1(name);
        // The screen is in device pixels, as the images are, so nothing is scaled in the
        // comparison. At a scale of 2 this one is 800x500 logical pixels, lower than the 600 the
        // queue page has in pictures(), so the window has to shrink.
        QTest::addRow("1600x1000 at 2, %s", name) << "x2-1600x1000" << QSize(1600, 1000) << QString::fromLatin1(name);
    }
}

void TestScreenshots::smallScreens()
{
    // The window on a small screen, and that screen with the window on it.
    QFETCH(QString, folder);
    QFETCH(QSize, screen);
    QFETCH(QString, name);
    const QImage window(out.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    const QImage whole(out.filePath(folder + QStringLiteral("/screen-") + name + QStringLiteral(".png")));
    QVERIFY(!window.isNull() && !whole.isNull());
    // The picture of the screen must match exactly, while the window only has an upper bound.
    QCOMPARE(whole.size(), screen);
    QVERIFY2(window.width() <= screen.width() && window.height() <= screen.height(),
             qPrintable(QStringLiteral("%1x%2").arg(window.width()).arg(window.height())));
    QVERIFY(colourCount(window) > 20);
}

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
