// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// User-interface thread only.

// The application's title: "Parcelo - Uploader" from the start, the main
// window's caption once its views are prepared. It titles the standard
// error box. It is deliberately not the toolkit's application display
// name, which the toolkit appends to every window title: each dialog keeps
// exactly its own title, and the caption with the version stays the main
// window's.
QString ApplicationTitle();
void SetApplicationTitle(const QString &title);
