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
    // A confirmation whose Yes deletes or clears something: No has the
    // focus, so Enter, like Escape, answers No.
    virtual bool ConfirmRemoval(const QString &text, Sign sign = Sign::Question) { return Confirm(text, sign); }
    // The application's standard error box.
    virtual void ShowError(const QString &text) = 0;
    // One window listing files that do not exist and will not be sent, with
    // their count, in place of a warning for each.
    virtual void ShowMissingFiles(const QStringList &paths) = 0;
    // The program is ending: every box would get its refusing answer without
    // being shown, so warnings need not even be made.
    virtual bool Ending() const { return false; }

    // The settings dialog, filled from the settings and copied back on OK;
    // true when it ended with OK.
    virtual bool EditSettings() { return false; }
    // The switch-off countdown once the queue has been sent: the computer is
    // switched off unless the user refuses.
    virtual void OfferShutdown() {}
    // A box or dialog waits for the user's answer now.
    virtual bool Asking() const { return false; }
    // The program ends: open boxes get their refusing answer, and later ones
    // get it without being shown.
    virtual void RefuseAll() {}
    // While held back (as often as asked, until as often let go), new boxes
    // get their refusing answer without being shown; open ones stay.
    virtual void HoldBack(bool hold) { (void)hold; }
};

// The prompt in force. Without an installed one, boxes are written to the
// standard error stream and every question is answered No.
IUserPrompt &Prompt();
void SetPrompt(IUserPrompt *prompt);

// New boxes held back for as long as it lives.
class PromptHoldBack
{
public:
    PromptHoldBack() : prompt(Prompt()) { prompt.HoldBack(true); }
    ~PromptHoldBack() { prompt.HoldBack(false); }
    PromptHoldBack(const PromptHoldBack &) = delete;
    PromptHoldBack &operator=(const PromptHoldBack &) = delete;

private:
    IUserPrompt &prompt;
};
