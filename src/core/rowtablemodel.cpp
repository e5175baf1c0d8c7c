// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/rowtablemodel.h"

// Answers a view's questions about size and headers from count(), the fixed column number and the
// stored texts, while the derived class holds the rows.
RowTableModel::RowTableModel(int c, std::atomic<int32_t> &n, QObject *parent)
    : QAbstractTableModel(parent), columns(c), counter(n)
{
    headers.resize(columns);
}

int RowTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children. With 0 rows held this still reports 1, which keeps index(0, 0) valid
    // in firstRowChanged.
    return parent.isValid() ? 0 : std::max(1, count());
}

int RowTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
        return headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void RowTableModel::setHeaderTexts(const QStringList &texts)
{
    // A list shorter than the columns leaves the remaining headers empty, as value() returns an
    // empty text past the end; surplus texts are ignored.
    for (int i = 0; i < columns; ++i)
        headers[i] = texts.value(i);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

void RowTableModel::firstRowChanged()
{
    Q_EMIT dataChanged(index(0, 0), index(0, columns - 1));
}

QVariant RowTableModel::fullTextTip(const QModelIndex &index) const
{
    const QString text = data(index, Qt::DisplayRole).toString();
    return text.isEmpty() ? QVariant() : QVariant(text);
}
