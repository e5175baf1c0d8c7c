// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/formsettings.h"

#include "core/definitions.h"
#include "core/translate.h"
#include "ui/dialogfit.h"
#include "ui/integeredit.h"
#include "ui/linklabel.h"
#include "ui/messageboxes.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The designed client area; a larger font may need more.
constexpr QSize DesignedSize(330, 489);
// Rows a little apart, so the fields fill the designed height rather than
// leaving it empty above the button.
constexpr int RowSpacing = 10;
// Five digits are enough for 65535 but also admit 99999, so the field is given the highest value
// as well as the length.
constexpr int PortLength = 5;
constexpr int32_t HighestPort = 65535;

// Returns the widget in its own type, so it can be created, named and stored in one expression.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit *passwordField(QWidget *parent, const char *name)
{
    auto *field = named(new QLineEdit(parent), name);
    field->setEchoMode(QLineEdit::Password);
    // U+2022 BULLET for every character, whatever the style's own choice.
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    return field;
}

// The label becomes a sibling of its field, so the field must already have its parent. The buddy
// is what lets Alt and the marked letter in the label move the focus to the field.
QLabel *labelFor(QWidget *field, const char *name)
{
    auto *label = named(new QLabel(field->parentWidget()), name);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(field);
    return label;
}

// Asks for room for all of its content, so the dialog is as large as its
// groups need; only a screen too small for them makes it scroll.
class WholeContentScrollArea : public QScrollArea
{
public:
    explicit WholeContentScrollArea(QWidget *parent) : QScrollArea(parent)
    {
        // The content follows the width of the area. As the horizontal bar is switched off,
        // anything wider could not be reached.
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The fields inside take the focus, not the area.
        setFocusPolicy(Qt::NoFocus);
    }

    // QScrollArea limits its own hint to a multiple of the font height, which would make the
    // dialog scroll even on a large screen. The width of the vertical bar is always included, so
    // the bar takes nothing from the fields when it appears: content of 300 x 400 with a bar of 16
    // and no frame gives 316 x 400.
    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        const int frame = 2 * frameWidth();
        return content + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
    }

    // The width may not fall below what the content needs, since it cannot scroll sideways. The
    // height may shrink to four lines of text, 64 pixels for a line of 16, and the rest is
    // scrolled.
    QSize minimumSizeHint() const override
    {
        const int line = fontMetrics().height();
        const int width = widget() ? widget()->minimumSizeHint().width() : 0;
        return {width + 2 * frameWidth() + verticalScrollBar()->sizeHint().width(), 4 * line};
    }
};

} // namespace

TFormSettings::TFormSettings(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSettings"));
    FormCreate();
}

// Builds the controls once. The order in which they are created is the Tab order, so a new field
// belongs where the user should reach it. The texts come after all controls exist, because
// retranslateUi writes to them and then measures the finished layout.
void TFormSettings::FormCreate()
{
    // The groups scroll on a screen too small for them; the buttons below
    // stay in view. Made first, so the fields come first in the Tab order.
    ScrollAreaGroups = named(new WholeContentScrollArea(this), "ScrollAreaGroups");
    // Made without a parent: setWidget hands it to the scroll area, which then owns it.
    auto *groups = named(new QWidget, "SettingsGroups");
    ScrollAreaGroups->setWidget(groups);

    GroupBoxLogin = named(new QGroupBox(groups), "GroupBoxLogin");
    LabeledEditUser = named(new QLineEdit(GroupBoxLogin), "LabeledEditUser");
    LabelUser = labelFor(LabeledEditUser, "LabelUser");
    LabeledEditPassword = passwordField(GroupBoxLogin, "LabeledEditPassword");
    LabelPassword = labelFor(LabeledEditPassword, "LabelPassword");
    LinkRegURL = named(new LinkLabel(GroupBoxLogin), "LinkRegURL");
    LinkRegURL->setAlwaysUnderlined(true);
    // A click opens the page in the browser; the result is not looked at,
    // and the dialog stays open.
    LinkRegURL->setAddress(QUrl(QStringLiteral("http://") + ApiHost() + QStringLiteral("/registrace/")));

    auto *login = new QGridLayout(GroupBoxLogin);
    login->addWidget(LabelUser, 0, 0);
    login->addWidget(LabeledEditUser, 0, 1);
    login->addWidget(LabelPassword, 1, 0);
    login->addWidget(LabeledEditPassword, 1, 1);
    login->addWidget(LinkRegURL, 2, 1, Qt::AlignLeft);
    login->setVerticalSpacing(RowSpacing);

    GroupBoxParams = named(new QGroupBox(groups), "GroupBoxParams");
    CheckBoxAutoStart = named(new QCheckBox(GroupBoxParams), "CheckBoxAutoStart");
    CheckBoxProxy = named(new QCheckBox(GroupBoxParams), "CheckBoxProxy");
    // Every change of the box, by the user or by the filling.
    connect(CheckBoxProxy, &QCheckBox::toggled, this, &TFormSettings::CheckBoxProxyClick);
    LabeledEditProxyHost = named(new QLineEdit(GroupBoxParams), "LabeledEditProxyHost");
    LabelProxyHost = labelFor(LabeledEditProxyHost, "LabelProxyHost");
    EditProxyPort = named(new IntegerEdit(GroupBoxParams), "EditProxyPort");
    EditProxyPort->setMaxLength(PortLength);
    EditProxyPort->setMaximum(HighestPort);
    LabelProxyPort = labelFor(EditProxyPort, "LabelProxyPort");
    LabeledEditProxyUser = named(new QLineEdit(GroupBoxParams), "LabeledEditProxyUser");
    LabelProxyUser = labelFor(LabeledEditProxyUser, "LabelProxyUser");
    LabeledEditProxyPassword = passwordField(GroupBoxParams, "LabeledEditProxyPassword");
    LabelProxyPassword = labelFor(LabeledEditProxyPassword, "LabelProxyPassword");
    EditMaxBaud = named(new IntegerEdit(GroupBoxParams), "EditMaxBaud");
    EditMaxBaud->setNegativeInRed(true);
    LabelMaxBaud = labelFor(EditMaxBaud, "LabelMaxBaud");
    LabelMaxBaudUnit = named(new QLabel(GroupBoxParams), "LabelMaxBaudUnit");
    LabelMaxBaudUnit->setTextFormat(Qt::PlainText);
    SpinEditRetries = named(new QSpinBox(GroupBoxParams), "SpinEditRetries");
    // The spin box clamps to this range, so a larger number given to fill is shown, and read back
    // by fields, as MostTransferRetries.
    SpinEditRetries->setRange(0, MostTransferRetries);
    SpinEditRetries->setAlignment(Qt::AlignRight);
    LabelRetries = labelFor(SpinEditRetries, "LabelRetries");
    LabelRetriesUnit = named(new QLabel(GroupBoxParams), "LabelRetriesUnit");
    LabelRetriesUnit->setTextFormat(Qt::PlainText);

    auto *params = new QGridLayout(GroupBoxParams);
    // The grid has three columns: label, field and unit. Boxes span all three, text fields span
    // the last two, and only the rows with a unit use the third on its own.
    params->addWidget(CheckBoxAutoStart, 0, 0, 1, 3);
    params->addWidget(CheckBoxProxy, 1, 0, 1, 3);
    params->addWidget(LabelProxyHost, 2, 0);
    params->addWidget(LabeledEditProxyHost, 2, 1, 1, 2);
    params->addWidget(LabelProxyPort, 3, 0);
    params->addWidget(EditProxyPort, 3, 1);
    params->addWidget(LabelProxyUser, 4, 0);
    params->addWidget(LabeledEditProxyUser, 4, 1, 1, 2);
    params->addWidget(LabelProxyPassword, 5, 0);
    params->addWidget(LabeledEditProxyPassword, 5, 1, 1, 2);
    params->addWidget(LabelMaxBaud, 6, 0);
    params->addWidget(EditMaxBaud, 6, 1);
    params->addWidget(LabelMaxBaudUnit, 6, 2);
    params->addWidget(LabelRetries, 7, 0);
    params->addWidget(SpinEditRetries, 7, 1);
    params->addWidget(LabelRetriesUnit, 7, 2);
    params->setVerticalSpacing(RowSpacing);
    // Spare width is shared equally by the last two columns, while the labels keep the width they
    // need.
    params->setColumnStretch(1, 1);
    params->setColumnStretch(2, 1);

    GroupBoxDesktop = named(new QGroupBox(groups), "GroupBoxDesktop");
    CheckBoxNotifications = named(new QCheckBox(GroupBoxDesktop), "CheckBoxNotifications");
    CheckBoxCloseToTray = named(new QCheckBox(GroupBoxDesktop), "CheckBoxCloseToTray");
    CheckBoxCopyOnSend = named(new QCheckBox(GroupBoxDesktop), "CheckBoxCopyOnSend");
    auto *desktop = new QVBoxLayout(GroupBoxDesktop);
    desktop->addWidget(CheckBoxNotifications);
    desktop->addWidget(CheckBoxCloseToTray);
    desktop->addWidget(CheckBoxCopyOnSend);
    desktop->setSpacing(RowSpacing);

    // "Zrušit" discards what was typed; Escape and the close box ask first.
    ButtonOK = named(new QPushButton(this), "ButtonOK");
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    ButtonCancel = named(new QPushButton(this), "ButtonCancel");
    // Without this the button would become the default one whenever it has the focus, and take
    // that role from ButtonOK.
    ButtonCancel->setAutoDefault(false);
    // Bound to refuse and not to reject, because reject is where the question is asked.
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormSettings::refuse);

    auto *groupsLayout = new QVBoxLayout(groups);
    groupsLayout->setContentsMargins(0, 0, 0, 0);
    groupsLayout->addWidget(GroupBoxLogin);
    groupsLayout->addSpacing(RowSpacing);
    groupsLayout->addWidget(GroupBoxParams);
    groupsLayout->addSpacing(RowSpacing);
    groupsLayout->addWidget(GroupBoxDesktop);
    // Spare height gathers below the last group instead of stretching the groups.
    groupsLayout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    // The groups take all the spare height; the row of buttons keeps its own.
    layout->addWidget(ScrollAreaGroups, 1);
    layout->addLayout(buttons);

    retranslateUi();
    // No toggled signal has come yet, so the state of the proxy fields has to be set here once.
    setProxyItems();
}

// Sets every text anew and then fits the window to them. It runs at creation and at each change of
// language, and leaves what the user has typed or ticked untouched.
void TFormSettings::retranslateUi()
{
    setWindowTitle(Tr("Parcelo Uploader - Nastavení"));
    // Alt and the marked letter go to the field or box.
    GroupBoxLogin->setTitle(Tr("Přihlašovací údaje"));
    // The letters marked with & differ across the whole dialog, not just within a group: U, H, S,
    // P, A, O, J, E, M, K, C, Z and N. A new or changed text needs a free one, as Qt only cycles
    // between controls that share a letter.
    LabelUser->setText(Tr("&Uživatelské jméno"));
    LabeledEditUser->setToolTip(Tr("přihlašovací jméno ke službě Parcelo"));
    LabelPassword->setText(Tr("&Heslo"));
    LabeledEditPassword->setToolTip(Tr("heslo ke službě Parcelo"));
    LinkRegURL->setText(Tr("Zaregistrovat se na Parcelo"));
    GroupBoxParams->setTitle(Tr("Parametry přenosu"));
    CheckBoxAutoStart->setText(Tr("Po &spuštění zahájit odesílání"));
    CheckBoxProxy->setText(Tr("Použít &proxy"));
    LabelProxyHost->setText(Tr("&Adresa (název)"));
    LabelProxyPort->setText(Tr("P&ort"));
    LabelProxyUser->setText(Tr("Uživatelské &jméno"));
    LabelProxyPassword->setText(Tr("H&eslo"));
    LabelMaxBaud->setText(Tr("&Max. rychlost"));
    LabelMaxBaudUnit->setText(Tr("kb/s"));
    LabelRetries->setText(Tr("Opa&kovat při chybě"));
    LabelRetriesUnit->setText(Tr("krát"));
    SpinEditRetries->setToolTip(Tr("Kolikrát zkusit znovu odeslat soubor, když spojení nebo služba selže"));
    GroupBoxDesktop->setTitle(Tr("Pracovní plocha"));
    CheckBoxNotifications->setText(Tr("Oznamovat konec odesílání a &chyby"));
    CheckBoxCloseToTray->setText(Tr("Po &zavření okna běžet dál v oznamovací oblasti"));
    CheckBoxCopyOnSend->setText(Tr("Po odeslání souboru zkopírovat jeho URL do schrá&nky"));
    ButtonOK->setText(Tr("Hotovo"));
    ButtonCancel->setText(Tr("Zrušit"));
    // The login's and the proxy's fields have labels of the same words.
    LabeledEditUser->setAccessibleName(Tr("Uživatelské jméno k účtu"));
    LabeledEditPassword->setAccessibleName(Tr("Heslo k účtu"));
    LabeledEditProxyUser->setAccessibleName(Tr("Uživatelské jméno k proxy"));
    LabeledEditProxyPassword->setAccessibleName(Tr("Heslo k proxy"));

    // A fixed dialog border, as large as the texts of this language need.
    FitDialogToTexts(this, DesignedSize);
}

// Puts the settings into the controls, then reads them back as the state against which reject
// looks for changes. setText also clears the modified mark of a line edit, so both password fields
// count as not entered afterwards.
void TFormSettings::fill(const SettingsFields &f)
{
    LabeledEditUser->setText(f.LoginName);
    LabeledEditPassword->setText(f.LoginPassword);
    CheckBoxAutoStart->setChecked(f.AutoStart);
    LabeledEditProxyHost->setText(f.ProxyHost);
    EditProxyPort->setText(f.ProxyPort);
    LabeledEditProxyUser->setText(f.ProxyUserName);
    LabeledEditProxyPassword->setText(f.ProxyPassword);
    CheckBoxProxy->setChecked(f.ProxyUse);
    // setChecked emits toggled only when the state changes; this call covers the case where the
    // box already had the right one.
    setProxyItems();
    EditMaxBaud->setText(f.MaxBaud);
    SpinEditRetries->setValue(f.Retries);
    CheckBoxNotifications->setChecked(f.Notifications);
    CheckBoxCloseToTray->setChecked(f.CloseToTray);
    CheckBoxCopyOnSend->setChecked(f.CopyOnSend);
    // As the controls show it (a port beyond the highest is shown as that).
    filled = fields();
}

// Reads what the controls hold now, including proxy fields that are disabled. It must cover every
// setting that fill writes: one left out would be equal on both sides of the comparison in reject,
// and a change to it would be dropped without a question.
SettingsFields TFormSettings::fields() const
{
    SettingsFields f;
    f.LoginName = LabeledEditUser->text();
    f.LoginPassword = LabeledEditPassword->text();
    f.AutoStart = CheckBoxAutoStart->isChecked();
    f.ProxyHost = LabeledEditProxyHost->text();
    f.ProxyPort = EditProxyPort->text();
    f.ProxyUserName = LabeledEditProxyUser->text();
    f.ProxyPassword = LabeledEditProxyPassword->text();
    f.ProxyUse = CheckBoxProxy->isChecked();
    f.MaxBaud = EditMaxBaud->text();
    f.Retries = SpinEditRetries->value();
    f.Notifications = CheckBoxNotifications->isChecked();
    f.CloseToTray = CheckBoxCloseToTray->isChecked();
    f.CopyOnSend = CheckBoxCopyOnSend->isChecked();
    return f;
}

// True once the user has edited the field since it was last filled, even if the text is the same
// again: deleting the last character and typing it back still counts. Comparing texts would not
// show that.
bool TFormSettings::loginPasswordEntered() const
{
    return LabeledEditPassword->isModified();
}

bool TFormSettings::proxyPasswordEntered() const
{
    return LabeledEditProxyPassword->isModified();
}

// Takes its state from the box and nothing else, so it can be called at any time and repeatedly.
// Disabling a field keeps its text, so switching the proxy off and on again loses nothing.
void TFormSettings::setProxyItems()
{
    const bool on = CheckBoxProxy->isChecked();
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget *field : {static_cast<QWidget *>(LabeledEditProxyHost), static_cast<QWidget *>(EditProxyPort),
                           static_cast<QWidget *>(LabeledEditProxyUser),
                           static_cast<QWidget *>(LabeledEditProxyPassword)})
        field->setEnabled(on);
    // A labelled field's own label goes with it; "Port" is a label of its
    // own and stays enabled.
    for (QLabel *label : {LabelProxyHost, LabelProxyUser, LabelProxyPassword})
        label->setEnabled(on);
}

// Runs on toggled, so also when fill changes the box and not only after a click.
void TFormSettings::CheckBoxProxyClick()
{
    setProxyItems();
}

void TFormSettings::FormActivate()
{
    setProxyItems();
}

// Names the base class on purpose: a plain reject() would reach the override below and ask about
// the changes.
void TFormSettings::refuse()
{
    QDialog::reject();
}

// Qt calls this for Escape and for closing the window. Returning without the base call keeps the
// dialog open with everything typed. Contents are compared, not edits: a letter typed and deleted
// again leaves the fields equal, and the dialog closes without a question.
void TFormSettings::reject()
{
    // Escape and the close box: what was typed is not lost by a slip.
    if (fields() != filled && !MessageBoxes(this).ConfirmRemoval(Tr("Zahodit změny nastavení?")))
        return;
    QDialog::reject();
}

void TFormSettings::changeEvent(QEvent *event)
{
    // Only texts and size change here, so a switch of language while the dialog is open does not
    // count as a changed setting.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

bool TFormSettings::event(QEvent *event)
{
    // Sent each time the window becomes the active one, also on return from another window; the
    // base class still gets the event.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TFormSettings::showEvent(QShowEvent *event)
{
    // Done before the base class handles the event, so the proxy fields are right when the window
    // appears, even if it is never activated.
    FormActivate();
    QDialog::showEvent(event);
}
