// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QWidget;

// What screen readers hear of a widget, where the toolkit's own account of
// it says a thing twice. User-interface thread only.

// Keeps the widget out of the accessibility tree: its parent lists its
// other children only (a part of a sentence that another control reads
// whole, a grip only a mouse can use).
void HideFromScreenReaders(QWidget *widget);

// The widget has no description where it would only repeat its name: Qt
// describes a widget by its tooltip, which is often its caption again.
void DropRepeatedDescription(QWidget *widget);
