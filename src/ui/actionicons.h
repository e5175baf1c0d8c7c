#pragma once

#include <QIcon>

// The ten pictures that the window's actions share, by role.
enum class ActionIcon { Add, Remove, Up, Down, StartStop, About, Settings, Exit, CopyUrl, Clear };

// The picture from the desktop's icon theme, or the style's own where the
// theme has none.
QIcon IconFor(ActionIcon role);
