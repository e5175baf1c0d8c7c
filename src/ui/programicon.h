// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>

// User-interface thread only.

// The program's icon (a parcel going up on blue): the desktop's installed
// icon of that name where it exists, else the same SVG file from the
// program's resource.
QIcon ProgramIcon();
