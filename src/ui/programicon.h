#pragma once

#include <QIcon>

// The program's own picture (a parcel going up on blue), drawn for every
// common size; the desktop's installed icon of the same name wins where it
// exists.
QIcon ProgramIcon();
