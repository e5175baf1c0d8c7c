// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/datetimekey.h"

#include "core/compacttext.h"
#include "core/datetimetext.h"
#include "core/textfold.h"

#include <QLocale>

#include <array>

namespace {

// ASCII digits only, since keyOf() subtracts u'0' to get a digit's value.
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

DateTimeKeyReader::DateTimeKeyReader()
{
    const QLocale locale = DateTimeLocale();
    // Two entries per month, long form first: keyOf() works out the month from the position in
    // this list, so an empty or repeated name must stay in.
    for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat})
        for (int month = 1; month <= 12; ++month) {
            monthNames << FoldText(locale.monthName(month, type));
            monthNames << FoldText(locale.standaloneMonthName(month, type));
        }
    // Empty texts are left out because every string contains the empty one, which would make each
    // cell match.
    for (const QString &text : {locale.amText(), QStringLiteral("am")})
        if (!text.isEmpty() && !am.contains(FoldText(text)))
            am << FoldText(text);
    for (const QString &text : {locale.pmText(), QStringLiteral("pm")})
        if (!text.isEmpty() && !pm.contains(FoldText(text)))
            pm << FoldText(text);

    const QString dateFormat = ShortDateFormat();
    // The order of the date's fields; quoted text and names of days are no fields.
    bool quoted = false;
    // Reads the format as runs of one letter: "dd.MM.yyyy" gives Day, Month, Year, while a "ddd"
    // run, a day's name, adds no field. A doubled quote flips the flag twice and so changes
    // nothing.
    for (qsizetype i = 0; i < dateFormat.size();) {
        const QChar c = dateFormat[i];
        if (c == u'\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < dateFormat.size() && dateFormat[i + run] == c)
            ++run;
        if (!quoted) {
            if (c == u'd' && run <= 2)
                dateOrder.push_back(Field::Day);
            else if (c == u'M') {
                dateOrder.push_back(Field::Month);
                // Three or more M's mean a name, so the month will have no number in the cell.
                monthByName = monthByName || run >= 3;
            } else if (c == u'y')
                dateOrder.push_back(Field::Year);
        }
        i += run;
    }
    if (dateOrder.size() != 3)
        dateOrder = {Field::Day, Field::Month, Field::Year};
}

// Returns the key, or -1 when the numbers do not fit this order. A month above 0 was found by
// name; with 0 it is taken from the numbers.
int64_t DateTimeKeyReader::compose(const std::vector<int64_t> &numbers, const std::vector<Field> &order, int month,
                                   int hourShift)
{
    // The date's numbers first, in the order given (a month given by name
    // takes none), then hours, minutes, seconds and milliseconds.
    size_t next = 0;
    int64_t day = -1, year = -1;
    for (Field field : order) {
        if (field == Field::Month && month > 0)
            continue;
        if (next >= numbers.size())
            return -1;
        const int64_t value = numbers[next++];
        switch (field) {
        case Field::Day:
            day = value;
            break;
        case Field::Month:
            month = int(value);
            break;
        case Field::Year:
            year = value;
            break;
        }
    }
    std::array<int64_t, 4> time{0, 0, 0, 0};
    for (size_t i = 0; i < time.size() && next < numbers.size(); ++i)
        time[i] = numbers[next++];
    // A date with a numeric month needs at least five numbers, one with a named month four. The
    // loop above has already taken the date's numbers, so the unsigned subtraction cannot wrap.
    if (next != numbers.size() || numbers.size() - (order.size() - (month > 0 ? 1 : 0)) < 2)
        return -1; // numbers left over, or no hour and minute
    if (year >= 0 && year < 100)
        year += 2000;
    int64_t hour = time[0];
    // 3 PM becomes 15 and 12 PM stays 12; 12 AM becomes 0. An hour already past 12 is left as it
    // is.
    if (hourShift > 0 && hour < 12)
        hour += 12;
    else if (hourShift < 0 && hour == 12)
        hour = 0;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0 || year > 9999 || hour > 23 || time[1] > 59
        || time[2] > 60 || time[3] > 999)
        return -1;
    // Each field has a fixed width, so comparing keys compares moments: 5 March 2024, 14:07:09
    // gives 20240305140709000, which fits in 64 bits.
    return ((((((year * 100 + month) * 100 + day) * 100 + hour) * 100 + time[1]) * 100 + time[2]) * 1000) + time[3];
}

int64_t DateTimeKeyReader::key(QAnyStringView text) const
{
    // Widened into a buffer that a sort over many rows reuses.
    thread_local QString wide;
    return keyOf(Utf16Of(text, wide));
}

int64_t DateTimeKeyReader::keyOf(QStringView text) const
{
    std::vector<int64_t> numbers;
    numbers.reserve(8);
    for (qsizetype i = 0; i < text.size();) {
        if (!isDigit(text[i])) {
            ++i;
            continue;
        }
        int64_t value = 0;
        qsizetype digits = 0;
        // Only the first nine digits are added up, so the value cannot overflow; the loop still
        // runs to the end of the number, which is then refused.
        for (; i < text.size() && isDigit(text[i]); ++i, ++digits)
            if (digits < 9)
                value = value * 10 + (text[i].unicode() - u'0');
        if (digits >= 9 || numbers.size() >= 8)
            return -1;
        numbers.push_back(value);
    }
    // Day, year, hour and minute are the least a cell can have, when its month is a name.
    if (numbers.size() < 4)
        return -1;

    // Words: a month's name, the half of the day.
    int month = 0, hourShift = 0;
    bool letters = false;
    // A cell without letters skips the folding and the searches below.
    for (const QChar c : text)
        letters = letters || c.isLetter();
    if (letters) {
        const QString folded = FoldText(text);
        if (monthByName) {
            // The longest name that occurs, so "June" wins over "Jun".
            qsizetype longest = 0;
            for (qsizetype i = 0; i < monthNames.size(); ++i)
                if (monthNames[i].size() > longest && !monthNames[i].isEmpty() && folded.contains(monthNames[i])) {
                    longest = monthNames[i].size();
                    // 24 entries per form, two per month: entries 4 and 5 give 3, March, and so do
                    // 28 and 29 in the short form.
                    month = int(i % 24 / 2) + 1;
                }
        }
        auto anyOf = [&folded](const QStringList &texts) {
            for (const QString &t : texts)
                if (folded.contains(t))
                    return true;
            return false;
        };
        if (anyOf(pm))
            hourShift = 1;
        else if (anyOf(am))
            hourShift = -1;
    }

    if (monthByName && !month)
        return -1;
    // With named months this answer is final, even -1, as the orders below expect a number for the
    // month. Otherwise the locale's order goes first and decides cells such as 03/04/2024 that fit
    // several.
    if (const int64_t key = compose(numbers, dateOrder, month, hourShift); key >= 0 || monthByName)
        return key;
    // Written in another locale: the other common orders.
    for (const std::vector<Field> &order : {std::vector<Field>{Field::Day, Field::Month, Field::Year},
                                            std::vector<Field>{Field::Year, Field::Month, Field::Day},
                                            std::vector<Field>{Field::Month, Field::Day, Field::Year}})
        if (order != dateOrder)
            if (const int64_t key = compose(numbers, order, 0, hourShift); key >= 0)
                return key;
    return -1;
}
