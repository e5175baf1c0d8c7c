// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Answers the program's modal boxes and dialogs in tests, as a user would,
// and records what they showed.

#include "ui/dialogrunner.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTest>

#include <deque>
#include <functional>

class DialogAnswerer
{
public:
    // What to do with the next dialog: click a standard button of a message
    // box, or act on any dialog.
    using Action = std::function<void(QDialog *)>;

    DialogAnswerer()
    {
        DialogRunner::resetRefusing();
        DialogRunner::setResponder([this](QDialog *dialog) { answer(dialog); });
    }
    ~DialogAnswerer() { DialogRunner::setResponder({}); }
    DialogAnswerer(const DialogAnswerer &) = delete;
    DialogAnswerer &operator=(const DialogAnswerer &) = delete;

    static Action click(QMessageBox::StandardButton button)
    {
        return [button](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (box && box->button(button))
                box->button(button)->click();
            else
                dialog->reject();
        };
    }

    // Presses the key where the dialog's focus is, as the user would; the
    // standard button of a message box that had the focus goes to focused.
    static Action press(Qt::Key key, QMessageBox::StandardButton *focused = nullptr)
    {
        return [key, focused](QDialog *dialog) {
            QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            if (focused) {
                auto *box = qobject_cast<QMessageBox *>(dialog);
                auto *button = qobject_cast<QAbstractButton *>(target);
                *focused = box && button ? box->standardButton(button) : QMessageBox::NoButton;
            }
            QTest::keyClick(target, key);
        };
    }

    DialogAnswerer &then(Action action)
    {
        script.push_back(std::move(action));
        return *this;
    }
    DialogAnswerer &thenClick(QMessageBox::StandardButton button) { return then(click(button)); }

    // The texts of the boxes shown so far (a dialog's window title where it is no box).
    QStringList shown;
    // The icons of the boxes shown so far.
    QList<QMessageBox::Icon> icons;
    // Dialogs that came without an answer in the script; they were rejected.
    int unexpected = 0;

private:
    void answer(QDialog *dialog)
    {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        shown.append(box ? box->text() : dialog->windowTitle());
        icons.append(box ? box->icon() : QMessageBox::NoIcon);
        if (script.empty()) {
            ++unexpected;
            dialog->reject();
            return;
        }
        Action next = std::move(script.front());
        script.pop_front();
        next(dialog);
    }

    std::deque<Action> script;
};
