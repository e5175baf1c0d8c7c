// The plural rule of a catalogue's header: any bytes are either a rule that
// picks a form within its count for every number, or rejected.
#include "core/pluralrule.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto rule = PluralRule::parse(bytes)) {
        FUZZ_ASSERT(rule->forms() >= 1 && rule->forms() <= 32);
        for (uint64_t n : {uint64_t(0), uint64_t(1), uint64_t(2), uint64_t(5), uint64_t(11), uint64_t(101),
                           uint64_t(1) << 63, ~uint64_t(0)}) {
            const int form = rule->form(n);
            FUZZ_ASSERT(form >= 0 && form < rule->forms());
        }
    }
    const PluralRule header = PluralRule::fromHeader(bytes);
    FUZZ_ASSERT(header.form(3) >= 0 && header.form(3) < header.forms());
    return 0;
}
