// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogfit.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

void FitDialogToTexts(QDialog *dialog, QSize designed)
{
    QSize size = designed;
    if (QLayout *layout = dialog->layout()) {
        layout->invalidate();
        size = size.expandedTo(layout->totalSizeHint()).expandedTo(layout->totalMinimumSize());
    }
    if (dialog->minimumSize() != size || dialog->maximumSize() != size)
        dialog->setFixedSize(size);
}

void CentreOnScreen(QDialog *dialog)
{
    const QScreen *screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (screen)
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
}
