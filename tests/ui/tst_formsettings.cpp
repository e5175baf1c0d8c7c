// SPDX-License-Identifier: GPL-3.0-or-later

// The settings dialog, driven as a user would through DialogAnswerer. Runs
// in a throwaway home without a session bus (support/session-bus.sh none).

#include "core/definitions.h"
#include "storage/passwordstore.h"
#include "storage/settingsfile.h"
#include "support/dialoganswerer.h"
#include "support/testfiles.h"
#include "support/writeerrors.h"
#include "ui/dialogrunner.h"
#include "ui/formsettings.h"
#include "ui/mainform.h"
#include "ui/settingsexchange.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>

#include <memory>

// Checks that the settings dialog shows the program's global settings and writes them back only
// when it is confirmed. A typical test sets the globals, queues a callback in a DialogAnswerer and
// calls ExchangeSettings, which blocks while the callback types and clicks in the open dialog, and
// returns true only for a confirmed one. The globals are compared after that. Callbacks have to be
// queued before the call, and each has to bring its dialog to an end. The globals are shared by
// all tests, so init and cleanup reset them around every row.
class TestFormSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void controlTexts_data();
    void controlTexts();
    void controlRules();
    void showsTheSettings();
    void confirmCopiesBackUnchanged();
    void notConfirmedChangesNothing_data();
    void notConfirmedChangesNothing();
    void escapeAsksBeforeTypingIsLost();
    void integerFields_data();
    void integerFields();
    void proxyFieldsDisabledButCopiedBack();
    void speedDrawnRedWhileNegative();
    void registrationLinkOpensThePage();
    void passwordEntryReachesTheStore();
    void setupActionFocusesTheGridOfThePage_data();
    void setupActionFocusesTheGridOfThePage();
    void retranslatesOnLanguageChange();

private:
    // Gives each setting a recognisable value. Tests call it first and then override what they
    // need.
    void setAllSettings();
    // The main window handed to ExchangeSettings. Made anew for every row, so focus and page do
    // not carry over.
    std::unique_ptr<TMainForm> form;
};

// Where the registration page is opened.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Addresses in the order they arrive, so an extra opening shows as well.
    QList<QUrl> opened;
public Q_SLOTS:
    // Looked up by the name "open" when the handler is called, so the string in setUrlHandler has
    // to match.
    void open(const QUrl &url) { opened.append(url); }
};

// A catalogue of two entries, for the language change.
class EnglishCatalogue : public QTranslator
{
public:
    // A QTranslator without a loaded file counts as empty, and installing an empty one announces
    // no language change.
    bool isEmpty() const override { return false; }
    // Looks at the source text only, so the same text is translated in whatever context it is
    // used.
    QString translate(const char *, const char *source, const char *, int) const override
    {
        if (qstrcmp(source, "Hotovo") == 0)
            return QStringLiteral("Done");
        if (qstrcmp(source, "Parcelo Uploader - Nastavení") == 0)
            return QStringLiteral("Parcelo Uploader - Settings");
        // A null string means no translation here, and Qt falls back to the source text.
        return QString();
    }
};

namespace {

// Finds a child by object name and type. A missing one ends the whole run with its name, so
// callers use the result without a null check.
template <typename T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// For the plain line edits. The editor inside the spin box is reached through the spin box
// instead.
QLineEdit *field(QDialog *dialog, const char *name)
{
    return child<QLineEdit>(dialog, name);
}

// Key presses for the text; letters beyond ASCII as a keyboard layout
// delivers them, with their text and no key code.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // keyClick takes a char, which covers ASCII only. A letter such as ř needs the events
        // built by hand below.
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers at once and leaves ownership here, so events on the stack are enough.
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Selects what the field holds and types over it, as a user does.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    // Emptied in a step of its own, so that typing an empty text leaves the field empty and not
    // unchanged.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
}

// Ticks or unticks the box from the keyboard.
void toggle(QDialog *dialog, const char *name)
{
    auto *box = child<QCheckBox>(dialog, name);
    box->setFocus();
    // Space flips the box, so the result depends on its state before. Callers have to know what
    // was set.
    QTest::keyClick(box, Qt::Key_Space);
}

// Takes just the dialog, so that it can also be passed to then() directly as a whole callback.
void confirm(QDialog *dialog)
{
    QTest::mouseClick(child<QPushButton>(dialog, "ButtonOK"), Qt::LeftButton);
}

// Same path as the close box of the window. After typing it can raise the question about
// discarding changes, and then returns only once that is answered.
void closeBox(QDialog *dialog)
{
    dialog->close();
}

// Reads the colour from the palette and not from painted pixels, so the dialog need not be
// repainted first.
bool drawnRed(QLineEdit *edit)
{
    return edit->palette().color(QPalette::Text) == QColor(Qt::red);
}

} // namespace

void TestFormSettings::initTestCase()
{
    // Settings are reset and written here, so the run insists on the throwaway home. A failure in
    // initTestCase keeps the other tests from running.
    QVERIFY(qEnvironmentVariable("HOME").contains(QLatin1String("parcelo-bus.")));
    // Set before any dialog exists. registrationLinkOpensThePage expects this host and port in the
    // address.
    qputenv("PARCELO_API_HOST", "127.0.0.1:8123");
}

// Runs before each test and each row. The globals are reset first, so the new main window starts
// from the reset state.
void TestFormSettings::init()
{
    ResetProgramState();
    Passwords().clear();
    form = std::make_unique<TMainForm>();
}

// The window goes first, so that it is no longer there while the globals change.
void TestFormSettings::cleanup()
{
    form.reset();
    ResetProgramState();
}

// The texts and numbers differ from each other, so a field filled from the wrong setting shows up
// in the comparisons.
void TestFormSettings::setAllSettings()
{
    LoginName.set(QStringLiteral("jan"));
    LoginPassword.set(QStringLiteral("heslo"));
    AutoStart = true;
    ProxyHost.set(QStringLiteral("proxy.local"));
    ProxyPort = 8080;
    ProxyUserName.set(QStringLiteral("pepa"));
    ProxyPassword.set(QStringLiteral("tajne"));
    ProxyUse = true;
    // Negative, which the dialog draws in red.
    MaxBaud = -3;
    TransferRetries = 7;
    Notifications = false;
    CloseToTray = true;
    CopyOnSend = true;
    // Not empty, so that tests can see whether it was cleared: confirming empties it, anything
    // else leaves it alone.
    UserId.set(QStringLiteral("id-42"));
}

// Object name, caption and tooltip of each control. An ampersand marks the shortcut letter and
// belongs to the compared text.
void TestFormSettings::controlTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");

    QTest::newRow("login group") << "GroupBoxLogin" << "Přihlašovací údaje" << "";
    QTest::newRow("user label") << "LabelUser" << "&Uživatelské jméno" << "";
    QTest::newRow("user") << "LabeledEditUser" << "" << "přihlašovací jméno ke službě Parcelo";
    QTest::newRow("password label") << "LabelPassword" << "&Heslo" << "";
    QTest::newRow("password") << "LabeledEditPassword" << "" << "heslo ke službě Parcelo";
    QTest::newRow("link") << "LinkRegURL" << "Zaregistrovat se na Parcelo" << "";
    QTest::newRow("parameters group") << "GroupBoxParams" << "Parametry přenosu" << "";
    QTest::newRow("autostart") << "CheckBoxAutoStart" << "Po &spuštění zahájit odesílání" << "";
    QTest::newRow("proxy") << "CheckBoxProxy" << "Použít &proxy" << "";
    QTest::newRow("proxy host label") << "LabelProxyHost" << "&Adresa (název)" << "";
    QTest::newRow("port label") << "LabelProxyPort" << "P&ort" << "";
    QTest::newRow("proxy user label") << "LabelProxyUser" << "Uživatelské &jméno" << "";
    QTest::newRow("proxy password label") << "LabelProxyPassword" << "H&eslo" << "";
    QTest::newRow("speed label") << "LabelMaxBaud" << "&Max. rychlost" << "";
    QTest::newRow("speed unit") << "LabelMaxBaudUnit" << "kb/s" << "";
    QTest::newRow("retries label") << "LabelRetries" << "Opa&kovat při chybě" << "";
    QTest::newRow("retries unit") << "LabelRetriesUnit" << "krát" << "";
    // Captions stay empty for fields and the spin box, since only labels, buttons and groups are
    // asked for one.
    QTest::newRow("retries") << "SpinEditRetries" << ""
                             << "Kolikrát zkusit znovu odeslat soubor, když spojení nebo služba selže";
    QTest::newRow("desktop group") << "GroupBoxDesktop" << "Pracovní plocha" << "";
    QTest::newRow("notifications") << "CheckBoxNotifications" << "Oznamovat konec odesílání a &chyby" << "";
    QTest::newRow("close to tray") << "CheckBoxCloseToTray" << "Po &zavření okna běžet dál v oznamovací oblasti" << "";
    QTest::newRow("copy on send") << "CheckBoxCopyOnSend" << "Po odeslání souboru zkopírovat jeho URL do schrá&nky" << "";
    QTest::newRow("OK") << "ButtonOK" << "Hotovo" << "";
    QTest::newRow("Cancel") << "ButtonCancel" << "Zrušit" << "";
}

// A fresh dialog for each row, not shown, since the texts are there after construction.
void TestFormSettings::controlTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    TFormSettings dialog;
    QWidget *control = dialog.findChild<QWidget *>(name);
    QVERIFY(control);
    // Stays null for a control of any other kind. QCOMPARE treats that as equal to the empty text
    // of the row.
    QString shown;
    if (auto *label = qobject_cast<QLabel *>(control))
        shown = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        shown = button->text();
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        shown = group->title();
    QCOMPARE(shown, text);
    QCOMPARE(control->toolTip(), hint);
}

// Checks the fixed properties of the dialog on an object that is not shown: size, password
// masking, labels, limits, buttons and the link.
void TestFormSettings::controlRules()
{
    TFormSettings dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Parcelo Uploader - Nastavení"));
    // A fixed border, at least the designed client area.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    // Only a lower bound, because larger fonts may need more room.
    QVERIFY(dialog.width() >= 330 && dialog.height() >= 489);

    for (const char *name : {"LabeledEditPassword", "LabeledEditProxyPassword"}) {
        QLineEdit *edit = field(&dialog, name);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        // The masking character is the bullet, U+2022, and is asked from the style with the field
        // itself as the widget.
        QCOMPARE(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), 0x2022);
    }
    // Each label names its field for screen readers.
    const QList<std::pair<const char *, const char *>> buddies{
        {"LabelUser", "LabeledEditUser"},          {"LabelPassword", "LabeledEditPassword"},
        {"LabelProxyHost", "LabeledEditProxyHost"}, {"LabelProxyPort", "EditProxyPort"},
        {"LabelProxyUser", "LabeledEditProxyUser"}, {"LabelProxyPassword", "LabeledEditProxyPassword"},
        {"LabelMaxBaud", "EditMaxBaud"},           {"LabelRetries", "SpinEditRetries"}};
    // The buddy gets the focus when the shortcut letter of its label is pressed, so a wrong pair
    // would also send the user to the wrong field.
    for (const auto &[label, buddy] : buddies)
        QCOMPARE(child<QLabel>(&dialog, label)->buddy(), child<QWidget>(&dialog, buddy));

    for (const char *name : {"EditProxyPort", "EditMaxBaud"})
        QVERIFY(field(&dialog, name)->alignment() & Qt::AlignRight);
    // Retries only as many as the program takes.
    auto *retries = child<QSpinBox>(&dialog, "SpinEditRetries");
    // Zero is allowed and means that a failed file is not tried again.
    QCOMPARE(retries->minimum(), 0);
    QCOMPARE(retries->maximum(), 20);

    // "Hotovo" is the default, "Zrušit" beside it.
    QVERIFY(child<QPushButton>(&dialog, "ButtonOK")->isDefault());
    QStringList buttons;
    // Check boxes are abstract buttons too and are left out. The rest has to be exactly these two,
    // in this order.
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        if (!qobject_cast<QCheckBox *>(button))
            buttons << button->objectName();
    QCOMPARE(buttons, (QStringList{"ButtonOK", "ButtonCancel"}));
    // A QDialogButtonBox would arrange its buttons by the customs of the platform, and their order
    // would no longer be fixed.
    QVERIFY(!dialog.findChild<QDialogButtonBox *>());

    // The fields of the login and of the proxy, told apart by screen readers.
    const QList<std::pair<const char *, const char *>> names{{"LabeledEditUser", "Uživatelské jméno k účtu"},
                                                             {"LabeledEditPassword", "Heslo k účtu"},
                                                             {"LabeledEditProxyUser", "Uživatelské jméno k proxy"},
                                                             {"LabeledEditProxyPassword", "Heslo k proxy"}};
    // The visible labels of both groups read alike, so the spoken names have to say which account
    // is meant.
    for (const auto &[name, spoken] : names)
        QCOMPARE(QAccessible::queryAccessibleInterface(field(&dialog, name))->text(QAccessible::Name),
                 QString::fromUtf8(spoken));

    // The link: plain text, blue and underlined, reachable by the keyboard.
    auto *link = child<QLabel>(&dialog, "LinkRegURL");
    QCOMPARE(link->textFormat(), Qt::PlainText);
    QVERIFY(link->font().underline());
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // Focus policies are combined bits. Only the Tab bit matters here, whether or not clicking
    // gives the focus too.
    QVERIFY(link->focusPolicy() & Qt::TabFocus);
}

// Reads every control while the dialog is open and compares it with the values of setAllSettings.
void TestFormSettings::showsTheSettings()
{
    setAllSettings();
    QStringList texts;
    // Each starts as the opposite of what is expected, and retries at -1, so the test also fails
    // if the callback does not run.
    bool autoStart = false, proxy = false, red = false, modal = false, notifications = true, closeToTray = false,
         copyOnSend = false;
    int retries = -1;
    DialogAnswerer answers;
    answers.then([&](QDialog *dialog) {
        modal = dialog->isModal();
        for (const char *name : {"LabeledEditUser", "LabeledEditPassword", "LabeledEditProxyHost", "EditProxyPort",
                                 "LabeledEditProxyUser", "LabeledEditProxyPassword", "EditMaxBaud"})
            texts << field(dialog, name)->text();
        autoStart = child<QCheckBox>(dialog, "CheckBoxAutoStart")->isChecked();
        proxy = child<QCheckBox>(dialog, "CheckBoxProxy")->isChecked();
        notifications = child<QCheckBox>(dialog, "CheckBoxNotifications")->isChecked();
        closeToTray = child<QCheckBox>(dialog, "CheckBoxCloseToTray")->isChecked();
        copyOnSend = child<QCheckBox>(dialog, "CheckBoxCopyOnSend")->isChecked();
        retries = child<QSpinBox>(dialog, "SpinEditRetries")->value();
        red = drawnRed(field(dialog, "EditMaxBaud"));
        // Nothing was typed, so this closes without a question.
        closeBox(dialog);
    });
    // False, because the dialog was closed and not confirmed.
    QVERIFY(!ExchangeSettings(form.get()));
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Parcelo Uploader - Nastavení")});
    QVERIFY(modal);
    // The values of setAllSettings in the order the names are read above, with numbers as decimal
    // text.
    QCOMPARE(texts, (QStringList{"jan", "heslo", "proxy.local", "8080", "pepa", "tajne", "-3"}));
    QVERIFY(autoStart);
    QVERIFY(proxy);
    QVERIFY(!notifications);
    QVERIFY(closeToTray);
    QVERIFY(copyOnSend);
    QCOMPARE(retries, 7);
    QVERIFY(red);
}

// Changes every setting except the use of the proxy, confirms, and expects the exact texts in the
// globals. A second round confirms without changes.
void TestFormSettings::confirmCopiesBackUnchanged()
{
    setAllSettings();
    DialogAnswerer answers;
    answers.then([](QDialog *dialog) {
        // Spaces at either end have to survive, because they can be part of a name or a password.
        typeInto(field(dialog, "LabeledEditUser"), QStringLiteral(" Jiří Novák "));
        typeInto(field(dialog, "LabeledEditPassword"), QStringLiteral(" nové heslo "));
        // The box was ticked by setAllSettings, so this unticks it.
        toggle(dialog, "CheckBoxAutoStart");
        typeInto(field(dialog, "LabeledEditProxyHost"), QStringLiteral("10.0.0.1 "));
        typeInto(field(dialog, "EditProxyPort"), QStringLiteral("3129"));
        typeInto(field(dialog, "LabeledEditProxyUser"), QStringLiteral("karel"));
        typeInto(field(dialog, "LabeledEditProxyPassword"), QStringLiteral("p"));
        typeInto(field(dialog, "EditMaxBaud"), QStringLiteral("512"));
        // Keys go to the line edit inside the spin box, so its own input checks apply.
        typeInto(child<QSpinBox>(dialog, "SpinEditRetries")->findChild<QLineEdit *>(), QStringLiteral("12"));
        toggle(dialog, "CheckBoxNotifications");
        toggle(dialog, "CheckBoxCloseToTray");
        toggle(dialog, "CheckBoxCopyOnSend");
        confirm(dialog);
    });
    QVERIFY(ExchangeSettings(form.get()));
    QCOMPARE(LoginName.get(), QStringLiteral(" Jiří Novák "));
    QCOMPARE(LoginPassword.get(), QStringLiteral(" nové heslo "));
    QVERIFY(!AutoStart);
    QCOMPARE(ProxyHost.get(), QStringLiteral("10.0.0.1 "));
    QCOMPARE(ProxyPort.load(), 3129);
    QCOMPARE(ProxyUserName.get(), QStringLiteral("karel"));
    QCOMPARE(ProxyPassword.get(), QStringLiteral("p"));
    // The only box not toggled, so it keeps the value from setAllSettings.
    QVERIFY(ProxyUse);
    QCOMPARE(MaxBaud.load(), 512);
    QCOMPARE(TransferRetries.load(), 12);
    QVERIFY(Notifications);
    QVERIFY(!CloseToTray);
    QVERIFY(!CopyOnSend);
    // Confirming drops the user id, which the next round checks again without any change.
    QVERIFY(UserId.isEmpty());

    // Confirming without any change still forces a new login.
    UserId.set(QStringLiteral("id-43"));
    answers.then(confirm);
    QVERIFY(ExchangeSettings(form.get()));
    QVERIFY(UserId.isEmpty());
    // Confirming an untouched dialog also writes back exactly what it was showing.
    QCOMPARE(LoginName.get(), QStringLiteral(" Jiří Novák "));
    QCOMPARE(MaxBaud.load(), 512);
    QCOMPARE(answers.unexpected, 0);
}

// Ways of leaving without confirming, each with the questions that have to appear.
void TestFormSettings::notConfirmedChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QStringList>("asked"); // and answered Yes: discard
    const QStringList discard{QStringLiteral("Zahodit změny nastavení?")};
    QTest::newRow("close box after typing") << "close box" << true << discard;
    QTest::newRow("Escape after typing") << "Escape" << true << discard;
    // The button says what it does: no question.
    QTest::newRow("Zrušit after typing") << "Zrušit" << true << QStringList{};
    // Nothing typed, nothing to lose.
    QTest::newRow("Escape untouched") << "Escape" << false << QStringList{};
    QTest::newRow("close box untouched") << "close box" << false << QStringList{};
}

// Changes a text, a number and a box, leaves in the given way and expects the globals as they
// were.
void TestFormSettings::notConfirmedChangesNothing()
{
    QFETCH(QString, how);
    QFETCH(bool, typed);
    QFETCH(QStringList, asked);
    setAllSettings();
    DialogAnswerer answers;
    answers.then([how, typed](QDialog *dialog) {
        if (typed) {
            // Three kinds of control, so the discarding is not tested on text fields alone.
            typeInto(field(dialog, "LabeledEditUser"), QStringLiteral("someone else"));
            typeInto(field(dialog, "EditProxyPort"), QStringLiteral("1"));
            toggle(dialog, "CheckBoxProxy");
        }
        // Any other value of the column stands for the cancel button.
        if (how == QLatin1String("Escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (how == QLatin1String("close box"))
            closeBox(dialog);
        else
            child<QPushButton>(dialog, "ButtonCancel")->click();
    });
    // One Yes for each expected question, queued behind the callback of the settings dialog
    // because the question appears second.
    for (qsizetype i = 0; i < asked.size(); ++i)
        answers.thenClick(QMessageBox::Yes);
    QVERIFY(!ExchangeSettings(form.get()));
    // The first title is the settings dialog itself, the rest are the questions.
    QCOMPARE(answers.shown.mid(1), asked);
    QCOMPARE(LoginName.get(), QStringLiteral("jan"));
    QCOMPARE(ProxyPort.load(), 8080);
    QVERIFY(ProxyUse);
    // Leaving without confirming does not force a new login.
    QCOMPARE(UserId.get(), QStringLiteral("id-42"));
    QCOMPARE(answers.unexpected, 0);
}

void TestFormSettings::escapeAsksBeforeTypingIsLost()
{
    // Escape after typing a proxy, answered No: the dialog stays with what
    // was typed, and "Hotovo" then keeps it.
    setAllSettings();
    bool stayed = false;
    QString kept;
    DialogAnswerer answers;
    answers.then([&](QDialog *dialog) {
        typeInto(field(dialog, "LabeledEditProxyHost"), QStringLiteral("proxy.firma.example"));
        typeInto(field(dialog, "LabeledEditProxyPassword"), QStringLiteral("tajné"));
        // Returns only after the question has been answered, so the next lines already see the
        // state after No.
        QTest::keyClick(field(dialog, "LabeledEditProxyPassword"), Qt::Key_Escape);
        stayed = dialog->isVisible();
        kept = field(dialog, "LabeledEditProxyHost")->text();
        // Has to come after reading the field, since it closes the dialog.
        confirm(dialog);
    });
    // Answers the second dialog, which opens while the first callback is still running.
    answers.thenClick(QMessageBox::No);
    QVERIFY(ExchangeSettings(form.get()));
    QCOMPARE(answers.shown,
             (QStringList{QStringLiteral("Parcelo Uploader - Nastavení"), QStringLiteral("Zahodit změny nastavení?")}));
    QVERIFY(stayed);
    QCOMPARE(kept, QStringLiteral("proxy.firma.example"));
    QCOMPARE(ProxyHost.get(), QStringLiteral("proxy.firma.example"));
    QCOMPARE(ProxyPassword.get(), QStringLiteral("tajné"));
    QCOMPARE(answers.unexpected, 0);

    // The program ending meanwhile closes it without a question.
    answers.then([](QDialog *dialog) {
        typeInto(field(dialog, "LabeledEditUser"), QStringLiteral("someone else"));
        // Ends the dialog although it holds a typed change, and no answer is queued for a
        // question.
        DialogRunner::refuseAll();
    });
    QVERIFY(!ExchangeSettings(form.get()));
    // Takes refuseAll() back, so that the tests that follow can open dialogs again.
    DialogRunner::resetRefusing();
    // Settings, the question, and settings once more. A fourth entry would mean that a question
    // was asked.
    QCOMPARE(answers.shown.size(), 3);
    // The name typed in the second round was not taken over.
    QCOMPARE(LoginName.get(), QStringLiteral("jan"));
    QCOMPARE(answers.unexpected, 0);
}

// The same typing goes into both number fields, which have different rules: the port is cut at
// five characters and limited to 65535, the speed is not. The rows give the text left in each
// field and the number stored on confirming.
void TestFormSettings::integerFields_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownPort");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("shownSpeed");
    QTest::addColumn<int>("speed"); // MaxBaud was 64

    // The port field already shows 65535 before the dialog is confirmed; the speed keeps 70000.
    QTest::newRow("70000") << "70000" << "65535" << 65535 << "70000" << 70000;
    QTest::newRow("65535") << "65535" << "65535" << 65535 << "65535" << 65535;
    // Text that is no number gives the port 3128, not its earlier 8080, while the speed keeps its
    // earlier 64.
    QTest::newRow("empty") << "" << "" << 3128 << "" << 64;
    QTest::newRow("sign alone") << "-" << "-" << 3128 << "-" << 64;
    // A refused letter is dropped and the digits around it stay, so 8a0b leaves 80.
    QTest::newRow("letters refused") << "8a0b" << "80" << 80 << "80" << 80;
    // A sign is taken only at the start. The port has no lower limit here, so -80 is stored as it
    // is.
    QTest::newRow("second sign refused") << "-8-0" << "-80" << -80 << "-80" << -80;
    // The plus sign stays in the text but has no effect on the number.
    QTest::newRow("plus sign") << "+12" << "+12" << 12 << "+12" << 12;
    QTest::newRow("hex refused") << "$50" << "50" << 50 << "50" << 50;
    // Seven digits are cut to 12345 in the port field, which is below the limit and so stays.
    QTest::newRow("port cut at five") << "1234567" << "12345" << 12345 << "1234567" << 1234567;
    QTest::newRow("zero") << "0" << "0" << 0 << "0" << 0;
    // The port is cut to 99999 and then limited to 65535. The speed keeps its text, but that does
    // not fit an int, so the earlier 64 stays.
    QTest::newRow("beyond 32 bits") << "99999999999" << "65535" << 65535 << "99999999999" << 64;
}

void TestFormSettings::integerFields()
{
    QFETCH(QString, typed);
    QFETCH(QString, shownPort);
    QFETCH(int, port);
    QFETCH(QString, shownSpeed);
    QFETCH(int, speed);
    // Different from 3128, so that the fallback can be told from a kept value.
    ProxyPort = 8080;
    MaxBaud = 64;
    QString portText, speedText;
    DialogAnswerer answers;
    answers.then([&](QDialog *dialog) {
        // The port field is disabled until the proxy box is ticked and would take no keys.
        toggle(dialog, "CheckBoxProxy");
        typeInto(field(dialog, "EditProxyPort"), typed);
        typeInto(field(dialog, "EditMaxBaud"), typed);
        // Read after the speed was typed, so the port field has lost the focus by now.
        portText = field(dialog, "EditProxyPort")->text();
        speedText = field(dialog, "EditMaxBaud")->text();
        confirm(dialog);
    });
    QVERIFY(ExchangeSettings(form.get()));
    QCOMPARE(portText, shownPort);
    QCOMPARE(speedText, shownSpeed);
    QCOMPARE(ProxyPort.load(), port);
    QCOMPARE(MaxBaud.load(), speed);
}

// The proxy box only decides whether the fields can be edited. Their texts are taken on confirming
// in either state.
void TestFormSettings::proxyFieldsDisabledButCopiedBack()
{
    setAllSettings();
    // Overrides the fixture, so the dialog opens with the box unticked.
    ProxyUse = false;
    QStringList disabledAtStart, enabledAfterTick;
    bool portLabelEnabled = false;
    DialogAnswerer answers;
    answers.then([&](QDialog *dialog) {
        const char *names[] = {"LabeledEditProxyHost", "EditProxyPort", "LabeledEditProxyUser",
                               "LabeledEditProxyPassword"};
        for (const char *name : names)
            if (!field(dialog, name)->isEnabled())
                disabledAtStart << QString::fromLatin1(name);
        // Only the four fields are switched off. The port label, the box itself and the speed have
        // to stay usable.
        portLabelEnabled = child<QLabel>(dialog, "LabelProxyPort")->isEnabled()
            && child<QCheckBox>(dialog, "CheckBoxProxy")->isEnabled()
            && child<QLineEdit>(dialog, "EditMaxBaud")->isEnabled();
        toggle(dialog, "CheckBoxProxy");
        for (const char *name : names)
            if (field(dialog, name)->isEnabled())
                enabledAfterTick << QString::fromLatin1(name);
        // Possible only between the two toggles, while the fields are enabled.
        typeInto(field(dialog, "LabeledEditProxyHost"), QStringLiteral("new.proxy"));
        typeInto(field(dialog, "EditProxyPort"), QStringLiteral("81"));
        // Unticks the box again before confirming, so the typed texts sit in disabled fields.
        toggle(dialog, "CheckBoxProxy");
        confirm(dialog);
    });
    QVERIFY(ExchangeSettings(form.get()));
    const QStringList all{"LabeledEditProxyHost", "EditProxyPort", "LabeledEditProxyUser",
                          "LabeledEditProxyPassword"};
    QCOMPARE(disabledAtStart, all);
    QCOMPARE(enabledAfterTick, all);
    QVERIFY(portLabelEnabled);
    // Unticked, but the texts are still taken.
    QVERIFY(!ProxyUse);
    QCOMPARE(ProxyHost.get(), QStringLiteral("new.proxy"));
    QCOMPARE(ProxyPort.load(), 81);
    // The fields that were not touched come back as they were.
    QCOMPARE(ProxyUserName.get(), QStringLiteral("pepa"));
    QCOMPARE(ProxyPassword.get(), QStringLiteral("tajne"));
}

// Follows the colour through single key presses, because it has to change while typing and not
// only when the field is left.
void TestFormSettings::speedDrawnRedWhileNegative()
{
    MaxBaud = 10;
    QList<bool> red;
    DialogAnswerer answers;
    answers.then([&red](QDialog *dialog) {
        QLineEdit *speed = field(dialog, "EditMaxBaud");
        red << drawnRed(speed);
        typeInto(speed, QStringLiteral("-5"));
        red << drawnRed(speed);
        // Backspace and the keys below go to the end of what is there, so each step builds on the
        // one before.
        QTest::keyClick(speed, Qt::Key_Backspace); // "-"
        red << drawnRed(speed);
        QTest::keyClicks(speed, QStringLiteral("0")); // "-0"
        red << drawnRed(speed);
        QTest::keyClicks(speed, QStringLiteral("7")); // "-07"
        red << drawnRed(speed);
        typeInto(speed, QStringLiteral("7"));
        red << drawnRed(speed);
        // The cancel button asks no question, though the text was changed.
        child<QPushButton>(dialog, "ButtonCancel")->click();
    });
    QVERIFY(!ExchangeSettings(form.get()));
    // For 10, -5, -, -0, -07 and 7. The value decides and not the sign: a lone minus is no number,
    // -0 is zero, and -07 is below zero.
    QCOMPARE(red, (QList<bool>{false, true, false, false, true, false}));
}

// Clicks the link in the open dialog and expects one address and a dialog that is still waiting.
void TestFormSettings::registrationLinkOpensThePage()
{
    UrlCatcher catcher;
    // Only http is needed, since that is the scheme of the address built from the test host.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    bool stillOpen = false;
    DialogAnswerer answers;
    answers.then([&](QDialog *dialog) {
        QTest::mouseClick(child<QLabel>(dialog, "LinkRegURL"), Qt::LeftButton);
        // A dialog that was accepted would have the result 1.
        stillOpen = dialog->isVisible() && dialog->result() == 0;
        closeBox(dialog);
    });
    QVERIFY(!ExchangeSettings(form.get()));
    // The registration holds for the whole program, while the catcher lives only in this function.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8123/registrace/"))});
    QVERIFY(stillOpen);
}

// Saves one settings file after three confirmed dialogs: password untouched, emptied, and
// replaced. The stored form has to survive the first, vanish with the second and be protected
// after the third.
void TestFormSettings::passwordEntryReachesTheStore()
{
    // A stored form this run cannot open: the field shows nothing.
    QTemporaryDir program;
    const QString path = program.filePath(QStringLiteral("settings.ini"));
    // The entry only refers to a keyring, and without a session bus there is none to ask.
    QVERIFY(WriteFileContents(path, "[login]\r\nname=jan\r\npass=keyring:login/pass\r\n"));
    LoadSettings(path, {});
    // Asks for the stored form anew on each call, so it follows every save.
    auto storedLogin = [&path] { return StoredPassword(path, "login"); };

    // Confirmed without touching the password: the stored form stays.
    QString shown = QStringLiteral("<not shown>");
    DialogAnswerer answers;
    answers.then([&shown](QDialog *dialog) {
        shown = field(dialog, "LabeledEditPassword")->text();
        // Another field is changed, so the settings do differ while the password is left alone.
        typeInto(field(dialog, "LabeledEditUser"), QStringLiteral("petr"));
        confirm(dialog);
    });
    QVERIFY(ExchangeSettings(form.get()));
    QCOMPARE(shown, QString());
    QVERIFY_WRITTEN(SaveSettings(path));
    QCOMPARE(storedLogin(), QStringLiteral("keyring:login/pass"));

    // Emptied on purpose, it is dropped.
    answers.then([](QDialog *dialog) {
        QLineEdit *password = field(dialog, "LabeledEditPassword");
        // The field is empty from the start, so Backspace alone would change nothing. Typing and
        // removing a letter makes it an edit that ends empty.
        QTest::keyClicks(password, QStringLiteral("x"));
        QTest::keyClick(password, Qt::Key_Backspace);
        confirm(dialog);
    });
    QVERIFY(ExchangeSettings(form.get()));
    QVERIFY_WRITTEN(SaveSettings(path));
    // Tells an emptied field from an untouched one, although both look the same on confirming.
    QCOMPARE(storedLogin(), QString());

    // A new one is stored protected and read at the next start.
    answers.then([](QDialog *dialog) {
        typeInto(field(dialog, "LabeledEditPassword"), QStringLiteral("nove heslo"));
        confirm(dialog);
    });
    QVERIFY(ExchangeSettings(form.get()));
    QVERIFY_WRITTEN(SaveSettings(path));
    // Only the prefix is compared. The text must not be stored as it was typed.
    QVERIFY(storedLogin().startsWith(QLatin1String("sealed:")));
    // Acts as a restart: with the globals and the password store emptied, the values below can
    // only come from the file.
    ResetProgramState();
    Passwords().clear();
    LoadSettings(path, {});
    QCOMPARE(LoginPassword.get(), QStringLiteral("nove heslo"));
    QCOMPARE(LoginName.get(), QStringLiteral("petr"));
    QCOMPARE(answers.unexpected, 0);
}

// Page index of the main window and the table that belongs to it.
void TestFormSettings::setupActionFocusesTheGridOfThePage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("grid");
    QTest::newRow("queue page") << 0 << "GridFiles";
    QTest::newRow("history page") << 1 << "GridHistory";
}

// Opens the dialog through the action of the main window and not by a direct call, to check where
// the focus goes after it closes.
void TestFormSettings::setupActionFocusesTheGridOfThePage()
{
    QFETCH(int, page);
    QFETCH(QString, grid);
    form->FormCreate();
    form->show();
    // Before the trigger, because the page shown at that moment decides which table gets the
    // focus.
    child<QTabWidget>(form.get(), "MainPageControl")->setCurrentIndex(page);
    // Its clearing below shows that the action went through the confirmed exchange.
    UserId.set(QStringLiteral("id"));
    DialogAnswerer answers;
    answers.then(confirm);
    QAction *setup = child<QAction>(form.get(), "ActionSetup");
    QVERIFY(setup->isEnabled());
    QCOMPARE(setup->shortcut(), QKeySequence(Qt::Key_F4));
    // Blocks until the queued callback has confirmed the dialog, so the checks can follow
    // directly.
    setup->trigger();
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Parcelo Uploader - Nastavení")});
    QVERIFY(UserId.isEmpty());
    // focusWidget() of the window names its focused child even if the window is not the active
    // one.
    QCOMPARE(form->focusWidget(), child<QTableView>(form.get(), grid.toLatin1().constData()));
}

// Changes the language twice while the dialog is open, so texts set only at construction would be
// found out.
void TestFormSettings::retranslatesOnLanguageChange()
{
    QStringList seen;
    DialogAnswerer answers;
    answers.then([&seen](QDialog *dialog) {
        EnglishCatalogue english;
        QCoreApplication::installTranslator(&english);
        // Installing only posts the change to the top-level windows, so the events have to be
        // processed before the texts are read.
        QCoreApplication::processEvents();
        seen << dialog->windowTitle() << child<QPushButton>(dialog, "ButtonOK")->text();
        // Removed while it still exists, which also announces a second change and brings the
        // source texts back.
        QCoreApplication::removeTranslator(&english);
        QCoreApplication::processEvents();
        seen << dialog->windowTitle() << child<QPushButton>(dialog, "ButtonOK")->text();
        closeBox(dialog);
    });
    QVERIFY(!ExchangeSettings(form.get()));
    // Title and button in English, then both in Czech again.
    QCOMPARE(seen, (QStringList{"Parcelo Uploader - Settings", "Done", "Parcelo Uploader - Nastavení", "Hotovo"}));
}

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT classes
// are defined here and not in a header.
QTEST_MAIN(TestFormSettings)
#include "tst_formsettings.moc"
