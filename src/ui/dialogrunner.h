// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>

class QDialog;

// User-interface thread only.

// A dialog that knows its own refusing answer (for example "No" rather than
// closing), used when the program must end while the dialog is open.
class RefusableDialog
{
public:
    virtual ~RefusableDialog() = default;
    virtual void refuse() = 0;
};

// Every modal dialog and message box of the program is shown through here.
//
// Tests install a responder: it is called for each dialog from inside the
// dialog's own modal loop, so it sees the dialog as the user would and
// answers it (fills fields, clicks a button). While the program is ending,
// open dialogs are closed with their refusing answer and new ones get that
// answer without being shown.
class DialogRunner
{
public:
    using Responder = std::function<void(QDialog *)>;

    // Shows the dialog modally and returns its result code.
    static int exec(QDialog *dialog);

    static void setResponder(Responder responder);

    // Closes every open dialog with its refusing answer (OK for a warning,
    // No for a question, reject otherwise) and refuses later ones at once.
    static void refuseAll();
    // Shows dialogs again (tests).
    static void resetRefusing();
    static bool refusing();

    // How many dialogs are open now.
    static int depth();
    // How many dialogs have come here so far, shown or refused unseen.
    static int dialogsSeen();

    // While one lives, new dialogs get their refusing answer without being
    // shown; dialogs already open stay open.
    class NoNewDialogs
    {
    public:
        NoNewDialogs() noexcept;
        ~NoNewDialogs();
        NoNewDialogs(const NoNewDialogs &) = delete;
        NoNewDialogs &operator=(const NoNewDialogs &) = delete;
    };

private:
    static void refuse(QDialog *dialog);
};
