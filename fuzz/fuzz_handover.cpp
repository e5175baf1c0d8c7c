// SPDX-License-Identifier: GPL-3.0-or-later

// The single-instance hand-over decoders: whatever a peer sends is either a
// well-formed frame (a command line, history rows to store or stored ones) or dropped, and a frame
// they accept encodes back to itself.
#include "core/definitions.h"
#include "core/handover.h"
#include "core/historyplace.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto header = HandOverFrame::ReadHeader(bytes.left(HandOverFrame::HeaderSize));
    // The payload alone, whatever the header said.
    const QByteArray payload = bytes.mid(HandOverFrame::HeaderSize);
    if (const auto decoded = HandOverFrame::DecodeCommandLine(payload))
        FUZZ_ASSERT(HandOverFrame::Encode(*decoded).mid(HandOverFrame::HeaderSize) == payload);
    if (const auto rows = HandOverFrame::DecodeHistoryRows(payload))
        FUZZ_ASSERT(!rows->empty() && HandOverFrame::EncodeHistoryRows(*rows).mid(HandOverFrame::HeaderSize) == payload);
    if (const auto rows = HandOverFrame::DecodeStoredHistoryRows(payload))
        FUZZ_ASSERT(!rows->empty()
                    && HandOverFrame::EncodeStoredHistoryRows(*rows).mid(HandOverFrame::HeaderSize) == payload);
    if (header) {
        const bool commandLine = header->kind == HandOverFrame::Kind::CommandLine && header->payloadLength >= 8;
        const bool rows = header->kind == HandOverFrame::Kind::HistoryRows && header->payloadLength >= 16;
        const bool stored = header->kind == HandOverFrame::Kind::StoredHistoryRows && header->payloadLength >= 28;
        FUZZ_ASSERT((commandLine || rows || stored) && header->payloadLength <= HandOverFrame::MaxPayload);
    }
    return 0;
}
