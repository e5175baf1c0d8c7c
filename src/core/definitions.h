// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Everything the program shares between its parts: file names, hosts,
// defaults, the settings values, the run state and the two locks.

#include "core/compacttext.h"
#include "core/programlock.h"
#include "core/sharedtext.h"
#include "core/storedtext.h"

#include <QString>

#include <atomic>
#include <cstdint>

// File names, each inside the program folder (see core/programfolder.h).
inline constexpr char QueueFileName[] = "files.dat";
inline constexpr char SettingsFileName[] = "settings.ini";
inline constexpr char ActivityLogFileName[] = "upload.log";
inline constexpr char HistoryFileName[] = "log.dat";

// Files on the distribution host.
extern const char UpdateInfoFileName[];
extern const char SetupFileName[];

// Host names (with an optional ":port") of the service's API and of the
// distribution server: build constants, overridden by PARCELO_API_HOST and
// PARCELO_DISTRIBUTION_HOST.
QString ApiHost();
QString DistributionHost();

inline constexpr int32_t DefaultProxyPort = 3128;
inline constexpr int32_t DefaultUploadSizeLimitMB = 2000;
inline constexpr int ShutdownCountdown = 120;
inline constexpr int32_t DefaultTransferRetries = 3;
inline constexpr int32_t MostTransferRetries = 20;
inline constexpr int32_t MostTransfersAtOnce = 8;

// The line break placed inside messages and address lists.
inline const QString LineBreak = QStringLiteral("\r\n");

// Settings values: in-memory copies of settings.ini.
inline std::atomic<bool> AutoStart{false};
inline SharedText LanguageCode;
inline SharedText LoginName;
inline SharedText LoginPassword;
inline std::atomic<bool> ProxyUse{false};
inline SharedText ProxyHost;
inline std::atomic<int32_t> ProxyPort{0};
inline SharedText ProxyUserName;
inline SharedText ProxyPassword;
inline std::atomic<int32_t> MaxBaud{0}; // units of 1,024 bits per second; 0 or less: no limit
// Attempts after the first at a transfer that failed in a way a later one may cure: 0 to 20.
inline std::atomic<int32_t> TransferRetries{DefaultTransferRetries};
// Uploads going at once, each on a connection of its own: 1 to MostTransfersAtOnce.
inline std::atomic<int32_t> TransfersAtOnce{1};
inline std::atomic<bool> Notifications{true}; // desktop notifications of the sending's end and failures
inline std::atomic<bool> CloseToTray{false};  // closing the window hides it where a tray exists
inline std::atomic<bool> CopyOnSend{false};   // each sent file's address goes to the clipboard

// Run state, never stored.
inline std::atomic<int32_t> UploadSizeLimitMB{DefaultUploadSizeLimitMB};
// False while the startup check still asks for the service's limit: a file
// larger than the limit held meanwhile waits in the queue for the answer
// instead of being refused on the default.
inline std::atomic<bool> UploadSizeLimitKnown{true};
inline SharedText UserId;
inline std::atomic<bool> UploadSwitch{false};
inline std::atomic<bool> TransferInProgress{false};
inline std::atomic<bool> ShutdownAfter{false};
inline std::atomic<int32_t> QueueCount{0};
inline std::atomic<int32_t> HistoryCount{0};

// QueueLock guards the queue, QueueCount and the writing of
// TransferInProgress; LogLock guards the activity log and the clearing of the
// history. Both live until the process ends and are never destroyed, so a
// thread that is still finishing can always use them.
inline ProgramLock &QueueLock = *new ProgramLock;
inline ProgramLock &LogLock = *new ProgramLock;

// A row of the queue. Its number is its position, so it is not stored.
struct TQueueRow
{
    CompactText File; // full path, as it was put into the queue
    // Bytes, when the row was added: the size column shows them in the
    // format of the language in force, and the queue's totals add them up.
    uint64_t Size = 0;
    // How the stored queue wrote the path; written back the same way.
    TextEncoding Encoding = TextEncoding::Utf8;
    // Larger than the limit held when it was added, before the service's
    // limit was known: it is not sent until the limit decides.
    bool AwaitingSizeLimit = false;
};

// A row of the history: one ended transfer attempt.
struct THistoryRow
{
    CompactText Time; // local date and time at which the attempt ended
    CompactText File; // the path that was sent
    CompactText Url;  // download address; empty unless the attempt succeeded
    // "v pořádku", "chyba přenosu" or "zastaveno", as translated then: a
    // handful of texts that the rows share.
    QString Result;
    // How the stored history wrote the row; written back the same way.
    TextEncoding Encoding = TextEncoding::Utf8;
};

// Rows made from plain texts, each copied into the row.
inline TQueueRow QueueRowOf(const QString &file, uint64_t size = 0)
{
    return {CompactText(file), size};
}
inline THistoryRow HistoryRowOf(const QString &time, const QString &file, const QString &url, const QString &result)
{
    return {CompactText(time), CompactText(file), CompactText(url), result};
}

// Puts every settings value and run-state item back to its initial value.
void ResetProgramState();
