// SPDX-License-Identifier: GPL-3.0-or-later

// The plural rule of a catalogue's header: any bytes are either a rule that
// picks a form within its count for every number, or rejected.
#include "core/pluralrule.h"
#include "fuzztarget.h"

namespace {

void checkForms(const PluralRule &rule)
{
    FUZZ_ASSERT(rule.formCount() >= 1);
    for (uint64_t n : {uint64_t(0), uint64_t(1), uint64_t(2), uint64_t(5), uint64_t(11), uint64_t(101),
                       uint64_t(1) << 63, ~uint64_t(0)})
        FUZZ_ASSERT(rule.formFor(n) < (unsigned long)rule.formCount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto rule = PluralRule::parse(bytes))
        checkForms(*rule);
    if (const auto rule = PluralRule::fromHeader(bytes))
        checkForms(*rule);
    return 0;
}
