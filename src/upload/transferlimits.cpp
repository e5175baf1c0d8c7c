// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/transferlimits.h"

#include <QStringList>

using std::chrono::milliseconds;

namespace {

// A time of at least a millisecond and at most a day; none otherwise.
std::optional<milliseconds> readTime(QStringView text)
{
    bool ok = false;
    const qlonglong ms = text.trimmed().toLongLong(&ok);
    // The parse fails on empty text, a fraction or a unit such as "5s"; a parsed number must lie
    // between 1 and 86,400,000.
    if (!ok || ms < 1 || ms > 24LL * 3600 * 1000)
        return std::nullopt;
    return milliseconds(ms);
}

} // namespace

// Starts from the defaults and overwrites them item by item, so a repeated key keeps its last
// readable value and an unknown key changes nothing.
TransferLimits TransferLimits::FromText(const QString &text)
{
    TransferLimits limits;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0).trimmed();
        // Takes all after the first '=', so "connect=1=2" yields "1=2", which readTime refuses;
        // without '=' it is empty and refused too.
        const QString value = item.section(QLatin1Char('='), 1);
        if (key == QLatin1String("waits") || key == QLatin1String("outage")) {
            Waits waits;
            for (const QString &piece : value.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                const auto wait = readTime(piece);
                if (!wait) {
                    // One unreadable piece drops the whole list: "waits=100/x/200" leaves
                    // RetryWaits as it was, not cut to 100.
                    waits.clear();
                    break;
                }
                waits.push_back(*wait);
            }
            // Also catches "outage=" with no pieces, so a list set here has at least one wait.
            if (waits.empty())
                continue;
            if (key == QLatin1String("waits"))
                limits.RetryWaits = std::move(waits);
            else
                limits.OutageWaits = std::move(waits);
            continue;
        }
        const auto time = readTime(value);
        if (!time)
            continue;
        if (key == QLatin1String("connect"))
            limits.Connect = *time;
        else if (key == QLatin1String("stall"))
            limits.Stall = *time;
        else if (key == QLatin1String("answer"))
            limits.AnswerWait = *time;
        else if (key == QLatin1String("deadline"))
            limits.AnswerDeadline = *time;
        else if (key == QLatin1String("pages"))
            limits.ResultPageSpan = *time;
    }
    return limits;
}

const TransferLimits &TransferLimits::InForce()
{
    // Initialised once, even when threads race; later changes to the environment have no effect.
    static const TransferLimits limits = FromText(qEnvironmentVariable("PARCELO_UPLOADER_TEST_TIMES"));
    return limits;
}
