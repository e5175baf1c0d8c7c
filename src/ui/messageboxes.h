// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/userprompt.h"
#include "ui/dialogrunner.h"

#include <QPointer>

#include <memory>
#include <vector>

class QWidget;

// User-interface thread only.

// The program's message boxes: the warning (OK), the confirmation (Yes and
// No), the application's standard error box and the list of missing files,
// all shown through DialogRunner so that tests can answer them.
class MessageBoxes final : public IUserPrompt
{
public:
    explicit MessageBoxes(QWidget *parent = nullptr);

    void ShowWarning(const QString &text) override;
    bool Confirm(const QString &text, Sign sign = Sign::Question) override;
    bool ConfirmRemoval(const QString &text, Sign sign = Sign::Question) override;
    void ShowError(const QString &text) override;
    void ShowMissingFiles(const QStringList &paths) override;
    bool Ending() const override;
    bool EditSettings() override;
    void OfferShutdown() override;
    bool Asking() const override;
    void RefuseAll() override;
    void HoldBack(bool hold) override;

private:
    // Yes and No, the button given (a QMessageBox::StandardButton) focused.
    bool ask(const QString &text, Sign sign, int focused);

    QPointer<QWidget> parent;
    std::vector<std::unique_ptr<DialogRunner::NoNewDialogs>> heldBack;
};
