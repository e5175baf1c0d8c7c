// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/userprompt.h"

#include <QDebug>

#include <atomic>

namespace {

class StderrPrompt final : public IUserPrompt
{
public:
    void ShowWarning(const QString &text) override { qWarning().noquote() << text; }
    // ConfirmRemoval is not overridden and its base version calls Confirm, so removals are refused
    // here too.
    bool Confirm(const QString &text, Sign) override
    {
        qWarning().noquote() << text << "-> No";
        return false;
    }
    void ShowError(const QString &text) override { qCritical().noquote() << text; }
    void ShowMissingFiles(const QStringList &paths) override
    {
        qWarning().noquote() << paths.size() << "files do not exist:" << paths.join(QLatin1Char('\n'));
    }
};

StderrPrompt fallbackPrompt;
std::atomic<IUserPrompt *> installed{nullptr};

} // namespace

IUserPrompt &Prompt()
{
    IUserPrompt *p = installed.load();
    return p ? *p : fallbackPrompt;
}

// Only the pointer is kept, without ownership: the prompt must outlive its installation and every
// reference Prompt() has handed out. Null brings the fallback back.
void SetPrompt(IUserPrompt *prompt)
{
    installed.store(prompt);
}
