#include "checks/version.h"

#include "buildconfig.h"
#include "core/strtoint.h"

#include <QStandardPaths>

#include <vector>

QString FileVersionText(const QString &)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(unsigned(PARCELO_VERSION_MAJOR))
        .arg(unsigned(PARCELO_VERSION_MINOR))
        .arg(unsigned(PARCELO_VERSION_PATCH))
        .arg(unsigned(PARCELO_VERSION_TWEAK));
}

namespace {

bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

// A part ends at each "." and at each run of blanks; blanks at both ends are
// dropped, and a "." at the very end gives one last, empty part.
std::vector<QStringView> splitVersion(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    std::vector<QStringView> parts;
    if (begin == end)
        return parts;
    qsizetype start = begin;
    qsizetype i = begin;
    while (i < end) {
        if (text[i] == u'.') {
            parts.push_back(text.mid(start, i - start));
            start = ++i;
        } else if (isBlank(text[i])) {
            parts.push_back(text.mid(start, i - start));
            while (i < end && isBlank(text[i]))
                ++i;
            start = i;
        } else {
            ++i;
        }
    }
    parts.push_back(text.mid(start, end - start));
    return parts;
}

} // namespace

int CompareVersions(const QString &a, const QString &b)
{
    const auto partsA = splitVersion(a);
    const auto partsB = splitVersion(b);
    const size_t n = std::min(partsA.size(), partsB.size());
    for (size_t i = 0; i < n; ++i) {
        const int32_t x = StrToIntDef(partsA[i], 0);
        const int32_t y = StrToIntDef(partsB[i], 0);
        if (x > y)
            return 1;
        if (x < y)
            return -1;
    }
    return 0;
}

QString AddTrailingSeparator(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString DocumentsFolder()
{
    return AddTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}
