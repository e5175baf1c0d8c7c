// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/transferstatus.h"

#include "core/datetimetext.h"
#include "core/format.h"
#include "core/translate.h"

#include <QLocale>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Turns an upload's raw counts into the values and texts of the status panels. ShowProgress,
// ShowPhaseEnd and ShowIdle write the speed, share and time fields of a StatusPanelState, leaving
// its connection and wait fields alone; PanelText and WaitText read the state and make the text
// afresh, so a change of language needs no new counts. The queue's line takes its time from
// QueueRemainingMs by way of QueueTotalsText. ToBarUnits fits 64-bit counts to the progress bar.
constexpr int64_t MsPerDay = 24LL * 3600 * 1000;

} // namespace

// With 512 KiB of 2 MiB sent after 2 s, the share is 25, the speed 256 KiB/s and the time left (4
// - 1) * 2 s = 6000 ms.
void ShowProgress(StatusPanelState &panels, int64_t fileSize, int64_t bytesSent, std::chrono::nanoseconds elapsed)
{
    if (fileSize == 0 || bytesSent <= 0)
        return;
    const double share = std::trunc(double(bytesSent) * 100.0 / double(fileSize));
    panels.SharePercent = uint64_t(std::max(0.0, share));
    if (elapsed <= std::chrono::seconds(1))
        return;

    const double seconds = std::chrono::duration<double>(elapsed).count();
    panels.SpeedKiB = double(bytesSent) / seconds / 1024.0;
    // The rest is taken to go at the average speed of the phase so far.
    const double remaining = (double(fileSize) / double(bytesSent) - 1.0) * seconds * 1000.0;
    // Once more bytes are out than fileSize says, the estimate is negative, and its sign is
    // dropped here. The remainder by a day turns 25 hours into 1 hour.
    const int64_t ms = std::llabs(std::llround(remaining));
    panels.TimeShown = StatusPanelState::Time::Remaining;
    panels.RemainingMs = ms % MsPerDay;
}

// RemainingMs keeps its last value, which does no harm: PanelText reads it only while TimeShown is
// Remaining.
void ShowPhaseEnd(StatusPanelState &panels)
{
    panels.SpeedKiB.reset();
    panels.SharePercent.reset();
    panels.TimeShown = StatusPanelState::Time::Ending;
}

void ShowIdle(StatusPanelState &panels)
{
    panels.SpeedKiB.reset();
    panels.SharePercent.reset();
    panels.TimeShown = StatusPanelState::Time::Idle;
}

QString PanelText(const StatusPanelState &panels, int panel)
{
    switch (panel) {
    case 0:
        // The connection is there; what matters now is the service.
        if (panels.WaitShown == StatusPanelState::Wait::Answer)
            return WaitText(panels);
        return panels.Connected ? Tr("Připojen") : Tr("Odpojen");
    case 1:
        return panels.SpeedKiB ? Format(Tr("Rychlost: %1.1f kB/s"), {*panels.SpeedKiB}) : Tr("Rychlost:");
    case 2:
        return panels.SharePercent ? Format(Tr("Přeneseno: %5u%%"), {*panels.SharePercent}) : Tr("Přeneseno:");
    case 3:
        switch (panels.TimeShown) {
        case StatusPanelState::Time::Idle:
            return Tr("Do konce:");
        case StatusPanelState::Time::Ending:
            // The file is out; nothing is being finished while the service works.
            if (panels.WaitShown == StatusPanelState::Wait::Answer)
                return Tr("Do konce:");
            return Tr("Do konce: ukončuji přenos");
        case StatusPanelState::Time::Remaining:
            return Format(Tr("Do konce: %s"), {RemainingTimeText(panels.RemainingMs)});
        }
        break;
    default:
        break;
    }
    // A panel number outside 0 to 3 ends here with an empty text.
    return {};
}

QString WaitText(const StatusPanelState &panels)
{
    switch (panels.WaitShown) {
    case StatusPanelState::Wait::None:
        break;
    case StatusPanelState::Wait::Retry:
        if (panels.RetryUnreached)
            return Format(Tr("Služba je nedostupná, nový pokus za %d s (%d/%d)"),
                          {panels.RetrySeconds, panels.Retry, panels.Retries});
        return Format(Tr("Nový pokus za %d s (%d/%d)"), {panels.RetrySeconds, panels.Retry, panels.Retries});
    case StatusPanelState::Wait::Outage:
        return Format(Tr("Služba je nedostupná, další pokus v %s (za %d s)"),
                      {DateTimeLocale().toString(QDateTime::fromMSecsSinceEpoch(panels.NextTryMs).time(),
                                                 LongTimeFormat()),
                       panels.RetrySeconds});
    case StatusPanelState::Wait::Network:
        return Tr("Čekám na připojení k síti");
    case StatusPanelState::Wait::Answer:
        return Tr("Čekám na odpověď služby…");
    case StatusPanelState::Wait::ResultPage:
        return Format(Tr("Stránka s výsledkem: nový pokus za %d s"), {panels.RetrySeconds});
    }
    return {};
}

namespace {

// Expects a count that is not negative; both callers take the absolute value first. 3725000 ms
// gives 1, 62 % 60 = 2 and 3725 % 60 = 5, so "01:02:05" with a colon as separator.
QString hoursMinutesSeconds(int64_t ms)
{
    const QString separator = LocaleTimeSeparator();
    const auto two = [](int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(ms / 3600000) + separator + two(ms / 60000 % 60) + separator + two(ms / 1000 % 60);
}

} // namespace

QString RemainingTimeText(int64_t milliseconds)
{
    const int64_t ms = std::llabs(milliseconds);
    return hoursMinutesSeconds(ms) + QLatin1Char('.') + QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString RemainingSecondsText(int64_t milliseconds)
{
    const int64_t ms = std::llabs(milliseconds);
    // Rounded up before the split, so that the carry reaches the minutes: 59001 ms becomes 60000
    // and reads 00:01:00, while an exact 59000 stays 00:00:59.
    return hoursMinutesSeconds(ms / 1000 * 1000 + (ms % 1000 ? 1000 : 0));
}

QString QueueTotalsText(int files, uint64_t bytes, std::optional<int64_t> remainingMs)
{
    if (files <= 0)
        return Tr("Fronta je prázdná");
    const QString count = QLocale().toString(files);
    const QString size = FormatFileSize(bytes);
    if (!remainingMs)
        return Format(TrPlural("Ve frontě %s soubor, %s", "Ve frontě %s soubory, %s", "Ve frontě %s souborů, %s",
                               files),
                      {count, size});
    return Format(TrPlural("Ve frontě %s soubor, %s, celkem zbývá %s", "Ve frontě %s soubory, %s, celkem zbývá %s",
                           "Ve frontě %s souborů, %s, celkem zbývá %s", files),
                  {count, size, RemainingSecondsText(*remainingMs)});
}

// For 1000 bytes queued, 400 of them out, at 250 bytes per second: 600 / 250 = 2.4 s, so 2400 ms.
std::optional<int64_t> QueueRemainingMs(uint64_t queueBytes, uint64_t sentOfFirst, double bytesPerSecond)
{
    // Written as a negation so that NaN, which fails every comparison, is turned away along with
    // zero and negative speeds.
    if (!(bytesPerSecond > 0) || !std::isfinite(bytesPerSecond))
        return std::nullopt;
    // The subtraction is unsigned and would wrap to a huge count if more were sent than the queue
    // holds.
    const uint64_t left = queueBytes > sentOfFirst ? queueBytes - sentOfFirst : 0;
    const double ms = std::ceil(double(left) / bytesPerSecond * 1000.0);
    // Beyond what the text can hold, the largest it holds.
    return ms < 9.0e15 ? int64_t(ms) : int64_t(9.0e15);
}

QString LocaleTimeSeparator()
{
    // What stands between the hour and the minute fields of the locale's
    // time format, when it is plain punctuation.
    const QString format = QLocale().timeFormat(QLocale::LongFormat);
    const qsizetype small = format.indexOf(QLatin1Char('h'));
    const qsizetype capital = format.indexOf(QLatin1Char('H'));
    // The earlier of the two letters that occur; a missing one is -1 and must not win the minimum.
    const qsizetype hour = small < 0 ? capital : capital < 0 ? small : std::min(small, capital);
    if (hour < 0)
        return QStringLiteral(":");
    qsizetype begin = hour;
    while (begin < format.size() && (format[begin] == QLatin1Char('h') || format[begin] == QLatin1Char('H')))
        ++begin;
    const qsizetype minute = format.indexOf(QLatin1Char('m'), begin);
    // Covers both a format without minutes (-1) and one where they follow the hour letters
    // directly.
    if (minute <= begin)
        return QStringLiteral(":");
    const QString between = format.mid(begin, minute - begin);
    for (const QChar c : between)
        if (c.isLetterOrNumber() || c == QLatin1Char('\'') || c.isSpace())
            return QStringLiteral(":");
    return between;
}

// One shift serves both numbers, so their ratio holds and Value cannot pass Maximum. A maximum of
// 2^32 needs a shift of 2 and becomes 1073741824; a position of 2^31 becomes 536870912, still
// half.
BarUnits ToBarUnits(int64_t maximum, int64_t position)
{
    maximum = std::max<int64_t>(maximum, 1);
    position = std::clamp<int64_t>(position, 0, maximum);
    int shift = 0;
    while ((maximum >> shift) > INT_MAX)
        ++shift;
    return {int(std::max<int64_t>(maximum >> shift, 1)), int(position >> shift)};
}
