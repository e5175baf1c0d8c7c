#pragma once

#include <QString>

// How code outside the windows shows its modal boxes. The windows install
// the real implementation (message boxes); tests may install their own.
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
};

// The prompt in force. Without an installed one, boxes are written to the
// standard error stream and every question is answered No.
IUserPrompt &Prompt();
void SetPrompt(IUserPrompt *prompt);
