// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/queueeditor.h"

#include "core/definitions.h"
#include "core/queuemodel.h"
#include "core/translate.h"
#include "core/userprompt.h"

#include <algorithm>
#include <numeric>

namespace {

// One step of the files marked at the given positions (ascending) towards
// the top (or the bottom), each by one place among those positions; a file
// waits behind a marked one that cannot move. The marks go with the files.
// How many files moved.
int stepAmong(const std::vector<int> &positions, std::vector<int> &order, std::vector<char> &marked, bool up)
{
    int moved = 0;
    const auto exchange = [&](int here, int there) {
        if (!marked[size_t(here)] || marked[size_t(there)])
            return;
        std::swap(order[size_t(here)], order[size_t(there)]);
        std::swap(marked[size_t(here)], marked[size_t(there)]);
        ++moved;
    };
    const size_t n = positions.size();
    if (n < 2)
        return 0;
    if (up) {
        for (size_t k = 1; k < n; ++k)
            exchange(positions[k], positions[k - 1]);
    } else {
        for (size_t k = n - 1; k-- > 0;)
            exchange(positions[k], positions[k + 1]);
    }
    return moved;
}

} // namespace

void QueueEditor::WarnBusyFile()
{
    Prompt().ShowWarning(Tr("S přenášeným souborem nelze manipulovat."));
}

bool QueueEditor::RemoveQueueRow(int row, int queueCount, bool topRowAllowed)
{
    if (row < 1 || row > queueCount)
        return false;
    if (row == 1 && !topRowAllowed) {
        // Shown with QueueLock held: the worker's own removal of a sent row
        // can run inside the box and takes the lock again on this thread.
        WarnBusyFile();
        return false;
    }
    // The files below move up; numbers stay with positions, and the last
    // file leaves the one empty row behind.
    queue.removeAt(row - 1);
    return true;
}

std::vector<int> QueueEditor::BusyRows() const
{
    // Every rule below takes this as a set, so several claimed files are
    // protected as row 1 is.
    const int n = queue.count();
    std::vector<int> rows;
    if (UploadSwitch && n > 0)
        rows.push_back(0);
    if (claimed.isEmpty())
        return rows;
    // Compared in place: no copy of each stored path for a long queue.
    const auto isClaimed = [this](const TQueueRow &entry) {
        return std::any_of(claimed.cbegin(), claimed.cend(), [&entry](const QString &path) { return entry.File == path; });
    };
    for (int row = rows.empty() ? 0 : 1; row < n; ++row)
        if (isClaimed(queue.row(row)))
            rows.push_back(row);
    return rows;
}

std::vector<int> QueueEditor::validRows(std::vector<int> rows) const
{
    std::erase_if(rows, [this](int row) { return row < 0 || row >= queue.count(); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QueueEdit QueueEditor::RemoveRows(std::vector<int> rows)
{
    QueueEdit edit;
    rows = validRows(std::move(rows));
    if (rows.empty())
        return edit;
    const std::vector<int> busy = BusyRows();
    std::vector<int> going;
    std::set_difference(rows.begin(), rows.end(), busy.begin(), busy.end(), std::back_inserter(going));
    edit.BusyLeft = int(rows.size() - going.size());
    LockHold hold(QueueLock);
    if (going.empty()) {
        // With QueueLock held, as the removal of one row shows it.
        WarnBusyFile();
        edit.Refused = true;
        return edit;
    }
    queue.removeRowsAt(going);
    edit.Changed = int(going.size());
    edit.FirstChanged = going.front();
    return edit;
}

QueueEdit QueueEditor::MoveRowsUp(std::vector<int> rows)
{
    return moveByOne(std::move(rows), Step::Up);
}

QueueEdit QueueEditor::MoveRowsDown(std::vector<int> rows)
{
    return moveByOne(std::move(rows), Step::Down);
}

QueueEdit QueueEditor::moveByOne(std::vector<int> rows, Step step)
{
    QueueEdit edit;
    rows = validRows(std::move(rows));
    if (rows.empty())
        return edit;
    const int n = queue.count();
    const std::vector<int> busy = BusyRows();
    std::vector<char> isBusy(static_cast<size_t>(n), 0);
    for (int row : busy)
        isBusy[size_t(row)] = 1;
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::vector<char> marked(static_cast<size_t>(n), 0);
    std::vector<int> free;
    for (int row : rows) {
        if (isBusy[size_t(row)])
            ++edit.BusyLeft;
        else
            marked[size_t(row)] = 1;
    }
    for (int row = 0; row < n; ++row)
        if (!isBusy[size_t(row)])
            free.push_back(row);

    const bool up = step == Step::Up;
    edit.Changed = stepAmong(free, order, marked, up);
    if (edit.Changed == 0) {
        // Only the files in transfer are in the way when the same step,
        // with every row free to move, would move a file.
        std::vector<int> all(static_cast<size_t>(n));
        std::iota(all.begin(), all.end(), 0);
        std::vector<int> anyOrder = all;
        std::vector<char> anyMarked(static_cast<size_t>(n), 0);
        for (int row : rows)
            anyMarked[size_t(row)] = 1;
        if (!busy.empty() && stepAmong(all, anyOrder, anyMarked, up) > 0) {
            WarnBusyFile();
            edit.Refused = true;
        }
        return edit;
    }
    applyOrder(order);
    return edit;
}

QueueEdit QueueEditor::MoveRowsTo(std::vector<int> rows, int destination)
{
    QueueEdit edit;
    rows = validRows(std::move(rows));
    if (rows.empty())
        return edit;
    const int n = queue.count();
    destination = std::clamp(destination, 0, n);
    const std::vector<int> busy = BusyRows();
    std::vector<char> isBusy(static_cast<size_t>(n), 0);
    for (int row : busy)
        isBusy[size_t(row)] = 1;
    std::vector<char> moving(static_cast<size_t>(n), 0);
    std::vector<int> movers;
    for (int row : rows) {
        if (isBusy[size_t(row)]) {
            ++edit.BusyLeft;
        } else {
            moving[size_t(row)] = 1;
            movers.push_back(row);
        }
    }
    if (movers.empty()) {
        WarnBusyFile();
        edit.Refused = true;
        return edit;
    }
    // The rows that are not busy, the moving files taken out and put back
    // in before the first one that stood at the destination or below it.
    std::vector<int> free;
    std::vector<int> rest;
    size_t insertAt = 0;
    for (int row = 0; row < n; ++row) {
        if (isBusy[size_t(row)])
            continue;
        free.push_back(row);
        if (moving[size_t(row)])
            continue;
        if (row < destination)
            ++insertAt;
        rest.push_back(row);
    }
    rest.insert(rest.begin() + std::ptrdiff_t(insertAt), movers.begin(), movers.end());
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    for (size_t k = 0; k < free.size(); ++k)
        order[size_t(free[k])] = rest[k];
    for (int row = 0; row < n; ++row)
        if (moving[size_t(order[size_t(row)])] && order[size_t(row)] != row)
            ++edit.Changed;
    if (edit.Changed > 0)
        applyOrder(order);
    return edit;
}

bool QueueEditor::RequeueRow(int row)
{
    const int n = queue.count();
    if (row < 0 || row >= n - 1)
        return false;
    std::vector<int> order;
    order.reserve(size_t(n - row));
    for (int from = row + 1; from < n; ++from)
        order.push_back(from);
    order.push_back(row);
    LockHold hold(QueueLock);
    queue.rearrange(row, order);
    return true;
}

void QueueEditor::applyOrder(const std::vector<int> &order)
{
    size_t first = 0;
    while (first < order.size() && order[first] == int(first))
        ++first;
    size_t last = order.size();
    while (last > first && order[last - 1] == int(last - 1))
        --last;
    if (first == last)
        return;
    LockHold hold(QueueLock);
    queue.rearrange(int(first), std::vector<int>(order.begin() + std::ptrdiff_t(first), order.begin() + std::ptrdiff_t(last)));
}

void QueueEditor::ClearQueue()
{
    UploadSwitch = false;
    queue.setSending(false);
    // One removal of every row at once: row 1 again and again would make the
    // views shift the rest each time.
    LockHold hold(QueueLock);
    queue.clear();
}
