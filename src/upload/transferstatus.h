// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

// Plain values, made on the user-interface thread from the worker's counts.

// What the four status panels show, kept apart from their texts so that the
// texts can be made again in another language. Panel 0 is the connection,
// 1 the speed, 2 the share sent, 3 the time remaining.
struct StatusPanelState
{
    enum class Time { Idle, Ending, Remaining };

    bool Connected = false;
    std::optional<double> SpeedKiB;        // 1,024 bytes per second; none: "Rychlost:"
    std::optional<uint64_t> SharePercent;  // none: "Přeneseno:"
    Time TimeShown = Time::Idle;           // "Do konce:", "... ukončuji přenos", "... %s"
    int64_t RemainingMs = 0;               // without sign and whole days

    // What the worker waits for, shown beside the four panels; the answer
    // of the service in panel 0 instead of the connection.
    enum class Wait { None, Retry, Network, Answer, ResultPage, Outage };
    Wait WaitShown = Wait::None;
    int RetrySeconds = 0; // left before the retry, or before the result page is asked for again
    int Retry = 0;        // the retry to come, from 1
    int Retries = 0;      // how many are allowed
    bool RetryUnreached = false; // the try before the retry's wait could not reach the service
    int64_t NextTryMs = 0;       // the outage's next try, milliseconds since the epoch

    bool operator==(const StatusPanelState &) const = default;
};

// One progress event while a file is shown: the share always; speed and
// remaining time once more than one second of the phase has passed, else
// those two keep what they showed. Nothing changes when fileSize is 0 or no
// byte has moved yet.
void ShowProgress(StatusPanelState &panels, int64_t fileSize, int64_t bytesSent, std::chrono::nanoseconds elapsed);
// The end of a phase.
void ShowPhaseEnd(StatusPanelState &panels);
// After an upload.
void ShowIdle(StatusPanelState &panels);

// The text of one panel (0 to 3) in the language in force.
QString PanelText(const StatusPanelState &panels, int panel);
// What the worker waits for, in the language in force: "Nový pokus za 8 s
// (2/3)", "Čekám na připojení k síti", "Čekám na odpověď služby…", ..., or
// nothing.
QString WaitText(const StatusPanelState &panels);

// "hh:mm:ss.zzz" with the locale's time separator; hours beyond 99 keep
// their digits.
QString RemainingTimeText(int64_t milliseconds);
// "hh:mm:ss" the same way, a started second counted whole.
QString RemainingSecondsText(int64_t milliseconds);

// The line of the queue's totals: "Ve frontě 40 souborů, 12,4 GiB", and
// while the whole queue's remaining time is known ", celkem zbývá 01:52:10";
// "Fronta je prázdná" for none. The count with the locale's grouping.
QString QueueTotalsText(int files, uint64_t bytes, std::optional<int64_t> remainingMs);

// How long the queue's bytes still take at the speed, less what of the file
// in transfer is already out; none without a speed.
std::optional<int64_t> QueueRemainingMs(uint64_t queueBytes, uint64_t sentOfFirst, double bytesPerSecond);

// The separator between hours and minutes in the locale's time format;
// ":" where the format has none of its own.
QString LocaleTimeSeparator();

// The progress bar's range and position in the widget's int units: 64-bit
// counts are scaled down together, an unknown size still gives a range.
struct BarUnits
{
    int Maximum = 1;
    int Value = 0;
};
BarUnits ToBarUnits(int64_t maximum, int64_t position);
