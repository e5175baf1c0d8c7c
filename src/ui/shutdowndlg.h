// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/dialogrunner.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

// User-interface thread only.

// The countdown offered once the queue has been sent: "Ano" switches the
// computer off, "Ne" (also Escape and Enter) keeps it on; the close box and
// the end of the countdown switch it off. Enter presses the focused button.
class TShutdownDlg : public QDialog, public RefusableDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TShutdownDlg)

public:
    // Results of the dialog.
    enum Answer { ResultCancel = QDialog::Rejected, ResultYes = 1, ResultNo = 2 };

    explicit TShutdownDlg(QWidget *parent = nullptr);

    void SetCountdown(int seconds);
    void ShowCountdown();

    void refuse() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void TimerCountdownTimer();
    void retranslateUi();
    void announceCountdown(bool always);

    int secondsLeft = 0;
    int announcedAt = 0;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *LabelTime = nullptr;
    QLabel *Label5 = nullptr;
    QPushButton *ButtonYes = nullptr;
    QPushButton *ButtonNo = nullptr;
    QTimer *TimerCountdown = nullptr;
};

// Shows the countdown when a switch-off after the transfer was asked for,
// and switches the computer off unless the user refuses.
void OfferShutdown(QWidget *parent = nullptr);
