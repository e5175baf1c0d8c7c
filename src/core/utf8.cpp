// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/utf8.h"

#include <QStringDecoder>

QString Utf8ToText(QByteArrayView bytes)
{
    // Without this flag the decoder, too, would drop a leading U+FEFF.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}
