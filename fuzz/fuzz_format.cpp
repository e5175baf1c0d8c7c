// SPDX-License-Identifier: GPL-3.0-or-later

// The message formatter on any format text, as a damaged catalogue could
// hold it: no crash, and no result out of proportion to the text.
#include "core/format.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString format = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = Format(format, {42, QStringLiteral("soubor.txt"), 3.25, -7LL, 5000000000ULL, QStringLiteral("\r\n")});
    // Each specifier yields at most its width bound plus the longest argument.
    const qsizetype specifiers = format.count(QLatin1Char('%'));
    FUZZ_ASSERT(text.size() <= format.size() + specifiers * (1024 + 64));
    return 0;
}
