// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/historyview.h"

#include "core/datetimekey.h"
#include "core/textfold.h"

#include <algorithm>

namespace {

// Shows a history filtered and sorted by keeping lists of source row numbers, never copies of
// rows. The ordered list holds the rows taken in so far in sort order and stays empty while they
// are in history order; the shown list is the part of them the filter accepts, in the same order.
// The taken count says how many source rows both lists cover. Signals from the source either add
// new rows or rebuild everything, while filtering and sorting change the lists between the notices
// views expect. With nothing shown, one empty row stands in.
QAnyStringView cell(const THistoryRow &row, int column)
{
    switch (column) {
    case HistoryModel::ColumnTime:
        return row.Time.view();
    case HistoryModel::ColumnFile:
        return row.File.view();
    case HistoryModel::ColumnUrl:
        return row.Url.view();
    default:
        return row.Result;
    }
}

} // namespace

HistoryViewModel::HistoryViewModel(HistoryModel &history, QObject *parent) : QAbstractTableModel(parent), source(history)
{
    resultTexts[size_t(Result::Sent)] = {QStringLiteral("v pořádku")};
    resultTexts[size_t(Result::Failed)] = {QStringLiteral("chyba přenosu")};
    resultTexts[size_t(Result::Stopped)] = {QStringLiteral("zastaveno")};
    // Takes in the rows the history already has; no view can be attached during construction, so
    // no reset is announced.
    rebuild();

    connect(&source, &QAbstractItemModel::rowsInserted, this, &HistoryViewModel::takeNewRows);
    connect(&source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                // The first row of an empty history fills its empty row.
                if (source.count() > taken) {
                    takeNewRows();
                    return;
                }
                // Changed source rows may lie scattered here once sorted or filtered, so the whole
                // table is reported instead of a mapped range.
                if (!shown.empty())
                    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), roles);
            });
    connect(&source, &QAbstractItemModel::modelReset, this, &HistoryViewModel::resetFromHistory);
    connect(&source, &QAbstractItemModel::rowsRemoved, this, &HistoryViewModel::resetFromHistory);
    connect(&source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

HistoryViewModel::~HistoryViewModel() = default;

// Refills the shown list with the rows the test accepts, in the current order. An empty ordered
// list means history order, so the row numbers are then simply counted up. It announces nothing: a
// caller with views attached must wrap it in a reset or layout change.
template <typename Keep> void HistoryViewModel::collectShown(Keep keep)
{
    shown.clear();
    if (ordered.empty()) {
        for (int row = 0; row < taken; ++row)
            if (keep(row))
                shown.push_back(row);
    } else {
        for (int row : ordered)
            if (keep(row))
                shown.push_back(row);
    }
}

int HistoryViewModel::rowCount(const QModelIndex &parent) const
{
    // Never below one at the top level: no rows shown give 1, five give 5. Code that needs the
    // real number must look at the shown list.
    return parent.isValid() ? 0 : std::max(1, int(shown.size()));
}

int HistoryViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : HistoryModel::ColumnCount;
}

QVariant HistoryViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= HistoryModel::ColumnCount)
        return {};
    if (shown.empty())
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    return source.data(source.index(shown[size_t(index.row())], index.column()), role);
}

QVariant HistoryViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder);
    if (orientation == Qt::Horizontal)
        return source.headerData(section, orientation, role);
    return QAbstractTableModel::headerData(section, orientation, role);
}

int HistoryViewModel::sourceRow(int viewRow) const noexcept
{
    return viewRow >= 0 && size_t(viewRow) < shown.size() ? shown[size_t(viewRow)] : -1;
}

int HistoryViewModel::viewRow(int row) const
{
    // Without filter and sorting, position and source row number are the same, so no search is
    // needed. Otherwise the search is linear, because a sorted list is not ascending by row
    // number.
    if (!isFiltered() && column < 0)
        return row >= 0 && row < int(shown.size()) ? row : -1;
    const auto at = std::find(shown.begin(), shown.end(), row);
    return at == shown.end() ? -1 : int(at - shown.begin());
}

void HistoryViewModel::setResultTexts(Result kind, const QStringList &texts)
{
    // Any accepts every result and so has no texts to set.
    if (kind == Result::Any || resultTexts[size_t(kind)] == texts)
        return;
    resultTexts[size_t(kind)] = texts;
    // Only a filter on this very kind depends on its texts; otherwise the rows shown stay as they
    // are.
    if (result == kind)
        resetFromHistory();
}

bool HistoryViewModel::hasResult(int sourceRow, Result kind) const
{
    if (kind == Result::Any)
        return true;
    return sourceRow >= 0 && sourceRow < source.count()
           && resultTexts[size_t(kind)].contains(source.row(sourceRow).Result);
}

// The result must match first, then the text in either the file or the address. The needle is
// expected folded already, as setFilter stores it.
bool HistoryViewModel::accepts(int row) const
{
    const THistoryRow &r = source.row(row);
    if (result != Result::Any && !resultTexts[size_t(result)].contains(r.Result))
        return false;
    return needle.isEmpty() || ContainsFolded(r.File.view(), needle, scratch) || ContainsFolded(r.Url.view(), needle, scratch);
}

void HistoryViewModel::setFilter(const QString &newText, Result newResult)
{
    const QString newNeedle = FoldText(newText);
    // Kept as typed even when its folded form is unchanged and nothing is filtered anew.
    text = newText;
    if (newNeedle == needle && newResult == result)
        return;
    // Typing on narrows what is shown: only the rows shown can still match.
    const bool narrowing = newResult == result && newNeedle.contains(needle);
    // Set only after the narrowing test, which needs the old values, and before the filtering,
    // because accepts reads them.
    needle = newNeedle;
    result = newResult;

    beginResetModel();
    // Going from "ab" to "abc" only drops rows from the shown list, and erasing keeps their sort
    // order. Going back to "ab", or to another result, has to test all rows taken in.
    if (narrowing)
        std::erase_if(shown, [this](int row) { return !accepts(row); });
    else
        collectShown([this](int row) { return accepts(row); });
    endResetModel();
    Q_EMIT shownCountChanged();
}

int64_t HistoryViewModel::timeKey(int row) const
{
    if (!moments)
        moments = std::make_unique<DateTimeKeyReader>();
    return moments->key(source.row(row).Time.view());
}

// Says whether source row a belongs above b in the current order. Equal cells fall back to the row
// number, so no two different rows tie. Swapping for descending order reverses that too: equal
// rows 2 and 5 stand as 2, 5 ascending and 5, 2 descending. This must agree with sortedOrder, or
// the binary searches in takeNewRows would misplace a row.
bool HistoryViewModel::before(int a, int b) const
{
    if (order == Qt::DescendingOrder)
        std::swap(a, b);
    int compared = 0;
    if (column == HistoryModel::ColumnTime) {
        const int64_t ka = timeKey(a), kb = timeKey(b);
        compared = ka < kb ? -1 : ka > kb ? 1 : 0;
    } else {
        compared = NaturalCompare(cell(source.row(a), column), cell(source.row(b), column));
    }
    return compared != 0 ? compared < 0 : a < b;
}

// Fills the list with all rows taken in, sorted by the current column. The taken count and the
// column must be set before the call.
void HistoryViewModel::sortedOrder(std::vector<int> &rows) const
{
    rows.resize(size_t(taken));
    for (int i = 0; i < taken; ++i)
        rows[size_t(i)] = i;
    if (column == HistoryModel::ColumnTime) {
        // Each moment read once.
        moments = std::make_unique<DateTimeKeyReader>();
        std::vector<int64_t> keys(rows.size());
        for (int i = 0; i < taken; ++i)
            keys[size_t(i)] = moments->key(source.row(i).Time.view());
        std::sort(rows.begin(), rows.end(), [&keys](int a, int b) {
            return keys[size_t(a)] != keys[size_t(b)] ? keys[size_t(a)] < keys[size_t(b)] : a < b;
        });
    } else {
        // Each cell folded once, into one pool that lives for the sort only;
        // the entries sorted carry what a comparison needs.
        struct Entry
        {
            QStringView folded;
            QAnyStringView exact;
            int row;
        };
        QString pool;
        // Offsets and lengths rather than views, because the pool may move in memory while it
        // grows. Folded cells of 3 and 5 characters give the spans 0, 3 and 3, 5.
        std::vector<std::pair<qsizetype, qsizetype>> spans(rows.size());
        QString folded;
        for (int i = 0; i < taken; ++i) {
            FoldTextInto(cell(source.row(i), column), folded);
            spans[size_t(i)] = {pool.size(), folded.size()};
            pool += folded;
        }
        std::vector<Entry> entries(rows.size());
        // From here on the pool must not change, since the entries point into it.
        const QStringView all(pool);
        for (int i = 0; i < taken; ++i)
            entries[size_t(i)] = {all.sliced(spans[size_t(i)].first, spans[size_t(i)].second),
                                  cell(source.row(i), column), i};
        std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
            const int compared = NaturalCompareFolded(a.folded, b.folded, a.exact, b.exact);
            return compared != 0 ? compared < 0 : a.row < b.row;
        });
        for (size_t i = 0; i < entries.size(); ++i)
            rows[i] = entries[i].row;
    }
    // Ascending is a strict order over every row, so this is its exact reverse.
    if (order == Qt::DescendingOrder)
        std::reverse(rows.begin(), rows.end());
}

void HistoryViewModel::sortBy(int newColumn, Qt::SortOrder newOrder)
{
    if (newColumn < 0 || newColumn >= HistoryModel::ColumnCount)
        newColumn = -1;
    // History order has one direction only, so asking for it again, descending or not, ends at the
    // comparison below.
    if (newColumn < 0)
        newOrder = Qt::AscendingOrder;
    if (newColumn == column && newOrder == order)
        return;

    // Comes before the persistent indexes are read, as views may create some in answer to it.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection and the current row follow their rows.
    const QModelIndexList before = persistentIndexList();
    // Source rows are looked up while the shown list still has the old order; afterwards the old
    // positions would mean other rows.
    std::vector<int> beforeRows;
    beforeRows.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        beforeRows.push_back(sourceRow(index.row()));

    column = newColumn;
    order = newOrder;
    // Sorting does not change which rows are shown, so they are marked here instead of running the
    // filter again; collectShown clears the list before refilling it.
    std::vector<char> isShown(size_t(taken), 0);
    for (int row : shown)
        isShown[size_t(row)] = 1;
    if (column < 0)
        ordered.clear();
    else
        sortedOrder(ordered);
    collectShown([&isShown](int row) { return isShown[size_t(row)] != 0; });

    // The reverse of the shown list: if that is 4, 1, then place[4] is 0 and place[1] is 1. Each
    // saved index then finds its new position without a search.
    std::vector<int> place(size_t(taken), -1);
    for (size_t i = 0; i < shown.size(); ++i)
        place[size_t(shown[i])] = int(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = beforeRows[size_t(i)];
        // The empty row stays the empty row.
        const int to = row < 0 ? before[i].row() : place[size_t(row)];
        after.append(index(to, before[i].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The count comes first, since both sorting and collecting run up to it. Callers with views
// attached wrap this in a reset.
void HistoryViewModel::rebuild()
{
    taken = source.count();
    if (column < 0)
        ordered.clear();
    else
        sortedOrder(ordered);
    collectShown([this](int row) { return accepts(row); });
}

void HistoryViewModel::resetFromHistory()
{
    beginResetModel();
    rebuild();
    endResetModel();
    Q_EMIT shownCountChanged();
}

// Brings the lists up to the source's count. It serves both inserted rows and the changed row that
// fills an empty history, and does nothing when the count is already covered.
void HistoryViewModel::takeNewRows()
{
    const int count = source.count();
    if (count < taken) {
        resetFromHistory();
        return;
    }
    if (count == taken)
        return;
    if (column >= 0 && count - taken > 1) {
        // Many rows at once (a load): sorted anew.
        resetFromHistory();
        return;
    }

    const int first = taken;
    taken = count;
    std::vector<int> accepted;
    for (int row = first; row < count; ++row)
        if (accepts(row))
            accepted.push_back(row);

    if (column >= 0) {
        // One row into its place.
        const int row = first;
        // The list is already sorted, so a binary search finds the place. A row the filter rejects
        // goes in too, ready for a later change of filter.
        ordered.insert(std::lower_bound(ordered.begin(), ordered.end(), row,
                                        [this](int a, int b) { return before(a, b); }),
                       row);
        if (!accepted.empty()) {
            if (shown.empty()) {
                shown.push_back(row);
                Q_EMIT dataChanged(index(0, 0), index(0, columnCount() - 1));
            } else {
                // The shown rows follow the same order as the full list, but the position differs
                // when a filter leaves rows out, so it is searched separately.
                const auto at = std::lower_bound(shown.begin(), shown.end(), row,
                                                 [this](int a, int b) { return before(a, b); });
                const int position = int(at - shown.begin());
                beginInsertRows({}, position, position);
                shown.insert(at, row);
                endInsertRows();
            }
        }
        Q_EMIT shownCountChanged();
        return;
    }

    // Counts the accepted rows already placed, so that the one replacing the empty row is not
    // inserted twice.
    size_t next = 0;
    if (!accepted.empty() && shown.empty()) {
        // The first row shown takes the place of the empty one.
        shown.push_back(accepted[next++]);
        Q_EMIT dataChanged(index(0, 0), index(0, columnCount() - 1));
    }
    if (next < accepted.size()) {
        // With three accepted rows and nothing shown before, one is placed already, so rows 1 to 1
        // + (3 - 1) - 1 = 2 are announced.
        const int at = int(shown.size());
        beginInsertRows({}, at, at + int(accepted.size() - next) - 1);
        shown.insert(shown.end(), accepted.begin() + qsizetype(next), accepted.end());
        endInsertRows();
    }
    Q_EMIT shownCountChanged();
}
