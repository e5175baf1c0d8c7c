// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/applicationtitle.h"

namespace {

// One title shared by both functions, built on first use, so no static initialisation order
// matters.
QString &title()
{
    static QString value = QStringLiteral("Parcelo - Uploader");
    return value;
}

} // namespace

QString ApplicationTitle()
{
    return title();
}

void SetApplicationTitle(const QString &value)
{
    title() = value;
}
