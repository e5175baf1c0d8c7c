// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogrunner.h"

#include "ui/focusmarks.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace {

// Runs modal dialogs and keeps a stack of those that are open. exec first checks refusingAll and
// noNewDialogs: if either forbids showing, the dialog gets its refusing answer unseen; otherwise
// it is pushed, run in its own modal loop and popped. refuseAll answers the stack from the
// innermost dialog outwards, and each exec then returns in turn. All of this state belongs to the
// whole process, so a responder or a refusal holds until it is reset.
DialogRunner::Responder responder;
std::vector<QPointer<QDialog>> openDialogs;
bool refusingAll = false;
// A count, not a flag, so that guards may overlap: with two alive it is 2, and the end of one
// leaves 1, which still refuses.
int noNewDialogs = 0;
int seen = 0;

// A wait cursor of the work that opened a dialog does not cover the dialog.
class ArrowCursorWhileOpen
{
public:
    ArrowCursorWhileOpen() : covering(QGuiApplication::overrideCursor() != nullptr)
    {
        if (covering)
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowCursorWhileOpen()
    {
        if (covering)
            QGuiApplication::restoreOverrideCursor();
    }
    ArrowCursorWhileOpen(const ArrowCursorWhileOpen &) = delete;
    ArrowCursorWhileOpen &operator=(const ArrowCursorWhileOpen &) = delete;

private:
    const bool covering;
};

} // namespace

void DialogRunner::setResponder(Responder r)
{
    responder = std::move(r);
}

int DialogRunner::depth()
{
    return int(openDialogs.size());
}

int DialogRunner::dialogsSeen()
{
    return seen;
}

bool DialogRunner::refusing()
{
    return refusingAll;
}

void DialogRunner::resetRefusing()
{
    refusingAll = false;
}

void DialogRunner::refuse(QDialog *dialog)
{
    // Asked first, so a dialog's own refusing answer wins over the choices below.
    if (auto *own = dynamic_cast<RefusableDialog *>(dialog)) {
        own->refuse();
        return;
    }
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        QAbstractButton *answer = box->button(QMessageBox::No);
        if (!answer)
            answer = box->escapeButton();
        if (!answer)
            answer = box->button(QMessageBox::Ok);
        if (answer) {
            // A click, so the box ends with this button's result, as if the user had pressed it.
            answer->click();
            return;
        }
    }
    dialog->reject();
}

void DialogRunner::refuseAll()
{
    refusingAll = true;
    // Innermost first, so each modal loop unwinds in order.
    for (auto it = openDialogs.rbegin(); it != openDialogs.rend(); ++it)
        if (*it)
            refuse(*it);
}

DialogRunner::NoNewDialogs::NoNewDialogs() noexcept
{
    ++noNewDialogs;
}

DialogRunner::NoNewDialogs::~NoNewDialogs()
{
    --noNewDialogs;
}

int DialogRunner::exec(QDialog *dialog)
{
    ++seen;
    if (refusingAll || noNewDialogs > 0) {
        refuse(dialog);
        return dialog->result();
    }
    openDialogs.emplace_back(dialog);
    ShowKeyboardFocusMarks(dialog);
    if (responder) {
        QPointer<QDialog> guard(dialog);
        // Queued before exec blocks, so it fires inside the dialog's own loop.
        QTimer::singleShot(0, dialog, [guard] {
            if (guard && responder)
                responder(guard);
        });
    }
    const ArrowCursorWhileOpen arrow;
    const int result = dialog->exec();
    openDialogs.pop_back();
    return result;
}
