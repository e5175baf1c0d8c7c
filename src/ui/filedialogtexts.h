// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

// What Qt's own file dialog lists, in the language the program shows: file
// sizes as the queue writes them, folders named in that language and dates
// in its form. Qt writes sizes and dates in the system's form, and its Czech
// catalogue has no name for a folder. A native dialog of the desktop is the
// desktop's own and is left alone. User-interface thread only.
class FileDialogTexts : public QIdentityProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileDialogTexts)

public:
    // Gives the dialog one; the dialog owns it.
    static void apply(QFileDialog &dialog);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    explicit FileDialogTexts(QObject *parent);
};
