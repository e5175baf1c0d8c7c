// SPDX-License-Identifier: GPL-3.0-or-later

// Every dialog in every language and font at the scale of the run
// (QT_SCALE_FACTOR 1, 1.25 and 2 are separate runs): at least its designed
// size, and no text clipped, pushed out of the window or covering another.

#include "core/languageswitch.h"
#include "support/sampledialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

namespace {

// The controls whose text must be seen whole, and the boxes that hold text.
bool showsText(const QWidget *widget)
{
    // qobject_cast also accepts derived classes, so QAbstractButton covers push buttons, check
    // boxes and radio buttons.
    return qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)
           || qobject_cast<const QGroupBox *>(widget);
}

bool isControl(const QWidget *widget)
{
    // Edits are checked for their place and for overlap but not for the size of their text, since
    // their content can scroll.
    return showsText(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QPlainTextEdit *>(widget);
}

// Names a widget in failure messages by its object name and text; an edit has no text here and
// ends in "".
QString describe(const QWidget *widget)
{
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    else if (auto *box = qobject_cast<const QGroupBox *>(widget))
        text = box->title();
    return widget->objectName() + QLatin1String(" \"") + text + QLatin1Char('"');
}

} // namespace

// Builds each sample dialog in a given language and font, shows it and measures the controls in
// it. Language and font are settings of the whole application, so the test sets them before it
// makes the dialog and cleanup() resets them after each row.
class TestDialogLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Taken once, before any row changes the application's font. Each row scales this font;
    // scaling the current one would let the factors multiply from row to row.
    void initTestCase() { desktopFont = QApplication::font(); }
    void cleanup();
    void textsFitTheirDialog_data();
    void textsFitTheirDialog();

private:
    QFont desktopFont;
};

// A failed QVERIFY returns from the test at once, so the reset is done here, where it still runs,
// and not at the end of the test.
void TestDialogLayout::cleanup()
{
    QApplication::setFont(desktopFont);
    SwitchLanguage(QString());
}

void TestDialogLayout::textsFitTheirDialog_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("language");
    QTest::addColumn<qreal>("fontScale");
    QTest::addColumn<QSize>("designed");
    const std::pair<const char *, QSize> dialogs[] = {{"settings", QSize(330, 489)},
                                                      {"information", QSize(379, 260)},
                                                      {"about", QSize(298, 213)},
                                                      {"update", QSize(373, 311)},
                                                      {"shutdown", QSize(385, 148)},
                                                      {"missing files", QSize(560, 360)}};
    // The desktop's font, and a larger one (large print, or 120 DPI on a
    // desktop that scales fonts only).
    const std::pair<const char *, qreal> fonts[] = {{"desktop font", 1.0}, {"larger font", 1.25}, {"large print", 1.6}};
    // Gives 6 x 3 x 3 = 54 rows, with names such as "settings cs large print".
    for (const auto &[dialog, designed] : dialogs)
        for (const char *language : {"cs", "sk", "en"})
            for (const auto &[font, scale] : fonts)
                QTest::addRow("%s %s %s", dialog, language, font)
                    << QString::fromLatin1(dialog) << QString::fromLatin1(language) << scale << designed;
}

void TestDialogLayout::textsFitTheirDialog()
{
    QFETCH(QString, dialog);
    QFETCH(QString, language);
    QFETCH(qreal, fontScale);
    QFETCH(QSize, designed);
    // Language and font have to be set before the dialog is made, so that its texts and layout are
    // built with them. A desktop font of 10 points becomes 16 at the scale 1.6.
    SwitchLanguage(language);
    QFont font = desktopFont;
    font.setPointSizeF(desktopFont.pointSizeF() * fontScale);
    QApplication::setFont(font);

    // The pointer deletes the dialog even when a failed check leaves the test early, so no window
    // stays behind for the next row.
    const std::unique_ptr<QDialog> window = MakeSampleDialog(dialog);
    window->show();
    // Measuring starts only when the window is on the screen, after its layouts have placed the
    // controls.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY2(window->width() >= designed.width() && window->height() >= designed.height(),
             qPrintable(QStringLiteral("%1x%2").arg(window->width()).arg(window->height())));

    const QRect inside = window->rect();
    int texts = 0;
    // The search goes through all levels, so it finds controls inside group boxes as well as
    // helper widgets, which the loop skips.
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisible() || !isControl(widget))
            continue;
        const QString what = describe(widget);
        // Whole inside the window and inside whatever holds it.
        const QRect place(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
        QVERIFY2(inside.contains(place), qPrintable(what + QLatin1String(" leaves the window")));
        // geometry() is relative to the parent, so this also catches a control that is inside the
        // window but cut off by its group box.
        QVERIFY2(widget->parentWidget()->rect().contains(widget->geometry()),
                 qPrintable(what + QLatin1String(" leaves ") + widget->parentWidget()->objectName()));
        if (showsText(widget)) {
            // The size hint is the room the widget asks for with its present text and font. A
            // button 110 wide with a hint of 120 fails even if it lies wholly inside the window.
            const QSize needed = widget->sizeHint();
            QVERIFY2(widget->width() >= needed.width() && widget->height() >= needed.height(),
                     qPrintable(what + QStringLiteral(" is %1x%2 but needs %3x%4")
                                           .arg(widget->width())
                                           .arg(widget->height())
                                           .arg(needed.width())
                                           .arg(needed.height())));
            ++texts;
        }
        // No control lies over another one beside it.
        for (QWidget *other : widgets) {
            // Only widgets with the same parent are compared, because their geometries share one
            // coordinate system. A label inside a group box therefore does not count as covering
            // the box.
            if (other != widget && other->parentWidget() == widget->parentWidget() && other->isVisible()
                && isControl(other))
                QVERIFY2(!widget->geometry().intersects(other->geometry()),
                         qPrintable(what + QLatin1String(" covers ") + describe(other)));
        }
    }
    // If no texts were found, the loop would pass without having checked anything; this makes such
    // a row fail.
    QVERIFY(texts >= 2);
}

QTEST_MAIN(TestDialogLayout)
#include "tst_dialoglayout.moc"
