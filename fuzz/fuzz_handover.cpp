// The single-instance hand-over decoder: whatever a peer sends is either a
// well-formed frame or dropped, and a frame it accepts encodes back to itself.
#include "core/handover.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto header = HandOverFrame::ReadHeader(bytes.left(HandOverFrame::HeaderSize));
    // The payload alone, whatever the header said.
    const QByteArray payload = bytes.mid(HandOverFrame::HeaderSize);
    if (const auto decoded = HandOverFrame::DecodeCommandLine(payload))
        FUZZ_ASSERT(HandOverFrame::Encode(*decoded).mid(HandOverFrame::HeaderSize) == payload);
    if (header)
        FUZZ_ASSERT(header->kind == HandOverFrame::Kind::CommandLine && header->payloadLength >= 8
                    && header->payloadLength <= HandOverFrame::MaxPayload);
    return 0;
}
