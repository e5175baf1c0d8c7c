// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/formsettings.h"

#include "core/definitions.h"
#include "core/translate.h"
#include "ui/dialogfit.h"
#include "ui/integeredit.h"
#include "ui/linklabel.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The designed client area; a larger font may need more.
constexpr QSize DesignedSize(330, 489);
// Rows a little apart, so the fields fill the designed height rather than
// leaving it empty above the button.
constexpr int RowSpacing = 10;
constexpr int PortLength = 5;
constexpr int32_t HighestPort = 65535;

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

QLabel *labelFor(QWidget *field, const char *name)
{
    auto *label = named(new QLabel(field->parentWidget()), name);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(field);
    return label;
}

} // namespace

TFormSettings::TFormSettings(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSettings"));
    FormCreate();
}

void TFormSettings::FormCreate()
{
    GroupBoxLogin = named(new QGroupBox(this), "GroupBoxLogin");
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

    GroupBoxParams = named(new QGroupBox(this), "GroupBoxParams");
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
    SpinEditRetries->setRange(0, MostTransferRetries);
    SpinEditRetries->setAlignment(Qt::AlignRight);
    LabelRetries = labelFor(SpinEditRetries, "LabelRetries");
    LabelRetriesUnit = named(new QLabel(GroupBoxParams), "LabelRetriesUnit");
    LabelRetriesUnit->setTextFormat(Qt::PlainText);

    auto *params = new QGridLayout(GroupBoxParams);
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
    params->setColumnStretch(1, 1);
    params->setColumnStretch(2, 1);

    GroupBoxDesktop = named(new QGroupBox(this), "GroupBoxDesktop");
    CheckBoxNotifications = named(new QCheckBox(GroupBoxDesktop), "CheckBoxNotifications");
    CheckBoxCloseToTray = named(new QCheckBox(GroupBoxDesktop), "CheckBoxCloseToTray");
    auto *desktop = new QVBoxLayout(GroupBoxDesktop);
    desktop->addWidget(CheckBoxNotifications);
    desktop->addWidget(CheckBoxCloseToTray);
    desktop->setSpacing(RowSpacing);

    // No cancel button: the close box and Escape end the dialog without OK.
    ButtonOK = named(new QPushButton(this), "ButtonOK");
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBoxLogin);
    layout->addSpacing(RowSpacing);
    layout->addWidget(GroupBoxParams);
    layout->addSpacing(RowSpacing);
    layout->addWidget(GroupBoxDesktop);
    layout->addStretch(1);
    layout->addLayout(buttons);

    retranslateUi();
    setProxyItems();
}

void TFormSettings::retranslateUi()
{
    setWindowTitle(Tr("Parcelo Uploader - Nastavení"));
    GroupBoxLogin->setTitle(Tr("Přihlašovací údaje"));
    LabelUser->setText(Tr("Uživatelské jméno"));
    LabeledEditUser->setToolTip(Tr("přihlašovací jméno ke službě Parcelo"));
    LabelPassword->setText(Tr("Heslo"));
    LabeledEditPassword->setToolTip(Tr("heslo ke službě Parcelo"));
    LinkRegURL->setText(Tr("Zaregistrovat se na Parcelo"));
    GroupBoxParams->setTitle(Tr("Parametry přenosu"));
    CheckBoxAutoStart->setText(Tr("Po spuštění zahájit odesílání"));
    CheckBoxProxy->setText(Tr("Použít proxy"));
    LabelProxyHost->setText(Tr("Adresa (název)"));
    LabelProxyPort->setText(Tr("Port"));
    LabelProxyUser->setText(Tr("Uživatelské jméno"));
    LabelProxyPassword->setText(Tr("Heslo"));
    LabelMaxBaud->setText(Tr("Max. rychlost"));
    LabelMaxBaudUnit->setText(Tr("kb/s"));
    LabelRetries->setText(Tr("Opakovat při chybě"));
    LabelRetriesUnit->setText(Tr("krát"));
    SpinEditRetries->setToolTip(Tr("Kolikrát zkusit znovu odeslat soubor, když spojení nebo služba selže"));
    GroupBoxDesktop->setTitle(Tr("Pracovní plocha"));
    CheckBoxNotifications->setText(Tr("Oznamovat konec odesílání a chyby"));
    CheckBoxCloseToTray->setText(Tr("Po zavření okna běžet dál v oznamovací oblasti"));
    ButtonOK->setText(Tr("Hotovo"));

    // A fixed dialog border, as large as the texts of this language need.
    FitDialogToTexts(this, DesignedSize);
}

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
    setProxyItems();
    EditMaxBaud->setText(f.MaxBaud);
    SpinEditRetries->setValue(f.Retries);
    CheckBoxNotifications->setChecked(f.Notifications);
    CheckBoxCloseToTray->setChecked(f.CloseToTray);
}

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
    return f;
}

bool TFormSettings::loginPasswordEntered() const
{
    return LabeledEditPassword->isModified();
}

bool TFormSettings::proxyPasswordEntered() const
{
    return LabeledEditProxyPassword->isModified();
}

void TFormSettings::setProxyItems()
{
    const bool on = CheckBoxProxy->isChecked();
    for (QWidget *field : {static_cast<QWidget *>(LabeledEditProxyHost), static_cast<QWidget *>(EditProxyPort),
                           static_cast<QWidget *>(LabeledEditProxyUser),
                           static_cast<QWidget *>(LabeledEditProxyPassword)})
        field->setEnabled(on);
    // A labelled field's own label goes with it; "Port" is a label of its
    // own and stays enabled.
    for (QLabel *label : {LabelProxyHost, LabelProxyUser, LabelProxyPassword})
        label->setEnabled(on);
}

void TFormSettings::CheckBoxProxyClick()
{
    setProxyItems();
}

void TFormSettings::FormActivate()
{
    setProxyItems();
}

void TFormSettings::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

bool TFormSettings::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TFormSettings::showEvent(QShowEvent *event)
{
    FormActivate();
    QDialog::showEvent(event);
}
