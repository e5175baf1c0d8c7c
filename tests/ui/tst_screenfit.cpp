// SPDX-License-Identifier: GPL-3.0-or-later

// Every dialog on the screen of the run, in each language: on a small screen
// (1024 × 600 at 125 %), at scale 2 and with large fonts the window, frame
// and title bar included, lies within the screen's available area, and its
// buttons lie on it. The runs differ only in their screen (tests/ui/CMakeLists.txt):
// the offscreen platform with a screen of the size given, or a headless
// Weston, whose windows carry the toolkit's own title bar.

#include "core/languageswitch.h"
#include "support/mainformfixture.h"
#include "support/sampledialogs.h"
#include "ui/dialogfit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QScreen>
#include <QScrollArea>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <map>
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
    void initTestCase();
    void cleanup();
    void dialogsLieOnTheScreen_data();
    void dialogsLieOnTheScreen();
    void settingsGroupsScrollOnASmallScreen();
    void mainWindowLiesOnTheScreen_data();
    void mainWindowLiesOnTheScreen();
    void toolBarKeepsEveryButton_data();
    void toolBarKeepsEveryButton();

private:
    // Why a tool bar button is not whole in view; empty when every one is.
    QString hiddenToolButtons() const;

    MainFormFixture fixture;
};

void TestScreenFit::initTestCase()
{
    QVERIFY(fixture.setUpProgramFolder());
    // The run is on the platform its name says.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        QVERIFY(onWayland());
}

void TestScreenFit::cleanup()
{
    fixture.stop();
    SwitchLanguage(QString());
}

QString TestScreenFit::hiddenToolButtons() const
{
    auto *bar = fixture.child<QToolBar>("ActionMainToolBar");
    QStringList hidden;
    for (QAction *action : bar->actions()) {
        if (!action->objectName().startsWith(QLatin1String("Action")))
            continue;
        QWidget *button = bar->widgetForAction(action);
        if (!button || !button->isVisible() || !bar->rect().contains(button->geometry()))
            hidden << action->objectName();
    }
    // Nothing waits in the overflow menu.
    for (QToolButton *more : bar->findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        if (more->isVisible())
            hidden << QStringLiteral("the overflow button shows");
    return hidden.join(QLatin1String(", "));
}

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

void TestScreenFit::mainWindowLiesOnTheScreen_data()
{
    QTest::addColumn<QString>("language");
    for (const char *language : {"cs", "sk", "en"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

void TestScreenFit::mainWindowLiesOnTheScreen()
{
    // A first start: no size stored, the window opens as designed where the
    // screen has room for it.
    QFETCH(QString, language);
    QVERIFY(fixture.start({{QStringLiteral("settings.ini"), "[global]\r\nlanguage=" + language.toUtf8() + "\r\n"}}));
    QWidget *window = fixture.form.get();
    QString where;
    QTRY_VERIFY2(withinScreen(window, where), qPrintable(where));
    // Its bottom lines are in view: the progress bar and the status bar.
    for (QWidget *part : {static_cast<QWidget *>(fixture.child<QProgressBar>("ProgressBarOneFile")),
                          static_cast<QWidget *>(fixture.form->statusBar())}) {
        const QRect place(part->mapTo(window, QPoint(0, 0)), part->size());
        QVERIFY2(part->isVisible() && window->rect().contains(place),
                 qPrintable(part->objectName() + QLatin1Char(' ') + describe(place) + QLatin1String(" in ")
                            + describe(window->rect())));
    }
    const QRect area = window->screen()->availableGeometry();
    const QMargins frame = FrameOf(window);
    QVERIFY(window->width() <= area.width() - frame.left() - frame.right());
    QVERIFY(window->height() <= area.height() - frame.top() - frame.bottom());
    // The designed size where the screen has room for it.
    if (area.height() >= 700)
        QCOMPARE(window->height(), 600);
    QTRY_VERIFY2(hiddenToolButtons().isEmpty(), qPrintable(hiddenToolButtons()));
}

void TestScreenFit::toolBarKeepsEveryButton_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    for (const char *language : {"cs", "sk", "en"})
        for (int width : {800, 640, 510})
            QTest::addRow("%s at %d", language, width) << QString::fromLatin1(language) << width;
}

void TestScreenFit::toolBarKeepsEveryButton()
{
    // At the default width, and narrower down to the smallest the window
    // takes, in each language: no button falls into the overflow; captions
    // go where there is no room for them.
    QFETCH(QString, language);
    QFETCH(int, width);
    QVERIFY(fixture.start());
    const std::map<QString, const char *> items{{"cs", "ActionLangCS"}, {"sk", "ActionLangSK"}, {"en", "ActionLangEN"}};
    fixture.action(items.at(language))->trigger();
    fixture.form->resize(width, fixture.form->height());
    QTRY_COMPARE(fixture.form->width(), std::max(width, fixture.form->minimumWidth()));
    QTRY_VERIFY2(hiddenToolButtons().isEmpty(), qPrintable(hiddenToolButtons()));
    // A button without its caption is still named by it.
    auto *bar = fixture.child<QToolBar>("ActionMainToolBar");
    for (QAction *action : bar->actions())
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
            QVERIFY(!QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty());
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
