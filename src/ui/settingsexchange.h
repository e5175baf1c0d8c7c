// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QWidget;

// The settings exchange behind the settings action and the prompt's
// EditSettings: a new settings dialog owned by the owner, filled from the
// settings values and shown modally; only when it ends with OK are the
// values copied back (port 3128 and the previous speed where the fields
// hold no number) and UserId cleared, so that the next file logs in again.
// True when it ended with OK.
// User-interface thread only.
bool ExchangeSettings(QWidget *owner);
