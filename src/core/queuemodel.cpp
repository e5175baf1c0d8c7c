// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/queuemodel.h"

#include "core/filepath.h"
#include "core/format.h"
#include "core/translate.h"

#include <algorithm>

// Presents the queue's rows to the views and keeps the total of their sizes in step with them.
// Each change goes through the same course: check the positions, announce, alter the rows, then
// signal what else depends on them. Numbers and the sending mark belong to positions, while
// progress is stored by path and so follows a file when it moves. An empty queue still shows one
// empty row, which is why count() and rowCount() are checked separately.
QueueModel::QueueModel(QObject *parent) : RowTable(ColumnCount, QueueCount, parent) {}

QVariant QueueModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole)
        return fullTextTip(index);
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    if (role == SendingRole)
        return sendingOn && index.row() == 0;
    // With no progress stored at all, the path is not even converted for the lookup; both roles
    // then end at the check for DisplayRole below.
    if ((role == ProgressRole || role == Qt::AccessibleDescriptionRole) && !fileProgress.isEmpty() &&
        index.row() < count()) {
        const auto found = fileProgress.constFind(rows[size_t(index.row())].File.toString());
        if (found == fileProgress.constEnd())
            return {};
        if (role == ProgressRole)
            return *found;
        return Format(Tr("Přeneseno: %5u%%"), {uint64_t(*found)}).simplified();
    }
    if (role != Qt::DisplayRole)
        return {};
    // The empty row of an empty queue shows nothing.
    if (index.row() >= count())
        return QString();
    switch (index.column()) {
    case ColumnNumber:
        // While a removal is announced, the rows that moved up still show their old numbers. With
        // rows 2 to 3 (0-based) gone, renumberFrom is 2 and renumberShift is 2, so the row now at
        // 2 shows 2 + 1 + 2 = 5, as before.
        return QString::number(index.row() + 1 + (renumberFrom >= 0 && index.row() >= renumberFrom ? renumberShift : 0));
    case ColumnFile:
        // A name that is not UTF-8 is shown with those bytes written out.
        return ShownPath(rows[size_t(index.row())].File.toString());
    case ColumnSize:
        return FormatFileSize(rows[size_t(index.row())].Size);
    default:
        return {};
    }
}

void QueueModel::removeAt(int at)
{
    removeRowsAt({at});
}

// Expects ascending rows: one that is out of range, repeated or lower than the last one kept is
// skipped, so {4, 2, 4, 5} removes 4 and 5. Skipping repeats also keeps a size from being
// subtracted twice.
void QueueModel::removeRowsAt(const std::vector<int> &wanted)
{
    std::vector<int> gone;
    gone.reserve(wanted.size());
    for (int row : wanted)
        if (row >= 0 && row < count() && (gone.empty() || row > gone.back()))
            gone.push_back(row);
    if (gone.empty())
        return;
    // Must come before the rows are erased, while their sizes can still be read.
    for (int row : gone)
        bytes -= rows[size_t(row)].Size;

    if (int(gone.size()) == count()) {
        // Every file goes: the rows below the first as one removal, then the
        // first leaves the one empty row behind.
        if (count() > 1) {
            removingRow = true;
            beginRemoveRows({}, 1, count() - 1);
            rows.erase(rows.begin() + 1, rows.end());
            syncCount();
            endRemoveRows();
            removingRow = false;
        }
        // No removal is announced for this row, because it stays in the views as the empty one and
        // only its content changes.
        rows.clear();
        syncCount();
        firstRowChanged();
        Q_EMIT totalsChanged();
        return;
    }

    // The blocks of rows that lie together, top first.
    std::vector<std::pair<int, int>> blocks;
    // Rows {1, 2, 5} become the blocks 1 to 2 and 5 to 5.
    for (int row : gone) {
        if (!blocks.empty() && blocks.back().second + 1 == row)
            blocks.back().second = row;
        else
            blocks.emplace_back(row, row);
    }
    // Each removal moves the rows below it; rows picked all over a long
    // queue go in one pass instead, and the views start again.
    constexpr size_t BlocksRemovedOneByOne = 64;
    if (blocks.size() > BlocksRemovedOneByOne) {
        beginResetModel();
        size_t next = 0;
        int kept = 0;
        for (int row = 0; row < count(); ++row) {
            if (next < gone.size() && gone[next] == row) {
                ++next;
                continue;
            }
            // Rows that stay are shifted up over the gaps. The test avoids moving a row onto
            // itself before the first gap.
            if (kept != row)
                rows[size_t(kept)] = std::move(rows[size_t(row)]);
            ++kept;
        }
        rows.erase(rows.begin() + kept, rows.end());
        syncCount();
        endResetModel();
        Q_EMIT totalsChanged();
        return;
    }

    // The rows below move up; numbers belong to positions, so the last
    // positions disappear. The moved rows keep their look while each
    // removal is announced, then their numbers change.
    removingRow = true;
    // Goes from the bottom up, so that the positions of the blocks still to come remain valid.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        const auto [top, bottom] = *block;
        beginRemoveRows({}, top, bottom);
        rows.erase(rows.begin() + top, rows.begin() + bottom + 1);
        syncCount();
        renumberFrom = top;
        renumberShift = bottom - top + 1;
        endRemoveRows();
        renumberFrom = -1;
        renumberShift = 0;
    }
    removingRow = false;
    const int first = blocks.front().first;
    // When the removed rows were the last ones, nothing below them needs a new number.
    if (first < count())
        Q_EMIT dataChanged(index(first, ColumnNumber), index(count() - 1, ColumnNumber), {Qt::DisplayRole});
    Q_EMIT totalsChanged();
}

// Called with the new rows already in place from `first` on. The count in appended only grows
// here, and rowsCleared leaves it alone.
void QueueModel::rowsAppended(int first)
{
    for (size_t i = size_t(first); i < rows.size(); ++i)
        bytes += rows[i].Size;
    appended += rows.size() - size_t(first);
    Q_EMIT totalsChanged();
}

void QueueModel::rowsCleared()
{
    bytes = 0;
    Q_EMIT totalsChanged();
}

// Persistent indexes are not moved, so a selection stays with the position and not the file,
// unlike in rearrange. The total is the same afterwards.
void QueueModel::swap(int first, int second)
{
    if (first < 0 || second < 0 || first >= count() || second >= count() || first == second)
        return;
    std::swap(rows[size_t(first)], rows[size_t(second)]);
    rowsReordered();
    const int top = std::min(first, second), bottom = std::max(first, second);
    // The number column is left out because numbers do not travel with the files.
    Q_EMIT dataChanged(index(top, ColumnFile), index(bottom, ColumnSize));
}

// Entry i of the order is the present row, counted from the top of the queue, of the file that
// goes to first + i. With first 2 and order {3, 4, 2}, rows 3 and 4 move up by one and row 2 goes
// to 4.
void QueueModel::rearrange(int first, const std::vector<int> &order)
{
    const int n = int(order.size());
    if (first < 0 || n == 0 || first + n > count())
        return;
    // Where each file of the range goes; a row named twice or outside the
    // range changes nothing.
    std::vector<int> to(size_t(n), -1);
    bool same = true;
    for (int i = 0; i < n; ++i) {
        const int from = order[size_t(i)] - first;
        // With n entries, each in range and none repeated, the order is a full permutation. This
        // is settled before anything is announced, so a refusal leaves the views undisturbed.
        if (from < 0 || from >= n || to[size_t(from)] >= 0)
            return;
        to[size_t(from)] = first + i;
        same = same && from == i;
    }
    if (same)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<TQueueRow> moved;
    moved.reserve(size_t(n));
    // Collected in a separate vector, since writing straight into the range would overwrite files
    // not yet moved.
    for (int from : order)
        moved.push_back(std::move(rows[size_t(from)]));
    std::move(moved.begin(), moved.end(), rows.begin() + first);
    // Read only after layoutAboutToBeChanged, as views may create persistent indexes in answer to
    // that signal.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &held : before) {
        const int row = held.row();
        after.append(row >= first && row < first + n ? index(to[size_t(row - first)], held.column()) : held);
    }
    changePersistentIndexList(before, after);
    rowsReordered();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

const QString QueueModel::RowsMimeType = QStringLiteral("application/x-parcelo-uploader-queue-rows");

Qt::ItemFlags QueueModel::flags(const QModelIndex &index) const
{
    // Files are dropped between rows, never on one: the grid as a whole takes them.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // The empty row of an empty queue cannot be dragged.
    Qt::ItemFlags shown = RowTable::flags(index);
    if (index.row() < count())
        shown |= Qt::ItemIsDragEnabled;
    return shown;
}

QStringList QueueModel::mimeTypes() const
{
    return {RowsMimeType, QStringLiteral("text/uri-list")};
}

Qt::DropActions QueueModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

void QueueModel::setSending(bool on)
{
    if (on == sendingOn)
        return;
    sendingOn = on;
    // The mark belongs to the first position, whichever file stands there, so only that row is
    // announced.
    Q_EMIT dataChanged(index(0, 0), index(0, ColumnCount - 1), {SendingRole});
    Q_EMIT sendingChanged(on);
}

int QueueModel::rowOf(const QString &file) const
{
    // Files being sent stand near the top.
    for (int row = 0, n = count(); row < n; ++row)
        if (rows[size_t(row)].File == file)
            return row;
    return -1;
}

// No percentage removes the entry; others are clamped, so 130 is stored as 100. A file that is not
// in the queue can have an entry too, and then no row is announced.
void QueueModel::setFileProgress(const QString &file, std::optional<int> percent)
{
    if (percent) {
        const int clamped = std::clamp(*percent, 0, 100);
        const auto found = fileProgress.find(file);
        if (found != fileProgress.end() && *found == clamped)
            return;
        fileProgress.insert(file, clamped);
    } else if (fileProgress.remove(file) == 0) {
        return;
    }
    if (const int row = rowOf(file); row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1), {ProgressRole, Qt::AccessibleDescriptionRole});
}

void QueueModel::settleRow(int at, uint64_t size)
{
    if (at < 0 || at >= count())
        return;
    TQueueRow &row = rows[size_t(at)];
    row.AwaitingSizeLimit = false;
    // The old size is taken out before it is overwritten: a total of 500 with a row going from 200
    // to 150 becomes 450.
    bytes = bytes - row.Size + size;
    row.Size = size;
    Q_EMIT dataChanged(index(at, ColumnSize), index(at, ColumnSize));
    Q_EMIT totalsChanged();
}
