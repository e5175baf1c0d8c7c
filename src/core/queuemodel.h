// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/definitions.h"
#include "core/rowtablemodel.h"

#include <QHash>

#include <optional>
#include <vector>

// The queue: the rows the upload worker sends, top first. The number column
// is the row's position; QueueCount follows the rows. Changes run on the
// user-interface thread with QueueLock held.
class QueueModel : public RowTable<TQueueRow>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueueModel)

public:
    enum Column { ColumnNumber, ColumnFile, ColumnSize, ColumnCount };
    enum Role {
        // True for every cell of row 1 while sending is on: the file being
        // sent, or the next one to go (the empty row too).
        SendingRole = Qt::UserRole + 1,
        // The share of the row's file sent so far, 0..100, while one of
        // several uploads at once sends it; none otherwise.
        ProgressRole,
    };

    explicit QueueModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Removes the file at the 0-based index. The rows below move up as they
    // are and are renumbered after, so their number cells change with a
    // dataChanged of their own.
    void removeAt(int index);
    // Removes the files at the 0-based rows (ascending, each once; rows past
    // the last file are left alone): each block of rows that lie together
    // as one removal, from the bottom up, renumbered after like removeAt;
    // rows scattered all over a long queue as one reset.
    void removeRowsAt(const std::vector<int> &rows);
    // Exchanges the files of two rows.
    void swap(int first, int second);
    // Puts the files of the rows `order` names into the rows from `first`
    // on, in that order; `order` holds each of those rows once. The views'
    // selections and current rows go with their files.
    void rearrange(int first, const std::vector<int> &order);

    // Rows are dragged within the queue and files dropped on it; what a drop
    // does is the session's (the window hands it there).
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    // What a drag of the queue's own rows carries: it names no file, so
    // nothing outside the window can take it.
    static const QString RowsMimeType;
    // The row waited for the service's size limit and may be sent now, with
    // its size looked up again. What the queue file holds does not change.
    void settleRow(int index, uint64_t size);

    // A removal is under way: its signals are out, the rows not settled yet.
    bool removing() const noexcept { return removingRow; }

    // Whether sending is switched on, as the view shows it; the window sets
    // it wherever UploadSwitch changes.
    void setSending(bool on);
    bool sending() const noexcept { return sendingOn; }

    // Several uploads at once: the percent of `file` sent so far, shown in
    // its row wherever it stands; none takes the mark away.
    void setFileProgress(const QString &file, std::optional<int> percent);

    // The bytes of every file held (the sizes the rows were added with), a
    // running total kept by each change: reading it costs nothing, at any
    // length. count() is the number of files.
    uint64_t totalBytes() const noexcept { return bytes; }
    // How many rows have been appended since the model was made; they are
    // always the last ones.
    uint64_t appendedRows() const noexcept { return appended; }

Q_SIGNALS:
    // After every change of count() or totalBytes(): files added, removed,
    // the queue cleared. Moving a file changes neither.
    void totalsChanged();
    void sendingChanged(bool on);

protected:
    void rowsAppended(int first) override;
    void rowsCleared() override;

private:
    int rowOf(const QString &file) const;

    bool sendingOn = false;
    QHash<QString, int> fileProgress;
    uint64_t bytes = 0;
    uint64_t appended = 0;
    // While a removal is announced, the rows from renumberFrom on still show
    // the numbers they had before it, renumberShift more than their position.
    int renumberFrom = -1;
    int renumberShift = 0;
    bool removingRow = false;
};
