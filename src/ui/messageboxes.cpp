// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/messageboxes.h"

#include "core/translate.h"
#include "ui/applicationtitle.h"
#include "ui/dialogrunner.h"
#include "ui/missingfilesdialog.h"
#include "ui/settingsexchange.h"
#include "ui/shutdowndlg.h"

#include <QApplication>
#include <QMessageBox>

MessageBoxes::MessageBoxes(QWidget *p) : parent(p) {}

void MessageBoxes::ShowWarning(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, Tr("Upozornění"), text, QMessageBox::Ok, parent);
    DialogRunner::exec(&box);
}

bool MessageBoxes::Confirm(const QString &text, Sign sign)
{
    QMessageBox box(sign == Sign::Warning ? QMessageBox::Warning : QMessageBox::Question, Tr("Potvrzení"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    DialogRunner::exec(&box);
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

void MessageBoxes::ShowError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok,
                    parent);
    DialogRunner::exec(&box);
}

void MessageBoxes::ShowMissingFiles(const QStringList &paths)
{
    MissingFilesDialog window(parent);
    window.setFiles(paths);
    DialogRunner::exec(&window);
}

bool MessageBoxes::Ending() const
{
    return DialogRunner::refusing();
}

bool MessageBoxes::EditSettings()
{
    return ExchangeSettings(parent);
}

void MessageBoxes::OfferShutdown()
{
    ::OfferShutdown();
}

bool MessageBoxes::Asking() const
{
    return DialogRunner::depth() > 0;
}

void MessageBoxes::RefuseAll()
{
    DialogRunner::refuseAll();
}

void MessageBoxes::HoldBack(bool hold)
{
    if (hold)
        heldBack.push_back(std::make_unique<DialogRunner::NoNewDialogs>());
    else if (!heldBack.empty())
        heldBack.pop_back();
}
