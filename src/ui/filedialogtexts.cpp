// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/filedialogtexts.h"

#include "core/format.h"
#include "core/translate.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

#include <algorithm>

namespace {

// The columns of Qt's file system model.
constexpr int SizeColumn = 1;
constexpr int TypeColumn = 2;
constexpr int DateColumn = 3;

} // namespace

FileDialogTexts::FileDialogTexts(QObject *parent) : QIdentityProxyModel(parent) {}

void FileDialogTexts::apply(QFileDialog &dialog)
{
    // The dialog is the parent as well, so the proxy is destroyed with it.
    dialog.setProxyModel(new FileDialogTexts(&dialog));
}

QVariant FileDialogTexts::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    // The model's own methods take its own indexes, not those of this proxy.
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
    case SizeColumn:
        if (files->isDir(source))
            return QIdentityProxyModel::data(index, role);
        // Clamped before the cast: a size of -1 would turn into 18446744073709551615 as an
        // unsigned number.
        return FormatFileSize(uint64_t(std::max<qint64>(0, files->size(source))));
    case TypeColumn:
        // Only folders are renamed here; the type of a file stays as the model gives it.
        if (files->isDir(source))
            return Tr("Složka");
        return QIdentityProxyModel::data(index, role);
    case DateColumn:
        // QLocale() is the application's default locale, which may differ from the system's.
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    default:
        return QIdentityProxyModel::data(index, role);
    }
}
