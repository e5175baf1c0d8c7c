// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

// Reads back the moment a history row's time cell stands for, as a number
// that orders moments: yyyyMMddhhmmsszzz. The cell was written by
// DateTimeText in the locale of that run; the reader follows the order of
// the fields in the default locale's formats now in force, and a text
// written elsewhere (day first, year first, month first) is read in the
// first of those orders that gives a valid date. Cheap enough per row for
// sorting a long history: no date object is built.
//
// One reader per thread: it is made from the default locale of the moment
// and is not shared.
class DateTimeKeyReader
{
public:
    // The formats of DateTimeText in the default locale now in force.
    DateTimeKeyReader();

    // -1 for a text that is no moment.
    int64_t key(QAnyStringView text) const;

private:
    int64_t keyOf(QStringView text) const;
    enum class Field { Day, Month, Year };
    static int64_t compose(const std::vector<int64_t> &numbers, const std::vector<Field> &order, int month,
                           int hourShift);

    std::vector<Field> dateOrder;
    bool monthByName = false;
    QStringList monthNames; // folded: 24 per form (each month's name and its standalone name), long, then short
    QStringList am, pm;     // folded: the locale's texts and the English ones
};
