#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What a second start hands to the running instance: its arguments, in
// order, and the desktop's activation token (may be empty).
struct HandOverRequest
{
    QStringList Arguments;
    QString ActivationToken;
};

// The frame on the socket: "PUH1", the payload's length (32 bits, little
// endian), then the payload: the activation token and each argument, each as
// a 32-bit length followed by UTF-8 bytes. The instance answers a frame it
// has taken with one byte, "K".
namespace HandOverFrame {
inline constexpr char Magic[4] = {'P', 'U', 'H', '1'};
inline constexpr char Acknowledgement = 'K';
inline constexpr int HeaderSize = 8;
// Far above any real command line (the kernel's own limit is 2 MiB).
inline constexpr int MaxPayload = 8 * 1024 * 1024;

QByteArray Encode(const HandOverRequest &handOver);

// The payload length announced by a header, or nothing when the header is not ours
// or announces too much.
std::optional<int> PayloadLength(const QByteArray &header);

// The hand-over in a complete payload, or nothing when it is malformed.
std::optional<HandOverRequest> DecodePayload(const QByteArray &payload);
} // namespace HandOverFrame
