// SPDX-License-Identifier: GPL-3.0-or-later

// Version comparison on any two texts: never fails, and is consistent.
#include "checks/version.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0') >= 0 ? bytes.indexOf('\0') : bytes.size() / 2;
    const QString a = QString::fromUtf8(bytes.left(cut));
    const QString b = QString::fromUtf8(bytes.mid(cut + 1));
    const int ab = CompareVersions(a, b);
    FUZZ_ASSERT(ab >= -1 && ab <= 1);
    FUZZ_ASSERT(CompareVersions(b, a) == -ab);
    FUZZ_ASSERT(CompareVersions(a, a) == 0);
    return 0;
}
