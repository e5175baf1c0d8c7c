// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/programicon.h"

#include "ui/actionicons.h"

// Looks in the icon theme first, with the bundled icon built beforehand as fallback.
QIcon ProgramIcon()
{
    return QIcon::fromTheme(QStringLiteral("cz.parcelo.Uploader"), BundledProgramIcon());
}
