#pragma once

#include <QIcon>

// The ten pictures that the window's actions share, by role.
enum class ActionIcon { Add, Remove, Up, Down, StartStop, About, Settings, Exit, CopyUrl, Clear };
inline constexpr int ActionIconCount = 10;

// The picture from the desktop's icon theme, or the program's own where the
// theme has none.
QIcon IconFor(ActionIcon role);

// The program's own picture, drawn at every usual size so it stays sharp on
// screens with more than one device pixel per logical pixel.
QIcon BundledIcon(ActionIcon role);
