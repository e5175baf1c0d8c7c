// SPDX-License-Identifier: GPL-3.0-or-later

// The message catalogue reader: any bytes are either a checked catalogue or
// rejected, never read out of bounds.
#include "core/mocatalogue.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto catalogue = MoCatalogue::parse(bytes)) {
        FUZZ_ASSERT(catalogue->size() <= bytes.size() / 16);
        catalogue->lookup("Odpojen");
        catalogue->lookup(bytes.left(16));
        catalogue->lookupPlural("soubor", 5);
        catalogue->lookupPlural(bytes.left(16), 2);
    }
    return 0;
}
