// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>

// User-interface thread (the calls are asynchronous and answered there).

// Asks logind on the system bus to switch the computer off: first whether it
// may (nothing happens when the answer is "na"), then a normal, interactive
// power-off that polkit grants or refuses. Returns at once; every failure is
// silent.
void PowerOff(const QDBusConnection &bus = QDBusConnection::systemBus());
