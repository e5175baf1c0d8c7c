// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/messageboxes.h"

#include "core/translate.h"
#include "ui/applicationtitle.h"
#include "ui/dialogrunner.h"
#include "ui/missingfilesdialog.h"
#include "ui/settingsexchange.h"
#include "ui/shutdowndlg.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace {

// The box's picture says what kind of message it is; so does its name.
void nameIcon(QMessageBox &box)
{
    QString kind;
    switch (box.icon()) {
    case QMessageBox::Warning:
        kind = Tr("Varování");
        break;
    case QMessageBox::Question:
        kind = Tr("Otázka");
        break;
    case QMessageBox::Critical:
        kind = Tr("Chyba");
        break;
    case QMessageBox::Information:
        kind = Tr("Informace");
        break;
    // Without a picture there is no label to name.
    case QMessageBox::NoIcon:
        return;
    }
    // Only the label that holds the picture gets the name; a text label has no pixmap and keeps
    // its own text for screen readers.
    for (QLabel *label : box.findChildren<QLabel *>())
        if (!label->pixmap().isNull())
            label->setAccessibleName(kind);
}

int show(QMessageBox &box)
{
    // The name must be set first, because exec returns only once the box has ended.
    nameIcon(box);
    return DialogRunner::exec(&box);
}

} // namespace

MessageBoxes::MessageBoxes(QWidget *p) : parent(p) {}

void MessageBoxes::ShowWarning(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, Tr("Upozornění"), text, QMessageBox::Ok, parent);
    show(box);
}

bool MessageBoxes::Confirm(const QString &text, Sign sign)
{
    return ask(text, sign, QMessageBox::Yes);
}

bool MessageBoxes::ConfirmRemoval(const QString &text, Sign sign)
{
    return ask(text, sign, QMessageBox::No);
}

bool MessageBoxes::ask(const QString &text, Sign sign, int focused)
{
    QMessageBox box(sign == Sign::Warning ? QMessageBox::Warning : QMessageBox::Question, Tr("Potvrzení"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Enter presses this button: Confirm passes Yes, while ConfirmRemoval passes No, so that a
    // hasty Enter does not agree to a removal.
    box.setDefaultButton(QMessageBox::StandardButton(focused));
    // Escape and the window's close box answer No.
    box.setEscapeButton(QMessageBox::No);
    show(box);
    // The clicked button decides, not the result of exec: a box ended without a click has none,
    // which differs from Yes and so counts as No.
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

void MessageBoxes::ShowError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, parent);
    show(box);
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

// The leading :: in the body picks the free function; without it this method would call itself
// without end.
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

// Holds nest: true adds a guard and false drops the newest, so two calls with true and one with
// false leave one guard standing. A false with nothing held does nothing.
void MessageBoxes::HoldBack(bool hold)
{
    if (hold)
        heldBack.push_back(std::make_unique<DialogRunner::NoNewDialogs>());
    else if (!heldBack.empty())
        heldBack.pop_back();
}
