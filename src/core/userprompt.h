// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// How code outside the windows shows its modal boxes. The windows install
// the real implementation (message boxes); tests may install their own.
//
// User-interface thread only: other threads ask through a UI-thread call.
class IUserPrompt
{
public:
    enum class Sign { Question, Warning };

    virtual ~IUserPrompt() = default;

    // A warning box with the single button OK.
    virtual void ShowWarning(const QString &text) = 0;
    // A confirmation with Yes and No; true only for Yes.
    virtual bool Confirm(const QString &text, Sign sign = Sign::Question) = 0;
    // The application's standard error box.
    virtual void ShowError(const QString &text) = 0;
    // One window listing files that do not exist and will not be sent, with
    // their count, in place of a warning for each.
    virtual void ShowMissingFiles(const QStringList &paths) = 0;
    // The program is ending: every box would get its refusing answer without
    // being shown, so warnings need not even be made.
    virtual bool Ending() const { return false; }
};

// The prompt in force. Without an installed one, boxes are written to the
// standard error stream and every question is answered No.
IUserPrompt &Prompt();
void SetPrompt(IUserPrompt *prompt);
