// SPDX-License-Identifier: GPL-3.0-or-later

// Every dialog on the screen of the run, in each language: on a small screen
// (1024 × 600 at 125 %), at scale 2 and with large fonts the window, frame
// and title bar included, lies within the screen's available area, and its
// buttons lie on it. The runs differ only in their screen (tests/ui/CMakeLists.txt):
// the offscreen platform with a screen of the size given, or a headless
// Weston, whose windows carry the toolkit's own title bar.

#include "core/languageswitch.h"
#include "support/sampledialogs.h"
#include "ui/dialogfit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QString describe(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Whether the window, frame included, lies within the available area of
// its screen. Wayland places windows itself: there only the size counts.
bool withinScreen(const QWidget *window, QString &why)
{
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    why = describe(frame) + QLatin1String(" on ") + describe(area);
    if (onWayland())
        return frame.width() <= area.width() && frame.height() <= area.height();
    return area.contains(frame);
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SwitchLanguage(QString()); }
    void dialogsLieOnTheScreen_data();
    void dialogsLieOnTheScreen();
    void settingsGroupsScrollOnASmallScreen();
};

void TestScreenFit::dialogsLieOnTheScreen_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("language");
    for (const char *dialog : SampleDialogNames)
        for (const char *language : {"cs", "sk", "en"})
            QTest::addRow("%s %s", dialog, language) << QString::fromLatin1(dialog) << QString::fromLatin1(language);
}

void TestScreenFit::dialogsLieOnTheScreen()
{
    QFETCH(QString, dialog);
    QFETCH(QString, language);
    SwitchLanguage(language);
    const std::unique_ptr<QDialog> window = MakeSampleDialog(dialog);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The frame is known once the window is shown; the window follows it.
    QString where;
    QTRY_VERIFY2(withinScreen(window.get(), where), qPrintable(where));

    // Every button whole on the window, the one that confirms above all.
    int buttons = 0;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window.get()) || qobject_cast<QScrollBar *>(button->parentWidget()))
            continue;
        const QRect place(button->mapTo(window.get(), QPoint(0, 0)), button->size());
        // Inside a scroll area a button needs only be reachable (below).
        bool scrolled = false;
        for (QWidget *up = button->parentWidget(); up && up != window.get(); up = up->parentWidget())
            scrolled = scrolled || qobject_cast<QScrollArea *>(up);
        if (scrolled)
            continue;
        QVERIFY2(window->rect().contains(place),
                 qPrintable(button->objectName() + QLatin1Char(' ') + describe(place) + QLatin1String(" in ")
                            + describe(window->rect())));
        ++buttons;
    }
    QVERIFY(buttons >= 1);
}

void TestScreenFit::settingsGroupsScrollOnASmallScreen()
{
    TFormSettings window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString where;
    QTRY_VERIFY2(withinScreen(&window, where), qPrintable(where));
    auto *ok = window.findChild<QAbstractButton *>(QStringLiteral("ButtonOK"));
    auto *cancel = window.findChild<QAbstractButton *>(QStringLiteral("ButtonCancel"));
    for (QAbstractButton *button : {ok, cancel})
        QVERIFY(window.rect().contains(QRect(button->mapTo(&window, QPoint(0, 0)), button->size())));

    // The groups scroll where the screen is too small for them, and each
    // one can be brought into view; on a larger screen nothing scrolls.
    auto *area = window.findChild<QScrollArea *>(QStringLiteral("ScrollAreaGroups"));
    QVERIFY(area);
    const bool tooSmall = area->widget()->sizeHint().height() > area->viewport()->height();
    QCOMPARE(area->verticalScrollBar()->maximum() > 0, tooSmall);
    QVERIFY(area->horizontalScrollBar()->maximum() == 0);
    for (const char *name : {"GroupBoxLogin", "GroupBoxParams", "GroupBoxDesktop"}) {
        auto *group = window.findChild<QGroupBox *>(QLatin1String(name));
        area->ensureWidgetVisible(group, 0, 0);
        const QRect shown(group->mapTo(area->viewport(), QPoint(0, 0)), QSize(group->width(), 1));
        QVERIFY2(area->viewport()->rect().contains(shown), name);
    }
    // A screen the size of a desktop's shows everything without scrolling.
    const QSize screen = window.screen()->availableGeometry().size();
    if (screen.height() >= 900)
        QVERIFY(!tooSmall);
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
