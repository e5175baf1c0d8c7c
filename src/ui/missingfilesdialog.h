// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListView;
class QPushButton;
class QStringListModel;

// User-interface thread only.

// Lists the files a request named that do not exist, instead of one
// warning box each: a count, every path in a list that scrolls and can be
// copied, and OK. However many there are, the user answers once.
class MissingFilesDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MissingFilesDialog)

public:
    explicit MissingFilesDialog(QWidget *parent = nullptr);

    void setFiles(const QStringList &files);
    QStringList files() const;
    // The sentence above the list, with the count.
    QString text() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    // The selected paths, or all of them when none is selected, one a line.
    void copyToClipboard(bool selectedOnly);

    QLabel *LabelCount = nullptr;
    QListView *ListFiles = nullptr;
    QStringListModel *model = nullptr;
    QPushButton *ButtonCopy = nullptr;
    QPushButton *ButtonOK = nullptr;
};
