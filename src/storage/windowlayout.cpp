// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/windowlayout.h"

#include "storage/inifile.h"

#include <QStringList>

namespace {

// Turns the main window's saved look into a WindowLayout and back, through an IniFile the caller
// owns. Reading checks each value, or pair of values, on its own, so a bad one falls back to its
// default without spoiling the rest. Writing leaves out a size or place that is not set, but
// writes an empty text for an empty list of widths or an unset sort. Nothing here touches the
// disk: the caller reads the file before and saves it after.
constexpr QStringView Window = u"window";
constexpr QStringView Global = u"global";
// Far beyond any screen: a larger number is no size of ours.
constexpr int MaxExtent = 100000;

// A layout's HistorySortColumn is an index into this array, for reading and for writing: 1 is
// "file".
const QStringView SortColumns[] = {u"time", u"file", u"url", u"result"};

// INT32_MIN is the fallback because it lies below both limits in use, 1 and -MaxExtent, so it
// cannot hide a usable value. With a lowest of 1, "width=0" gives nothing.
std::optional<int> number(const IniFile &ini, QStringView key, int lowest)
{
    constexpr int32_t Missing = INT32_MIN;
    const int32_t value = ini.readInteger(Window, key, Missing);
    if (value == Missing || value < lowest || value > MaxExtent)
        return std::nullopt;
    return int(value);
}

// One bad part empties the whole list, since dropping only that part would shift the later widths
// to the wrong columns: "40,520,67" gives three widths, "40,,67" none.
QList<int> widths(const IniFile &ini, QStringView key)
{
    QList<int> list;
    const QString text = ini.readString(Window, key, QString());
    if (text.trimmed().isEmpty())
        return list;
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int width = part.trimmed().toInt(&ok);
        if (!ok || width < 1 || width > MaxExtent)
            return {};
        list.append(width);
    }
    return list;
}

QString widthsText(const QList<int> &list)
{
    QStringList parts;
    for (int width : list)
        parts << QString::number(width);
    return parts.join(QLatin1Char(','));
}

} // namespace

WindowLayout ReadWindowLayout(const IniFile &ini)
{
    WindowLayout layout;
    // A width without a usable height, or the reverse, leaves Size unset.
    const auto width = number(ini, u"width", 1), height = number(ini, u"height", 1);
    if (width && height)
        layout.Size = QSize(*width, *height);
    // Negative places are accepted, as a screen may lie left of or above the first one.
    const auto x = number(ini, u"x", -MaxExtent), y = number(ini, u"y", -MaxExtent);
    if (x && y)
        layout.Position = QPoint(*x, *y);
    layout.Maximized = ini.readBool(Window, u"maximized", false);
    layout.PageShown = ini.readString(Window, u"page", QString()).trimmed().compare(u"history", Qt::CaseInsensitive) == 0
                           ? WindowLayout::Page::History
                           : WindowLayout::Page::Queue;
    layout.QueueColumns = widths(ini, u"queuecolumns");
    layout.HistoryColumns = widths(ini, u"historycolumns");

    // "file,desc" gives column 1, descending. An empty text splits into a single part and
    // "file,up" has no known order, so both keep the stored order.
    const QStringList sort = ini.readString(Global, u"historysort", QString()).split(QLatin1Char(','));
    if (sort.size() == 2) {
        const QString order = sort[1].trimmed();
        const bool ascending = order.compare(u"asc", Qt::CaseInsensitive) == 0;
        const bool descending = order.compare(u"desc", Qt::CaseInsensitive) == 0;
        for (int column = 0; column < int(std::size(SortColumns)); ++column)
            if (sort[0].trimmed().compare(SortColumns[column], Qt::CaseInsensitive) == 0 && (ascending || descending)) {
                layout.HistorySortColumn = column;
                layout.HistorySortDescending = descending;
            }
    }
    return layout;
}

void WriteWindowLayout(IniFile &ini, const WindowLayout &layout)
{
    // An unset size leaves the keys already in the file as they are.
    if (layout.Size) {
        ini.writeInteger(Window, u"width", layout.Size->width());
        ini.writeInteger(Window, u"height", layout.Size->height());
    }
    if (layout.Position) {
        ini.writeInteger(Window, u"x", layout.Position->x());
        ini.writeInteger(Window, u"y", layout.Position->y());
    }
    ini.writeBool(Window, u"maximized", layout.Maximized);
    ini.writeString(Window, u"page",
                    layout.PageShown == WindowLayout::Page::History ? QStringLiteral("history") : QStringLiteral("queue"));
    ini.writeString(Window, u"queuecolumns", widthsText(layout.QueueColumns));
    ini.writeString(Window, u"historycolumns", widthsText(layout.HistoryColumns));
    // The range is checked before the array is indexed; -1 ends as an empty text.
    const bool sorted = layout.HistorySortColumn >= 0 && layout.HistorySortColumn < int(std::size(SortColumns));
    ini.writeString(Global, u"historysort",
                    sorted ? SortColumns[layout.HistorySortColumn].toString() + QLatin1Char(',')
                                 + (layout.HistorySortDescending ? QStringLiteral("desc") : QStringLiteral("asc"))
                           : QString());
}
