// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

// A window's control found by its object name; a missing one ends the test
// at once, since every later check would be about the wrong thing.
template <typename T> T *NamedChild(const QObject *parent, const char *name)
{
    T *found = parent ? parent->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        qFatal("no %s", name);
    return found;
}
