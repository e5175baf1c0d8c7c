// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// User-interface thread only.

// Shows a text (the download addresses of the selected transfers), lets the
// user edit it and copy all of it to the clipboard with visible feedback.
// Escape closes it, as any dialog. User-interface thread only.
class TFormInfo : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormInfo)

public:
    explicit TFormInfo(QWidget *parent = nullptr);

    void FillInfo(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ButtonCopyClick();
    void retranslateUi();
    void setMemoBackground(QPalette::ColorRole role);

    QPlainTextEdit *MemoInfo = nullptr;
    QPushButton *ButtonCopy = nullptr;
    QPushButton *ButtonOK = nullptr;
};
