// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>
#include <QString>

// Any thread: a function of its argument alone.

// UTF-8 bytes as text, every character kept. QString::fromUtf8 drops a
// byte-order mark at the start, which would change a value that happens to
// begin with one (U+FEFF) on its way through a file or an answer.
QString Utf8ToText(QByteArrayView bytes);
