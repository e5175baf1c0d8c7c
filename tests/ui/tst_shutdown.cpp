// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/definitions.h"
#include "core/poweroff.h"
#include "support/dialoganswerer.h"
#include "support/logindmock.h"
#include "ui/shutdowndlg.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Tests the offer to switch the computer off once the transfers are done, from the dialog down to
// the calls that reach a mock of logind. A test sets ShutdownAfter, queues a callback on a
// DialogAnswerer and calls OfferShutdown(); the callback acts on the dialog while that call is
// running, and the checks follow when it has returned. The outcome is read from the mock's list of
// calls. One mock serves the whole class, so tests compare with what was recorded before they
// began.
class TestShutdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void answers_data();
    void answers();
    void countdownRunsOutAndSwitchesOff();
    void nothingWithoutTheRequest();
    void dialogLooksAsDesigned();
    void countdownIsAnnouncedToScreenReaders();

private:
    std::unique_ptr<LogindMock> logind;
};

namespace {

// Finds a button by its object name, not its text, so the lookup does not depend on the language.
// The result is null when the dialog has no such child.
QPushButton *button(QDialog *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
}

} // namespace

void TestShutdown::initTestCase()
{
    logind = std::make_unique<LogindMock>();
    QVERIFY2(logind->isReady(), "dbusmock's logind did not start");
}

// Qt Test calls this before every test function and every data row. nothingWithoutTheRequest()
// counts on it, as it does not set ShutdownAfter itself.
void TestShutdown::init()
{
    ResetProgramState();
}

void TestShutdown::answers_data()
{
    // Either one action or a list of keys separated by spaces, which answers() splits and presses
    // in turn.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("switchesOff");
    QTest::newRow("Ano") << "yes" << true;
    QTest::newRow("Ne") << "no" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("Enter on the default button") << "enter" << false;
    // Enter presses the button that has the focus.
    QTest::newRow("Tab to Ano, Enter") << "tab enter" << true;
    // The first Tab goes from ButtonNo to ButtonYes, the second back to ButtonNo, so Enter
    // declines.
    QTest::newRow("Tab to Ano and back, Enter") << "tab tab enter" << false;
    QTest::newRow("Tab to Ano, Space") << "tab space" << true;
    // Closing the window counts as consent, while Escape declines.
    QTest::newRow("close box") << "close" << true;
    QTest::newRow("program ending meanwhile") << "refuse" << false;
}

void TestShutdown::answers()
{
    QFETCH(QString, how);
    QFETCH(bool, switchesOff);
    const int before = logind->calls().count(QStringLiteral("PowerOff(true)"));
    ShutdownAfter = true;
    DialogAnswerer answerer;
    QString firstNumber;
    QString focused;
    // The callback runs inside OfferShutdown(), so the locals it holds by reference are still
    // alive. It stores what it sees, and the comparisons are made in the test function itself.
    answerer.then([&, how](QDialog *dialog) {
        // The first number shown is the full countdown, and "Ne" has the focus.
        firstNumber = dialog->findChild<QLabel *>(QStringLiteral("LabelTime"))->text();
        focused = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
        if (how == QLatin1String("yes"))
            button(dialog, "ButtonYes")->click();
        else if (how == QLatin1String("no"))
            button(dialog, "ButtonNo")->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (how.endsWith(QLatin1String("enter")) || how.endsWith(QLatin1String("space"))) {
            // Real keys to whatever has the focus, as a keyboard would.
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            // The focus widget is looked up again for each key, because a Tab before it may have
            // moved the focus. In "tab enter" the Return therefore reaches ButtonYes. The window
            // has to be active first, or there may be no focus widget at all.
            for (const QString &key : how.split(QLatin1Char(' ')))
                QTest::keyClick(QApplication::focusWidget(),
                                key == QLatin1String("tab")     ? Qt::Key_Tab
                                : key == QLatin1String("space") ? Qt::Key_Space
                                                                : Qt::Key_Return);
        }
        else if (how == QLatin1String("close"))
            dialog->close();
        else
            DialogRunner::refuseAll();
    });
    OfferShutdown();
    // Comes before the comparisons, since a failing one returns at once and the refusal would
    // carry over to the dialogs of later rows.
    DialogRunner::resetRefusing();
    QCOMPARE(answerer.shown, QStringList{QStringLiteral("Vypnutí systému")});
    QCOMPARE(firstNumber, QStringLiteral("120"));
    QCOMPARE(focused, QStringLiteral("ButtonNo"));
    if (switchesOff) {
        // The call reaches the mock's record through another process, so it is waited for.
        QTRY_COMPARE(logind->calls().count(QStringLiteral("PowerOff(true)")), before + 1);
        QVERIFY(logind->calls().contains(QStringLiteral("CanPowerOff()")));
    } else {
        // QTRY_COMPARE would pass at once on an unchanged count, even with a call still on its
        // way, so it is of no use for showing that nothing came.
        QCOMPARE(logind->callsAfter(QDBusConnection::systemBus()).count(QStringLiteral("PowerOff(true)")), before);
    }
}

void TestShutdown::countdownRunsOutAndSwitchesOff()
{
    const int before = logind->calls().count(QStringLiteral("PowerOff(true)"));
    ShutdownAfter = true;
    QStringList shownNumbers;
    DialogAnswerer answerer;
    int designedInterval = 0;
    answerer.then([&](QDialog *dialog) {
        auto *timer = dialog->findChild<QTimer *>(QStringLiteral("TimerCountdown"));
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("LabelTime"));
        // Read before the interval is changed below, so that the real pace of one second is still
        // checked.
        designedInterval = timer->interval();
        // Slots run in the order they were connected, so this one reads the label after the dialog
        // has counted down: the first tick gives 119, not 120.
        QObject::connect(timer, &QTimer::timeout, label, [&shownNumbers, label] { shownNumbers << label->text(); });
        timer->setInterval(2); // the test seam: the same countdown, faster
    });
    OfferShutdown();
    QCOMPARE(designedInterval, 1000);
    // One entry per tick, from 119 down to 0. At 2 ms a tick that takes about a quarter of a
    // second instead of two minutes.
    QCOMPARE(shownNumbers.size(), 120);
    QCOMPARE(shownNumbers.first(), QStringLiteral("119"));
    QCOMPARE(shownNumbers.last(), QStringLiteral("0"));
    QTRY_COMPARE(logind->calls().count(QStringLiteral("PowerOff(true)")), before + 1);
}

void TestShutdown::nothingWithoutTheRequest()
{
    const QStringList before = logind->calls();
    DialogAnswerer answerer;
    OfferShutdown();
    QVERIFY(answerer.shown.isEmpty());
    QCOMPARE(logind->callsAfter(QDBusConnection::systemBus()), before);

    // A logind that says the machine cannot be switched off is not asked to.
    const QByteArray systemBus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    LogindMock refusing(QStringLiteral("{\"CanPowerOff\": \"na\"}"));
    // The address saved above is put back as soon as the second mock has started, and before any
    // check can return, so that later tests still find the first one.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus);
    QVERIFY(refusing.isReady());
    // QDBusConnection::systemBus() is shared by the whole process, so the second mock is reached
    // by its own address under a name of its own.
    const QDBusConnection bus = QDBusConnection::connectToBus(refusing.busAddress(), QStringLiteral("refusing-logind"));
    PowerOff(bus);
    const QStringList calls = refusing.callsAfter(bus);
    // Shows that this mock was really asked; without it, the missing PowerOff call could just mean
    // that nothing arrived.
    QVERIFY2(calls.contains(QStringLiteral("CanPowerOff()")), qPrintable(calls.join(QLatin1Char(' '))));
    QVERIFY(!calls.contains(QStringLiteral("PowerOff(true)")));
}

void TestShutdown::dialogLooksAsDesigned()
{
    // The dialog is built but not shown, so this checks what construction alone sets up. The
    // number in LabelTime is left to the tests that run the countdown.
    TShutdownDlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Vypnutí systému"));
    QVERIFY(dialog.windowFlags() & Qt::Tool);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Přenos souborů byl dokončen."));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("Chcete počítač vypnout?"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("Label3"))->text(),
             QStringLiteral("Pokud se nechcete rozhodnout, dojde k vypnutí za"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("Label5"))->text(), QStringLiteral("vteřin."));
    auto *time = dialog.findChild<QLabel *>(QStringLiteral("LabelTime"));
    QVERIFY(time->font().bold());
    QCOMPARE(time->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(time->alignment() & Qt::AlignRight);
    QCOMPARE(button(&dialog, "ButtonYes")->text(), QStringLiteral("Ano"));
    QCOMPARE(button(&dialog, "ButtonNo")->text(), QStringLiteral("Ne"));
    QVERIFY(button(&dialog, "ButtonNo")->isDefault());
}

void TestShutdown::countdownIsAnnouncedToScreenReaders()
{
    // What a screen reader reads for the number, after every tick; it hears
    // each change of that name (the platform's bridge sends one then).
    QStringList heard;
    ShutdownAfter = true;
    DialogAnswerer answerer;
    answerer.then([&](QDialog *dialog) {
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("LabelTime"));
        auto *timer = dialog->findChild<QTimer *>(QStringLiteral("TimerCountdown"));
        // Adds a name only when it differs from the last one, so the 120 ticks shrink to the
        // changes a listener would hear. From 119 to 111 the name still says 120.
        auto read = [&heard, label] {
            const QString name = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
            if (heard.isEmpty() || heard.last() != name)
                heard << name;
        };
        // Catches the opening 120, which no tick would report.
        read();
        QObject::connect(timer, &QTimer::timeout, label, read);
        timer->setInterval(2);
    });
    OfferShutdown();

    // Every ten seconds, then each of the last ten.
    QStringList expected;
    for (int left : {120, 110, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 9, 8, 7, 6, 5})
        expected << QStringLiteral("Pokud se nechcete rozhodnout, dojde k vypnutí za %1 vteřin.").arg(left);
    // Czech has three forms here: "vteřiny" for 2 to 4, "vteřinu" for 1, and "vteřin" for 0 and
    // from 5 up. With the 17 above and the two below, 22 names are expected.
    for (int left : {4, 3, 2})
        expected << QStringLiteral("Pokud se nechcete rozhodnout, dojde k vypnutí za %1 vteřiny.").arg(left);
    expected << QStringLiteral("Pokud se nechcete rozhodnout, dojde k vypnutí za 1 vteřinu.")
             << QStringLiteral("Pokud se nechcete rozhodnout, dojde k vypnutí za 0 vteřin.");
    QCOMPARE(heard, expected);
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
