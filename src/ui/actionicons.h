// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>

// User-interface thread only.

// The pictures that the window's actions share, by role.
enum class ActionIcon { Add, Remove, Up, Down, StartStop, About, Settings, Exit, CopyUrl, Clear, Skip };
inline constexpr int ActionIconCount = 11;

// The picture from the desktop's icon theme, or the program's own where the
// theme has none.
QIcon IconFor(ActionIcon role);

// The program's own picture: an SVG file of src/ui/icons in the program's
// resource, sharp at any size and device pixel ratio.
QIcon BundledIcon(ActionIcon role);

// Another picture of the program's resource, by its file name in src/ui/icons.
QIcon BundledPicture(const QString &fileName);

// The program's icon as it is installed into the hicolor theme
// (packaging/icons/cz.parcelo.Uploader.svg), from the same file.
QIcon BundledProgramIcon();
