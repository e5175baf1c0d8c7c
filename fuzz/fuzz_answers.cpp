// SPDX-License-Identifier: GPL-3.0-or-later

// The readers of the service's login and result answers on any body.
#include "core/texttrim.h"
#include "fuzztarget.h"
#include "upload/serviceanswers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));

    const auto userId = ReadLoginAnswer(body);
    FUZZ_ASSERT(userId.has_value() == (body != "ERROR"));

    const ResultAnswer result = ReadResultAnswer(body);
    FUZZ_ASSERT(result.text == TrimmedOfControls(result.text));
    FUZZ_ASSERT(result.ok == result.text.startsWith(QLatin1String("OK")));
    FUZZ_ASSERT(result.ok ? result.address == result.text.mid(4) : result.address.isEmpty());
    return 0;
}
