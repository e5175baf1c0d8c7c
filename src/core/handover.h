// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

struct PlacedHistoryRow;
struct THistoryRow;

// Any thread: plain values and the functions that encode and decode them.

// What a later start hands to the running instance: its arguments, in
// order and as it got them, the folder it was started in (relative
// arguments mean that folder), and the desktop's activation token (may be
// empty).
struct HandOverRequest
{
    QStringList Arguments{};
    QString ActivationToken{};
    QString WorkingFolder{};
};

// A frame on the socket: "PUH2", its kind (32 bits, little endian), the
// payload's length (32 bits), then the payload. A command line's payload
// holds the activation token, the working folder and each argument, each as
// a 32-bit length followed by its bytes: UTF-8 for the token, the name's own
// bytes (not always UTF-8) for the folder and the arguments. Arguments travel as given, not
// made absolute, so any argument list the system lets a program have fits:
// the kernel allows at most 6 MiB of argument strings, which take at most
// 15 MiB here (an argument of one byte costs five).
//
// History rows, of uploads a run without a window has made, travel as their
// time, path, address and result, each row four such texts, the path as its
// bytes: rows for the running program to store. Rows that are stored
// already travel with where they lie in the history file, so that the
// running program shows each once: its device, inode and offset in
// decimal, then the four texts.
//
// The instance answers a frame with one byte: "K" once it has what the frame
// carries where a close cannot lose it, "E" when it is ending and takes no
// more (a later start waits for it to end and becomes the instance; a sender
// of rows waits for it to end and stores them itself).
namespace HandOverFrame {
inline constexpr char Magic[4] = {'P', 'U', 'H', '2'};
inline constexpr char Acknowledgement = 'K';
inline constexpr char Ending = 'E';
inline constexpr int HeaderSize = 12;
inline constexpr int MaxPayload = 64 * 1024 * 1024;

// The kinds of frame; others are refused.
enum class Kind : uint32_t {
    CommandLine = 1,
    HistoryRows = 2,
    StoredHistoryRows = 3,
};

QByteArray Encode(const HandOverRequest &handOver);
QByteArray EncodeHistoryRows(const std::vector<THistoryRow> &rows);
QByteArray EncodeStoredHistoryRows(const std::vector<PlacedHistoryRow> &rows);

struct Header
{
    Kind kind = Kind::CommandLine;
    int payloadLength = 0;
};
// What a header announces, or nothing when the header is not ours, names a
// kind this program does not take, or announces too much.
std::optional<Header> ReadHeader(const QByteArray &header);

// The command line in a complete payload, or nothing when it is malformed.
std::optional<HandOverRequest> DecodeCommandLine(const QByteArray &payload);

// The rows in a complete payload (at least one), or nothing when it is
// malformed.
std::optional<std::vector<THistoryRow>> DecodeHistoryRows(const QByteArray &payload);
// The same for rows stored already, each with its place.
std::optional<std::vector<PlacedHistoryRow>> DecodeStoredHistoryRows(const QByteArray &payload);
} // namespace HandOverFrame
