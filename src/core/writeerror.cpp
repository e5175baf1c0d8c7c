// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/writeerror.h"

#include "core/format.h"
#include "core/translate.h"

QString UnableToWriteText(const QString &path)
{
    // Translated before the path goes in, so the look-up key is the same for every path.
    return Format(Tr("Unable to write to %s"), {path});
}
