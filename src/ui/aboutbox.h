// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class LinkLabel;

// User-interface thread only.

// The product name, the running version and the links to the service's home
// page, the maker, the help page and the forum.
class TAboutBox : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAboutBox)

public:
    explicit TAboutBox(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    // A click on the logo (or Enter or Space on it) opens the service's home page.
    LinkLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    LinkLabel *JvLabelAuthor = nullptr;
    LinkLabel *JvLabelWiki = nullptr;
    LinkLabel *JvLabelForum = nullptr;
    QPushButton *OKButton = nullptr;
};
