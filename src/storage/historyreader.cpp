// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/historyreader.h"

#include "storage/historyfile.h"

// Passes rows between threads without a lock: take() joins before it touches them, and `reading`,
// declared last, starts after the other fields exist and is joined before they are destroyed.
HistoryReader::HistoryReader(const QString &path, qint64 upTo, std::function<void()> read)
    : reading([this, path, upTo, read = std::move(read)] {
          readable = ReadHistoryRows(path, rows, upTo);
          if (read)
              read();
      })
{
}

HistoryReader::~HistoryReader() = default;

bool HistoryReader::take(std::deque<THistoryRow> &taken)
{
    if (reading.joinable())
        reading.join();
    taken = std::move(rows);
    rows.clear();
    return readable;
}
