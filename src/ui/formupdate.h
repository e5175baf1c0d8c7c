// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class LinkLabel;

// User-interface thread only.

// Announces a newer version with its news and a link to the package.
class TFormUpdate : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormUpdate)

public:
    explicit TFormUpdate(QWidget *parent = nullptr);

    // Fills the window: the running version, the announced one (the first
    // of the update file's lines; the others are its news) and the package
    // address.
    void Fill(const QString &runningVersion, const QString &newVersion, const QStringList &lines,
              const QString &downloadAddress);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    // Places the texts where they were designed, and grows the window
    // where they need more room.
    void layOut();

    QWidget *PanelInfo = nullptr;
    QLabel *LabelCurrent = nullptr;
    QLabel *LabelNew = nullptr;
    QWidget *PanelProgress = nullptr;
    LinkLabel *LinkUpdateURL = nullptr;
    QWidget *PanelNews = nullptr;
    QPlainTextEdit *MemoNews = nullptr;
    QWidget *PanelButtons = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QString runningVersion;
};
