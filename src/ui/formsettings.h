// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/dialogrunner.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class LinkLabel;
class IntegerEdit;

// User-interface thread only.

// What the settings dialog shows, as the user sees it: texts, the two
// integers as they are typed, the check boxes.
struct SettingsFields
{
    QString LoginName;
    QString LoginPassword;
    bool AutoStart = false;
    QString ProxyHost;
    QString ProxyPort;
    QString ProxyUserName;
    QString ProxyPassword;
    bool ProxyUse = false;
    QString MaxBaud;
    int Retries = 0;
    bool Notifications = true;
    bool CloseToTray = false;
    bool CopyOnSend = false;

    bool operator==(const SettingsFields &) const = default;
};

// The settings dialog: login, proxy, speed cap, retries and autostart, and how the
// program shows itself on the desktop. It changes
// nothing by itself; ExchangeSettings fills it and copies its values
// back. Its only action of its own is opening the registration page.
// "Zrušit" discards what was typed; Escape and the close box ask first.
// User-interface thread only.
class TFormSettings : public QDialog, public RefusableDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormSettings)

public:
    explicit TFormSettings(QWidget *parent = nullptr);

    // Fills the controls in the order of the fields.
    void fill(const SettingsFields &fields);
    SettingsFields fields() const;

    // Whether the user typed in the password fields since the filling.
    bool loginPasswordEntered() const;
    bool proxyPasswordEntered() const;

    // Enables the four proxy fields as the check box says.
    void setProxyItems();

    // Ends without OK and without a question (the program is ending).
    void refuse() override;
    // Escape and the close box: asks before typed changes are discarded.
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void retranslateUi();
    void CheckBoxProxyClick();
    void FormActivate();

    QGroupBox *GroupBoxLogin = nullptr;
    QLabel *LabelUser = nullptr;
    QLineEdit *LabeledEditUser = nullptr;
    QLabel *LabelPassword = nullptr;
    QLineEdit *LabeledEditPassword = nullptr;
    LinkLabel *LinkRegURL = nullptr;
    QGroupBox *GroupBoxParams = nullptr;
    QCheckBox *CheckBoxAutoStart = nullptr;
    QCheckBox *CheckBoxProxy = nullptr;
    QLabel *LabelProxyHost = nullptr;
    QLineEdit *LabeledEditProxyHost = nullptr;
    QLabel *LabelProxyPort = nullptr;
    IntegerEdit *EditProxyPort = nullptr;
    QLabel *LabelProxyUser = nullptr;
    QLineEdit *LabeledEditProxyUser = nullptr;
    QLabel *LabelProxyPassword = nullptr;
    QLineEdit *LabeledEditProxyPassword = nullptr;
    QLabel *LabelMaxBaud = nullptr;
    IntegerEdit *EditMaxBaud = nullptr;
    QLabel *LabelMaxBaudUnit = nullptr;
    QLabel *LabelRetries = nullptr;
    QSpinBox *SpinEditRetries = nullptr;
    QLabel *LabelRetriesUnit = nullptr;
    QGroupBox *GroupBoxDesktop = nullptr;
    QCheckBox *CheckBoxNotifications = nullptr;
    QCheckBox *CheckBoxCloseToTray = nullptr;
    QCheckBox *CheckBoxCopyOnSend = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QScrollArea *ScrollAreaGroups = nullptr;
    // What the controls showed after fill(), against which changes are told.
    SettingsFields filled;
};
