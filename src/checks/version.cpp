// SPDX-License-Identifier: GPL-3.0-or-later

#include "checks/version.h"

#include "buildconfig.h"
#include "core/strtoint.h"
#include "core/texttrim.h"

#include <QStandardPaths>

#include <vector>

// Gives the program's own version text, compares version texts, and builds folder paths that end
// with a slash. The comparison first splits both texts into parts and then reads each pair of
// parts as numbers.
QString FileVersionText()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(unsigned(PARCELO_VERSION_MAJOR))
        .arg(unsigned(PARCELO_VERSION_MINOR))
        .arg(unsigned(PARCELO_VERSION_PATCH))
        .arg(unsigned(PARCELO_VERSION_TWEAK));
}

namespace {

// A part ends at each "." and at each run of blanks; blanks at both ends are
// dropped, and a "." at the very end gives one last, empty part.
std::vector<QStringView> splitVersion(QStringView whole)
{
    const QStringView text = TrimmedOfControls(whole);
    const qsizetype end = text.size();
    std::vector<QStringView> parts;
    // Empty text gives no parts at all, so it compares as 0 with every version.
    if (end == 0)
        return parts;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < end) {
        if (text[i] == u'.') {
            parts.push_back(text.mid(start, i - start));
            start = ++i;
        } else if (IsBlankOrControl(text[i])) {
            // A blank right after a "." closes an empty part: "1. 2" splits into "1", "" and "2",
            // and the middle part counts as 0.
            parts.push_back(text.mid(start, i - start));
            while (i < end && IsBlankOrControl(text[i]))
                ++i;
            start = i;
        } else {
            ++i;
        }
    }
    // The last part has no separator behind it, so the loop leaves it to be added here.
    parts.push_back(text.mid(start, end - start));
    return parts;
}

} // namespace

int CompareVersions(const QString &a, const QString &b)
{
    const auto partsA = splitVersion(a);
    const auto partsB = splitVersion(b);
    // Parts beyond the shorter text are ignored: 1.2 against 1.2.5 gives 0.
    const size_t n = std::min(partsA.size(), partsB.size());
    for (size_t i = 0; i < n; ++i) {
        const int32_t x = StrToIntDef(partsA[i], 0);
        const int32_t y = StrToIntDef(partsB[i], 0);
        // The first differing pair decides, as numbers and not as text: 1.10 is newer than 1.9.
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
